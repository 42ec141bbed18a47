#include "basOdczytKolvara.h"

#include "basProcedury.h"
#include "basUtrwalanie.h"
#include "basZmienne.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"
#include "frmMenuGlowne.h"
#include "kolvex.h"
#include "kv3.h"
#include "kvpaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <limits>

namespace {

const QString tekstPrzenoszenia = QStringLiteral("Błąd podczas przenoszenia danych z bufora");
const QString tekstNazwyPliku =
    QStringLiteral("Plik o podanej nazwie nie może zostać stworzony. Błędna nazwa pliku.");
constexpr qint64 rozmiarBloku = 6000;

// The files a readout has open; "close every open file" closes these.
QFile plikTymczasowy;
QFile plikDocelowy;
QFile plikArchiwum;
QFile plikKopii;

void zamknijPliki() {
    for (QFile* plik : {&plikTymczasowy, &plikDocelowy, &plikArchiwum, &plikKopii})
        plik->close();
}

QString katalog() {
    return basZmienne.katalogRoboczy.trimmed();
}

QString sciezkaTymczasowa() {
    return kv::resolveName(katalog(), QStringLiteral("KOLVTEMP.$$$"));
}

void usunJesliJest(const QString& sciezka) {
    if (QFileInfo::exists(sciezka))
        QFile::remove(sciezka);
}

bool jestTak(const QString& tekst) {
    return tekst.trimmed().compare(QStringLiteral("TAK"), Qt::CaseInsensitive) == 0;
}

// Milliseconds of a monotonic clock, as a signed 32-bit tick count.
qint32 licznikMs() {
    static QElapsedTimer zegar = [] {
        QElapsedTimer z;
        z.start();
        return z;
    }();
    return static_cast<qint32>(zegar.elapsed());
}

// The windows must be serviced at least every 100 ms. One library call may
// wait up to about 50 ms for the next block of the line, so the loop yields
// once 45 ms have passed rather than 100.
constexpr qint32 odstepOddania = 45;

qint32 nowyTermin() {
    const qint32 teraz = licznikMs();
    return teraz > std::numeric_limits<qint32>::max() - odstepOddania ? 0 : teraz + odstepOddania;
}

void oddajPetli() {
    QCoreApplication::processEvents();
}

void ustawPostep(int procent) {
    if (auto* postep = oknoJesliJest<diaProgressBar>())
        postep->ProgressBar->setValue(procent);
}

// Two attempts at a speed change, each confirmed by a keep-alive at the new speed.
void zmienPredkosc(quint8 kod, quint8 powrot) {
    for (int proba = 0; proba < 2; ++proba) {
        basZmienne.wynikBiblioteki = kv3::Baud(basZmienne.uchwytPolaczenia, kod);
        if (basZmienne.wynikBiblioteki == 0)
            return;
        basZmienne.wynikBiblioteki = kv3::Stay(basZmienne.uchwytPolaczenia);
        if (basZmienne.wynikBiblioteki == 0)
            return;
        basZmienne.wynikBiblioteki = kv3::Baud(basZmienne.uchwytPolaczenia, powrot);
    }
}

// Percent of a copy: 100 less the integer part of what remains, in percent.
int procentKopii(qint64 calosc, qint64 pozostalo) {
    return calosc == 0 ? 100 : 100 - static_cast<int>(pozostalo * 100 / calosc);
}

// The backup's path: the target's path up to the first "." of its file name,
// then ".bak", in lower case. Only the file name is cut, so that a "." in a
// folder name cannot move the backup (and its deletion) into another folder.
QString sciezkaKopii(const QString& cel) {
    const QString normalny = QDir::fromNativeSeparators(cel);
    const qsizetype ukosnik = normalny.lastIndexOf(u'/');
    const qsizetype kropka = normalny.indexOf(u'.', ukosnik + 1);
    const QString podstawa = kropka < 0 ? normalny : normalny.left(kropka);
    return kv::resolvePath(QString(), (podstawa + QStringLiteral(".bak")).toLower());
}

// Waits, keeping the windows alive, until the wall clock leaves the given second.
void poczekajNaSekunde(const QDateTime& chwila) {
    const qint64 sekunda = chwila.toSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == sekunda) {
        oddajPetli();
        QThread::msleep(5);
    }
}

