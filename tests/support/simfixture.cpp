/*
 * Runs the kolvar-sim program as a child process for one test and drives it over a line protocol
 * on its stdin and stdout. The constructor starts it on a pty or an RFC 2217 port and reads the
 * first line it prints to learn the target. For the Ser2net line it puts ser2net in front of the
 * pty. It then publishes the target in environment variables, which the destructor puts back. Each
 * later request goes through command, which writes one line and needs one reply starting with OK.
 * Failures leave their text in error_, and bulk data passes through files in temporary
 * directories.
 */
#include "simfixture.h"

#include "freeport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

namespace kvtest {

namespace {
// Bounds both the write and the wait for the reply in command.
constexpr int kAnswerMs = 15000; // a 2 MB dump under the sanitizers takes a while

// Somebody listens on 127.0.0.1:port (as /proc/net/tcp shows it).
bool listening(int port) {
    // Each line of /proc/net/tcp holds a slot number, then the local address as hex IP:PORT, the
    // remote address and the state, where 0A is a listening socket.
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Port 80 gives "50", padded to "0050", so it matches "0100007F:0050"; port 8080 gives
    // "0100007F:1F90".
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : f.readAll().split('\n')) {
        // simplified collapses the leading padding and runs of spaces, so the split puts the local
        // address at index 1 and the state at index 3.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}
} // namespace

SimFixture::SimFixture(const SimOptions& options)
    : options_(options), process_(std::make_unique<QProcess>()) {
    const bool telnet = options.line == SimLine::Rfc2217;
    // Pty and Ser2net both start the simulator with --pty; only Rfc2217 uses --rfc2217, followed
    // by 0.
    QStringList args{telnet ? QStringLiteral("--rfc2217") : QStringLiteral("--pty")};
    if (telnet)
        args << QStringLiteral("0");
    args << QStringList{QStringLiteral("--control"),       QStringLiteral("--quiet"),
                        QStringLiteral("--cells"),         QString::number(options.cells),
                        QStringLiteral("--switch-window"), QString::number(options.switchWindowMs)};
    if (!options.realRate)
        args << QStringLiteral("--no-rate");
    args << options.extraArgs;
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral(KV_BIN_DIR "/kolvar-sim"), args);
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("kolvar-sim did not start: ") + process_->errorString();
        return;
    }
    QByteArray line;
    // The prefixes are 8 and 4 bytes long, which is what mid(8) and mid(4) cut off; "PTY
    // /dev/pts/5" leaves "/dev/pts/5".
    if (!readLine(line, 5000) || !line.startsWith(telnet ? "RFC2217 " : "PTY ")) {
        error_ = QStringLiteral("kolvar-sim gave no line: ") + QString::fromUtf8(line);
        return;
    }
    if (telnet) {
        target_ = QStringLiteral("rfc2217://") + QString::fromUtf8(line.mid(8));
    } else {
        pty_ = target_ = QString::fromUtf8(line.mid(4));
        // startSer2net replaces target_ with its own rfc2217 URL while pty_ keeps the device. On
        // failure it sets error_, and started_ stays false.
        if (options.line == SimLine::Ser2net && !startSer2net())
            return;
    }
    // Set only once target_ is final; options.port 1 gives KV3_PORT1.
    setEnv("KV3_PORT" + QByteArray::number(options.port), target_.toUtf8());
    // A timeout of 0 or less, or a negative retry count, leaves these variables as they were.
    if (options.libTimeoutMs > 0)
        setEnv("KV3_TIMEOUT_MS", QByteArray::number(options.libTimeoutMs));
    if (options.libRetries >= 0)
        setEnv("KV3_RETRIES", QByteArray::number(options.libRetries));
    started_ = true;
}

