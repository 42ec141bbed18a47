#pragma once
// What differs between the systems: processes of other programs, by their identifier.

#include <QString>

namespace Platforma {

// Starts program without arguments in folder; its identifier, or 0 when it did not start.
qint64 uruchom(const QString& program, const QString& folder);
// The process is still running (not ended, not a leftover entry of an ended one).
bool dziala(qint64 pid);
// Asks the device manager listening under serwer to come to the front; false when
// none took the request (it has ended).
bool przywolaj(const QString& serwer);
// The name under which a device manager running as this user in that working
// folder takes that request.
QString domyslnySerwerKolvara(const QString& katalogRoboczy);

} // namespace Platforma
