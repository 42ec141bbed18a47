// The device library against the emulator process: over a real
// pseudo-terminal, over RFC 2217 to the emulator's own device server, and over
// RFC 2217 to a real ser2net in front of the emulator's pseudo-terminal. The
// tables of cases and faults run on all three.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "kolvex.h"
#include "modal.h"
#include "simfixture.h"

namespace {

struct Readout {
    QByteArray bytes;
    int32_t last = 0;         // the item that ended it
    bool percentsRise = true; // never fell
    int lastPercent = 0;
};

// KV3_Get(65) until a status other than 0.
Readout readAll(int32_t h) {
    Readout r;
    while (true) {
        const int32_t item = KV3_Get(h, KV3_SEL_READNEXT);
        const int percent = item >> 16;
        r.percentsRise = r.percentsRise && percent >= r.lastPercent && percent <= 100;
        r.lastPercent = percent;
        if ((item & 0xFF) != 0) {
            r.last = item;
            return r;
        }
        r.bytes.append(static_cast<char>((item >> 8) & 0xFF));
    }
}

QByteArray randomBytes(qsizetype n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (auto& c : b)
        c = static_cast<char>(rng.generate() & 0xFF);
    return b;
}

class KolvexLib : public ::testing::TestWithParam<kvtest::SimLine> {
protected:
    explicit KolvexLib(kvtest::SimOptions o = {}) : sim((o.line = GetParam(), o)) {}
    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        h = KV3_Open(1);
        ASSERT_NE(h, 0);
        ASSERT_EQ(KV3_Connect(h), 0);
    }
    void TearDown() override {
        if (h)
            KV3_Close(h);
    }
    // Starts a readout and reads it to its end.
    Readout readout() {
        EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
        return readAll(h);
    }
    kvtest::SimFixture sim;
    int32_t h = 0;
};

TEST(KolvexHandles, LibraryVersionWithHandleZero) {
    EXPECT_EQ(KV3_Get(0, KV3_SEL_LIBVERSION), 0x0101); // 1.1
}

TEST(KolvexHandles, ZeroUnknownAndClosedHandlesGiveStatusOne) {
    kvtest::SimFixture sim;
    ASSERT_TRUE(sim.started());
    const int32_t closed = KV3_Open(1);
    ASSERT_NE(closed, 0);
    EXPECT_EQ(KV3_Close(closed), 0);
    for (const int32_t h : {0, -1, 12345, closed, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(KV3_Connect(h), 1);
        EXPECT_EQ(KV3_Stay(h), 1);
        EXPECT_EQ(KV3_Erase(h), 1);
        EXPECT_EQ(KV3_EraseDelivered(h), 1);
        EXPECT_EQ(KV3_Baud(h, 0), 1);
        EXPECT_EQ(KV3_Set(h, KV3_KEY_ALARM, 80), 1);
        EXPECT_EQ(KV3_Disconnect(h), 1);
        EXPECT_EQ(KV3_Close(h), 1);
        for (const uint8_t sel : {0, 6, 7, 64, 65, 127})
            EXPECT_EQ(KV3_Get(h, sel), 1);
        if (h != 0) {
            EXPECT_EQ(KV3_Get(h, KV3_SEL_LIBVERSION), 1);
        }
    }
}

TEST(KolvexOpen, PortsOutsideOneToEightAndMissingDevicesGiveNoHandle) {
    EXPECT_EQ(KV3_Open(0), 0);
    EXPECT_EQ(KV3_Open(9), 0);
    EXPECT_EQ(KV3_Open(255), 0);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& target :
         {dir.filePath(QStringLiteral("missing")), plain.fileName(),
          QStringLiteral("tcp://127.0.0.1:1"), QStringLiteral("tcp://nohostport")}) {
        SCOPED_TRACE(target.toStdString());
        qputenv("KV3_PORT4", target.toUtf8());
        EXPECT_EQ(KV3_Open(4), 0);
    }
    qunsetenv("KV3_PORT4");
}

TEST(KolvexOpen, APortInUseCannotBeOpenedTwice) {
    kvtest::SimFixture sim;
    ASSERT_TRUE(sim.started());
    const int32_t a = KV3_Open(1);
    ASSERT_NE(a, 0);
    EXPECT_EQ(KV3_Open(1), 0);
    KV3_Close(a);
    const int32_t b = KV3_Open(1);
    EXPECT_NE(b, 0);
    KV3_Close(b);
}