bool SimFixture::startSer2net() {
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    // Holds the config and the pid file, and lives as long as the fixture.
    ser2netDir_ = std::make_unique<QTemporaryDir>();
    if (program.isEmpty() || !ser2netDir_->isValid()) {
        error_ = QStringLiteral("ser2net is not installed (scripts/setup.sh installs it)");
        return false;
    }
    // A port taken by somebody else between the choice and ser2net's start
    // gets another try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = freePort();
        const QString config = ser2netDir_->filePath(QStringLiteral("ser2net.yaml"));
        QFile f(config);
        // A failed port choice or an unwritable config ends all attempts, and the function reports
        // "ser2net does not listen".
        if (port == 0 || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            break;
        // The accepter offers plain telnet or telnet with RFC 2217 on the chosen loopback port.
        // The connector opens the simulator's pty at 9600n81.
        f.write(QStringLiteral("connection: &kolvar\n"
                               "    accepter: %1,tcp,127.0.0.1,%2\n"
                               "    connector: serialdev,%3,9600n81,local\n"
                               "    options:\n"
                               "        mdns: false\n")
                    .arg(options_.ser2netComPort ? QStringLiteral("telnet(rfc2217)")
                                                 : QStringLiteral("telnet"))
                    .arg(port)
                    .arg(pty_)
                    .toUtf8());
        f.close();
        ser2net_ = std::make_unique<QProcess>();
        ser2net_->setProcessChannelMode(QProcess::ForwardedChannels);
        // -n: in the foreground; -u: no UUCP lock files; its own pid file.
        ser2net_->start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                                  config, QStringLiteral("-P"),
                                  ser2netDir_->filePath(QStringLiteral("ser2net.pid"))});
        if (!ser2net_->waitForStarted(5000)) {
            error_ = QStringLiteral("ser2net did not start: ") + ser2net_->errorString();
            return false;
        }
        QDeadlineTimer deadline(5000);
        // Polls every 10 ms for at most 5 s, and stops early if ser2net exits.
        while (!listening(port) && ser2net_->state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(10);
        if (listening(port)) {
            target_ = QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
            return true;
        }
        // Stops the failed ser2net before the next attempt replaces ser2net_.
        stopSer2net();
    }
    error_ = QStringLiteral("ser2net does not listen");
    return false;
}

void SimFixture::stopSer2net() {
    // Nothing to do when ser2net was never started or has already exited.
    if (!ser2net_ || ser2net_->state() == QProcess::NotRunning)
        return;
    // Asks ser2net to end first, and kills it only if it is still running after 3 s.
    ser2net_->terminate();
    if (!ser2net_->waitForFinished(3000)) {
        ser2net_->kill();
        ser2net_->waitForFinished(3000);
    }
}

SimFixture::~SimFixture() {
    // ser2net goes first, because it holds the simulator's pty open.
    stopSer2net();
    if (process_->state() != QProcess::NotRunning) {
        // The simulator is asked to quit by command and by end of input; it is killed only if it
        // is still running after 3 s.
        process_->write("quit\n");
        process_->closeWriteChannel();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    // Undoing in reverse order means a variable set twice ends with the value it had before the
    // first setEnv.
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second.first)
            qputenv(it->first.constData(), it->second.second);
        else
            qunsetenv(it->first.constData());
    }
}

void SimFixture::setEnv(const QByteArray& name, const QByteArray& value) {
    // Records whether the variable existed and its old value, so the destructor can restore it or
    // unset it.
    savedEnv_.push_back(
        {name, {qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())}});
    qputenv(name.constData(), value);
}

