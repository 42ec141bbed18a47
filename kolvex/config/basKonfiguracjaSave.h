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
// Writes the 19 lines from the dialog (and, when the sending to a database is
// set, three more pairs), hides it and confirms. False when the file could not
// be written (status 203 has been reported) or the sending's values were
// refused (said in the information dialog; the file stays as it was).
bool zapiszKonfiguracje();
// Why the sending's values cannot be saved (a password in the address, a
// quote or a line break, no address while it is on); empty when they can.
QString bladWysylania(bool wlaczone, const QString& adres, const QString& oddzial);

// The fields of a configuration text, read as comma-delimited input.
QStringList polaKonfiguracji(const QString& tekst);
