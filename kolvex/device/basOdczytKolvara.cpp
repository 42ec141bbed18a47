#include "basOdczytKolvara.h"

#include "basDostawa.h"
#include "basKomunikaty.h"
#include "basOkna.h"
#include "basPlikWyniku.h"
#include "basPolaczenie.h"
#include "basPrzegladarka.h"
#include "basStatusy.h"
#include "basUtrwalanie.h"
#include "basZmienne.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"
#include "kolvex.h"
#include "kv3.h"
#include "kvarchive.h"
#include "kvfile.h"
#include "kvpaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace {

const QString tekstPrzenoszenia = QStringLiteral("Błąd podczas przenoszenia danych z bufora");
const QString tekstNazwyPliku =
    QStringLiteral("Plik o podanej nazwie nie może zostać stworzony. Błędna nazwa pliku.");
// The transfer writes the temporary file in pieces of this size.
constexpr qsizetype porcjaTymczasowego = 1 << 16;

// The temporary file of the transfer, written whole beside its place and put
// there only once the device's last byte is in it; "close every open file"
// drops an unfinished one.
std::unique_ptr<kv::AtomicFile> plikTymczasowy;
// The first error of its writes, for the message.
kv::FileResult bladTymczasowego;
// The files of the readout's delivery, fixed by zrobKopieZapasowa.
dostawa::Plan plan;

void zamknijPliki() {
    plikTymczasowy.reset();
}

// A caller text that names a full disk as the cause, where it was one.
QString zPowodem(const QString& tekst, const kv::FileResult& blad) {
    return blad.diskFull() ? tekst + QStringLiteral(" - dysk jest pełny") : tekst;
}

// A file this user may not write (or make in its folder): said as such, with
// the file, rather than as a bad name.
bool bezUprawnien(const kv::FileResult& blad) {
    return blad.error == EACCES || blad.error == EPERM || blad.error == EROFS;
}
bool zglosBrakUprawnien(const QString& tekst, const QString& plik) {
    return zglosWynik(ST_BRAK_UPRAWNIEN, tekst + QStringLiteral(" - ") + plik);
}

QString sciezkaTymczasowa() {
    return kv::resolveName(katalogRoboczy(), QStringLiteral("KOLVTEMP.$$$"));
}

void usunJesliJest(const QString& sciezka) {
    if (QFileInfo::exists(sciezka))
        QFile::remove(sciezka);
}

// Milliseconds of a monotonic clock; 64 bits, so it never wraps.
qint64 licznikMs() {
    static QElapsedTimer zegar = [] {
        QElapsedTimer z;
        z.start();
        return z;
    }();
    return zegar.elapsed();
}

// The windows must be serviced at least every 100 ms. One library call may
// wait up to about 50 ms for the next block of the line, so the loop yields
// once 45 ms have passed rather than 100.
constexpr qint64 odstepOddania = 45;

qint64 nowyTermin() {
    return licznikMs() + odstepOddania;
}

void oddajPetli() {
    QCoreApplication::processEvents();
}

void ustawPostep(int procent) {
    if (auto* postep = oknoJesliJest<diaProgressBar>())
        postep->ProgressBar->setValue(procent);
}

// Bytes the device holds, as it said before the transfer (8 to a cell).
qint64 bajtowWUrzadzeniu = 0;

// "Odczytano 12 345 z 2 097 152 bajtów, pozostało ok. 3 min 05 s": at 9600
// bit/s a full memory takes half an hour, a percent alone says too little.
void pokazBajty(qint64 odczytane, qint64 czasMs) {
    auto* postep = oknoJesliJest<diaProgressBar>();
    if (!postep)
        return;
    const QLocale pl(QLocale::Polish);
    QString tekst = QStringLiteral("Odczytano ") + pl.toString(odczytane);
    if (bajtowWUrzadzeniu > 0)
        tekst += QStringLiteral(" z ") + pl.toString(bajtowWUrzadzeniu);
    tekst += QStringLiteral(" bajtów");
    if (bajtowWUrzadzeniu > odczytane && odczytane > 0 && czasMs >= 1000) {
        const qint64 sekundy = (bajtowWUrzadzeniu - odczytane) * czasMs / odczytane / 1000;
        tekst += QStringLiteral(", pozostało ok. ");
        if (sekundy >= 60)
            tekst += QString::number(sekundy / 60) + QStringLiteral(" min ");
        tekst += QStringLiteral("%1 s").arg(sekundy % 60, sekundy >= 60 ? 2 : 1, 10, QChar(u'0'));
    }
    postep->lblBajty->setText(tekst);
}

