// kolvar-sim as a program: its options, its pty link, TCP, the control lines.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// KV_BIN_DIR is a string macro set at build time, joined to the program name as one literal.
const QString kSim = QStringLiteral(KV_BIN_DIR "/kolvar-sim");

TEST(KolvarSimCli, HelpAndBadOptions) {
    QProcess p;
    p.start(kSim, {"--help"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray help = p.readAllStandardOutput();
    for (const char* word : {"Usage", "--pty", "--tcp", "--rfc2217", "--no-rate", "fault drop",
                             "fault refuse", "dump", "--add-rate", "added PATH"})
        EXPECT_TRUE(help.contains(word)) << word;
    // Each bad option set must end with exit code 2 and an error on stderr that starts with the
    // program's name; the same QProcess is reused because each run has finished first.
    for (const QStringList& args :
         {QStringList{"--bogus"}, QStringList{"--cells", "0"}, QStringList{"--speed", "9"},
          QStringList{"--tcp"}, QStringList{"--rfc2217", "x"}, QStringList{"--format", "x"},
          QStringList{"--fill", "/nonexistent"}, QStringList{"--add-rate", "x"},
          QStringList{"--add-rate", "100001"}}) {
        p.start(kSim, args);
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().startsWith("kolvar-sim: "));
    }
}

TEST(KolvarSimCli, PtyWithALinkAndControlLines) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("kolvar"));
    QProcess p;
    p.start(kSim,
            {"--pty", link, "--control", "--quiet", "--generate", "5000", "--add-rate", "200"});
    // The first line announces the pty as "PTY /dev/pts/N"; mid(4) strips "PTY " so the symlink's
    // target can be compared with it.
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const QByteArray first = p.readLine().trimmed();
    ASSERT_TRUE(first.startsWith("PTY /dev/pts/"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QString::fromUtf8(first.mid(4)));
    p.write("get settings\n");
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const QByteArray settings = p.readLine();
    // The defaults, with used above 0 because --generate 5000 filled the memory at start.
    EXPECT_TRUE(settings.startsWith("OK speed=0 parity=0 word7=0 alarm=90 version=3.1.12 "
                                    "cells=262144 used="));
    EXPECT_FALSE(settings.contains("used=0 "));
    // Records come in while it runs.
    bool added = false;
    // Up to 50 polls 20 ms apart, about a second; "added_records=" is 14 characters, so mid(at +
    // 14) starts at the count, and "0 " is a zero count followed by the next field.
    for (int i = 0; i < 50 && !added; ++i) {
        p.write("stats\n");
        ASSERT_TRUE(p.waitForReadyRead(5000));
        const QByteArray stats = p.readLine();
        const qsizetype at = stats.indexOf("added_records=");
        added = at >= 0 && !stats.mid(at + 14).startsWith("0 ");
        if (!added)
            QThread::msleep(20);
    }
    EXPECT_TRUE(added) << "no records added within a second";
    // The end of the control input ends the emulator, and its link goes.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(link));
}

TEST(KolvarSimCli, TcpOnAnyFreePort) {
    QProcess p;
    // Port 0 lets the system pick a free port; the port actually used is read after the last colon
    // of the first line.
    p.start(kSim, {"--tcp", "0", "--control", "--quiet"});
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const QByteArray first = p.readLine().trimmed();
    EXPECT_TRUE(first.startsWith("TCP 127.0.0.1:"));
    EXPECT_GT(first.mid(first.lastIndexOf(':') + 1).toInt(), 0);
    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(5000));
}

} // namespace