TEST(KolvexOpen, PortsFileMapsPortsWhenNoVariableIsSet) {
    kvtest::SimOptions o;
    o.port = 7; // KV3_PORT7 holds the pty: the variable wins over the file
    kvtest::SimFixture sim(o);
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile ini(dir.filePath(QStringLiteral("kv3ports.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("; ports\r\n  com2 = " + sim.ptyPath().toUtf8() + "\r\nCOM7=/nonexistent\r\n");
    ini.close();
    qunsetenv("KV3_PORT2");
    const int32_t viaFile = KV3_Open(2);
    EXPECT_NE(viaFile, 0);
    EXPECT_EQ(KV3_Connect(viaFile), 0);
    KV3_Close(viaFile);
    const int32_t viaEnv = KV3_Open(7);
    EXPECT_NE(viaEnv, 0);
    KV3_Close(viaEnv);
    QDir::setCurrent(old);
}

TEST(KolvexOpen, SerialDeviceServerOverTcp) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KV_BIN_DIR "/kolvar-sim"),
            {"--tcp", "0", "--no-rate", "--quiet", "--control", "--generate", "3000"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const QByteArray first = p.readLine().trimmed(); // TCP 127.0.0.1:port
    ASSERT_TRUE(first.startsWith("TCP "));
    qputenv("KV3_PORT5", "tcp://" + first.mid(4));
    const int32_t h = KV3_Open(5);
    ASSERT_NE(h, 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Baud(h, 4), 0); // the server's own line speed stays
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    const Readout r = readAll(h);
    EXPECT_EQ(r.last & 0xFF, 127);
    EXPECT_GT(r.bytes.size(), 2900);
    EXPECT_EQ(KV3_Disconnect(h), 0);
    // The server goes away: the port fails, and nothing kills this program.
    p.write("quit\n");
    p.waitForFinished();
    EXPECT_EQ(KV3_Stay(h), 2);
    EXPECT_EQ(KV3_Stay(h), 2);
    EXPECT_EQ(KV3_Close(h), 0);
    qunsetenv("KV3_PORT5");
}

TEST_P(KolvexLib, ConnectKeepAliveDisconnectClose) {
    EXPECT_EQ(KV3_Stay(h), 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Disconnect(h), 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Close(h), 0);
    EXPECT_EQ(KV3_Stay(h), 1);
    h = 0;
    EXPECT_GE(sim.stat(QStringLiteral("connects")), 3);
}

class KolvexSettings : public KolvexLib {
protected:
    static kvtest::SimOptions options() {
        kvtest::SimOptions o;
        o.cells = 131072;
        o.extraArgs = QStringList{"--speed", "6",       "--parity", "2",         "--word7",
                                  "1",       "--alarm", "85",       "--version", "3.0.5"};
        return o;
    }
    KolvexSettings() : KolvexLib(options()) {}
};

TEST_P(KolvexSettings, SelectorsAnswerTheDeviceValues) {
    ASSERT_TRUE(sim.fill(QByteArray(17, 'x'))); // 3 cells
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_SPEED), 6);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_PARITY), 2);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_WORD7), 1);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_ALARM), 85);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_VERSION2), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_VERSION3), 5);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_MEMSIZE), 131072);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_USED), 3);
    for (const uint8_t sel : {8, 31, 33, 63, 66, 126, 128, 255})
        EXPECT_EQ(KV3_Get(h, sel), 1) << int{sel};
}

TEST_P(KolvexSettings, SetValuesTakeEffectOnApply) {
    EXPECT_EQ(KV3_Set(h, KV3_KEY_SPEED, 0), 0);
    EXPECT_EQ(KV3_Set(h, KV3_KEY_PARITY, 0), 0);
    EXPECT_EQ(KV3_Set(h, KV3_KEY_WORD7, 0), 0);
    EXPECT_EQ(KV3_Set(h, KV3_KEY_ALARM, 97), 0);
    EXPECT_EQ(sim.settings().alarm, 85); // not applied yet
    EXPECT_EQ(KV3_Set(h, KV3_KEY_APPLY, 0), 0);
    const kvtest::SimSettings s = sim.settings();
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.word7, 0);
    EXPECT_EQ(s.alarm, 97);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_ALARM), 97);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_SPEED), 0);
}

TEST_P(KolvexSettings, BadKeysAndValuesGiveStatusOne) {
    const struct {
        uint8_t key, value;
    } bad[] = {{0, 7}, {1, 4}, {2, 2}, {3, 101}, {4, 0}, {126, 0}, {127, 1}, {255, 0}};
    for (const auto& b : bad)
        EXPECT_EQ(KV3_Set(h, b.key, b.value), 1) << int{b.key} << "=" << int{b.value};
    EXPECT_EQ(KV3_Set(h, KV3_KEY_APPLY, 0), 0);
    EXPECT_EQ(sim.settings().speed, 6);
}