// Progress of the backup and the delivery: the bar, the windows serviced, and
// the user's "&Tak" to the cancel question (or a stopping signal) honoured.
bool postepKopii(int procent) {
    ustawPostep(procent);
    oddajPetli();
    return !jestTak(basZmienne.odpowiedzPytania) && !basZmienne.zatrzymanie;
}

// Two attempts at a speed change, each confirmed by a keep-alive at the new
// speed. Answers 0, or the status of the last step back to the old speed.
uint8_t zmienPredkosc(int32_t uchwyt, quint8 kod, quint8 powrot) {
    uint8_t status = KV3_OK;
    for (int proba = 0; proba < 2; ++proba) {
        status = kv3::Baud(uchwyt, kod);
        if (status == KV3_OK)
            return status;
        status = kv3::Stay(uchwyt);
        if (status == KV3_OK)
            return status;
        status = kv3::Baud(uchwyt, powrot);
    }
    return status;
}

// A configured path split into its folder, used exactly as given, and its file name.
std::pair<QString, QString> folderINazwa(const QString& sciezka) {
    const QString normalny = QDir::fromNativeSeparators(sciezka);
    const qsizetype ukosnik = normalny.lastIndexOf(u'/');
    QString folder = normalny.left(ukosnik);
    if (ukosnik == 0)
        folder = QStringLiteral("/");
    return {folder, normalny.mid(ukosnik + 1)};
}

// The target as the delivery writes it: the folder as given, the file name in
// upper case; an entry of the folder that matches the name without regard to
// letter case is used.
QString sciezkaCelu(const QString& cel) {
    const auto [folder, nazwa] = folderINazwa(cel);
    return kv::resolveName(folder, nazwa.toUpper());
}

// The configured target as a full path: relative names lie in the working
// folder; a name without a dot gets one (dropped again when resolved).
QString pelnaNazwaCelu() {
    QString nazwa = basZmienne.plikDocelowy.trimmed();
    if (!nazwa.contains(u'.'))
        nazwa += u'.';
    if (!QDir::isAbsolutePath(QDir::fromNativeSeparators(nazwa)))
        nazwa = kv::joinPath(katalogRoboczy(), nazwa);
    return nazwa;
}

// The backup's path: beside the target, its file name up to the first "."
// followed by ".bak", in lower case.
QString sciezkaKopii(const QString& cel) {
    const auto [folder, nazwa] = folderINazwa(cel);
    const qsizetype kropka = nazwa.indexOf(u'.');
    const QString podstawa = kropka < 0 ? nazwa : nazwa.left(kropka);
    return kv::resolveName(folder, (podstawa + QStringLiteral(".bak")).toLower());
}

// Waits, keeping the windows alive, until the wall clock leaves the given second.
void poczekajNaSekunde(const QDateTime& chwila) {
    const qint64 sekunda = chwila.toSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == sekunda) {
        oddajPetli();
        QThread::msleep(5);
    }
}

// One archive file per readout: a name already taken waits for the next second.
QString nowyPlikArchiwum() {
    const QString folderDnia =
        kv::resolvePath(katalogRoboczy(), basZmienne.podkatalogArchiwum.mid(1));
    QDateTime chwila = QDateTime::currentDateTime();
    for (;;) {
        const QString nazwa = chwila.toString(QStringLiteral("HHmmss")) + QStringLiteral(".DAT");
        // Taken also in another letter case: the archive lists one file per time.
        if (!kv::archive::taken(kv::toFsPath(folderDnia), nazwa.toStdString()))
            return kv::joinPath(folderDnia, nazwa);
        poczekajNaSekunde(chwila);
        chwila = QDateTime::currentDateTime();
    }
}

// Undoes what the readout's delivery changed; false when the files could not
// be put back (the journal keeps the work for the next start).
bool wycofajDostawe(dostawa::Odtworzenie* wynik = nullptr) {
    zamknijPliki();
    return dostawa::odtworz(katalogRoboczy(), wynik);
}

