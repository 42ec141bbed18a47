#pragma once
// The tariff the engine prices calls with: VIDORA.INI's [TARYFA], or the file
// chosen in the summary window. Never half applied: a file the engine refuses
// changes nothing, and the user is told the engine's reason, which names the line.

#include <QString>

class QWidget;

namespace Taryfa {

// Sets the tariff of the engine before its first readout; a refused file is
// told and the engine goes on without a tariff. X.taryfaWUzyciu says which is used.
void ustaw(const QString& sciezka, bool kazde, QWidget* rodzic);

// Checks the file on an engine of its own first; when it is taken, removes the
// loaded readouts, sets the tariff and loads them again (an empty path: none).
// False, the engine untouched, when the file is refused (the user is told).
bool zmien(const QString& sciezka, bool kazde, QWidget* rodzic);

// A line telling which tariff prices the costs, for the summary and its print.
QString opis();

} // namespace Taryfa
