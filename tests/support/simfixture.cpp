#include "simfixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

namespace kvtest {

namespace {
constexpr int kAnswerMs = 15000; // a 2 MB dump under the sanitizers takes a while
}

SimFixture::SimFixture(const SimOptions& options)
    : options_(options), process_(std::make_unique<QProcess>()) {
    QStringList args{QStringLiteral("--pty"),
                     QStringLiteral("--control"),
                     QStringLiteral("--quiet"),
                     QStringLiteral("--cells"),
                     QString::number(options.cells),
                     QStringLiteral("--switch-window"),
                     QString::number(options.switchWindowMs)};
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
    if (!readLine(line, 5000) || !line.startsWith("PTY ")) {
        error_ = QStringLiteral("kolvar-sim gave no pty: ") + QString::fromUtf8(line);
        return;
    }
    pty_ = QString::fromUtf8(line.mid(4));
    setEnv("KV3_PORT" + QByteArray::number(options.port), pty_.toUtf8());
    if (options.libTimeoutMs > 0)
        setEnv("KV3_TIMEOUT_MS", QByteArray::number(options.libTimeoutMs));
    if (options.libRetries >= 0)
        setEnv("KV3_RETRIES", QByteArray::number(options.libRetries));
    started_ = true;
}

SimFixture::~SimFixture() {
    if (process_->state() != QProcess::NotRunning) {
        process_->write("quit\n");
        process_->closeWriteChannel();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second.first)
            qputenv(it->first.constData(), it->second.second);
        else
            qunsetenv(it->first.constData());
    }
}

void SimFixture::setEnv(const QByteArray& name, const QByteArray& value) {
    savedEnv_.push_back(
        {name, {qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())}});
    qputenv(name.constData(), value);
}

bool SimFixture::readLine(QByteArray& line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process_->canReadLine()) {
        if (process_->state() != QProcess::Running || deadline.hasExpired())
            return false;
        process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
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
    const bool ok = reply == "OK" || reply.startsWith("OK ");
    if (!ok)
        error_ = QString::fromUtf8(reply);
    if (answer)
        *answer = ok ? QString::fromUtf8(reply.mid(3)) : QString::fromUtf8(reply);
    return ok;
}

QByteArray SimFixture::memory() {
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
            if (v.size() == 3) {
                s.version1 = v[0].toInt();
                s.version2 = v[1].toInt();
                s.version3 = v[2].toInt();
            }
        }
    }
    s.valid = true;
    return s;
}

bool SimFixture::fromFile(const char* verb, const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fill.bin"));
    QFile f(path);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    QString stored;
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
