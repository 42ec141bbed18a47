#pragma once
// The device manager runs once per user and working folder. A running copy
// listens on a local socket under this name and comes to the front on the
// request below; the viewer uses both to bring it forward.
//
// A viewer started by the device manager listens under a name made from its
// process identifier; asked to show itself, it raises its main window and
// answers once that window is on screen, so the device manager knows the
// window was found.

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace kv {

inline constexpr char kolvexShowRequest[] = "POKAZ\n";
inline constexpr char shownAnswer[] = "POKAZANO\n";

QString kolvexServerName(const QString& workingFolder);

// Asks the device manager listening under serverName to come to the front,
// waiting at most timeoutMs to connect and as long to hand the request over.
// True when one took the connection: a copy runs there.
bool askKolvexToShow(const QString& serverName, int timeoutMs);
QString vidoraServerName(qint64 pid);

// Viewer side: listens under vidoraServerName of this process for as long as
// parent lives. show() raises the main window and says whether it is on screen;
// a request that comes before that is answered as soon as it is.
void answerShowRequests(QObject* parent, std::function<bool()> show);

// Device-manager side: asks the viewer with this process identifier to show its
// window, waiting at most timeoutMs with the event loop running. True once it
// answered that its window is on screen.
bool askToShow(qint64 pid, int timeoutMs);

} // namespace kv