// Delivery failure: undo what this delivery added, so that the next readout
// (the device still holds everything) does not leave calls twice in the files.
void wycofajDostawe(qint64 dlugoscCelu, bool dopisywanie, const QString& archiwum,
                    bool archiwumNasze) {
    if (archiwumNasze)
        QFile::remove(archiwum);
    if (dopisywanie && dlugoscCelu >= 0 && QFileInfo(plikDocelowy.fileName()).isFile())
        QFile::resize(plikDocelowy.fileName(), dlugoscCelu);
}

} // namespace

void ustawTimStay(bool wlacz) {
    QTimer* timer = okno<frmMenuGlowne>().timStay;
    if (!wlacz)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
}

void odswiezOknoGlowne() {
    if (auto* glowne = oknoJesliJest<frmMenuGlowne>())
        glowne->repaint();
}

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

void przerwijEtap(const QString& etap) {
    if (etap == u"tempo_mempo") {
        zamknijPliki();
        usunJesliJest(sciezkaTymczasowa());
        basZmienne.wynikBiblioteki = kv3::Baud(basZmienne.uchwytPolaczenia, 0);
        zglosWynik(basZmienne.wynikBiblioteki, QStringLiteral("Błąd podczas zapisu do bufora"));
        ustawTimStay(true);
        basZmienne.bladKroku = 1;
    } else if (etap == u"kopia_zapasowa") {
        zamknijPliki();
        QFile::remove(sciezkaKopii(basZmienne.plikDocelowy.trimmed()));
        basZmienne.bladKroku = 1;
    } else if (etap == u"do_pliku") {
        zamknijPliki();
        usunJesliJest(sciezkaTymczasowa());
        basZmienne.bladKroku = 1;
    }
}

void przeniesDane() {
    basZmienne.bladKroku = 0;
    pokazPostep(QStringLiteral("Odczyt danych z Kolvara"));
    QDir::setCurrent(katalog());

    zmienPredkosc(static_cast<quint8>(basZmienne.indeksPredkosci), 0);
    zglosWynik(basZmienne.wynikBiblioteki, tekstPrzenoszenia);
    if (basZmienne.bladKroku) {
        ukryjPostep();
        return;
    }
    basZmienne.wynikBiblioteki =
        static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_READSTART));
    zglosWynik(basZmienne.wynikBiblioteki, tekstPrzenoszenia);
    if (basZmienne.bladKroku) {
        ukryjPostep();
        return;
    }

    const QString tymczasowy = sciezkaTymczasowa();
    plikTymczasowy.setFileName(tymczasowy);
    int status = 0;
    const bool otwarty = plikTymczasowy.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!otwarty) {
        zglosWynik(204, QString());
    } else {
        basZmienne.odpowiedzPytania = QStringLiteral("NIE");
        qint32 termin = nowyTermin();
        int ostatniProcent = -1;
        for (;;) {
            const qint32 pozycja = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_READNEXT);
            const int procent = pozycja / 65536;
            const int slowo = pozycja % 65536;
            status = slowo % 256;
            if (status != 0)
                break;
            if (!plikTymczasowy.putChar(static_cast<char>(slowo / 256))) {
                // A temporary file that lost bytes must never be delivered.
                status = 202;
                break;
            }
            if (procent != ostatniProcent) {
                ostatniProcent = procent;
                ustawPostep(procent);
                oddajPetli();
            }
            if (termin < licznikMs()) {
                oddajPetli();
                termin = nowyTermin();
            }
            if (jestTak(basZmienne.odpowiedzPytania)) {
                przerwijEtap(basZmienne.etapOdczytu);
                status = 0;
                break;
            }
        }
    }
    if (plikTymczasowy.isOpen() && !plikTymczasowy.flush() && status == 127)
        status = 202;
    zamknijPliki();

    zmienPredkosc(0, static_cast<quint8>(basZmienne.indeksPredkosci));
    ustawTimStay(true);
    ukryjPostep();
    if (!otwarty)
        return;

    if (status == 127) {
        zglosWynik(basZmienne.wynikBiblioteki, QStringLiteral("Błąd podczas finalizacji odczytu"));
        return;
    }
    basZmienne.wynikBiblioteki = static_cast<quint8>(status);
    if (status != 0)
        zglosWynik(basZmienne.wynikBiblioteki, tekstPrzenoszenia);
    else
        pokazInformacje(QStringLiteral("Przenoszenie danych przerwane przez użytkownika."));
    usunJesliJest(tymczasowy);
}

