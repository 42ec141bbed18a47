/*
 * Formats the version as the major number and a dot, followed by the minor number and revision
 * written back to back.
 */
#include "Wersja.h"

namespace {

constexpr int wersjaGlowna = 1;
constexpr int wersjaPoboczna = 0;
constexpr int rewizja = 0;

} // namespace

QString wersjaProgramu() {
    return QStringLiteral("%1.%2%3").arg(wersjaGlowna).arg(wersjaPoboczna).arg(rewizja);
}