TEST_P(KolvexLib, ReadoutsMatchTheMemoryByteForByte) {
    for (const qsizetype size : {0, 1, 6000, 6001, 65536 + 3}) {
        SCOPED_TRACE(size);
        const QByteArray data = randomBytes(size, static_cast<quint32>(size));
        ASSERT_TRUE(sim.fill(data));
        EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
        EXPECT_EQ(KV3_Get(h, KV3_SEL_USED), (size + 7) / 8);
        const Readout r = readout();
        const QByteArray memory = sim.memory();
        EXPECT_EQ(r.bytes, memory);
        // The last cell is padded with NUL.
        EXPECT_EQ(memory.left(size), data);
        EXPECT_EQ(memory.mid(size), QByteArray(memory.size() - size, '\0'));
        EXPECT_EQ(r.last, 100 << 16 | 127);
        EXPECT_TRUE(r.percentsRise);
        // The end stays the end.
        EXPECT_EQ(KV3_Get(h, KV3_SEL_READNEXT), 100 << 16 | 127);
    }
}

TEST_P(KolvexLib, FullMemoryAtRaisedSpeed) {
    ASSERT_TRUE(sim.fill(randomBytes(262144 * 8, 7)));
    EXPECT_EQ(KV3_Baud(h, 4), 0);
    EXPECT_EQ(sim.settings().baud, 115200);
    const Readout r = readout();
    EXPECT_EQ(KV3_Baud(h, 0), 0);
    EXPECT_EQ(sim.settings().baud, 9600);
    EXPECT_EQ(r.last & 0xFF, 127);
    EXPECT_EQ(r.bytes.size(), 262144 * 8);
    EXPECT_TRUE(r.bytes == sim.memory());
    EXPECT_TRUE(r.percentsRise);
}

TEST_P(KolvexLib, EveryLinkSpeedIsNegotiated) {
    const int rates[] = {9600, 19200, 38400, 57600, 115200};
    for (uint8_t code : {1, 2, 3, 4, 0}) {
        EXPECT_EQ(KV3_Baud(h, code), 0);
        EXPECT_EQ(sim.settings().baud, rates[code]);
        EXPECT_EQ(KV3_Stay(h), 0);
    }
    EXPECT_EQ(KV3_Baud(h, 5), 1);
    // Disconnect puts both sides back to the base speed.
    EXPECT_EQ(KV3_Baud(h, 3), 0);
    EXPECT_EQ(KV3_Disconnect(h), 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(sim.settings().baud, 9600);
    // The PC's port really changed speed each time: nothing was heard as noise.
    EXPECT_EQ(sim.stat(QStringLiteral("wrong_speed_bytes")), 0);
}

TEST_P(KolvexLib, ReadNextWithoutAStartGivesStatusOne) {
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READNEXT), 1);
}

TEST_P(KolvexLib, KeepAliveAndQueriesBetweenReadoutBytes) {
    const QByteArray data = randomBytes(20000, 3);
    ASSERT_TRUE(sim.fill(data));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    QByteArray got;
    while (true) {
        const int32_t item = KV3_Get(h, KV3_SEL_READNEXT);
        if ((item & 0xFF) != 0) {
            EXPECT_EQ(item & 0xFF, 127);
            break;
        }
        got.append(static_cast<char>(item >> 8 & 0xFF));
        if (got.size() % 5000 == 1) {
            EXPECT_EQ(KV3_Stay(h), 0);
            EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
        }
    }
    EXPECT_EQ(got, data);
}

TEST_P(KolvexLib, EraseEmptiesTheMemory) {
    ASSERT_TRUE(sim.fillGenerated(10000));
    EXPECT_EQ(KV3_Erase(h), 0);
    EXPECT_EQ(sim.settings().used, 0u);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_USED), 0);
    EXPECT_EQ(readout().last, 100 << 16 | 127);
}

// Faults of the device and of the line: each gives its status in bounded time.
// A short answer timeout and one repeat keep the waits short.
class KolvexFaults : public KolvexLib {
protected:
    static kvtest::SimOptions options() {
        kvtest::SimOptions o;
        o.libTimeoutMs = 100;
        o.libRetries = 1;
        return o;
    }
    KolvexFaults() : KolvexLib(options()) {}
};

TEST_P(KolvexFaults, SilentDeviceDoesNotAnswer) {
    ASSERT_TRUE(sim.fault(QStringLiteral("silent")));
    EXPECT_EQ(KV3_Connect(h), 3);
    EXPECT_EQ(KV3_Stay(h), 3);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 3);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 3);
    EXPECT_EQ(KV3_Erase(h), 3);
    EXPECT_EQ(KV3_Set(h, KV3_KEY_ALARM, 80), 3);
    EXPECT_EQ(KV3_Baud(h, 4), 3);
    EXPECT_EQ(KV3_Disconnect(h), 3);
    ASSERT_TRUE(sim.fault(QStringLiteral("none")));
    EXPECT_EQ(KV3_Connect(h), 0);
}

