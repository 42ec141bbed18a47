#include "basOperacje.h"

#include "basOdczytKolvara.h"
#include "basPlikWyniku.h"
#include "basPrezenter.h"
#include "basPrzegladarka.h"
#include "basWysylka.h"
#include "basZmienne.h"

Skutek odczytajPamiec() {
    Prezenter& p = prezenter();
    QString cel;
    const Wynik wynik = odczytajPamiec(basZmienne, !basZmienne.bezKasowania, p, p, &cel);
    if (!cel.isEmpty())
        basZmienne.plikDocelowy = cel;
    zglosWynik(wynik);
    powiedzWynik(wynik, basZmienne.bezKomunikatow);
    if (wynik.skutek == Skutek::Pusty || wynik.skutek == Skutek::Przerwane || wynik.bladPlikow)
        zapiszWynik(kodWyniku);
    // A viewer is a window: not for a run without them.
    if (wynik.ok() && jestTak(basZmienne.automatycznyPrzeglad) && p.okna())
        uruchomPrzegladarke();
    return wynik.skutek;
}

Skutek skasujPamiec() {
    Prezenter& p = prezenter();
    const Wynik wynik = skasujPamiec(basZmienne, p, p);
    // A refusal in the window is no outcome of a command: the code stays.
    if (wynik.skutek != Skutek::Przerwane)
        zglosWynik(wynik);
    powiedzWynik(wynik, false);
    if (wynik.skutek == Skutek::Pusty)
        zapiszWynik(kodWyniku);
    return wynik.skutek;
}

Wysylka wyslijDoBazy() {
    Prezenter& p = prezenter();
    QString tekst;
    const Wysylka wysylka = wyslijDoBazy(basZmienne, p, p, &tekst);
    // With -O the failure goes to standard error, never into a dialog.
    if (wysylka == Wysylka::Blad) {
        if (basZmienne.bezKomunikatow)
            wypiszBezEkranu(tekst);
        else
            p.informacja(tekst);
    }
    return wysylka;
}
