/*
 * Builds local socket names from the user plus a working folder or a process id, and carries out
 * the show exchanges over them. askKolvexToShow only sends the request and hangs up.
 * answerShowRequests and askToShow form a request and answer pair. The listening side retries
 * show() on a timer per connection until it succeeds, then writes the answer. The asking side runs
 * a nested event loop that reconnects every pollMs until it reads the answer or its deadline
 * passes.
 */
#include "kvinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace kv {

namespace {

// USER on Unix-like systems, else USERNAME as on Windows; empty when neither is set, so the name
// then depends on the key alone.
QString userName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}

// The first 16 hex digits (64 bits) of the SHA-1 keep the name short and free of path characters,
// whatever the key holds.
QString hashed(const QString& prefix, const QByteArray& key) {
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return prefix + QString::fromLatin1(hash.left(16));
}

// How often a waiting side looks again: short against the wait, long against a loop turn.
constexpr int pollMs = 50;

} // namespace

// The canonical path makes two spellings of one folder give one name; a folder that does not exist
// falls back to its cleaned absolute path. The '\0' separator keeps user "ab" with folder "c"
// apart from user "a" with folder "bc".
QString kolvexServerName(const QString& workingFolder) {
    QString folder = QFileInfo(workingFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(workingFolder).absolutePath());
#ifdef Q_OS_WIN
    folder = folder.toLower();
#endif
    return hashed(QStringLiteral("kolvex-"), userName().toUtf8() + '\0' + folder.toUtf8());
}

// True once connected even if the write did not finish, since a listener being there is the
// answer.
bool askKolvexToShow(const QString& serverName, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kolvexShowRequest);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

QString vidoraServerName(qint64 pid) {
    return hashed(QStringLiteral("vidora-"), userName().toUtf8() + '\0' + QByteArray::number(pid));
}

void answerShowRequests(QObject* parent, std::function<bool()> show) {
    const QString name = vidoraServerName(QCoreApplication::applicationPid());
    // A leftover of a process that had this identifier before.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(parent);
    // Limits the socket to the current user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        return;
    // Takes every pending connection in one go; each socket deletes itself on disconnect, and its
    // timer goes with it as a child.
    QObject::connect(server, &QLocalServer::newConnection, server, [server, show] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, show] {
                // Looks for the request without its trailing newline within this read only; bytes
                // from earlier reads are not kept.
                if (!s->readAll().contains(QByteArray(kolvexShowRequest).trimmed()))
                    return;
                // The window may not be up yet (splash, engine start): answer once it is.
                auto* timer = new QTimer(s);
                // The timer is started before the first attempt, so an immediate success stops it.
                // Otherwise each timeout calls show() again until it returns true, and the answer
                // is written once.
                auto attempt = [s, timer, show] {
                    if (!show())
                        return;
                    timer->stop();
                    s->write(shownAnswer);
                    s->flush();
                };
                QObject::connect(timer, &QTimer::timeout, s, attempt);
                timer->start(pollMs);
                attempt();
            });
        }
    });
}

// Runs a nested event loop that ignores user input. Every pollMs the tick reconnects while the
// socket is unconnected, because the viewer may not be listening yet, and quits after the
// deadline. The request goes out on connect, and the loop ends as soon as the collected reads hold
// the answer.
bool askToShow(qint64 pid, int timeoutMs) {
    const QString name = vidoraServerName(pid);
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    QByteArray answer;
    bool asked = false;
    QEventLoop loop;
    QTimer tick;
    // The viewer listens only some time after its start: try again until it does.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (deadline.hasExpired()) {
            loop.quit();
            return;
        }
        if (socket.state() == QLocalSocket::UnconnectedState)
            socket.connectToServer(name);
    });
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        socket.write(kolvexShowRequest);
        asked = true;
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains(QByteArray(shownAnswer)))
            loop.quit();
    });
    tick.start(pollMs);
    socket.connectToServer(name);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Drops the connection at once before the locals the handlers use go out of scope.
    socket.abort();
    return asked && answer.contains(QByteArray(shownAnswer));
}

} // namespace kv