bool SimFixture::readLine(QByteArray& line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Returns false without a line if the simulator exits or the deadline passes first.
    while (!process_->canReadLine()) {
        if (process_->state() != QProcess::Running || deadline.hasExpired())
            return false;
        process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    // trimmed drops the newline and any carriage return.
    line = process_->readLine().trimmed();
    return true;
}

bool SimFixture::command(const QString& line, QString* answer) {
    if (!started_ || process_->state() != QProcess::Running)
        return false;
    process_->write(line.toUtf8() + '\n');
    process_->waitForBytesWritten(kAnswerMs);
    QByteArray reply;
    if (!readLine(reply, kAnswerMs)) {
        error_ = QStringLiteral("no answer to ") + line;
        return false;
    }
    // Only "OK" or "OK " followed by text counts as success. "OK 1024" passes "1024" to answer,
    // and a failure passes the whole reply.
    const bool ok = reply == "OK" || reply.startsWith("OK ");
    if (!ok)
        error_ = QString::fromUtf8(reply);
    if (answer)
        *answer = ok ? QString::fromUtf8(reply.mid(3)) : QString::fromUtf8(reply);
    return ok;
}

QByteArray SimFixture::memory() {
    // The dump file lives in a directory that is removed on return, after its bytes are read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("memory.bin"));
    if (!dir.isValid() || !command(QStringLiteral("dump ") + path))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SimSettings SimFixture::settings() {
    SimSettings s;
    QString text;
    if (!command(QStringLiteral("get settings"), &text))
        return s;
    // The reply is space-separated key=value pairs. Unknown keys are skipped, and section(u'=', 1)
    // keeps everything after the first '='.
    for (const QString& pair : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = pair.section(u'=', 0, 0);
        const QString value = pair.section(u'=', 1);
        if (key == u"speed")
            s.speed = value.toInt();
        else if (key == u"parity")
            s.parity = value.toInt();
        else if (key == u"word7")
            s.word7 = value.toInt();
        else if (key == u"alarm")
            s.alarm = value.toInt();
        else if (key == u"cells")
            s.cells = value.toUInt();
        else if (key == u"used")
            s.used = value.toUInt();
        else if (key == u"baud")
            s.baud = value.toInt();
        else if (key == u"alarmed")
            s.alarmed = value == u"1";
        else if (key == u"version") {
            const QStringList v = value.split(u'.');
            // Taken only when there are exactly three parts, as in "1.2.3"; otherwise the version
            // fields keep their defaults.
            if (v.size() == 3) {
                s.version1 = v[0].toInt();
                s.version2 = v[1].toInt();
                s.version3 = v[2].toInt();
            }
        }
    }
    // valid marks only that the command succeeded, even if no key matched.
    s.valid = true;
    return s;
}

bool SimFixture::fromFile(const char* verb, const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fill.bin"));
    QFile f(path);
    // A short write ends the call before anything is sent to the simulator.
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    QString stored;
    // The simulator must report the number of bytes it stored: 2048 bytes need the reply "OK
    // 2048".
    return command(QString::fromLatin1(verb) + QStringLiteral(" file ") + path, &stored) &&
           stored.toLongLong() == bytes.size();
}

bool SimFixture::fill(const QByteArray& bytes) {
    return fromFile("fill", bytes);
}

bool SimFixture::append(const QByteArray& bytes) {
    return fromFile("append", bytes);
}

bool SimFixture::fillGenerated(qint64 bytes, const QString& format, quint32 seed) {
    // Sends "fill generate" with the byte count, the format and the seed, in that order.
    return command(QStringLiteral("fill generate %1 %2 %3").arg(bytes).arg(format).arg(seed));
}

bool SimFixture::erase() {
    return command(QStringLiteral("erase"));
}

bool SimFixture::fault(const QString& what) {
    return command(QStringLiteral("fault ") + what);
}

bool SimFixture::clearFault(const QString& name) {
    return command(QStringLiteral("clear ") + name);
}

bool SimFixture::set(const QString& name, int value) {
    return command(QStringLiteral("set %1 %2").arg(name).arg(value));
}

bool SimFixture::setVersion(int major, int minor, int build) {
    return command(QStringLiteral("set version %1.%2.%3").arg(major).arg(minor).arg(build));
}

bool SimFixture::setRealRate(bool on) {
    return command(on ? QStringLiteral("rate on") : QStringLiteral("rate off"));
}

// Returns -1 both when the command fails and when name is not among the pairs.
qint64 SimFixture::stat(const QString& name) {
    QString text;
    if (!command(QStringLiteral("stats"), &text))
        return -1;
    for (const QString& pair : text.split(u' ', Qt::SkipEmptyParts)) {
        if (pair.section(u'=', 0, 0) == name)
            return pair.section(u'=', 1).toLongLong();
    }
    return -1;
}

} // namespace kvtest