void przygotujArchiwum() {
    QDir::setCurrent(katalog());
    const QString archiwum = kv::resolveName(katalog(), QStringLiteral("KOLVEX.ARC"));
    if (!QFileInfo(archiwum).isDir())
        QDir().mkdir(archiwum);
    const QString dzien = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString folderDnia = kv::joinPath(archiwum, dzien);
    if (!QFileInfo(folderDnia).isDir() && !QDir().mkdir(folderDnia))
        zglosWynik(205, QString());
    basZmienne.podkatalogArchiwum = QStringLiteral("/KOLVEX.ARC/") + dzien + u'/';
}

void zrobKopieZapasowa() {
    QDir::setCurrent(katalog());
    QString cel = basZmienne.plikDocelowy.trimmed();
    if (!cel.contains(u'.'))
        cel += u'.';
    if (!QDir::isAbsolutePath(QDir::fromNativeSeparators(cel)))
        cel = kv::joinPath(katalog(), cel);
    basZmienne.plikDocelowy = cel;
    const QString kopia = sciezkaKopii(cel);
    const QString sciezkaCelu = kv::resolvePath(QString(), cel);

    usunJesliJest(kopia);
    plikDocelowy.setFileName(sciezkaCelu);
    // A missing target is created empty; an existing one is only read here.
    if (!QFileInfo::exists(sciezkaCelu) && plikDocelowy.open(QIODevice::WriteOnly))
        plikDocelowy.close();
    if (!plikDocelowy.open(QIODevice::ReadOnly)) {
        zglosWynik(200, QStringLiteral("Odczyt Kolvara"));
        basZmienne.bladKroku = 1;
        return;
    }
    plikKopii.setFileName(kopia);
    bool dobrze = plikKopii.open(QIODevice::WriteOnly | QIODevice::Truncate);
    pokazPostep(QStringLiteral("Kopia zapasowa"));
    const qint64 calosc = plikDocelowy.size();
    qint64 pozostalo = calosc;
    int ostatniProcent = -1;
    while (dobrze) {
        const QByteArray blok = plikDocelowy.read(std::min(rozmiarBloku, pozostalo));
        dobrze = plikDocelowy.error() == QFileDevice::NoError &&
                 plikKopii.write(blok) == blok.size() && plikKopii.flush();
        pozostalo = calosc - plikKopii.size();
        const int procent = procentKopii(calosc, pozostalo);
        if (procent != ostatniProcent) {
            ostatniProcent = procent;
            ustawPostep(procent);
            oddajPetli();
        }
        if (pozostalo <= 0 || basZmienne.bladKroku)
            break;
        if (blok.isEmpty())
            dobrze = false; // the target shrank under us: the copy cannot complete
    }
    ukryjPostep();
    zamknijPliki();
    // The backup is what a replacing delivery leaves of the old target: it has
    // to be whole and on the disk before the delivery touches the target.
    if (dobrze && plikKopii.size() > 0)
        dobrze = utrwalPlik(kopia) && utrwalKatalog(QFileInfo(kopia).absolutePath());
    if (!dobrze && !basZmienne.bladKroku)
        zglosWynik(201, QStringLiteral("Odczyt Kolvara"));
    if (QFileInfo(kopia).exists() && QFileInfo(kopia).size() == 0)
        QFile::remove(kopia);
}

