#include "basLiniaKomend.h"

#include "basKonfiguracjaSave.h"
#include "basOdczytKolvara.h"
#include "basOkna.h"
#include "basOperacje.h"
#include "basPlikWyniku.h"
#include "basPolaczenie.h"
#include "basPolecenia.h"
#include "basPrezenter.h"
#include "basSygnaly.h"
#include "basUrzadzenie.h"
#include "basZmienne.h"

namespace {

void komendaSetup() {
    basZmienne.naWierzchu = 1;
    prezenter().czekaj(QStringLiteral("Nawiązywanie połączenia"));
    const bool odczytane = odczytajUstawienia();
    prezenter().koniecCzekania();
    if (odczytane)
        pokazUstawieniaPolecenia();
}

void komendaMem() {
    basZmienne.naWierzchu = 1;
    prezenter().czekaj(QStringLiteral("Nawiązywanie połączenia"));
    const bool sprawdzona = sprawdzWolnaPamiec();
    prezenter().koniecCzekania();
    if (sprawdzona && basZmienne.wersjaUrzadzenia != 0)
        pokazWolnaPamiec();
}

void komendaClear(bool bezPytania) {
    basZmienne.naWierzchu = 1;
    Prezenter& p = prezenter();
    const QString tekstLaczenia = QStringLiteral("Błąd podczas łączenia się z buforem");
    // A missing or incomplete device library is code 07 here as for every command.
    if (zglosWynik(sprawdzBiblioteke(tekstLaczenia)))
        return;
    p.czekaj(QStringLiteral("Nawiązywanie połączenia"));
    // A port that does not open is a COM error (code 01), not a bad handle.
    const Wynik polaczenie = polacz(basZmienne, p, tekstLaczenia, Powitanie::PoOtwarciu);
    p.koniecCzekania();
    if (zglosWynik(polaczenie))
        return;
    const bool potwierdzone =
        bezPytania || p.potwierdzKasowanie(ostrzezenieKasowania(QStringLiteral("spowodyje")));
    // Refused, or answered by the safe answer without a display: nothing erased, 03.
    if (!potwierdzone || zatrzymanieZadane()) {
        zglosWynik(Wynik::przerwane());
        return;
    }
    const Wynik wynik =
        wykonajKasowanie(p, QStringLiteral("Błąd podcza kasowania pamięci"),
                         QStringLiteral("Kasowanie pamięci Kolvara zakonczone sukcesem."));
    zglosWynik(wynik);
    powiedzWynik(wynik, false);
}

} // namespace

bool wykonajLinieKomend() {
    const QString linia = basZmienne.liniaKomend.trimmed().toUpper();
    const Polecenie polecenie = rozpoznajPolecenie(linia);
    if (liniaJestPoleceniem(linia)) {
        // Only a run that comes to its end replaces this: a crash leaves 08,
        // never the "00" of an earlier run.
        basZmienne.trybPolecen = 1;
        zapiszWynik(8);
    }
    kodWyniku = 0;
    basZmienne.bezKasowania = 0;
    basZmienne.naWierzchu = 0;
    basZmienne.bezKomunikatow = 0;
    if (basZmienne.trybPolecen) {
        // A signal before the command began: nothing is started.
        if (zatrzymanieZadane())
            kodWyniku = 3;
        // No command runs on the defaults in place of a configuration it cannot read (06).
        if (zatrzymanieZadane() || !wczytajKonfiguracje()) {
            zamknijPolaczenie();
            zapiszWynik(kodWyniku);
            return true;
        }
    }
    if (linia.contains(QStringLiteral("NOKILL")))
        basZmienne.bezKasowania = 1;
    if (linia.contains(QStringLiteral("-O")))
        basZmienne.bezKomunikatow = 1;

    bool wyslac = false;
    switch (polecenie) {
    case Polecenie::Setup:
        komendaSetup();
        break;
    case Polecenie::Mem:
        komendaMem();
        break;
    case Polecenie::Read:
        basZmienne.naWierzchu = 1;
        wczytajKonfiguracje();
        // The text after READ names nothing: the readout always goes to the
        // configured target file.
        wyslac = odczytajPamiec() == Skutek::Dobrze;
        break;
    case Polecenie::Clear:
    case Polecenie::ClearForce:
        komendaClear(polecenie == Polecenie::ClearForce);
        break;
    case Polecenie::Brak:
    case Polecenie::Okno:
        return false;
    case Polecenie::Bledne:
        zglosWynik(ST_BLAD_PARAMETROW, QStringLiteral("Program przerwany"));
        break;
    }
    zamknijPolaczenie();
    zapiszWynik(kodWyniku);
    // Only after the result stands: the sending's failure is its own, not the readout's.
    if (wyslac)
        wyslijDoBazy();
    return true;
}
