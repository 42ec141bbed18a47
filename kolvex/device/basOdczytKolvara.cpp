#include "basOdczytKolvara.h"

#include "basProcedury.h"
#include "basZmienne.h"

// Placeholders until the device operations land.
void odczytajPamiec() {
    if (sprawdzBiblioteke(QStringLiteral("Błąd podczas przenoszenia danych z bufora")))
        pokazInformacje(QStringLiteral("Odczyt pamięci nie jest jeszcze dostępny."));
    basZmienne.bladKroku = 1;
}

void skasujPamiec() {
    if (sprawdzBiblioteke(QStringLiteral("Błąd podczas kasowania bufora")))
        pokazInformacje(QStringLiteral("Kasowanie pamięci nie jest jeszcze dostępne."));
    basZmienne.bladKroku = 1;
}