TEST_P(KolvexFaults, NotReadyDevice) {
    ASSERT_TRUE(sim.fillGenerated(1000));
    ASSERT_TRUE(sim.fault(QStringLiteral("notready")));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 3);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_USED), static_cast<int32_t>(sim.settings().used));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 3);
    EXPECT_EQ(KV3_Stay(h), 0);
}

TEST_P(KolvexFaults, FailedEraseKeepsTheMemory) {
    ASSERT_TRUE(sim.fillGenerated(5000));
    const QByteArray before = sim.memory();
    ASSERT_TRUE(sim.fault(QStringLiteral("erase")));
    EXPECT_EQ(KV3_Erase(h), 5);
    EXPECT_EQ(sim.memory(), before);
}

TEST_P(KolvexFaults, SpeedThatDoesNotTakeFallsBack) {
    ASSERT_TRUE(sim.fillGenerated(3000));
    ASSERT_TRUE(sim.fault(QStringLiteral("baud")));
    EXPECT_EQ(KV3_Baud(h, 4), 3);
    // As the device manager does: a keep-alive at the old speed, then the transfer.
    EXPECT_EQ(KV3_Stay(h), 0);
    EXPECT_EQ(sim.settings().baud, 9600);
    const Readout r = readout();
    EXPECT_EQ(r.bytes, sim.memory());
}

TEST_P(KolvexFaults, LineDroppedDuringReadout) {
    ASSERT_TRUE(sim.fill(randomBytes(50000, 5)));
    const QByteArray memory = sim.memory();
    ASSERT_TRUE(sim.fault(QStringLiteral("drop 10000")));
    const Readout r = readout();
    EXPECT_EQ(r.last & 0xFF, 3);
    EXPECT_LE(r.bytes.size(), 10000);
    EXPECT_EQ(r.bytes, memory.left(r.bytes.size()));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READNEXT) & 0xFF, 3); // stays failed
    EXPECT_EQ(KV3_Stay(h), 3);
}

TEST_P(KolvexLib, DamagedFramesAreRepeated) {
    ASSERT_TRUE(sim.fill(randomBytes(40000, 9)));
    // One answer in ten damaged; with five repeats a block practically always gets through.
    KV3_Close(h);
    qputenv("KV3_RETRIES", "5");
    h = KV3_Open(1);
    qunsetenv("KV3_RETRIES");
    ASSERT_NE(h, 0);
    ASSERT_TRUE(sim.fault(QStringLiteral("corrupt 0.1")));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    const Readout r = readout();
    EXPECT_EQ(r.last, 100 << 16 | 127);
    EXPECT_EQ(r.bytes, sim.memory());
    EXPECT_GT(sim.stat(QStringLiteral("frames_out")), 40000 / 240);
}

TEST_P(KolvexFaults, GarbageOnTheLineIsAWrongAnswer) {
    ASSERT_TRUE(sim.fillGenerated(3000));
    for (const char* fault : {"garbage", "corrupt 1"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(sim.fault(QString::fromLatin1(fault)));
        const qint64 before = sim.stat(QStringLiteral("frames_in"));
        EXPECT_EQ(KV3_Stay(h), 4);
        EXPECT_EQ(sim.stat(QStringLiteral("frames_in")) - before, 2); // once and one repeat
        EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 4);
        // The request arrived and was done; only its answer was lost.
        EXPECT_EQ(KV3_Erase(h), 4);
        ASSERT_TRUE(sim.fault(QStringLiteral("none")));
        EXPECT_EQ(KV3_Stay(h), 0);
    }
    EXPECT_EQ(sim.stat(QStringLiteral("erases")), 2); // once each, not once per repeat
}

TEST_P(KolvexFaults, ReadoutThatTurnsToGarbage) {
    ASSERT_TRUE(sim.fill(randomBytes(30000, 4)));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(KV3_Get(h, KV3_SEL_READNEXT) & 0xFF, 0);
    ASSERT_TRUE(sim.fault(QStringLiteral("garbage")));
    const Readout r = readAll(h);
    EXPECT_EQ(r.last & 0xFF, 4);
}

// The emulator ends: its pseudo-terminal goes away as an unplugged USB adapter
// does, or the device server's connection closes. The port fails.
TEST_P(KolvexLib, EmulatorGoneMidLink) {
    ASSERT_TRUE(sim.fillGenerated(3000));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READNEXT) & 0xFF, 0);
    ASSERT_TRUE(sim.command(QStringLiteral("quit")));
    EXPECT_TRUE(kvtest::waitFor([&] { return KV3_Stay(h) == 2; }, 5000));
    EXPECT_EQ(KV3_Connect(h), 2);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 2);
    EXPECT_EQ(KV3_Close(h), 0);
    h = 0;
}

