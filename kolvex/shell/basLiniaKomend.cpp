#include "basLiniaKomend.h"

#include "basIloscPamieci.h"
#include "basKomunikaty.h"
#include "basKonfiguracjaSave.h"
#include "basOdczytKolvara.h"
#include "basOkna.h"
#include "basPlikWyniku.h"
#include "basPolaczenie.h"
#include "basStatusy.h"
#include "basUstawieniaKolvara.h"
#include "basWysylka.h"
#include "basZmienne.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaUstawieniaKolvara.h"
#include "kolvex.h"
#include "kv3.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QSocketNotifier>

#include <csignal>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t otrzymanySygnal = 0;
#ifndef Q_OS_WIN
int potokSygnalow[2] = {-1, -1};

extern "C" void naSygnal(int numer) {
    otrzymanySygnal = numer;
    const char bajt = 1;
    [[maybe_unused]] const ssize_t n = ::write(potokSygnalow[1], &bajt, 1);
}
#else
extern "C" void naSygnal(int numer) {
    otrzymanySygnal = numer;
}
#endif

// The stop, on the windows' thread: the readout's cancel answer is given, and
// no window waits for a person any more.
void zatrzymaj() {
    if (basZmienne.zatrzymanie)
        return;
    basZmienne.zatrzymanie = 1;
    basZmienne.odpowiedzPytania = QStringLiteral("TAK");
    basZmienne.kodWyniku = 3;
    basZmienne.bezEkranu = 1;
    wypiszBezEkranu(otrzymanySygnal == SIGINT
                        ? QStringLiteral("Przerwanie (SIGINT): polecenie zostaje przerwane.")
                        : QStringLiteral("Zakończenie (SIGTERM): polecenie zostaje przerwane."));
    // A dialog open now is answered by its safe button (Esc).
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

void komendaSetup() {
    basZmienne.naWierzchu = 1;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia"));
    const bool odczytane = odczytajUstawienia();
    ukryjCzekaj();
    if (!odczytane)
        return;
    basZmienne.zapamietanaParzystosc = QStringLiteral("NONE");
    basZmienne.zapamietanaPredkosc = QStringLiteral("9600");
    auto& dialog = okno<diaUstawieniaKolvara>();
    if (dialog.cboTransmisja->currentText() == u"AUTO") {
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, QStringLiteral("8 bit"));
        basZmienne.zapamietaneSlowo = QStringLiteral("8 bit");
    }
    dialog.pokazModalnie();
}

void komendaMem() {
    basZmienne.naWierzchu = 1;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia"));
    const bool sprawdzona = sprawdzWolnaPamiec();
    ukryjCzekaj();
    if (sprawdzona && basZmienne.wersjaUrzadzenia != 0)
        pokazWolnaPamiec();
}

void komendaClear(bool bezPytania) {
    basZmienne.naWierzchu = 1;
    // A missing or incomplete device library is code 07 here as for every command.
    if (!sprawdzBiblioteke(QStringLiteral("Błąd podczas łączenia się z buforem")))
        return;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia"));
    // A port that does not open is a COM error (code 01), not a bad handle.
    const bool polaczony =
        polacz(QStringLiteral("Błąd podczas łączenia się z buforem"), Powitanie::PoOtwarciu);
    ukryjCzekaj();
    if (!polaczony)
        return;
    bool potwierdzone;
    if (bezPytania) {
        basZmienne.decyzjaPotwierdzona = 1;
        okno<diaOkienkoDecyzyjne>().optTak->setChecked(true);
        potwierdzone = okno<diaOkienkoDecyzyjne>().potwierdzone();
    } else {
        basZmienne.decyzjaPotwierdzona = 0;
        potwierdzone = zapytajOKasowanie(ostrzezenieKasowania(QStringLiteral("spowodyje")));
    }
    // Refused, or answered by the safe button without a display: nothing erased, 03.
    if (!potwierdzone || zatrzymanieZadane()) {
        basZmienne.kodWyniku = 3;
        return;
    }
    wykonajKasowanie(QStringLiteral("Błąd podcza kasowania pamięci"),
                     QStringLiteral("Kasowanie pamięci Kolvara zakonczone sukcesem."));
}

} // namespace

