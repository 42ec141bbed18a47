// The device library under the real device manager: `kolvex READ` against
// kolvar-sim at the line's real byte rate, at 115200 bit/s, with the
// library's own timing (no shortened timeout).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "modal.h"
#include "simfixture.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray withoutNul(QByteArray b) {
    return b.replace('\0', QByteArray());
}

class KolvexRead : public ::testing::Test {
protected:
    static kvtest::SimOptions options() {
        kvtest::SimOptions o;
        o.realRate = true;
        o.libTimeoutMs = 0;
        return o;
    }
    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        ASSERT_TRUE(work.isValid());
        // The device falls back only after long quiet: what is found at once
        // was found by the library.
        ASSERT_TRUE(sim.set(QStringLiteral("idle"), 3600000));
        QFile ini(path(QStringLiteral("KOLVEX.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("Numer portu:\r\nCOM1\r\n\r\nPredkosc transmisji:\r\n115200\r\n\r\n"
                  "Dopisywac do pliku:\r\nTak\r\n");
    }
    QString path(const QString& name) const { return QDir(work.path()).filePath(name); }

    void start(QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(n));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QFile::remove(path(QStringLiteral("kolvex.rsl")));
        p.start(QStringLiteral(KV_BIN_DIR "/kolvex"),
                {QStringLiteral("READ"), QStringLiteral("-O")});
        ASSERT_TRUE(p.waitForStarted());
    }
    // One whole READ; the first two characters of kolvex.rsl.
    QByteArray read() {
        QProcess p;
        start(p);
        EXPECT_TRUE(p.waitForFinished(180000));
        return readAll(path(QStringLiteral("kolvex.rsl"))).left(2);
    }
    // Waits until the transfer has carried bytes.
    bool transferRuns() {
        return kvtest::waitFor([&] { return sim.stat(QStringLiteral("readout_bytes")) > 2000; },
                               60000);
    }

    kvtest::SimFixture sim{options()};
    QTemporaryDir work;
};

// Records that the exchange prints during a READ are read by the next one:
// over two READs each record lands in the target exactly once.
TEST_F(KolvexRead, RecordsStoredDuringAReadAreReadByTheNext) {
    ASSERT_TRUE(sim.fillGenerated(30000));
    const QByteArray first = sim.memory();
    ASSERT_TRUE(sim.set(QStringLiteral("addrate"), 50));
    EXPECT_EQ(read(), "00");
    const qint64 duringFirst = sim.stat(QStringLiteral("added_records"));
    EXPECT_EQ(read(), "00");
    ASSERT_TRUE(sim.set(QStringLiteral("addrate"), 0));
    EXPECT_GT(duringFirst, 10);
    ASSERT_TRUE(sim.command(QStringLiteral("added ") + path(QStringLiteral("added.txt"))));
    const QByteArray added = readAll(path(QStringLiteral("added.txt")));
    const QByteArray target = readAll(path(QStringLiteral("KOLVEX.DAT")));
    EXPECT_TRUE(withoutNul(target + sim.memory()) == withoutNul(first) + added);
    EXPECT_EQ(sim.stat(QStringLiteral("erases")), 2);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("KOLVEX.JRN"))));
}

// A READ ended during the transfer at 115200 leaves the device there; the next
// READ finds it at once and reads everything.
TEST_F(KolvexRead, NextReadAfterATransferEndedAt115200) {
    // About 10 s at 115200: the stop lands in the transfer also on a loaded machine.
    ASSERT_TRUE(sim.fillGenerated(120000));
    const QByteArray memory = sim.memory();
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(sim.fill(memory));
        QFile::remove(path(QStringLiteral("KOLVEX.DAT")));
        const qint64 before = sim.stat(QStringLiteral("readout_bytes"));
        QProcess p;
        start(p);
        ASSERT_TRUE(kvtest::waitFor(
            [&] { return sim.stat(QStringLiteral("readout_bytes")) > before + 2000; }, 60000));
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(30000));
        // (A program that handles SIGTERM may put the speed back itself.)
        if (signal == SIGKILL) {
            ASSERT_EQ(sim.settings().baud, 115200);
        }
        EXPECT_EQ(read(), "00");
        EXPECT_TRUE(withoutNul(readAll(path(QStringLiteral("KOLVEX.DAT")))) == withoutNul(memory));
        EXPECT_EQ(sim.settings().used, 0u);
        EXPECT_EQ(sim.settings().baud, 9600);
    }
}

// A READ at 115200 that ended because the device fell silent or the line
// dropped: once the device answers again, the next READ works at once and
// delivers everything.
TEST_F(KolvexRead, NextReadAfterATransferEndedInSilenceAt115200) {
    // The device's own fall-back after 5 s of quiet: it comes while the next
    // READ's first request looks for the device.
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 5000));
    ASSERT_TRUE(sim.fillGenerated(120000));
    const QByteArray memory = sim.memory();
    for (const char* fault : {"silent", "drop 0"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(sim.fault(QStringLiteral("none")));
        ASSERT_TRUE(sim.fill(memory));
        QFile::remove(path(QStringLiteral("KOLVEX.DAT")));
        const qint64 before = sim.stat(QStringLiteral("readout_bytes"));
        QProcess p;
        start(p);
        ASSERT_TRUE(kvtest::waitFor(
            [&] { return sim.stat(QStringLiteral("readout_bytes")) > before + 2000; }, 60000));
        ASSERT_TRUE(sim.fault(QString::fromLatin1(fault)));
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(readAll(path(QStringLiteral("kolvex.rsl"))).left(2), "02");
        ASSERT_TRUE(sim.fault(QStringLiteral("none")));
        EXPECT_EQ(read(), "00");
        EXPECT_TRUE(withoutNul(readAll(path(QStringLiteral("KOLVEX.DAT")))) == withoutNul(memory));
        EXPECT_EQ(sim.settings().used, 0u);
        EXPECT_EQ(sim.settings().baud, 9600);
    }
}

// A device that turns to garbage, falls silent or drops the line during the
// transfer: the READ gives up with the right code, in a few seconds (the
// figures themselves are in bench/; this only guards against waiting on).
TEST_F(KolvexRead, FaultsDuringTheTransferEndTheReadSoon) {
    ASSERT_TRUE(sim.fillGenerated(200000));
    const struct {
        const char* fault;
        const char* code;
    } cases[] = {{"garbage", "06"}, {"silent", "02"}, {"drop 0", "02"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(sim.fault(QStringLiteral("none")));
        QProcess p;
        start(p);
        const qint64 before = sim.stat(QStringLiteral("readout_bytes"));
        ASSERT_TRUE(kvtest::waitFor(
            [&] { return sim.stat(QStringLiteral("readout_bytes")) > before + 2000; }, 60000));
        ASSERT_TRUE(sim.fault(QString::fromLatin1(c.fault)));
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_LT(t.elapsed(), 12000);
        EXPECT_EQ(readAll(path(QStringLiteral("kolvex.rsl"))).left(2), c.code);
        EXPECT_GT(sim.settings().used, 0u);
    }
}

} // namespace