// The device fell back to the base speed during a long pause of the caller
// (between two calls, or in the middle of a readout): the library finds it
// there, raises the link again, and the readout goes on where it was.
TEST_P(KolvexFaults, DeviceThatFellBackToTheBaseSpeedIsFound) {
    const QByteArray data = randomBytes(30000, 6);
    ASSERT_TRUE(sim.fill(data));
    EXPECT_EQ(KV3_Baud(h, 4), 0);
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 1));
    ASSERT_TRUE(kvtest::waitFor([&] { return sim.settings().baud == 9600; }));
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 3600000));
    EXPECT_EQ(KV3_Stay(h), 0);
    EXPECT_EQ(sim.settings().baud, 115200);
    EXPECT_GT(sim.stat(QStringLiteral("wrong_speed_bytes")), 0);

    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    QByteArray got;
    for (int i = 0; i < 10000; ++i)
        got.append(static_cast<char>(KV3_Get(h, KV3_SEL_READNEXT) >> 8 & 0xFF));
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 1));
    ASSERT_TRUE(kvtest::waitFor([&] { return sim.settings().baud == 9600; }));
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 3600000));
    const Readout r = readAll(h);
    EXPECT_EQ(r.last, 100 << 16 | 127);
    EXPECT_TRUE(got + r.bytes == sim.memory());
    EXPECT_EQ(sim.settings().baud, 115200);
    EXPECT_EQ(KV3_Baud(h, 0), 0);
}

// A link left at a raised speed, however it ended: the next connect finds the
// device at once (it would fall back by itself only after a long quiet here)
// and brings it back to the base speed.
TEST_P(KolvexFaults, DeviceLeftAtARaisedSpeedIsFound) {
    ASSERT_TRUE(sim.fill(randomBytes(40000, 8)));
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 3600000));
    const struct {
        const char* how;
        const char* fault; // set during the readout, cleared before the next link
    } ways[] = {
        {"program ended during the transfer", nullptr},
        {"device hung and came back", "silent"},
        {"line dropped during the transfer", "drop 5000"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_EQ(KV3_Baud(h, 4), 0);
        ASSERT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(KV3_Get(h, KV3_SEL_READNEXT) & 0xFF, 0);
        if (way.fault) {
            ASSERT_TRUE(sim.fault(QString::fromLatin1(way.fault)));
            readAll(h);
            KV3_Baud(h, 0);
            KV3_Disconnect(h); // unanswered: only this side goes back
            ASSERT_TRUE(sim.fault(QStringLiteral("none")));
        }
        KV3_Close(h);
        ASSERT_EQ(sim.settings().baud, 115200);
        h = KV3_Open(1);
        ASSERT_NE(h, 0);
        EXPECT_EQ(KV3_Connect(h), 0);
        EXPECT_EQ(sim.settings().baud, 9600);
        EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
        const Readout r = readAll(h);
        EXPECT_EQ(r.last, 100 << 16 | 127);
        EXPECT_TRUE(r.bytes == sim.memory());
    }
}

// Records that the exchange prints during a transfer are neither lost nor
// read twice: the erase after a readout removes only what it delivered.
TEST_P(KolvexLib, RecordsStoredDuringAReadoutStayForTheNext) {
    ASSERT_TRUE(sim.fillGenerated(20000));
    const QByteArray first = sim.memory();
    ASSERT_TRUE(sim.setRealRate(true));
    ASSERT_TRUE(sim.set(QStringLiteral("addrate"), 50));
    QByteArray delivered;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // As the device manager does it, each readout on a fresh session.
        ASSERT_EQ(KV3_Connect(h), 0);
        const qint64 before = sim.stat(QStringLiteral("added_records"));
        ASSERT_EQ(KV3_Baud(h, 4), 0);
        const Readout r = readout();
        EXPECT_EQ(r.last, 100 << 16 | 127);
        EXPECT_EQ(KV3_Baud(h, 0), 0);
        EXPECT_GT(sim.stat(QStringLiteral("added_records")), before);
        EXPECT_EQ(KV3_EraseDelivered(h), 0);
        EXPECT_FALSE(r.bytes.isEmpty());
        delivered += r.bytes;
    }
    ASSERT_TRUE(sim.set(QStringLiteral("addrate"), 0));
    EXPECT_EQ(sim.stat(QStringLiteral("erases")), 2);
    EXPECT_EQ(sim.stat(QStringLiteral("lost_bytes")), 0);
    QTemporaryDir dir;
    const QString addedFile = dir.filePath(QStringLiteral("added"));
    ASSERT_TRUE(sim.command(QStringLiteral("added ") + addedFile));
    QFile f(addedFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray added = f.readAll();
    // Every record exactly once, in order: the two readouts and what is left
    // in the device (without the NUL that closes a cell) are what was stored.
    QByteArray all = delivered + sim.memory();
    all.replace('\0', QByteArray());
    EXPECT_TRUE(all == QByteArray(first).replace('\0', QByteArray()) + added);
    EXPECT_GT(added.size(), 0);

    // An erase with no readout in the session still empties the memory.
    ASSERT_TRUE(sim.fillGenerated(3000));
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Erase(h), 0);
    EXPECT_EQ(sim.settings().used, 0u);
}

