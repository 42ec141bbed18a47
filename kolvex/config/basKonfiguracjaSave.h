#pragma once
// KOLVEX.INI as the program uses it: read into basZmienne before every
// operation that depends on it (and shown in diaUstawieniaProgramu when the
// windows are there); written from that dialog by its Zapisz button.

#include "basUstawienia.h"

// Defaults, then the file (missing or damaged: the defaults stay), then
// pokazKonfiguracje where there are windows. False, with status 104 reported
// (code 06), when something that is not a plain file (a FIFO, a folder)
// stands in the file's place: the operation must not go on with the defaults.
bool wczytajKonfiguracje();
// Puts the configuration values into diaUstawieniaProgramu.
void pokazKonfiguracje();
// The settings as the dialog's controls hold them.
Ustawienia ustawieniaZOkna();
// Writes the file from the dialog, hides it and confirms. False when the file
// could not be written (status 203 has been reported) or the sending's values
// were refused (said in the information dialog; the file stays as it was).
bool zapiszKonfiguracje();
