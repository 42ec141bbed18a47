#pragma once
// KOLVEX.INI in the working folder: read before every operation that depends
// on it; written only by the Zapisz button of diaUstawieniaProgramu, which also
// holds the current settings in its controls.

#include <QString>
#include <QStringList>

// Defaults, then the file (missing or damaged: the defaults stay), then
// pokazKonfiguracje. False, with status 104 reported (code 06), when something
// that is not a plain file (a FIFO, a folder) stands in the file's place: the
// operation must not go on with the defaults.
bool wczytajKonfiguracje();
// Puts the configuration values into diaUstawieniaProgramu.
void pokazKonfiguracje();
// Writes the 19 lines from the dialog, hides it and confirms. False when the
// file could not be written (status 203 has been reported).
bool zapiszKonfiguracje();

// The fields of a configuration text, read as comma-delimited input.
QStringList polaKonfiguracji(const QString& tekst);