// The user's "&Tak" stopped the backup or the delivery: nothing of the
// delivery stays (przerwijEtap undid it), the device is not erased.
void przerwanoZapis() {
    QFile::remove(sciezkaTymczasowa());
    pokazInformacje(QStringLiteral("Przenoszenie danych przerwane przez użytkownika."));
    zapiszWynik(basZmienne.kodWyniku);
}

// What the transfer's thread and the windows' thread share.
struct Przesyl {
    std::atomic<qint64> odczytane{0};
    std::atomic<int> procent{-1};
    // The percent the windows have shown (and served their events at): the
    // thread goes on past a new percent only then, as a readout on one thread did.
    std::atomic<int> pokazany{-1};
    std::atomic<bool> przerwij{false};
    int status = KV3_OK; // read once the thread is done
};

// The transfer's thread: the device's bytes into the temporary file until the
// end of data, an error or przerwij. Touches no window and no shared state.
void przesylaj(Przesyl& przesyl, qint32 uchwyt) {
    QByteArray porcja;
    porcja.reserve(porcjaTymczasowego);
    // A temporary file that lost bytes must never be delivered.
    const auto zapiszPorcje = [&] {
        dostawa::punkt("plik tymczasowy: zapis");
        const bool dobrze = plikTymczasowy->write(porcja) == porcja.size();
        porcja.clear();
        return dobrze;
    };
    int status = KV3_OK;
    while (!przesyl.przerwij.load()) {
        const qint32 pozycja = kv3::Get(uchwyt, KV3_SEL_READNEXT);
        const int slowo = pozycja % 65536;
        status = slowo % 256;
        if (status != KV3_OK)
            break;
        porcja.append(static_cast<char>(slowo / 256));
        if (porcja.size() >= porcjaTymczasowego && !zapiszPorcje()) {
            status = ST_ZAPIS_PLIKU;
            break;
        }
        przesyl.odczytane.fetch_add(1);
        const int procent = pozycja / 65536;
        if (procent != przesyl.procent.load()) {
            przesyl.procent.store(procent);
            while (przesyl.pokazany.load() < procent && !przesyl.przerwij.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (status == KV3_END_OF_DATA && !porcja.isEmpty() && !zapiszPorcje())
        status = ST_ZAPIS_PLIKU;
    przesyl.status = status;
}

// The file stages' flushes and checksums wait with the windows served.
class CzekanieZOknami {
public:
    CzekanieZOknami() : poprzednia_(ustawObslugeCzekania(oddajPetli)) {}
    ~CzekanieZOknami() { ustawObslugeCzekania(std::move(poprzednia_)); }
    CzekanieZOknami(const CzekanieZOknami&) = delete;
    CzekanieZOknami& operator=(const CzekanieZOknami&) = delete;

private:
    std::function<void()> poprzednia_;
};

// A speed change waits for the device's answers at both speeds: the windows
// are served meanwhile.
uint8_t zmienPredkoscZOknami(quint8 kod, quint8 powrot) {
    const CzekanieZOknami czekanie;
    const int32_t uchwyt = basZmienne.uchwytPolaczenia;
    uint8_t status = KV3_OK;
    bezZatrzymania([&] {
        status = zmienPredkosc(uchwyt, kod, powrot);
        return true;
    });
    return status;
}

} // namespace

QString ostrzezenieKasowania(const QString& spowoduje) {
    return QStringLiteral("Potwierdzenie kasowania danych z Kolvara ") + spowoduje +
           QStringLiteral(" utratę wszystkich danych zapisanych w pamięci bufora. "
                          "Wykasowane dane ") +
           QStringLiteral("nie mogą zostać odzyskane! Przed kasowaniem danych zalecane jest "
                          "odczytanie danych ") +
           QStringLiteral(" zapisanych w Kolvarze do pliku.") + QString(42, u' ') +
           QStringLiteral("Czy chcesz wykasować dane zapisane w pamięci Kolvara?");
}

bool zapytajOKasowanie(const QString& ostrzezenie) {
    auto& decyzja = okno<diaOkienkoDecyzyjne>();
    decyzja.przygotuj(ostrzezenie, QStringLiteral("&Tak - chcę wykasować dane z Kolvara"));
    decyzja.pokazModalnie();
    return decyzja.potwierdzone();
}

bool przerwijEtap(EtapOdczytu etap) {
    switch (etap) {
    case EtapOdczytu::Przenoszenie: {
        zamknijPliki();
        usunJesliJest(sciezkaTymczasowa());
        const bool blad = zglosWynik(kv3::Baud(basZmienne.uchwytPolaczenia, 0),
                                     QStringLiteral("Błąd podczas zapisu do bufora"));
        ustawTimStay(true);
        return !blad;
    }
    case EtapOdczytu::KopiaZapasowa:
    case EtapOdczytu::DoPliku:
        // The journal knows every file the two stages touched: the previous
        // backup and target stay as they were, the temporaries go.
        wycofajDostawe();
        return true;
    }
    return true;
}

Skutek przeniesDane() {
    pokazPostep(QStringLiteral("Odczyt danych z Kolvara"));
    QDir::setCurrent(katalogRoboczy());

    basZmienne.odpowiedzPytania = QStringLiteral("NIE");
    if (zglosWynik(zmienPredkoscZOknami(static_cast<quint8>(basZmienne.indeksPredkosci), 0),
                   tekstPrzenoszenia) ||
        zglosWynik(static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_READSTART)),
                   tekstPrzenoszenia)) {
        ukryjPostep();
        return Skutek::Blad;
    }

    const QString tymczasowy = sciezkaTymczasowa();
    // (A FIFO or a folder in its place is refused, never opened.)
    plikTymczasowy = std::make_unique<kv::AtomicFile>(tymczasowy);
    bladTymczasowego = {};
    int status = KV3_OK;
    // A cancel whose own clean-up reported an error ends as that error.
    bool anulowanieBezBledu = true;
    dostawa::punkt("plik tymczasowy: utworzenie");
    const bool otwarty = plikTymczasowy->open(QIODevice::WriteOnly);
    if (!otwarty) {
        zglosWynik(ST_PLIK_TYMCZASOWY, QString());
    } else {
        // One library call may wait for a whole block of the line (longer on a
        // slow line or a silent device): the bytes are fetched on a thread of
        // their own, and this one serves the windows meanwhile.
        Przesyl przesyl;
        const qint32 uchwyt = basZmienne.uchwytPolaczenia;
        std::future<void> watek =
            std::async(std::launch::async, [&przesyl, uchwyt] { przesylaj(przesyl, uchwyt); });
        const qint64 poczatek = licznikMs();
        qint64 termin = nowyTermin();
        int ostatniProcent = -1;
        for (;;) {
            const bool gotowe =
                watek.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready;
            const int procent = przesyl.procent.load();
            if (procent != ostatniProcent || termin < licznikMs() || gotowe) {
                if (procent != ostatniProcent && procent >= 0)
                    ustawPostep(procent);
                ostatniProcent = procent;
                pokazBajty(przesyl.odczytane.load(), licznikMs() - poczatek);
                termin = nowyTermin();
            }
            oddajPetli();
            przesyl.pokazany = ostatniProcent;
            // The thread stops after its current call; the windows stay served meanwhile.
            // A signal that stops a command counts as the user's "&Tak".
            if (jestTak(basZmienne.odpowiedzPytania) || basZmienne.zatrzymanie)
                przesyl.przerwij = true;
            if (gotowe) {
                // "&Tak" to the cancel question, also one given as the last byte came.
                if (przesyl.przerwij.load()) {
                    anulowanieBezBledu = przerwijEtap(EtapOdczytu::Przenoszenie);
                    status = KV3_OK; // cancelled
                } else {
                    status = przesyl.status;
                }
                break;
            }
        }
    }

    // The speed goes back first: a device left silent at the raised speed
    // soon falls back to 9600 by itself.
    const uint8_t powrot = zmienPredkoscZOknami(0, static_cast<quint8>(basZmienne.indeksPredkosci));
    ustawTimStay(true);
    // (A cancel has dropped the file already.)
    if (plikTymczasowy)
        bladTymczasowego = plikTymczasowy->result();
    // All of it read: on the disk before any delivery relies on it.
    if (status == KV3_END_OF_DATA && plikTymczasowy) {
        const CzekanieZOknami czekanie;
        dostawa::punkt("plik tymczasowy: zatwierdzenie");
        bezZatrzymania([&] {
            bladTymczasowego = plikTymczasowy->commit();
            return bladTymczasowego.ok();
        });
        if (!bladTymczasowego.ok())
            status = ST_ZAPIS_PLIKU;
    }
    zamknijPliki();
    ukryjPostep();
    if (!otwarty)
        return Skutek::Blad;

    if (status == KV3_END_OF_DATA)
        return zglosWynik(powrot, QStringLiteral("Błąd podczas finalizacji odczytu"))
                   ? Skutek::Blad
                   : Skutek::Dobrze;
    Skutek skutek = Skutek::Blad;
    if (status != KV3_OK) {
        zglosWynik(static_cast<quint8>(status), zPowodem(tekstPrzenoszenia, bladTymczasowego));
    } else {
        pokazInformacje(QStringLiteral("Przenoszenie danych przerwane przez użytkownika."));
        if (anulowanieBezBledu)
            skutek = Skutek::Przerwane;
    }
    usunJesliJest(tymczasowy);
    return skutek;
}