// The exchange goes on in the cell that was partly written when the readout
// started, after that cell was read: those bytes were not delivered, and they
// stay.
TEST_P(KolvexLib, BytesStoredAfterTheLastCellWasReadStay) {
    const QByteArray data = randomBytes(3003, 16);
    ASSERT_TRUE(sim.fill(data));
    const Readout r = readout();
    EXPECT_EQ(r.bytes, data + QByteArray(5, '\0'));
    ASSERT_TRUE(sim.append("late record\r\n"));
    EXPECT_EQ(KV3_EraseDelivered(h), 0);
    EXPECT_EQ(sim.memory(), QByteArray("late record\r\n\0\0", 16));
}

// A readout cut short and then erased: only the whole cells handed out go.
TEST_P(KolvexLib, EraseAfterAPartReadoutRemovesOnlyWhatWasDelivered) {
    const QByteArray data = randomBytes(5000, 15);
    ASSERT_TRUE(sim.fill(data));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    for (int i = 0; i < 1003; ++i)
        ASSERT_EQ(KV3_Get(h, KV3_SEL_READNEXT) & 0xFF, 0);
    EXPECT_EQ(KV3_EraseDelivered(h), 0);
    EXPECT_TRUE(sim.memory() == data.mid(1000));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READNEXT), 1); // the readout is over
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_USED), 500);
    // Nothing more of that readout is left to erase.
    EXPECT_EQ(KV3_EraseDelivered(h), 0);
    EXPECT_EQ(sim.settings().used, 500u);
}

// The two erases keep to their words whatever came before them in the session.
TEST_P(KolvexLib, EraseEmptiesAllAndEraseDeliveredOnlyWhatWasRead) {
    const QByteArray data = randomBytes(4000, 17);
    // A readout start, part of it read, then the erase of everything.
    ASSERT_TRUE(sim.fill(data));
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(KV3_Get(h, KV3_SEL_READNEXT) & 0xFF, 0);
    EXPECT_EQ(KV3_Erase(h), 0);
    EXPECT_EQ(sim.settings().used, 0u);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_REFRESH), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_USED), 0);

    // No readout start since the connect: nothing to erase, nothing sent.
    ASSERT_TRUE(sim.fill(data));
    ASSERT_EQ(KV3_Connect(h), 0);
    const qint64 frames = sim.stat(QStringLiteral("frames_in"));
    EXPECT_EQ(KV3_EraseDelivered(h), 1);
    EXPECT_EQ(sim.stat(QStringLiteral("frames_in")), frames);
    EXPECT_TRUE(sim.memory() == data);
}

// A device of protocol version 1 knows no Erase up to: the library asks it
// nothing, answers 8, and the records stay; the whole erase still works.
TEST_P(KolvexLib, OlderDeviceKeepsItsRecordsOnEraseDelivered) {
    const QByteArray data = randomBytes(2000, 18);
    ASSERT_TRUE(sim.fill(data));
    ASSERT_TRUE(sim.set(QStringLiteral("protocol"), 1));
    ASSERT_EQ(KV3_Connect(h), 0);
    const Readout r = readout();
    EXPECT_EQ(r.last, 100 << 16 | 127);
    const qint64 frames = sim.stat(QStringLiteral("frames_in"));
    EXPECT_EQ(KV3_EraseDelivered(h), KV3_ERR_UNSUPPORTED);
    EXPECT_EQ(sim.stat(QStringLiteral("frames_in")), frames);
    EXPECT_TRUE(sim.memory() == data);
    EXPECT_EQ(sim.stat(QStringLiteral("erases")), 0);
    EXPECT_EQ(KV3_Erase(h), 0);
    EXPECT_EQ(sim.settings().used, 0u);
}

// A program ended with the device at 115200 (its line dropped, or it fell
// silent), and the device falls back to 9600 by itself while the next
// program's first request is still looking for it: it is found at 9600.
TEST(KolvexSearch, ADeviceThatFallsBackWhileSearchedForIsFound) {
    kvtest::SimOptions o;
    o.libTimeoutMs = 500;
    o.libRetries = 2;
    kvtest::SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(sim.fill(randomBytes(2000, 20)));
    const int32_t first = KV3_Open(1);
    ASSERT_NE(first, 0);
    ASSERT_EQ(KV3_Connect(first), 0);
    ASSERT_EQ(KV3_Baud(first, 4), 0);
    // Quiet for 1.3 s from now: during the third try of the next Connect
    // (tries at 0, 0.5 and 1 s, the search after 1.5 s).
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 1300));
    EXPECT_EQ(KV3_Close(first), 0);
    ASSERT_EQ(sim.settings().baud, 115200);
    const int32_t h = KV3_Open(1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(sim.settings().baud, 9600);
    EXPECT_EQ(KV3_Close(h), 0);
}