void zapiszDoPlikow() {
    const QString tymczasowy = sciezkaTymczasowa();
    const QString cel = kv::resolvePath(QString(), basZmienne.plikDocelowy.trimmed().toUpper());
    const QString folderDnia = kv::resolvePath(katalog(), basZmienne.podkatalogArchiwum.mid(1));
    pokazPostep(QStringLiteral("Zapis danych do plików"));

    // One archive file per readout: a name already taken waits for the next second.
    QDateTime chwila = QDateTime::currentDateTime();
    QString archiwum;
    for (;;) {
        archiwum = kv::joinPath(folderDnia,
                                chwila.toString(QStringLiteral("HHmmss")) + QStringLiteral(".DAT"));
        if (!QFileInfo::exists(archiwum))
            break;
        poczekajNaSekunde(chwila);
        chwila = QDateTime::currentDateTime();
    }

    const bool dopisywanie = jestTak(basZmienne.dopisywanie);
    qint64 dlugoscCelu = -1;
    bool archiwumNasze = false;
    bool dobrze = true;
    if (!dopisywanie && QFileInfo::exists(cel))
        dobrze = QFile::remove(cel);
    plikTymczasowy.setFileName(tymczasowy);
    plikDocelowy.setFileName(cel);
    plikArchiwum.setFileName(archiwum);
    dobrze = dobrze && plikTymczasowy.open(QIODevice::ReadOnly) &&
             plikDocelowy.open(QIODevice::WriteOnly | QIODevice::Append);
    if (dobrze)
        dlugoscCelu = plikDocelowy.size();
    dobrze = dobrze && plikArchiwum.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    archiwumNasze = dobrze;

    const qint64 calosc = dobrze ? plikTymczasowy.size() : 0;
    qint64 pozostalo = calosc;
    qint64 blok = rozmiarBloku;
    int ostatniProcent = -1;
    while (dobrze && pozostalo != 0) {
        blok = std::min(blok, pozostalo);
        const QByteArray dane = plikTymczasowy.read(blok);
        dobrze = dane.size() == blok && plikDocelowy.write(dane) == blok &&
                 plikArchiwum.write(dane) == blok && plikDocelowy.flush() && plikArchiwum.flush();
        if (!dobrze)
            break;
        const int procent = procentKopii(calosc, calosc - plikArchiwum.size());
        if (procent != ostatniProcent) {
            ostatniProcent = procent;
            ustawPostep(procent);
            oddajPetli();
        }
        if (basZmienne.bladKroku)
            break;
        pozostalo -= blok;
    }
    ukryjPostep();
    zamknijPliki();
    // Closed is not on disk: the device is erased after this, so the files and
    // their folder entries must reach stable storage first.
    dobrze = dobrze && utrwalPlik(cel) && utrwalPlik(archiwum) &&
             utrwalKatalog(QFileInfo(cel).absolutePath()) && utrwalKatalog(folderDnia) &&
             utrwalKatalog(QFileInfo(folderDnia).absolutePath());
    if (dobrze)
        return;

    zamknijPliki();
    ukryjPostep();
    wycofajDostawe(dlugoscCelu, dopisywanie, archiwum, archiwumNasze);
    zglosWynik(107, tekstNazwyPliku);
    basZmienne.kodWyniku = 4;
    QFile::remove(tymczasowy);
    odswiezOknoGlowne();
}