bool przygotujArchiwum() {
    QDir::setCurrent(katalogRoboczy());
    const QString archiwum = kv::resolveName(katalogRoboczy(), QStringLiteral("KOLVEX.ARC"));
    if (!QFileInfo(archiwum).isDir())
        QDir().mkdir(archiwum);
    const QString dzien = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString folderDnia = kv::joinPath(archiwum, dzien);
    const bool jest = QFileInfo(folderDnia).isDir() || QDir().mkdir(folderDnia);
    if (!jest)
        zglosWynik(ST_KATALOG_KOPII, QString());
    basZmienne.podkatalogArchiwum = QStringLiteral("/KOLVEX.ARC/") + dzien + u'/';
    return jest;
}

Skutek zrobKopieZapasowa(qint64 pominiete) {
    QDir::setCurrent(katalogRoboczy());
    const QString nazwa = pelnaNazwaCelu();
    const QString cel = sciezkaCelu(nazwa);
    basZmienne.plikDocelowy = cel;
    if (dostawa::celNiedozwolony(katalogRoboczy(), katalogProgramu(), cel)) {
        zglosWynik(ST_OTWARCIE_PLIKU,
                   QStringLiteral("Odczyt Kolvara - niedozwolony plik docelowy ") + cel);
        return Skutek::Blad;
    }

    plan = dostawa::Plan{};
    plan.katalog = katalogRoboczy();
    plan.tymczasowy = sciezkaTymczasowa();
    // A symlink stays: appends go, and a replacement is made, where it points.
    plan.cel = dostawa::plikCelu(cel);
    plan.kopia = sciezkaKopii(nazwa);
    plan.archiwum = nowyPlikArchiwum();
    plan.dopisywanie = jestTak(basZmienne.dopisywanie);
    plan.kasowanie = !basZmienne.bezKasowania;
    plan.pominiete = pominiete;

    // A missing target is created empty; an existing one is only read here.
    if (!QFileInfo::exists(plan.cel)) {
        const kv::FileResult nowy = kv::writeFileAtomically(plan.cel, {});
        if (bezUprawnien(nowy)) {
            zglosBrakUprawnien(QStringLiteral("Odczyt Kolvara"), plan.cel);
            return Skutek::Blad;
        }
        if (nowy.diskFull()) {
            zglosWynik(ST_OTWARCIE_PLIKU, zPowodem(QStringLiteral("Odczyt Kolvara"), nowy));
            return Skutek::Blad;
        }
    }
    QFile plikCelu(plan.cel);
    if (!QFileInfo(plan.cel).isFile() || !plikCelu.open(QIODevice::ReadOnly)) {
        zglosWynik(ST_OTWARCIE_PLIKU, QStringLiteral("Odczyt Kolvara"));
        return Skutek::Blad;
    }
    plikCelu.close();
    kv::FileResult blad;
    if (!dostawa::zacznij(plan, &blad)) {
        zglosWynik(ST_ZAPIS_PLIKU, zPowodem(QStringLiteral("Odczyt Kolvara"), blad));
        return Skutek::Blad;
    }
    pokazPostep(QStringLiteral("Kopia zapasowa"));
    const dostawa::Wynik wynik = dostawa::zrobKopie(plan, postepKopii, &blad);
    ukryjPostep();
    switch (wynik) {
    case dostawa::Wynik::Dobrze:
        return Skutek::Dobrze;
    case dostawa::Wynik::Przerwane:
        przerwijEtap(EtapOdczytu::KopiaZapasowa);
        return Skutek::Przerwane;
    case dostawa::Wynik::Blad:
        break;
    }
    if (bezUprawnien(blad))
        zglosBrakUprawnien(QStringLiteral("Odczyt Kolvara"), plan.kopia);
    else
        zglosWynik(ST_KOPIA, zPowodem(QStringLiteral("Odczyt Kolvara"), blad));
    return Skutek::Blad;
}

