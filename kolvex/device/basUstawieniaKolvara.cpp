#include "basUstawieniaKolvara.h"

#include "basProcedury.h"
#include "basZmienne.h"

// Placeholders until the device operations land.
void odczytajUstawienia() {
    if (sprawdzBiblioteke(QStringLiteral("Błąd podczas odczytu ustawień Kolvara")))
        pokazInformacje(QStringLiteral("Ustawienia Kolvara nie są jeszcze dostępne."));
    basZmienne.bladKroku = 1;
}

void wyslijUstawienia() {}

void wyslijParametr(const QString&) {}

void pokazUstawieniaKolvara() {}
