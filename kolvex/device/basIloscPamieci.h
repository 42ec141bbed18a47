#pragma once
// Free memory query and its dialog diaWolnaPamiec.

#include <QString>
#include <cstdint>

// Asks the device for its memory figures and version; fills the dialog. False
// when an error was reported (the dialog is then not to be shown).
bool sprawdzWolnaPamiec();
// Shows diaWolnaPamiec modally (callers check the answer above and wersjaUrzadzenia first).
void pokazWolnaPamiec();

// "3.", the second number, ".", the third with a leading "0" below 10.
QString tekstWersji(uint8_t druga, uint8_t trzecia);
// Megabytes of a memory of the given cells (8 bytes each), as the dialogs show them.
int32_t megabajtyPamieci(int32_t komorki);
// Fills the free-memory figures of basZmienne from the used and total cells.
void obliczWolnaPamiec(int32_t zajete, int32_t calkowite);