Skutek zapiszDoPlikow() {
    pokazPostep(QStringLiteral("Zapis danych do plików"));
    kv::FileResult blad;
    const dostawa::Wynik wynik = dostawa::dostarcz(plan, postepKopii, &blad);
    ukryjPostep();
    if (wynik == dostawa::Wynik::Dobrze)
        return Skutek::Dobrze;
    if (wynik == dostawa::Wynik::Przerwane) {
        przerwijEtap(EtapOdczytu::DoPliku);
        return Skutek::Przerwane;
    }
    wycofajDostawe();
    // A full disk and a file that may not be written are said as such; any
    // other error as the name that failed.
    const QFileInfo cel(plan.cel);
    const bool celZapisywalny = cel.isWritable() && QFileInfo(cel.absolutePath()).isWritable();
    if (bezUprawnien(blad))
        zglosBrakUprawnien(QStringLiteral("Zapis danych do plików"),
                           celZapisywalny ? plan.archiwum : plan.cel);
    else if (blad.diskFull())
        zglosWynik(ST_ZAPIS_PLIKU, zPowodem(QStringLiteral("Zapis danych do plików"), blad));
    else
        zglosWynik(ST_NAZWA_PLIKU, tekstNazwyPliku);
    basZmienne.kodWyniku = 4;
    QFile::remove(sciezkaTymczasowa());
    odswiezOknoGlowne();
    return Skutek::Blad;
}

