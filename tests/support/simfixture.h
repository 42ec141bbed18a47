#pragma once
// kvtest::SimFixture: the real kolvar-sim, started for one test on a
// pseudo-terminal, with the device library's port pointed at it.
//
//   kvtest::SimFixture sim;                   // port 1, 2 MB, byte rate off
//   ASSERT_TRUE(sim.started()) << sim.error().toStdString();
//   sim.fillGenerated(6000);                  // or sim.fill(bytes)
//   ... KV3_Open(1), or run the device manager with numerPortu 1 ...
//   EXPECT_EQ(readoutBytes, sim.memory());    // the used cells, byte for byte
//   sim.fault("silent");                      // faults as in kolvar-sim --help
//   EXPECT_EQ(sim.settings().alarm, 85);
//
// With line Rfc2217 the emulator is its own serial device server
// (rfc2217://127.0.0.1:port, its server faults usable); with Ser2net a real
// ser2net with an RFC 2217 accepter on a free local port stands in front of
// its pty, started and stopped with the fixture.
//
// While the fixture lives, KV3_PORT<port> holds the line and KV3_TIMEOUT_MS
// a short answer timeout (the library reads both in KV3_Open, and child
// processes inherit them). The destructor stops the emulator and puts the
// environment back. Every call waits for the emulator's answer, at most
// a few seconds; none needs an event loop.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace kvtest {

enum class SimLine { Pty, Rfc2217, Ser2net };

struct SimOptions {
    int port = 1; // KV3_PORT<port> is set to the line
    SimLine line = SimLine::Pty;
    quint32 cells = 262144;     // memory size in 8-byte cells
    bool realRate = false;      // the real byte rate of the line
    int switchWindowMs = 300;   // how long a raised speed waits for its check
    int libTimeoutMs = 200;     // KV3_TIMEOUT_MS while the fixture lives; 0 leaves it alone
    int libRetries = -1;        // KV3_RETRIES; -1 leaves it alone
    QStringList extraArgs;      // more kolvar-sim options (--speed 6, --version 3.0.5, ...)
    bool ser2netComPort = true; // with line Ser2net: telnet(rfc2217), else plain telnet
};

struct SimSettings {
    int speed = -1, parity = -1, word7 = -1, alarm = -1; // exchange side, as KV3_Get 0-3
    int version1 = 0, version2 = 0, version3 = 0;        // 3.1.12 by default
    quint32 cells = 0, used = 0;                         // as KV3_Get 6 and 7
    int baud = 0;                                        // the device's link speed now
    bool alarmed = false;                                // used share reached the threshold
    bool valid = false;                                  // the emulator answered
};

class SimFixture {
public:
    explicit SimFixture(const SimOptions& options = {});
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    bool started() const { return started_; }
    QString error() const { return error_; }
    QString ptyPath() const { return pty_; }   // empty with line Rfc2217
    QString target() const { return target_; } // what KV3_PORT<port> holds
    int port() const { return options_.port; }

    // One control line (see kolvar-sim --help); true for an "OK" answer, whose
    // text after "OK " goes to answer; false for "ERR", no answer, or not started.
    bool command(const QString& line, QString* answer = nullptr);

    // With line Ser2net: ends ser2net, as a device server that goes away.
    void stopSer2net();

    QByteArray memory(); // the used cells' bytes, as a readout delivers them
    SimSettings settings();
    bool fill(const QByteArray& bytes);   // replaces the memory's contents
    bool append(const QByteArray& bytes); // stores after the present data
    // Generated call records (callgen), up to bytes; format panasonic, avaya, siemens, mixed.
    bool fillGenerated(qint64 bytes, const QString& format = QStringLiteral("panasonic"),
                       quint32 seed = 1);
    bool erase();                             // empties the memory (not through the link)
    bool fault(const QString& what);          // "silent", "corrupt 0.5", "drop 100", "erase",
                                              // "notready", "baud", "garbage", "none"
    bool clearFault(const QString& name);     // one of the names above
    bool set(const QString& name, int value); // speed, parity, word7, alarm, cells, window, idle
    bool setVersion(int major, int minor, int build);
    bool setRealRate(bool on);
    // The emulator's counters: frames_in, bad_bytes, frames_out, readout_bytes,
    // speed_changes, erases, connects, wrong_speed_bytes.
    qint64 stat(const QString& name);

private:
    void setEnv(const QByteArray& name, const QByteArray& value);
    bool readLine(QByteArray& line, int timeoutMs);
    bool startSer2net();
    bool fromFile(const char* verb, const QByteArray& bytes);

    SimOptions options_;
    std::unique_ptr<QProcess> process_, ser2net_;
    std::unique_ptr<QTemporaryDir> ser2netDir_;
    bool started_ = false;
    QString error_, pty_, target_;
    std::vector<std::pair<QByteArray, std::pair<bool, QByteArray>>> savedEnv_;
};

} // namespace kvtest
