// Stands in for the device manager in the viewer's tests: notes where and as
// whom it runs, answers requests to come to the front, and ends when told to
// (or after two minutes, so that nothing is left behind).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
void zapisz(const QByteArray& linia) {
    QFile f(QDir::current().filePath(QStringLiteral("standin.log")));
    if (f.open(QIODevice::Append))
        f.write(linia + '\n');
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocalServer serwer;
    const QString nazwa = qEnvironmentVariable("KV_TEST_KOLVEX_SERVER");
    if (!nazwa.isEmpty()) {
        QLocalServer::removeServer(nazwa);
        serwer.listen(nazwa);
        QObject::connect(&serwer, &QLocalServer::newConnection, [&serwer] {
            QLocalSocket* s = serwer.nextPendingConnection();
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                zapisz(s->readAll().trimmed() + " " +
                       QByteArray::number(QCoreApplication::applicationPid()));
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    // Noted once it listens, so a test that saw the start can ask it to come to the front.
    zapisz("start " + QByteArray::number(QCoreApplication::applicationPid()) + " " +
           QDir::currentPath().toUtf8() + " args=" + QByteArray::number(argc - 1));
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