Skutek odczytajPamiec() {
    ustawTimStay(false);
    if (!sprawdzBiblioteke(tekstPrzenoszenia))
        return Skutek::Blad;
    // A readout that a crash or a power cut cut short is put right before anything else.
    if (dostawa::Odtworzenie odtworzenie; !wycofajDostawe(&odtworzenie)) {
        switch (odtworzenie.przeszkoda) {
        case dostawa::Przeszkoda::CelZmieniony:
            // Left as it is, and the device with it, until someone has looked.
            zglosWynik(ST_CEL_ZMIENIONY, QStringLiteral("Odczyt Kolvara - ") + odtworzenie.cel);
            break;
        case dostawa::Przeszkoda::DziennikNieJestPlikiem:
            zglosWynik(ST_OTWARCIE_PLIKU, QStringLiteral("Odczyt Kolvara - dziennik odczytu ") +
                                              dostawa::sciezkaDziennika(katalogRoboczy()) +
                                              QStringLiteral(" nie jest zwykłym plikiem"));
            break;
        default:
            zglosWynik(ST_ZAPIS_PLIKU, tekstPrzenoszenia);
            break;
        }
        basZmienne.kodWyniku = 4;
        return Skutek::Blad;
    }
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia."));
    const bool polaczony = polacz(tekstPrzenoszenia);
    ukryjCzekaj();
    if (!polaczony)
        return Skutek::Blad;
    // A device that stopped answering would otherwise read as empty.
    if (const auto stan =
            static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH));
        stan == KV3_ERR_NOANSWER) {
        zglosWynik(stan, tekstPrzenoszenia);
        return Skutek::Blad;
    }
    const qint32 zajete = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED);
    bajtowWUrzadzeniu = qint64{zajete} * 8;
    if (zajete == 0) {
        dostawa::urzadzeniePuste(katalogRoboczy());
        if (!basZmienne.bezKomunikatow)
            pokazInformacje(QStringLiteral("              Kolvar pusty."));
        zapiszWynik(basZmienne.kodWyniku);
        return Skutek::Pusty;
    }

    ustawTimStay(false);
    if (const Skutek przeniesione = przeniesDane(); przeniesione != Skutek::Dobrze) {
        if (przeniesione == Skutek::Przerwane) {
            zamknijPliki();
            usunJesliJest(sciezkaTymczasowa());
        }
        return przeniesione;
    }

    ustawTimStay(true);
    const CzekanieZOknami czekanie;
    // The transfer's file gone meanwhile (removed by hand or by another
    // program) would read as "all delivered" and let the erase go ahead.
    if (!QFileInfo(sciezkaTymczasowa()).isFile()) {
        zglosWynik(ST_PLIK_TYMCZASOWY, tekstPrzenoszenia);
        return Skutek::Blad;
    }
    // Bytes that a readout cut short before its erase has delivered already.
    const qint64 pominiete =
        dostawa::juzDostarczone(katalogRoboczy(), sciezkaTymczasowa(), !basZmienne.bezKasowania);
    if (pominiete < QFileInfo(sciezkaTymczasowa()).size()) {
        // A failure to make the archive folder stops before the backup: the old one stays.
        const Skutek kopia = przygotujArchiwum() ? zrobKopieZapasowa(pominiete) : Skutek::Blad;
        if (kopia != Skutek::Dobrze) {
            wycofajDostawe();
            if (kopia == Skutek::Przerwane) {
                przerwanoZapis();
            } else {
                basZmienne.kodWyniku = 4;
                zapiszWynik(basZmienne.kodWyniku);
            }
            return kopia;
        }

        const Skutek zapis = zapiszDoPlikow();
        if (zapis == Skutek::Przerwane)
            przerwanoZapis();
        if (zapis != Skutek::Dobrze)
            return zapis;
    } else {
        // Everything was delivered before: the viewer still gets the target.
        basZmienne.plikDocelowy = sciezkaCelu(pelnaNazwaCelu());
    }

    if (auto* pytanie = oknoJesliJest<diaPytanie>())
        pytanie->hide();
    ustawTimStay(true);
    dostawa::punkt("plik tymczasowy: usunięcie");
    usunJesliJest(sciezkaTymczasowa());
    odswiezOknoGlowne();

    if (!basZmienne.bezKasowania) {
        pokazCzekaj(QStringLiteral("Kasowanie pamięci Kolvara"));
        dostawa::punkt("urządzenie: kasowanie");
        // Only what this readout delivered: records the exchange stored meanwhile stay.
        const uint8_t status = kv3::EraseDelivered(basZmienne.uchwytPolaczenia);
        if (status == KV3_ERR_UNSUPPORTED) {
            // An older device is kept whole; the journal stays, so the next
            // readout delivers only what came after this one.
            zglosWynik(status, QStringLiteral("Odczyt danych z Kolvara zakończony, pamięć "
                                              "Kolvara nie została skasowana"));
            ukryjCzekaj();
        } else {
            const bool blad = zglosWynik(status, QStringLiteral("Błąd podczas kasowania pamięci"));
            ukryjCzekaj();
            if (blad)
                return Skutek::Blad;
            dostawa::zakoncz(katalogRoboczy());
            if (!basZmienne.bezKomunikatow)
                pokazInformacje(
                    QStringLiteral("Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem."));
        }
    } else if (!basZmienne.bezKomunikatow) {
        pokazInformacje(QStringLiteral("Odczyt danych z Kolvara zakończony sukcesem."));
    }
    if (jestTak(basZmienne.automatycznyPrzeglad))
        uruchomPrzegladarke();
    return Skutek::Dobrze;
}