// The port's device goes away and a new one appears at the same path (a USB
// adapter replugged, a new pseudo-terminal): the open link finds it again,
// once a call, without being closed and opened by its caller.
TEST(KolvexReopen, ANewDeviceAtThePortsPathIsFoundAgain) {
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttyKolvar"));
    kvtest::SimOptions o;
    o.extraArgs = {QStringLiteral("--pty"), port};
    auto sim = std::make_unique<kvtest::SimFixture>(o);
    ASSERT_TRUE(sim->started()) << sim->error().toStdString();
    qputenv("KV3_PORT1", QFile::encodeName(port));
    const int32_t h = KV3_Open(1);
    ASSERT_NE(h, 0);
    ASSERT_EQ(KV3_Connect(h), 0);

    // Unplugged, nothing at the path: the port's status, at once and again.
    sim.reset();
    EXPECT_EQ(KV3_Stay(h), KV3_ERR_PORT);
    EXPECT_EQ(KV3_Connect(h), KV3_ERR_PORT);

    // Plugged in again: the next call works on the same handle.
    sim = std::make_unique<kvtest::SimFixture>(o);
    ASSERT_TRUE(sim->started()) << sim->error().toStdString();
    const QByteArray data = randomBytes(3000, 19);
    ASSERT_TRUE(sim->fill(data));
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    const Readout r = readAll(h);
    EXPECT_EQ(r.last, 100 << 16 | 127);
    EXPECT_TRUE(r.bytes == data);

    // Replaced while the link was idle: the first call finds the new one.
    // (The old emulator removes its link as it ends: gone before the new one.)
    sim.reset();
    sim = std::make_unique<kvtest::SimFixture>(o);
    ASSERT_TRUE(sim->started()) << sim->error().toStdString();
    EXPECT_EQ(KV3_Stay(h), 0);
    EXPECT_EQ(KV3_Close(h), 0);
}

// RFC 2217 faults that ser2net cannot show, from the emulator's own server.
class KolvexDeviceServer : public ::testing::Test {
protected:
    static kvtest::SimOptions options() {
        kvtest::SimOptions o;
        o.line = kvtest::SimLine::Rfc2217;
        o.libTimeoutMs = 100;
        o.libRetries = 1;
        return o;
    }
    void SetUp() override { ASSERT_TRUE(sim.started()) << sim.error().toStdString(); }
    void TearDown() override {
        if (h)
            KV3_Close(h);
    }
    void open() {
        h = KV3_Open(1);
        ASSERT_NE(h, 0);
        ASSERT_EQ(KV3_Connect(h), 0);
    }
    // A readout of the whole memory; true when it matched byte for byte.
    bool readsWhole() {
        if (KV3_Get(h, KV3_SEL_READSTART) != 0)
            return false;
        const Readout r = readAll(h);
        return r.last == (100 << 16 | 127) && r.bytes == sim.memory();
    }
    kvtest::SimFixture sim{options()};
    int32_t h = 0;
};

// A plain Telnet server: the link works at the server's own speed, and a
// speed change says that it did not take.
TEST_F(KolvexDeviceServer, RefusedOptionKeepsTheBaseSpeed) {
    ASSERT_TRUE(sim.fill(randomBytes(5000, 11)));
    ASSERT_TRUE(sim.fault(QStringLiteral("refuse")));
    open();
    EXPECT_EQ(KV3_Baud(h, 4), 3);
    EXPECT_EQ(KV3_Stay(h), 0);
    EXPECT_EQ(sim.settings().baud, 9600);
    EXPECT_TRUE(readsWhole());
    EXPECT_EQ(KV3_Baud(h, 0), 0);
    EXPECT_EQ(sim.stat(QStringLiteral("port_commands")), 0);
}

// Telnet commands between the data bytes, IAC bytes in the data (random bytes
// hold plenty): nothing of them reaches the readout.
TEST_F(KolvexDeviceServer, TelnetCommandsInsideTheData) {
    ASSERT_TRUE(sim.fill(randomBytes(100000, 12)));
    ASSERT_TRUE(sim.fault(QStringLiteral("iac")));
    open();
    EXPECT_EQ(KV3_Baud(h, 4), 0);
    EXPECT_EQ(sim.stat(QStringLiteral("port_baud")), 115200);
    EXPECT_TRUE(readsWhole());
    EXPECT_EQ(KV3_Baud(h, 0), 0);
    EXPECT_EQ(sim.stat(QStringLiteral("wrong_speed_bytes")), 0);
}