void odczytajPamiec() {
    basZmienne.bladKroku = 0;
    basZmienne.bladOperacji = 0;
    ustawTimStay(false);
    if (!sprawdzBiblioteke(tekstPrzenoszenia))
        return;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia."));
    if (basZmienne.uchwytPolaczenia == 0) {
        basZmienne.uchwytPolaczenia = kv3::Open(basZmienne.numerPortu);
        basZmienne.bladKroku = 0;
        basZmienne.bladOperacji = 0;
        if (basZmienne.uchwytPolaczenia == 0) {
            zglosWynik(2, tekstPrzenoszenia);
            ukryjCzekaj();
            return;
        }
    }
    basZmienne.wynikBiblioteki = kv3::Connect(basZmienne.uchwytPolaczenia);
    zglosWynik(basZmienne.wynikBiblioteki, tekstPrzenoszenia);
    ukryjCzekaj();
    if (basZmienne.bladKroku)
        return;
    basZmienne.wynikBiblioteki =
        static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH));
    // A device that stopped answering would otherwise read as empty.
    if (basZmienne.wynikBiblioteki == 3) {
        zglosWynik(basZmienne.wynikBiblioteki, tekstPrzenoszenia);
        return;
    }
    if (kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED) == 0) {
        if (!basZmienne.bezKomunikatow)
            pokazInformacje(QStringLiteral("              Kolvar pusty."));
        zapiszWynik(basZmienne.kodWyniku);
        basZmienne.bladKroku = 1;
        return;
    }

    ustawTimStay(false);
    basZmienne.etapOdczytu = QStringLiteral("tempo_mempo");
    przeniesDane();
    if (basZmienne.bladOperacji)
        return;
    if (basZmienne.bladKroku) {
        zamknijPliki();
        usunJesliJest(sciezkaTymczasowa());
        return;
    }

    ustawTimStay(true);
    przygotujArchiwum();
    basZmienne.etapOdczytu = QStringLiteral("kopia_zapasowa");
    zrobKopieZapasowa();
    if (basZmienne.bladKroku) {
        zamknijPliki();
        usunJesliJest(sciezkaTymczasowa());
        basZmienne.kodWyniku = 4;
        zapiszWynik(basZmienne.kodWyniku);
        return;
    }

    basZmienne.etapOdczytu = QStringLiteral("do_pliku");
    zapiszDoPlikow();
    if (basZmienne.bladOperacji || basZmienne.bladKroku)
        return;

    if (auto* pytanie = oknoJesliJest<diaPytanie>())
        pytanie->hide();
    ustawTimStay(true);
    usunJesliJest(sciezkaTymczasowa());
    odswiezOknoGlowne();

    if (!basZmienne.bezKasowania) {
        pokazCzekaj(QStringLiteral("Kasowanie pamięci Kolvara"));
        basZmienne.wynikBiblioteki = kv3::Erase(basZmienne.uchwytPolaczenia);
        zglosWynik(basZmienne.wynikBiblioteki, QStringLiteral("Błąd podczas kasowania pamięci"));
        ukryjCzekaj();
        if (basZmienne.bladKroku)
            return;
        if (!basZmienne.bezKomunikatow)
            pokazInformacje(
                QStringLiteral("Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem."));
    } else if (!basZmienne.bezKomunikatow) {
        pokazInformacje(QStringLiteral("Odczyt danych z Kolvara zakończony sukcesem."));
    }
    if (jestTak(basZmienne.automatycznyPrzeglad))
        uruchomPrzegladarke();
}

void skasujPamiec() {
    const QString tekstKasowania = QStringLiteral("Błąd podczas kasowania bufora");
    basZmienne.bladOperacji = 0;
    if (!sprawdzBiblioteke(tekstKasowania))
        return;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia."));
    if (basZmienne.uchwytPolaczenia == 0) {
        basZmienne.uchwytPolaczenia = kv3::Open(basZmienne.numerPortu);
        if (basZmienne.uchwytPolaczenia == 0) {
            zglosWynik(2, tekstKasowania);
            ukryjCzekaj();
            return;
        }
    }
    basZmienne.wynikBiblioteki = kv3::Connect(basZmienne.uchwytPolaczenia);
    zglosWynik(basZmienne.wynikBiblioteki, tekstKasowania);
    if (basZmienne.wynikBiblioteki != 0) {
        basZmienne.bladKroku = 1;
        ukryjCzekaj();
        return;
    }
    basZmienne.wynikBiblioteki =
        static_cast<quint8>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH));
    if (kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED) == 0) {
        ukryjCzekaj();
        pokazInformacje(QStringLiteral("              Kolvar pusty."));
        zapiszWynik(basZmienne.kodWyniku);
        basZmienne.bladKroku = 1;
        return;
    }
    if (!basZmienne.bladKroku)
        ustawTimStay(true);
    ukryjCzekaj();
    if (basZmienne.bladKroku)
        return;

    if (!zapytajOKasowanie(ostrzezenieKasowania(QStringLiteral("spowoduje"))))
        return;

    wykonajKasowanie(QStringLiteral("Błąd podcza kasowania pamięci Kolvara"),
                     QStringLiteral("Kasowanie pamięci Kolvara zakończone sukcesem."));
}

void wykonajKasowanie(const QString& tekstBledu, const QString& tekstSukcesu) {
    odswiezOknoGlowne();
    pokazCzekaj(QStringLiteral("Kasowanie pamięci Kolvara"));
    basZmienne.wynikBiblioteki = kv3::Erase(basZmienne.uchwytPolaczenia);
    basZmienne.bladKroku = 0;
    zglosWynik(basZmienne.wynikBiblioteki, tekstBledu);
    ukryjCzekaj();
    if (!basZmienne.bladKroku)
        pokazInformacje(tekstSukcesu);
}