Skutek skasujPamiec() {
    const QString tekstKasowania = QStringLiteral("Błąd podczas kasowania bufora");
    if (!sprawdzBiblioteke(tekstKasowania))
        return Skutek::Blad;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia."));
    if (!polacz(tekstKasowania)) {
        ukryjCzekaj();
        return Skutek::Blad;
    }
    kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH);
    if (kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED) == 0) {
        ukryjCzekaj();
        pokazInformacje(QStringLiteral("              Kolvar pusty."));
        zapiszWynik(basZmienne.kodWyniku);
        return Skutek::Pusty;
    }
    ustawTimStay(true);
    ukryjCzekaj();

    if (!zapytajOKasowanie(ostrzezenieKasowania(QStringLiteral("spowoduje"))))
        return Skutek::Przerwane;

    return wykonajKasowanie(QStringLiteral("Błąd podcza kasowania pamięci Kolvara"),
                            QStringLiteral("Kasowanie pamięci Kolvara zakończone sukcesem."))
               ? Skutek::Dobrze
               : Skutek::Blad;
}

bool wykonajKasowanie(const QString& tekstBledu, const QString& tekstSukcesu) {
    odswiezOknoGlowne();
    pokazCzekaj(QStringLiteral("Kasowanie pamięci Kolvara"));
    const bool blad = zglosWynik(kv3::Erase(basZmienne.uchwytPolaczenia), tekstBledu);
    ukryjCzekaj();
    if (!blad)
        pokazInformacje(tekstSukcesu);
    return !blad;
}
