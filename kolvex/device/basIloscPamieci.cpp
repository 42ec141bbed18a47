#include "basIloscPamieci.h"

#include "basProcedury.h"
#include "basZmienne.h"

// Placeholders until the device operations land.
void sprawdzWolnaPamiec() {
    if (sprawdzBiblioteke(QStringLiteral("Błąd podczas kontroli wolnej pamięci bufora")))
        pokazInformacje(QStringLiteral("Kontrola wolnej pamięci nie jest jeszcze dostępna."));
    basZmienne.bladKroku = 1;
}

void pokazWolnaPamiec() {}