// The server's answer decides: a speed it answers but does not use fails the
// check at the new speed; another speed than the one asked for is not used at
// all. Either way both sides end at 9600 and the readout runs there.
TEST_F(KolvexDeviceServer, SpeedTheServerDoesNotTakeFallsBack) {
    ASSERT_TRUE(sim.fill(randomBytes(4000, 13)));
    open();
    for (const char* fault : {"fakebaud", "portmax 38400"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(sim.fault(QStringLiteral("none")));
        ASSERT_TRUE(sim.fault(QString::fromLatin1(fault)));
        EXPECT_EQ(KV3_Baud(h, 4), 3);
        EXPECT_EQ(KV3_Stay(h), 0);
        EXPECT_EQ(sim.settings().baud, 9600);
        EXPECT_EQ(sim.stat(QStringLiteral("port_baud")), 9600);
        EXPECT_TRUE(readsWhole());
    }
    // A speed the server's port can do still works.
    ASSERT_TRUE(sim.fault(QStringLiteral("portmax 38400")));
    EXPECT_EQ(KV3_Baud(h, 2), 0);
    EXPECT_EQ(sim.settings().baud, 38400);
    EXPECT_TRUE(readsWhole());
}

TEST_F(KolvexDeviceServer, ServerGoneMidLink) {
    open();
    ASSERT_TRUE(sim.command(QStringLiteral("quit")));
    EXPECT_TRUE(kvtest::waitFor([&] { return KV3_Stay(h) == 2; }, 5000));
    EXPECT_EQ(KV3_Baud(h, 4), 2);
}

// A TCP server that does not speak Telnet (raw mode): no handle, rather than
// a link that would turn every FF byte into two.
TEST(KolvexOpen, Rfc2217ToARawTcpServerDoesNotOpen) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KV_BIN_DIR "/kolvar-sim"), {"--tcp", "0", "--no-rate", "--quiet"});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const QByteArray first = p.readLine().trimmed(); // TCP 127.0.0.1:port
    ASSERT_TRUE(first.startsWith("TCP "));
    qputenv("KV3_PORT5", "rfc2217://" + first.mid(4));
    qputenv("KV3_TIMEOUT_MS", "100");
    EXPECT_EQ(KV3_Open(5), 0);
    qunsetenv("KV3_TIMEOUT_MS");
    qunsetenv("KV3_PORT5");
    p.kill();
    p.waitForFinished();
}

// ser2net in front of the emulator goes away.
TEST(KolvexSer2net, ServerGoneMidLink) {
    kvtest::SimOptions o;
    o.line = kvtest::SimLine::Ser2net;
    kvtest::SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    const int32_t h = KV3_Open(1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Baud(h, 4), 0);
    sim.stopSer2net();
    EXPECT_TRUE(kvtest::waitFor([&] { return KV3_Stay(h) == 2; }, 5000));
    EXPECT_EQ(KV3_Close(h), 0);
}

// ser2net as a plain Telnet server refuses the Com Port option: the link
// works at 9600 and a speed change says that it did not take.
TEST(KolvexSer2net, PlainTelnetKeepsTheBaseSpeed) {
    kvtest::SimOptions o;
    o.line = kvtest::SimLine::Ser2net;
    o.ser2netComPort = false;
    kvtest::SimFixture sim(o);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(sim.fill(randomBytes(3000, 14)));
    const int32_t h = KV3_Open(1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(KV3_Connect(h), 0);
    EXPECT_EQ(KV3_Baud(h, 4), 3);
    EXPECT_EQ(KV3_Stay(h), 0);
    EXPECT_EQ(KV3_Get(h, KV3_SEL_READSTART), 0);
    const Readout r = readAll(h);
    EXPECT_EQ(r.last, 100 << 16 | 127);
    EXPECT_EQ(r.bytes, sim.memory());
    EXPECT_EQ(sim.settings().baud, 9600);
    EXPECT_EQ(KV3_Close(h), 0);
}

std::string lineName(const ::testing::TestParamInfo<kvtest::SimLine>& info) {
    switch (info.param) {
    case kvtest::SimLine::Pty:
        return "Pty";
    case kvtest::SimLine::Rfc2217:
        return "Rfc2217";
    case kvtest::SimLine::Ser2net:
        return "Ser2net";
    }
    return "Unknown";
}

const auto kLines =
    ::testing::Values(kvtest::SimLine::Pty, kvtest::SimLine::Rfc2217, kvtest::SimLine::Ser2net);
INSTANTIATE_TEST_SUITE_P(Lines, KolvexLib, kLines, lineName);
INSTANTIATE_TEST_SUITE_P(Lines, KolvexSettings, kLines, lineName);
INSTANTIATE_TEST_SUITE_P(Lines, KolvexFaults, kLines, lineName);

} // namespace
