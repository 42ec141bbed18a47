#pragma once
// The device manager runs once per user and working folder. A running copy
// listens on a local socket under this name and comes to the front on the
// request below; the viewer uses both to bring it forward.

#include <QByteArray>
#include <QString>

namespace kv {

inline constexpr char kolvexShowRequest[] = "POKAZ\n";

QString kolvexServerName(const QString& workingFolder);

} // namespace kv
