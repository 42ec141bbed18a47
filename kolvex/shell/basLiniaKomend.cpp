#include "basLiniaKomend.h"

#include "basIloscPamieci.h"
#include "basKonfiguracjaSave.h"
#include "basOdczytKolvara.h"
#include "basProcedury.h"
#include "basUstawieniaKolvara.h"
#include "basZmienne.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaUstawieniaKolvara.h"
#include "kolvex.h"
#include "kv3.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

void komendaSetup() {
    basZmienne.naWierzchu = 1;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia"));
    odczytajUstawienia();
    ukryjCzekaj();
    if (basZmienne.bladKroku || basZmienne.bladOperacji)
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
    sprawdzWolnaPamiec();
    ukryjCzekaj();
    if (!basZmienne.bladKroku && !basZmienne.bladOperacji && basZmienne.wersjaUrzadzenia != 0)
        pokazWolnaPamiec();
}

void komendaClear(bool bezPytania) {
    basZmienne.naWierzchu = 1;
    // A missing or incomplete device library is code 07 here as for every command.
    if (!sprawdzBiblioteke(QStringLiteral("Błąd podczas łączenia się z buforem")))
        return;
    pokazCzekaj(QStringLiteral("Nawiązywanie połączenia"));
    if (basZmienne.uchwytPolaczenia == 0) {
        const QString tekstLaczenia = QStringLiteral("Błąd podczas łączenia się z buforem");
        basZmienne.uchwytPolaczenia = kv3::Open(basZmienne.numerPortu);
        // A port that does not open is a COM error (code 01), not a bad handle.
        if (basZmienne.uchwytPolaczenia == 0) {
            zglosWynik(KV3_ERR_PORT, tekstLaczenia);
        } else {
            basZmienne.wynikBiblioteki = kv3::Connect(basZmienne.uchwytPolaczenia);
            zglosWynik(basZmienne.wynikBiblioteki, tekstLaczenia);
        }
    }
    ukryjCzekaj();
    if (basZmienne.bladOperacji)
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
    if (!potwierdzone) {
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
    basZmienne.bladOperacji = 0;
    basZmienne.bezKomunikatow = 0;
    basZmienne.bladKroku = 0;
    if (linia.contains(QStringLiteral("NOKILL")))
        basZmienne.bezKasowania = 1;
    if (linia.contains(QStringLiteral("-O")))
        basZmienne.bezKomunikatow = 1;

    if (linia == u"SETUP") {
        komendaSetup();
    } else if (linia == u"MEM") {
        komendaMem();
    } else if (linia.startsWith(QStringLiteral("READ"))) {
        basZmienne.naWierzchu = 1;
        wczytajKonfiguracje();
        // The text after READ names nothing: the readout always goes to the
        // configured target file.
        odczytajPamiec();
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
    return true;
}
