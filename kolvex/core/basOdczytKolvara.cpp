#include "basOdczytKolvara.h"

#include "basDostawa.h"
#include "basPolaczenie.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"
#include "kvarchive.h"
#include "kvfile.h"
#include "kvpaths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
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
const QString tekstPrzerwania = QStringLiteral("Przenoszenie danych przerwane przez użytkownika.");
const QString tekstPusty = QStringLiteral("              Kolvar pusty.");
// The transfer writes the temporary file in pieces of this size.
constexpr qsizetype porcjaTymczasowego = 1 << 16;

// A file this user may not write (or make in its folder): said as such, with
// the file, rather than as a bad name.
bool bezUprawnien(const kv::FileResult& blad) {
    return blad.error == EACCES || blad.error == EPERM || blad.error == EROFS;
}
Wynik brakUprawnien(const QString& tekst, const QString& plik) {
    return Wynik::bladPliku(ST_BRAK_UPRAWNIEN, tekst + QStringLiteral(" - ") + plik);
}

// A caller text that names a full disk as the cause, where it was one.
QString zPowodem(const QString& tekst, const kv::FileResult& blad) {
    return blad.diskFull() ? tekst + QStringLiteral(" - dysk jest pełny") : tekst;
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

// "Odczytano 12 345 z 2 097 152 bajtów, pozostało ok. 3 min 05 s": at 9600
// bit/s a full memory takes half an hour, a percent alone says too little.
QString tekstBajtow(qint64 odczytane, qint64 wszystkie, qint64 czasMs) {
    const QLocale pl(QLocale::Polish);
    QString tekst = QStringLiteral("Odczytano ") + pl.toString(odczytane);
    if (wszystkie > 0)
        tekst += QStringLiteral(" z ") + pl.toString(wszystkie);
    tekst += QStringLiteral(" bajtów");
    if (wszystkie > odczytane && odczytane > 0 && czasMs >= 1000) {
        const qint64 sekundy = (wszystkie - odczytane) * czasMs / odczytane / 1000;
        tekst += QStringLiteral(", pozostało ok. ");
        if (sekundy >= 60)
            tekst += QString::number(sekundy / 60) + QStringLiteral(" min ");
        tekst += QStringLiteral("%1 s").arg(sekundy % 60, sekundy >= 60 ? 2 : 1, 10, QChar(u'0'));
    }
    return tekst;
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
QString pelnaNazwaCelu(const Ustawienia& u) {
    QString nazwa = u.plikDocelowy.trimmed();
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

// What the transfer's thread and the windows' thread share.
struct Przesyl {
    std::atomic<qint64> odczytane{0};
    std::atomic<int> procent{-1};
    // The percent the windows have shown (and served their events at): the
    // thread goes on past a new percent only then, as a readout on one thread did.
    std::atomic<int> pokazany{-1};
    std::atomic<bool> przerwij{false};
    kv::AtomicFile* plik = nullptr;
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
        const bool dobrze = przesyl.plik->write(porcja) == porcja.size();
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

// The file stages' flushes and checksums wait with the events served.
class CzekanieZOknami {
public:
    explicit CzekanieZOknami(Postep& postep)
        : poprzednia_(kv::setWaitHandler([&postep] { postep.obsluz(); })) {}
    ~CzekanieZOknami() { kv::setWaitHandler(std::move(poprzednia_)); }
    CzekanieZOknami(const CzekanieZOknami&) = delete;
    CzekanieZOknami& operator=(const CzekanieZOknami&) = delete;

private:
    std::function<void()> poprzednia_;
};

// The stages of a readout that a cancel or an error has to undo.
enum class EtapOdczytu : uint8_t {
    Przenoszenie,  // the transfer into KOLVTEMP.$$$
    KopiaZapasowa, // the backup of the target
    DoPliku,       // the delivery into the target and the archive file
};

// One readout: its settings, its sink and source, and the files it works on.
class Odczyt {
public:
    Odczyt(const Ustawienia& u, bool kasowac, Postep& postep, Decyzje& decyzje)
        : u_(u), kasowac_(kasowac), p_(postep), d_(decyzje) {}

    Wynik wykonaj(QString* cel);

private:
    const Ustawienia& u_;
    const bool kasowac_;
    Postep& p_;
    Decyzje& d_;
    // The temporary file of the transfer, written whole beside its place and
    // put there only once the device's last byte is in it; "close every open
    // file" drops an unfinished one.
    std::unique_ptr<kv::AtomicFile> plikTymczasowy_;
    // The files of the readout's delivery, fixed by zrobKopieZapasowa.
    dostawa::Plan plan_;
    QString podkatalogArchiwum_;
    // Bytes the device holds, as it said before the transfer (8 to a cell).
    qint64 bajtowWUrzadzeniu_ = 0;

    void zamknijPliki() { plikTymczasowy_.reset(); }
    bool postepKopii(int procent) {
        p_.procent(procent);
        p_.obsluz();
        return !d_.przerwac();
    }
    uint8_t zmienPredkoscZOknami(quint8 kod, quint8 powrot);
    Wynik przeniesDane();
    Wynik przerwijEtap(EtapOdczytu etap);
    bool wycofajDostawe(dostawa::Odtworzenie* wynik = nullptr) {
        zamknijPliki();
        return dostawa::odtworz(katalogRoboczy(), wynik);
    }
    bool przygotujArchiwum();
    void poczekajNaSekunde(const QDateTime& chwila);
    QString nowyPlikArchiwum();
    Wynik zrobKopieZapasowa(qint64 pominiete);
    Wynik zapiszDoPlikow();
    Wynik przerwanoZapis();
};

// A speed change waits for the device's answers at both speeds: the events
// are served meanwhile.
uint8_t Odczyt::zmienPredkoscZOknami(quint8 kod, quint8 powrot) {
    const CzekanieZOknami czekanie(p_);
    const int32_t uchwyt = basZmienne.uchwytPolaczenia;
    uint8_t status = KV3_OK;
    kv::runWithoutBlocking([&] {
        status = zmienPredkosc(uchwyt, kod, powrot);
        return true;
    });
    return status;
}

// Clean-up of a stage that the user cancelled: an error of its own, or a cancel.
Wynik Odczyt::przerwijEtap(EtapOdczytu etap) {
    switch (etap) {
    case EtapOdczytu::Przenoszenie: {
        zamknijPliki();
        usunJesliJest(sciezkaTymczasowa());
        const uint8_t status = kv3::Baud(basZmienne.uchwytPolaczenia, 0);
        p_.podtrzymanie(true);
        return status == 0 ? Wynik::przerwane(tekstPrzerwania)
                           : Wynik::blad(status, QStringLiteral("Błąd podczas zapisu do bufora"));
    }
    case EtapOdczytu::KopiaZapasowa:
    case EtapOdczytu::DoPliku:
        // The journal knows every file the two stages touched: the previous
        // backup and target stay as they were, the temporaries go.
        wycofajDostawe();
        break;
    }
    return Wynik::przerwane(tekstPrzerwania);
}

Wynik Odczyt::przeniesDane() {
    p_.etap(QStringLiteral("Odczyt danych z Kolvara"));
    QDir::setCurrent(katalogRoboczy());

    d_.nowePytanie();
    if (const uint8_t s = zmienPredkoscZOknami(static_cast<quint8>(u_.indeksPredkosci), 0)) {
        p_.koniecEtapu();
        return Wynik::blad(s, tekstPrzenoszenia);
    }
    if (const auto s =
            static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_READSTART))) {
        p_.koniecEtapu();
        return Wynik::blad(s, tekstPrzenoszenia);
    }

    const QString tymczasowy = sciezkaTymczasowa();
    // (A FIFO or a folder in its place is refused, never opened.)
    plikTymczasowy_ = std::make_unique<kv::AtomicFile>(tymczasowy);
    kv::FileResult bladTymczasowego;
    int status = KV3_OK;
    Wynik anulowanie = Wynik::przerwane(tekstPrzerwania);
    dostawa::punkt("plik tymczasowy: utworzenie");
    const bool otwarty = plikTymczasowy_->open(QIODevice::WriteOnly);
    if (otwarty) {
        // One library call may wait for a whole block of the line (longer on a
        // slow line or a silent device): the bytes are fetched on a thread of
        // their own, and this one serves the events meanwhile.
        Przesyl przesyl;
        przesyl.plik = plikTymczasowy_.get();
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
                    p_.procent(procent);
                ostatniProcent = procent;
                p_.bajty(tekstBajtow(przesyl.odczytane.load(), bajtowWUrzadzeniu_,
                                     licznikMs() - poczatek));
                termin = nowyTermin();
            }
            p_.obsluz();
            przesyl.pokazany = ostatniProcent;
            // The thread stops after its current call; the events stay served meanwhile.
            if (d_.przerwac())
                przesyl.przerwij = true;
            if (gotowe) {
                // A cancel, also one given as the last byte came.
                if (przesyl.przerwij.load()) {
                    anulowanie = przerwijEtap(EtapOdczytu::Przenoszenie);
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
    const uint8_t powrot = zmienPredkoscZOknami(0, static_cast<quint8>(u_.indeksPredkosci));
    p_.podtrzymanie(true);
    // (A cancel has dropped the file already.)
    if (plikTymczasowy_)
        bladTymczasowego = plikTymczasowy_->result();
    // All of it read: on the disk before any delivery relies on it.
    if (status == KV3_END_OF_DATA && plikTymczasowy_) {
        const CzekanieZOknami czekanie(p_);
        dostawa::punkt("plik tymczasowy: zatwierdzenie");
        kv::runWithoutBlocking([&] {
            bladTymczasowego = plikTymczasowy_->commit();
            return bladTymczasowego.ok();
        });
        if (!bladTymczasowego.ok())
            status = ST_ZAPIS_PLIKU;
    }
    zamknijPliki();
    p_.koniecEtapu();
    if (!otwarty)
        return Wynik::blad(ST_PLIK_TYMCZASOWY, QString());

    if (status == KV3_END_OF_DATA)
        return powrot ? Wynik::blad(powrot, QStringLiteral("Błąd podczas finalizacji odczytu"))
                      : Wynik::dobrze();
    usunJesliJest(tymczasowy);
    if (status != KV3_OK)
        return Wynik::blad(static_cast<quint8>(status),
                           zPowodem(tekstPrzenoszenia, bladTymczasowego));
    return anulowanie;
}

bool Odczyt::przygotujArchiwum() {
    QDir::setCurrent(katalogRoboczy());
    const QString archiwum = kv::resolveName(katalogRoboczy(), QStringLiteral("KOLVEX.ARC"));
    if (!QFileInfo(archiwum).isDir())
        QDir().mkdir(archiwum);
    const QString dzien = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString folderDnia = kv::joinPath(archiwum, dzien);
    podkatalogArchiwum_ = QStringLiteral("/KOLVEX.ARC/") + dzien + u'/';
    return QFileInfo(folderDnia).isDir() || QDir().mkdir(folderDnia);
}

// Waits, keeping the events served, until the wall clock leaves the given second.
void Odczyt::poczekajNaSekunde(const QDateTime& chwila) {
    const qint64 sekunda = chwila.toSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == sekunda) {
        p_.obsluz();
        QThread::msleep(5);
    }
}

// One archive file per readout: a name already taken waits for the next second.
QString Odczyt::nowyPlikArchiwum() {
    const QString folderDnia = kv::resolvePath(katalogRoboczy(), podkatalogArchiwum_.mid(1));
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

// Fixes the delivery's files, starts the journal and copies the target file
// to its backup. `pominiete`: the temporary file's first bytes that an
// earlier readout delivered.
Wynik Odczyt::zrobKopieZapasowa(qint64 pominiete) {
    QDir::setCurrent(katalogRoboczy());
    const QString nazwa = pelnaNazwaCelu(u_);
    const QString cel = sciezkaCelu(nazwa);
    if (dostawa::celNiedozwolony(katalogRoboczy(), katalogProgramu(), cel))
        return Wynik::bladPliku(ST_OTWARCIE_PLIKU,
                                QStringLiteral("Odczyt Kolvara - niedozwolony plik docelowy ") +
                                    cel);

    plan_ = dostawa::Plan{};
    plan_.katalog = katalogRoboczy();
    plan_.tymczasowy = sciezkaTymczasowa();
    // A symlink stays: appends go, and a replacement is made, where it points.
    plan_.cel = dostawa::plikCelu(cel);
    plan_.kopia = sciezkaKopii(nazwa);
    plan_.archiwum = nowyPlikArchiwum();
    plan_.dopisywanie = jestTak(u_.dopisywanie);
    plan_.kasowanie = kasowac_;
    plan_.pominiete = pominiete;

    // A missing target is created empty; an existing one is only read here.
    if (!QFileInfo::exists(plan_.cel)) {
        const kv::FileResult nowy = kv::writeFileAtomically(plan_.cel, {});
        if (bezUprawnien(nowy))
            return brakUprawnien(QStringLiteral("Odczyt Kolvara"), plan_.cel);
        if (nowy.diskFull())
            return Wynik::bladPliku(ST_OTWARCIE_PLIKU,
                                    zPowodem(QStringLiteral("Odczyt Kolvara"), nowy));
    }
    QFile plikCelu(plan_.cel);
    if (!QFileInfo(plan_.cel).isFile() || !plikCelu.open(QIODevice::ReadOnly))
        return Wynik::bladPliku(ST_OTWARCIE_PLIKU, QStringLiteral("Odczyt Kolvara"));
    plikCelu.close();
    kv::FileResult blad;
    if (!dostawa::zacznij(plan_, &blad))
        return Wynik::bladPliku(ST_ZAPIS_PLIKU, zPowodem(QStringLiteral("Odczyt Kolvara"), blad));
    p_.etap(QStringLiteral("Kopia zapasowa"));
    const dostawa::Wynik wynik = dostawa::zrobKopie(
        plan_, [this](int procent) { return postepKopii(procent); }, &blad);
    p_.koniecEtapu();
    switch (wynik) {
    case dostawa::Wynik::Dobrze:
        return Wynik::dobrze();
    case dostawa::Wynik::Przerwane:
        return przerwijEtap(EtapOdczytu::KopiaZapasowa);
    case dostawa::Wynik::Blad:
        break;
    }
    if (bezUprawnien(blad))
        return brakUprawnien(QStringLiteral("Odczyt Kolvara"), plan_.kopia);
    return Wynik::bladPliku(ST_KOPIA, zPowodem(QStringLiteral("Odczyt Kolvara"), blad));
}

// Copies KOLVTEMP.$$$ to the target file and to a new archive file, both
// flushed to the disk before it answers Dobrze.
Wynik Odczyt::zapiszDoPlikow() {
    p_.etap(QStringLiteral("Zapis danych do plików"));
    kv::FileResult blad;
    const dostawa::Wynik wynik = dostawa::dostarcz(
        plan_, [this](int procent) { return postepKopii(procent); }, &blad);
    p_.koniecEtapu();
    if (wynik == dostawa::Wynik::Dobrze)
        return Wynik::dobrze();
    if (wynik == dostawa::Wynik::Przerwane)
        return przerwijEtap(EtapOdczytu::DoPliku);
    wycofajDostawe();
    QFile::remove(sciezkaTymczasowa());
    // A full disk and a file that may not be written are said as such; any
    // other error as the name that failed.
    const QFileInfo cel(plan_.cel);
    const bool celZapisywalny = cel.isWritable() && QFileInfo(cel.absolutePath()).isWritable();
    if (bezUprawnien(blad))
        return brakUprawnien(QStringLiteral("Zapis danych do plików"),
                             celZapisywalny ? plan_.archiwum : plan_.cel);
    if (blad.diskFull())
        return Wynik::bladPliku(ST_ZAPIS_PLIKU,
                                zPowodem(QStringLiteral("Zapis danych do plików"), blad));
    return Wynik::bladPliku(ST_NAZWA_PLIKU, tekstNazwyPliku);
}

// A cancel of the backup or the delivery: nothing of the delivery stays
// (przerwijEtap undid it), the device is not erased.
Wynik Odczyt::przerwanoZapis() {
    QFile::remove(sciezkaTymczasowa());
    return Wynik::przerwane(tekstPrzerwania);
}

Wynik Odczyt::wykonaj(QString* celWidoku) {
    p_.podtrzymanie(false);
    if (Wynik w = sprawdzBiblioteke(tekstPrzenoszenia); !w.ok())
        return w;
    // A readout that a crash or a power cut cut short is put right before anything else.
    if (dostawa::Odtworzenie odtworzenie; !wycofajDostawe(&odtworzenie)) {
        switch (odtworzenie.przeszkoda) {
        case dostawa::Przeszkoda::CelZmieniony:
            // Left as it is, and the device with it, until someone has looked.
            return Wynik::bladPliku(ST_CEL_ZMIENIONY,
                                    QStringLiteral("Odczyt Kolvara - ") + odtworzenie.cel);
        case dostawa::Przeszkoda::DziennikNieJestPlikiem:
            return Wynik::bladPliku(ST_OTWARCIE_PLIKU,
                                    QStringLiteral("Odczyt Kolvara - dziennik odczytu ") +
                                        dostawa::sciezkaDziennika(katalogRoboczy()) +
                                        QStringLiteral(" nie jest zwykłym plikiem"));
        default:
            return Wynik::bladPliku(ST_ZAPIS_PLIKU, tekstPrzenoszenia);
        }
    }
    p_.czekaj(QStringLiteral("Nawiązywanie połączenia."));
    const Wynik polaczenie = polacz(u_, p_, tekstPrzenoszenia);
    p_.koniecCzekania();
    if (!polaczenie.ok())
        return polaczenie;
    // A device that stopped answering would otherwise read as empty.
    if (const auto stan =
            static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH));
        stan == KV3_ERR_NOANSWER)
        return Wynik::blad(stan, tekstPrzenoszenia);
    const qint32 zajete = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED);
    bajtowWUrzadzeniu_ = qint64{zajete} * 8;
    if (zajete == 0) {
        dostawa::urzadzeniePuste(katalogRoboczy());
        return Wynik::pusty(tekstPusty);
    }

    p_.podtrzymanie(false);
    if (Wynik przeniesione = przeniesDane(); !przeniesione.ok()) {
        if (przeniesione.skutek == Skutek::Przerwane) {
            zamknijPliki();
            usunJesliJest(sciezkaTymczasowa());
        }
        return przeniesione;
    }

    p_.podtrzymanie(true);
    const CzekanieZOknami czekanie(p_);
    // The transfer's file gone meanwhile (removed by hand or by another
    // program) would read as "all delivered" and let the erase go ahead.
    if (!QFileInfo(sciezkaTymczasowa()).isFile())
        return Wynik::blad(ST_PLIK_TYMCZASOWY, tekstPrzenoszenia);
    // Bytes that a readout cut short before its erase has delivered already.
    const qint64 pominiete =
        dostawa::juzDostarczone(katalogRoboczy(), sciezkaTymczasowa(), kasowac_);
    if (pominiete < QFileInfo(sciezkaTymczasowa()).size()) {
        // A failure to make the archive folder stops before the backup: the old one stays.
        Wynik kopia = przygotujArchiwum() ? zrobKopieZapasowa(pominiete)
                                          : Wynik::bladPliku(ST_KATALOG_KOPII, QString());
        if (!kopia.ok()) {
            wycofajDostawe();
            return kopia.skutek == Skutek::Przerwane ? przerwanoZapis() : kopia;
        }
        if (celWidoku)
            *celWidoku = sciezkaCelu(pelnaNazwaCelu(u_));
        if (Wynik zapis = zapiszDoPlikow(); !zapis.ok())
            return zapis.skutek == Skutek::Przerwane ? przerwanoZapis() : zapis;
    } else if (celWidoku) {
        // Everything was delivered before: the viewer still gets the target.
        *celWidoku = sciezkaCelu(pelnaNazwaCelu(u_));
    }

    d_.koniecPytania();
    p_.podtrzymanie(true);
    dostawa::punkt("plik tymczasowy: usunięcie");
    usunJesliJest(sciezkaTymczasowa());

    if (!kasowac_)
        return Wynik::dobrze(QStringLiteral("Odczyt danych z Kolvara zakończony sukcesem."));
    p_.czekaj(QStringLiteral("Kasowanie pamięci Kolvara"));
    dostawa::punkt("urządzenie: kasowanie");
    // Only what this readout delivered: records the exchange stored meanwhile stay.
    const uint8_t status = kv3::EraseDelivered(basZmienne.uchwytPolaczenia);
    p_.koniecCzekania();
    if (status == KV3_ERR_UNSUPPORTED) {
        // An older device is kept whole; the journal stays, so the next
        // readout delivers only what came after this one. The readout stands.
        Wynik wynik = Wynik::dobrze(QStringLiteral("Odczyt danych z Kolvara zakończony, pamięć "
                                                   "Kolvara nie została skasowana"));
        wynik.status = status;
        return wynik;
    }
    if (status != 0)
        return Wynik::blad(status, QStringLiteral("Błąd podczas kasowania pamięci"));
    dostawa::zakoncz(katalogRoboczy());
    return Wynik::dobrze(
        QStringLiteral("Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem."));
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

Wynik odczytajPamiec(const Ustawienia& u, bool kasowac, Postep& postep, Decyzje& decyzje,
                     QString* cel) {
    Odczyt odczyt(u, kasowac, postep, decyzje);
    return odczyt.wykonaj(cel);
}

Wynik skasujPamiec(const Ustawienia& u, Postep& postep, Decyzje& decyzje) {
    const QString tekstKasowania = QStringLiteral("Błąd podczas kasowania bufora");
    if (Wynik w = sprawdzBiblioteke(tekstKasowania); !w.ok())
        return w;
    postep.czekaj(QStringLiteral("Nawiązywanie połączenia."));
    if (Wynik w = polacz(u, postep, tekstKasowania); !w.ok()) {
        postep.koniecCzekania();
        return w;
    }
    kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH);
    if (kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED) == 0) {
        postep.koniecCzekania();
        return Wynik::pusty(tekstPusty);
    }
    postep.podtrzymanie(true);
    postep.koniecCzekania();

    if (!decyzje.potwierdzKasowanie(ostrzezenieKasowania(QStringLiteral("spowoduje"))))
        return Wynik::przerwane();
    return wykonajKasowanie(postep, QStringLiteral("Błąd podcza kasowania pamięci Kolvara"),
                            QStringLiteral("Kasowanie pamięci Kolvara zakończone sukcesem."));
}

Wynik wykonajKasowanie(Postep& postep, const QString& tekstBledu, const QString& tekstSukcesu) {
    postep.czekaj(QStringLiteral("Kasowanie pamięci Kolvara"));
    const uint8_t status = kv3::Erase(basZmienne.uchwytPolaczenia);
    postep.koniecCzekania();
    return status == 0 ? Wynik::dobrze(tekstSukcesu) : Wynik::blad(status, tekstBledu);
}
