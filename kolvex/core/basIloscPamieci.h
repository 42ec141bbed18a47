#pragma once
// The free memory query.

#include "basPostep.h"
#include "basStatusy.h"
#include "basUstawienia.h"

#include <QString>
#include <cstdint>

// Asks the device for its memory figures and version into basZmienne (also
// when it did not answer: the figures show what came).
Wynik sprawdzWolnaPamiec(const Ustawienia& u, Postep& postep);
// "Wolne 42% pamięci Kolvara."
QString tekstWolnejPamieci();

// "3.", the second number, ".", the third with a leading "0" below 10.
QString tekstWersji(uint8_t druga, uint8_t trzecia);
// Megabytes of a memory of the given cells (8 bytes each), as the dialogs show them.
int32_t megabajtyPamieci(int32_t komorki);
// Fills the free-memory figures of basZmienne from the used and total cells.
void obliczWolnaPamiec(int32_t zajete, int32_t calkowite);