bool liniaJestPoleceniem(const QString& liniaKomend) {
    const QString linia = liniaKomend.trimmed().toUpper();
    if (linia.isEmpty())
        return false;
    return linia == u"SETUP" || linia == u"MEM" || linia.startsWith(QStringLiteral("READ")) ||
           linia.startsWith(QStringLiteral("CLEAR")) || !linia.contains(QStringLiteral("NOKILL"));
}

bool wykonajLinieKomend() {
    const QString linia = basZmienne.liniaKomend.trimmed().toUpper();
    if (liniaJestPoleceniem(linia)) {
        // Only a run that comes to its end replaces this: a crash leaves 08,
        // never the "00" of an earlier run.
        basZmienne.trybPolecen = 1;
        zapiszWynik(8);
    }
    basZmienne.kodWyniku = 0;
    basZmienne.bezKasowania = 0;
    basZmienne.naWierzchu = 0;
    basZmienne.bezKomunikatow = 0;
    if (basZmienne.trybPolecen) {
        // A signal before the command began: nothing is started.
        if (zatrzymanieZadane())
            basZmienne.kodWyniku = 3;
        // No command runs on the defaults in place of a configuration it cannot read (06).
        if (zatrzymanieZadane() || !wczytajKonfiguracje()) {
            zamknijPolaczenie();
            zapiszWynik(basZmienne.kodWyniku);
            return true;
        }
    }
    if (linia.contains(QStringLiteral("NOKILL")))
        basZmienne.bezKasowania = 1;
    if (linia.contains(QStringLiteral("-O")))
        basZmienne.bezKomunikatow = 1;

    bool wyslac = false;
    if (linia == u"SETUP") {
        komendaSetup();
    } else if (linia == u"MEM") {
        komendaMem();
    } else if (linia.startsWith(QStringLiteral("READ"))) {
        basZmienne.naWierzchu = 1;
        wczytajKonfiguracje();
        // The text after READ names nothing: the readout always goes to the
        // configured target file.
        wyslac = odczytajPamiec() == Skutek::Dobrze;
    } else if (linia.startsWith(QStringLiteral("CLEAR"))) {
        komendaClear(linia.startsWith(QStringLiteral("CLEAR FORCE")));
    } else if (linia.isEmpty()) {
        return false;
    } else if (linia.contains(QStringLiteral("NOKILL"))) {
        return false;
    } else {
        zglosWynik(ST_BLAD_PARAMETROW, QStringLiteral("Program przerwany"));
    }
    zamknijPolaczenie();
    zapiszWynik(basZmienne.kodWyniku);
    // Only after the result stands: the sending's failure is its own, not the readout's.
    if (wyslac)
        wyslijDoBazy();
    return true;
}

void przechwycSygnaly() {
#ifndef Q_OS_WIN
    if (potokSygnalow[0] < 0 && ::pipe2(potokSygnalow, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction akcja {};
    akcja.sa_handler = naSygnal;
    sigemptyset(&akcja.sa_mask);
    // The second signal is not caught: whoever insists ends the process.
    akcja.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &akcja, nullptr);
    sigaction(SIGINT, &akcja, nullptr);
#else
    std::signal(SIGTERM, naSygnal);
    std::signal(SIGINT, naSygnal);
#endif
}

void obsluzSygnaly() {
#ifndef Q_OS_WIN
    if (potokSygnalow[0] < 0)
        return;
    auto* powiadomienie = new QSocketNotifier(potokSygnalow[0], QSocketNotifier::Read);
    zarejestrujObiekt(powiadomienie);
    QObject::connect(powiadomienie, &QSocketNotifier::activated, powiadomienie, [] {
        char bajty[16];
        while (::read(potokSygnalow[0], bajty, sizeof bajty) > 0) {
        }
        zatrzymaj();
    });
#endif
}

bool zatrzymanieZadane() {
    if (otrzymanySygnal != 0 && !basZmienne.zatrzymanie)
        zatrzymaj();
    return basZmienne.zatrzymanie != 0;
}
