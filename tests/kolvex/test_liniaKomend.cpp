// The real kolvex binary run with a command line, against kolvar-sim, with and
// without a display: kolvex.rsl (its bytes), the files and the device after each.
#include "kvfolder.h"
#include "kvinstance.h"
#include "kvlock.h"
#include "kvtext.h"
#include "modal.h"
#include "simfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace {

QByteArray linia(const char* tekst) {
    return kv::toAnsi(QString::fromUtf8(tekst)) + "\r\n";
}

const QByteArray ok = linia("00 - operacja zakończona poprawnie");
const QByteArray zlyParametr = linia("06 - błąd parametrów");
const QByteArray anulowano = linia("03 - operacja anulowana przez użytkownika");
const QByteArray bladDanych = linia("04 - błąd przenoszenia danych");
const QByteArray bezRsl; // the windowed program starts and writes nothing

QByteArray czytaj(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Przebieg {
    bool zakonczony = false; // ended by itself (else: windowed, stopped by the test)
    bool zabity = false;     // ended by a signal
    int kod = -1;            // exit status
    QByteArray rsl;
    QByteArray stderrTekst;
};

// The environment of a run from cron: no display of any kind.
QProcessEnvironment bezEkranu() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(n));
    return env;
}

class LiniaKomend : public ::testing::Test {
protected:
    kvtest::SimFixture sim;
    QTemporaryDir robocze;
    QByteArray pamiec;

    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        ASSERT_TRUE(sim.fill(QByteArray(20000, 'k')));
        pamiec = sim.memory();
    }

    // Runs kolvex with the arguments in the working folder. Without a display
    // DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are removed, as under cron.
    Przebieg uruchom(const QStringList& argumenty, bool ekran, bool konczy = true,
                     const QProcessEnvironment& dodatki = {}) {
        QProcessEnvironment env = bezEkranu();
        if (ekran)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(dodatki);
        const QString katalog = robocze.path();
        QFile::remove(QDir(katalog).filePath(QStringLiteral("kolvex.rsl")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(katalog);
        p.start(QStringLiteral(KV_BIN_DIR "/kolvex"), argumenty);
        EXPECT_TRUE(p.waitForStarted());
        Przebieg wynik;
        // A windowed start is given a moment to end by itself, then stopped.
        wynik.zakonczony = p.waitForFinished(konczy ? 15000 : 1500);
        if (!wynik.zakonczony) {
            p.kill();
            p.waitForFinished();
        }
        wynik.zabity = p.exitStatus() == QProcess::CrashExit;
        wynik.kod = p.exitCode();
        wynik.rsl = czytaj(QDir(katalog).filePath(QStringLiteral("kolvex.rsl")));
        wynik.stderrTekst = p.readAllStandardError();
        return wynik;
    }

    QByteArray cel() const {
        return czytaj(QDir(robocze.path()).filePath(QStringLiteral("KOLVEX.DAT")));
    }
};

} // namespace

// As cron runs it: no display, no platform asked for. The run needs no window,
// so it must load no platform plugin (nor any other Qt plugin) at all; the
// dynamic linker's trace lists every object the process maps.
TEST_F(LiniaKomend, UnattendedReadLoadsNoPlatformPlugin) {
    QTemporaryDir slad;
    ASSERT_TRUE(slad.isValid());
    QProcessEnvironment dodatki;
    dodatki.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    dodatki.insert(QStringLiteral("LD_DEBUG_OUTPUT"), slad.filePath(QStringLiteral("ld")));
    dodatki.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    const Przebieg p =
        uruchom({QStringLiteral("READ"), QStringLiteral("-O")}, false, true, dodatki);
    ASSERT_TRUE(p.zakonczony);
    EXPECT_EQ(p.kod, 0) << p.stderrTekst.toStdString();
    EXPECT_EQ(p.rsl, ok);
    EXPECT_EQ(cel(), pamiec);
    QByteArray wszystko;
    for (const QFileInfo& f : QDir(slad.path()).entryInfoList(QDir::Files))
        wszystko += czytaj(f.filePath());
    // The trace works: the device library, loaded by name at run time, is in it.
    ASSERT_TRUE(wszystko.contains("libkolvex.so")) << "no trace of the dynamic linker";
    EXPECT_FALSE(wszystko.contains("/platforms/")) << "a platform plugin was loaded";
    EXPECT_FALSE(wszystko.contains("libqoffscreen")) << "the offscreen platform was loaded";
    EXPECT_FALSE(wszystko.contains("libqxcb"));
    EXPECT_FALSE(wszystko.contains("/plugins/")) << "a Qt plugin was loaded";
    EXPECT_FALSE(p.stderrTekst.contains("platforms")) << p.stderrTekst.toStdString();
}

// The help comes from the table of commands: every command and flag is in
// it, and asking for it runs nothing and writes no result file.
TEST_F(LiniaKomend, HelpListsTheTableAndRunsNothing) {
    QProcess p;
    p.setProcessEnvironment(bezEkranu());
    p.setWorkingDirectory(robocze.path());
    p.start(QStringLiteral(KV_BIN_DIR "/kolvex"), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString pomoc = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char* nazwa : {"READ", "MEM", "SETUP", "CLEAR", "CLEAR FORCE", "NOKILL", "-O"})
        EXPECT_TRUE(pomoc.contains(QStringLiteral("  ") + QString::fromLatin1(nazwa) + u' '))
            << nazwa << "\n"
            << pomoc.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(robocze.path()).filePath(QStringLiteral("kolvex.rsl"))));
    EXPECT_EQ(sim.memory(), pamiec);
}

TEST_F(LiniaKomend, EachLineEndsInItsOutcomeWithoutADisplay) {
    struct Wiersz {
        QStringList argumenty;
        bool konczy;
        QByteArray rsl;
        bool czyta;  // the target file gets the readout
        bool kasuje; // the device ends up empty
        const char* naStderr;
    };
    const Wiersz wiersze[] = {
        {{QStringLiteral("read")},
         true,
         ok,
         true,
         true,
         "Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem."},
        {{QStringLiteral(" READ ")}, true, ok, true, true, ""},
        {{QStringLiteral("Read"), QStringLiteral("nokill")},
         true,
         ok,
         true,
         false,
         "Odczyt danych z Kolvara zakończony sukcesem."},
        {{QStringLiteral("READX")}, true, ok, true, true, ""},
        {{QStringLiteral("READ"), QStringLiteral("inny.dat"), QStringLiteral("NOKILL")},
         true,
         ok,
         true,
         false,
         ""},
        {{QStringLiteral("CLEARANCE")},
         true,
         anulowano,
         false,
         false,
         "Czy chcesz wykasować dane zapisane w pamięci Kolvara?"},
        {{QStringLiteral("CLEAR"), QStringLiteral("FORCE"), QStringLiteral("NOKILL")},
         true,
         ok,
         false,
         true,
         "Kasowanie pamięci Kolvara zakonczone sukcesem."},
        {{QStringLiteral("-O")},
         true,
         zlyParametr,
         false,
         false,
         "Program przerwany. Błąd parametrów"},
        {{QStringLiteral("MEM"), QStringLiteral("-O")}, true, zlyParametr, false, false, ""},
        {{QString(5000, u'X')}, true, zlyParametr, false, false, ""},
        {{QString::fromLatin1("\x01\x7f\xff\xfe READ")}, true, zlyParametr, false, false, ""},
        {{QStringLiteral("SETUP"), QStringLiteral("NOKILL")},
         true,
         bezRsl,
         false,
         false,
         "Brak ekranu"},
        {{QStringLiteral("NOKILL"), QStringLiteral("-O")},
         true,
         bezRsl,
         false,
         false,
         "Brak ekranu"},
        {{}, true, bezRsl, false, false, "Brak ekranu"},
        {{QStringLiteral("   ")}, true, bezRsl, false, false, "Brak ekranu"},
    };
    for (const Wiersz& w : wiersze) {
        SCOPED_TRACE(w.argumenty.join(u'|').left(40).toStdString());
        ASSERT_TRUE(sim.fill(QByteArray(20000, 'k')));
        QFile::remove(QDir(robocze.path()).filePath(QStringLiteral("KOLVEX.DAT")));
        const Przebieg p = uruchom(w.argumenty, false, w.konczy);
        EXPECT_EQ(p.zakonczony, w.konczy);
        EXPECT_EQ(p.rsl, w.rsl);
        // The exit status is the result code; a windowed start has none.
        EXPECT_EQ(p.kod, w.rsl.isEmpty() ? 0 : w.rsl.left(2).toInt());
        EXPECT_EQ(cel() == pamiec, w.czyta);
        EXPECT_EQ(sim.settings().used == 0, w.kasuje);
        EXPECT_TRUE(QString::fromLocal8Bit(p.stderrTekst).contains(QString::fromUtf8(w.naStderr)))
            << p.stderrTekst.toStdString();
    }
}

TEST_F(LiniaKomend, ReadGivesTheSameResultWithAndWithoutADisplay) {
    for (bool ekran : {true, false}) {
        SCOPED_TRACE(ekran);
        ASSERT_TRUE(sim.fill(QByteArray(20000, 'k')));
        const Przebieg p = uruchom({QStringLiteral("READ"), QStringLiteral("-O")}, ekran);
        EXPECT_TRUE(p.zakonczony);
        EXPECT_EQ(p.rsl, ok);
        EXPECT_EQ(cel(), pamiec);
        EXPECT_EQ(sim.settings().used, 0u);
    }
}

TEST_F(LiniaKomend, FolderOptionOrVariableChoosesTheWorkingFolder) {
    QTemporaryDir inne;
    const auto wpisy = [](const QString& katalog) {
        return QDir(katalog).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    struct Wybor {
        const char* nazwa;
        QStringList argumenty;
        QProcessEnvironment env;
    };
    QProcessEnvironment zmienna;
    zmienna.insert(QStringLiteral("KOLVAR_FOLDER"), inne.filePath(QStringLiteral("biuro 3")));
    const Wybor wybory[] = {
        {"biuro 2",
         {QStringLiteral("--folder"), inne.filePath(QStringLiteral("biuro 2")),
          QStringLiteral("READ"), QStringLiteral("NOKILL")},
         {}},
        {"biuro 3", {QStringLiteral("READ"), QStringLiteral("NOKILL")}, zmienna},
    };
    for (const Wybor& w : wybory) {
        SCOPED_TRACE(w.nazwa);
        const QDir biuro(inne.filePath(QString::fromLatin1(w.nazwa)));
        const Przebieg p = uruchom(w.argumenty, false, true, w.env);
        EXPECT_EQ(p.kod, 0) << p.stderrTekst.toStdString();
        // Every file in the chosen folder, made for it; none in the current one.
        EXPECT_EQ(czytaj(biuro.filePath(QStringLiteral("kolvex.rsl"))), ok);
        EXPECT_EQ(czytaj(biuro.filePath(QStringLiteral("KOLVEX.DAT"))), pamiec);
        EXPECT_EQ(wpisy(robocze.path()), QStringList());
    }
    // The option without its folder is a parameter error that writes nothing.
    const Przebieg p = uruchom({QStringLiteral("READ"), QStringLiteral("--folder")}, false);
    EXPECT_EQ(p.kod, 6);
    EXPECT_EQ(wpisy(robocze.path()), QStringList());
}

// A serial port the user may not open says what to do about it: join the
// group that owns the port when that group may read and write it, otherwise
// who may. Run as another user, since root opens anything.
TEST(LiniaKomendPort, APortTheUserMayNotOpenSaysWhoMay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run kolvex as another user (CI runs as root)";
    QTemporaryDir robocze;
    ASSERT_TRUE(
        QFile::setPermissions(robocze.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString port = QDir(robocze.path()).filePath(QStringLiteral("ttyKV"));
    {
        QFile f(port);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    struct Przypadek {
        gid_t grupa;
        mode_t prawa;
        const char* jest;
        const char* niema;
    } const przypadki[] = {
        {0, 0600, "może go tylko użytkownik root;", "adduser"},
        {0, 0640, "może go tylko użytkownik root;", "adduser"},
        {dialout->gr_gid, 0660, "sudo adduser $USER dialout", "tylko"},
        {0, 0000, "może go tylko administrator;", "adduser"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.jest);
        const QByteArray nazwa = QFile::encodeName(port);
        ASSERT_EQ(::chown(nazwa.constData(), 0, c.grupa), 0);
        ASSERT_EQ(::chmod(nazwa.constData(), c.prawa), 0);
        QProcessEnvironment env = bezEkranu();
        env.insert(QStringLiteral("KV3_PORT1"), port);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(robocze.path());
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral(KV_BIN_DIR "/kolvex"),
                 QStringLiteral("--folder"), robocze.path(), QStringLiteral("MEM")});
        ASSERT_TRUE(p.waitForFinished(20000)) << "kolvex MEM did not end within 20 s";
        const QString bledy = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << bledy.toStdString();
        EXPECT_TRUE(bledy.contains(QStringLiteral("Brak uprawnień do portu ") + port))
            << bledy.toStdString();
        EXPECT_TRUE(bledy.contains(QString::fromUtf8(c.jest))) << bledy.toStdString();
        EXPECT_FALSE(bledy.contains(QString::fromUtf8(c.niema))) << bledy.toStdString();
    }
}

// A portable install whose program folder this user may not write (the
// build's bin/ for another user) still works in the current folder, never in
// the per-user data folder of the package.
TEST(LiniaKomendPort, PortableInstallWorksInTheCurrentFolderEvenIfReadOnly) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run kolvex as another user (CI runs as root)";
    QTemporaryDir robocze, dane;
    for (const QTemporaryDir* d : {&robocze, &dane})
        ASSERT_EQ(::chmod(QFile::encodeName(d->path()).constData(), 0777), 0);
    QProcessEnvironment env = bezEkranu();
    env.insert(QStringLiteral("KV3_PORT1"), robocze.filePath(QStringLiteral("brak")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dane.path());
    env.remove(QString::fromLatin1(kv::folderVariable));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(robocze.path());
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), QStringLiteral(KV_BIN_DIR "/kolvex"),
             QStringLiteral("MEM")});
    ASSERT_TRUE(p.waitForFinished(20000)) << "kolvex MEM did not end within 20 s";
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(czytaj(robocze.filePath(QStringLiteral("kolvex.rsl"))), linia("01 - błąd \"COM\""));
    EXPECT_TRUE(QDir(dane.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A target this user may not write, or whose folder he may not write, is
// said as such, naming the file; the device keeps its records.
TEST_F(LiniaKomend, ATargetThatMayNotBeWrittenSaysSo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run kolvex as another user (CI runs as root)";
    ASSERT_EQ(::chmod(QFile::encodeName(sim.ptyPath()).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(robocze.path()).constData(), 0777), 0);
    QTemporaryDir cele;
    ASSERT_EQ(::chmod(QFile::encodeName(cele.path()).constData(), 0755), 0);
    struct Przypadek {
        const char* nazwa;
        mode_t folder; // the target's folder
        int plik;      // the target's mode; -1: no target yet
        const char* dopisywanie;
        const char* zapisywany; // the file named
    } const przypadki[] = {
        {"no target in a folder he may not write", 0755, -1, "NIE", "CEL.DAT"},
        {"a target in a folder he may not write", 0755, 0666, "TAK", "cel.bak"},
        {"a target he may not write, appended to", 0777, 0644, "TAK", "CEL.DAT"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        const QString cel = QDir(cele.path()).filePath(QStringLiteral("CEL.DAT"));
        QFile::remove(cel);
        QFile::remove(QDir(cele.path()).filePath(QStringLiteral("cel.bak")));
        if (c.plik >= 0) {
            QFile f(cel);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(cel).constData(), static_cast<mode_t>(c.plik)), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(cele.path()).constData(), c.folder), 0);
        QFile ini(QDir(robocze.path()).filePath(QStringLiteral("KOLVEX.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("Nazwa pliku docelowego:\r\n" + QFile::encodeName(cel) +
                  "\r\n\r\nDopisywac do pliku:\r\n" + c.dopisywanie + "\r\n");
        ini.close();
        ASSERT_TRUE(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther));
        QProcessEnvironment env = bezEkranu();
        env.insert(QStringLiteral("KV3_PORT1"), sim.ptyPath());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(robocze.path());
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral(KV_BIN_DIR "/kolvex"),
                 QStringLiteral("READ"), QStringLiteral("-O")});
        ASSERT_TRUE(p.waitForFinished(30000)) << "kolvex READ did not end within 30 s";
        const QString bledy = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 4) << bledy.toStdString();
        EXPECT_TRUE(bledy.contains(QStringLiteral("Brak uprawnień do zapisu pliku!")))
            << bledy.toStdString();
        EXPECT_TRUE(bledy.contains(QDir(cele.path()).filePath(QString::fromLatin1(c.zapisywany))))
            << bledy.toStdString();
        EXPECT_FALSE(bledy.contains(QStringLiteral("Błędna nazwa"))) << bledy.toStdString();
        EXPECT_EQ(sim.memory(), pamiec);
    }
}

TEST_F(LiniaKomend, SilentDeviceLeavesCode02AndTheCallsInTheDevice) {
    ASSERT_TRUE(sim.fault(QStringLiteral("silent")));
    const Przebieg p = uruchom({QStringLiteral("READ")}, false);
    EXPECT_TRUE(p.zakonczony);
    EXPECT_EQ(p.rsl, linia("02 - Kolvar nie odpowiada"));
    ASSERT_TRUE(sim.clearFault(QStringLiteral("silent")));
    EXPECT_EQ(sim.memory(), pamiec);
}

// A disk that fills up during the transfer or the delivery, for real: the
// working folder is a small tmpfs in a mount namespace of its own; the files
// are copied out after.
TEST_F(LiniaKomend, DiskFullKeepsTheDeviceAndTheBackupAndEndsIn04) {
    ASSERT_TRUE(sim.fill(QByteArray(60000, 'n')));
    pamiec = sim.memory();
    for (const char* rozmiar : {"40k", "144k"}) {
        SCOPED_TRACE(rozmiar);
        QTemporaryDir wyjscie;
        const QString skrypt =
            QStringLiteral(
                "set -e; mount -t tmpfs -o size=%1 tmpfs \"$1\"; cd \"$1\";"
                "head -c 30000 /dev/zero | tr '\\0' 'p' > KOLVEX.DAT;"
                "\"$3\" READ 2>\"$2\"/stderr.txt || echo $? > \"$2\"/status.txt; cp -a . \"$2\"/")
                .arg(QString::fromLatin1(rozmiar));
        QTemporaryDir punkt;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setProcessEnvironment(bezEkranu());
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), skrypt,
                 QStringLiteral("sh"), punkt.path(), wyjscie.path(),
                 QStringLiteral(KV_BIN_DIR "/kolvex")});
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(20000)) << p.readAll().toStdString();
        // CI runs as root: a disk that cannot be filled here is a failure, never a skip.
        ASSERT_EQ(p.exitCode(), 0)
            << "could not mount a small tmpfs (unshare -rm, mount): " << p.readAll().toStdString();
        const QDir d(wyjscie.path());
        EXPECT_EQ(czytaj(d.filePath(QStringLiteral("kolvex.rsl"))),
                  linia("04 - błąd przenoszenia danych"));
        EXPECT_EQ(czytaj(d.filePath(QStringLiteral("status.txt"))).trimmed(), "4");
        EXPECT_EQ(czytaj(d.filePath(QStringLiteral("KOLVEX.DAT"))), QByteArray(30000, 'p'));
        if (rozmiar[0] == '4') {
            EXPECT_TRUE(QString::fromUtf8(czytaj(d.filePath(QStringLiteral("stderr.txt"))))
                            .contains(QStringLiteral("Błąd podczas zapisu do pliku!")))
                << czytaj(d.filePath(QStringLiteral("stderr.txt"))).toStdString();
        } else {
            EXPECT_EQ(czytaj(d.filePath(QStringLiteral("kolvex.bak"))), QByteArray(30000, 'p'));
        }
        EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("KOLVTEMP.$$$"))));
        EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("KOLVEX.JRN"))));
        EXPECT_EQ(sim.memory(), pamiec);
        QDirIterator it(d.filePath(QStringLiteral("KOLVEX.ARC")), QDir::Files,
                        QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << "a partial archive file was left";
    }
}

// A disk full to the last byte before the start: no 08 and no 04 can be
// written. The old "00" must not stay to speak for this run, nor an empty
// file; standard error and the exit status say what happened.
TEST_F(LiniaKomend, FullDiskBeforeTheStartLeavesNoFalseResult) {
    QTemporaryDir wyjscie, punkt;
    const QString skrypt =
        QStringLiteral("set -e; mount -t tmpfs -o size=64k tmpfs \"$1\"; cd \"$1\";"
                       "printf '00 - stary wynik\\r\\n' > kolvex.rsl;"
                       "head -c 1000000 /dev/zero > zapelnienie 2>/dev/null || true;"
                       "\"$3\" READ 2>\"$2\"/stderr.txt || echo $? > \"$2\"/status.txt;"
                       "rm zapelnienie; cp -a . \"$2\"/");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(bezEkranu());
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), skrypt,
             QStringLiteral("sh"), punkt.path(), wyjscie.path(),
             QStringLiteral(KV_BIN_DIR "/kolvex")});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000)) << p.readAll().toStdString();
    ASSERT_EQ(p.exitCode(), 0) << "could not mount a small tmpfs (unshare -rm, mount): "
                               << p.readAll().toStdString();
    const QDir d(wyjscie.path());
    // The old file goes when the 08 cannot replace it; its room may then take the 04.
    const QString rsl = d.filePath(QStringLiteral("kolvex.rsl"));
    EXPECT_TRUE(!QFile::exists(rsl) || czytaj(rsl) == bladDanych) << czytaj(rsl).toStdString();
    EXPECT_EQ(czytaj(d.filePath(QStringLiteral("status.txt"))).trimmed(), "4");
    const QString bledy = QString::fromUtf8(czytaj(d.filePath(QStringLiteral("stderr.txt"))));
    EXPECT_TRUE(bledy.contains(QStringLiteral("Nie można zapisać pliku wyniku")) &&
                bledy.contains(QStringLiteral("(08 - błąd wewnętrzny)")) &&
                bledy.contains(QStringLiteral("poprzedni wynik usunięty")))
        << bledy.toStdString();
    EXPECT_EQ(sim.memory(), pamiec);
}

// A FIFO named KOLVEX.INI would block the reading for good: the command stops
// at once with 06 and leaves the device alone.
TEST_F(LiniaKomend, FifoInPlaceOfTheConfigurationEndsIn06) {
    const QString ini = QDir(robocze.path()).filePath(QStringLiteral("KOLVEX.INI"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    const Przebieg p = uruchom({QStringLiteral("READ")}, false);
    EXPECT_TRUE(p.zakonczony) << "the command blocked on the FIFO";
    EXPECT_EQ(p.kod, 6);
    EXPECT_EQ(p.rsl, zlyParametr);
    EXPECT_TRUE(QString::fromLocal8Bit(p.stderrTekst)
                    .contains(QStringLiteral(" nie jest zwykłym plikiem. Błąd parametrów")))
        << p.stderrTekst.toStdString();
    EXPECT_EQ(sim.memory(), pamiec);
}

// Where no display can be opened although one is named, a command runs
// without one, as under cron, instead of Qt ending the process.
TEST_F(LiniaKomend, CommandRunsWhereTheNamedDisplayCannotBeOpened) {
    QTemporaryDir runtime;
    struct Przypadek {
        const char* opis;
        QProcessEnvironment env;
    };
    std::vector<Przypadek> przypadki;
    const auto dodaj = [&](const char* opis,
                           std::initializer_list<std::pair<const char*, QString>> z) {
        QProcessEnvironment e;
        for (const auto& [nazwa, wartosc] : z)
            e.insert(QString::fromLatin1(nazwa), wartosc);
        przypadki.push_back({opis, e});
    };
    dodaj("dead X display", {{"DISPLAY", QStringLiteral(":93")}});
    dodaj("dead Wayland socket",
          {{"WAYLAND_DISPLAY", QStringLiteral("wayland-93")}, {"XDG_RUNTIME_DIR", runtime.path()}});
    dodaj("platform that does not exist", {{"QT_QPA_PLATFORM", QStringLiteral("nic-takiego")}});
    ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X93"))) << "display :93 is live here";
    for (const Przypadek& w : przypadki) {
        SCOPED_TRACE(w.opis);
        ASSERT_TRUE(sim.fill(QByteArray(20000, 'k')));
        QFile::remove(QDir(robocze.path()).filePath(QStringLiteral("KOLVEX.DAT")));
        const Przebieg p = uruchom({QStringLiteral("READ")}, false, true, w.env);
        EXPECT_TRUE(p.zakonczony);
        EXPECT_FALSE(p.zabity) << p.stderrTekst.toStdString();
        EXPECT_EQ(p.kod, 0) << p.stderrTekst.toStdString();
        EXPECT_EQ(p.rsl, ok);
        EXPECT_EQ(cel(), pamiec);
        EXPECT_TRUE(QString::fromLocal8Bit(p.stderrTekst)
                        .contains(QStringLiteral("Nie można otworzyć ekranu")))
            << p.stderrTekst.toStdString();
    }
}

// A platform forced on Qt's own command line that cannot start made Qt abort
// (after the 08); a command now finds the display unusable and runs without
// any window, under Qt Core alone, which no platform can stop.
TEST_F(LiniaKomend, AnUnusablePlatformCannotEndACommand) {
    ASSERT_EQ(uruchom({QStringLiteral("READ"), QStringLiteral("NOKILL")}, false).rsl, ok);
    const QString rsl = QDir(robocze.path()).filePath(QStringLiteral("kolvex.rsl"));
    QProcess p;
    QProcessEnvironment env = bezEkranu();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":93"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(robocze.path());
    p.start(QStringLiteral(KV_BIN_DIR "/kolvex"),
            {QStringLiteral("READ"), QStringLiteral("-platform"), QStringLiteral("nic-takiego")});
    ASSERT_TRUE(p.waitForFinished(15000)) << "kolvex did not end within 15 s";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(czytaj(rsl), ok);
    EXPECT_EQ(cel(), pamiec);
    EXPECT_TRUE(sim.memory().isEmpty());
}

// An unattended READ neither reads nor writes the state of Qt's file dialog:
// a FIFO in its place would block a run that opened it.
TEST_F(LiniaKomend, UnattendedReadLeavesTheFileDialogStateAlone) {
    QTemporaryDir konfiguracja;
    const QString stan = QDir(konfiguracja.path()).filePath(QStringLiteral("QtProject.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(stan).constData(), 0600), 0);
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), konfiguracja.path());
    env.insert(QStringLiteral("HOME"), konfiguracja.path());
    const Przebieg p = uruchom({QStringLiteral("READ")}, false, true, env);
    EXPECT_TRUE(p.zakonczony) << "the run blocked on QtProject.conf";
    EXPECT_EQ(p.rsl, ok);
    EXPECT_EQ(QDir(konfiguracja.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"QtProject.conf"}));
}

// SIGTERM or SIGINT during a readout: it stops as a cancel does - nothing
// delivered, the device not erased - and ends in 03, also as the exit status.
TEST(LiniaKomendSygnaly, SignalStopsTheReadoutAsACancel) {
    kvtest::SimOptions opcje;
    opcje.realRate = true;
    kvtest::SimFixture sim(opcje);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(sim.fill(QByteArray(100000, 't')));
    const QByteArray pamiec = sim.memory();
    for (const int sygnal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sygnal == SIGTERM ? "SIGTERM" : "SIGINT");
        QTemporaryDir robocze;
        const QDir katalog(robocze.path());
        QProcess p;
        p.setProcessEnvironment(bezEkranu());
        p.setWorkingDirectory(robocze.path());
        const qint64 przed = sim.stat(QStringLiteral("readout_bytes"));
        p.start(QStringLiteral(KV_BIN_DIR "/kolvex"), {QStringLiteral("READ")});
        ASSERT_TRUE(p.waitForStarted());
        ASSERT_TRUE(kvtest::waitFor(
            [&] { return sim.stat(QStringLiteral("readout_bytes")) > przed + 2000; }, 30000))
            << "the readout did not begin within 30 s";
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), sygnal), 0);
        ASSERT_TRUE(p.waitForFinished(30000)) << "kolvex did not stop within 30 s";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 3) << p.readAllStandardError().toStdString();
        EXPECT_EQ(czytaj(katalog.filePath(QStringLiteral("kolvex.rsl"))), anulowano);
        EXPECT_EQ(sim.memory(), pamiec);
        EXPECT_FALSE(QFile::exists(katalog.filePath(QStringLiteral("KOLVTEMP.$$$"))));
        EXPECT_TRUE(czytaj(katalog.filePath(QStringLiteral("KOLVEX.DAT"))).isEmpty());
        EXPECT_FALSE(QFile::exists(katalog.filePath(QStringLiteral("KOLVEX.JRN"))));
        // The device is left at its own speed for the next run.
        ASSERT_TRUE(kvtest::waitFor([&] { return sim.settings().baud == 9600; }, 10000))
            << "the device did not return to 9600 within 10 s";
    }
}

// SIGTERM while the connect waits for a device that does not answer: acted
// on at once, 03, not the 02 of the link's time-out.
TEST(LiniaKomendSygnaly, SignalDuringTheConnectEndsIn03) {
    kvtest::SimOptions opcje;
    opcje.libTimeoutMs = 2000; // the connect alone waits 6 s and more
    kvtest::SimFixture sim(opcje);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(sim.fill(QByteArray(1000, 'c')));
    ASSERT_TRUE(sim.fault(QStringLiteral("silent")));
    QTemporaryDir robocze;
    const QString rsl = QDir(robocze.path()).filePath(QStringLiteral("kolvex.rsl"));
    QProcess p;
    p.setProcessEnvironment(bezEkranu());
    p.setWorkingDirectory(robocze.path());
    p.start(QStringLiteral(KV_BIN_DIR "/kolvex"), {QStringLiteral("READ")});
    ASSERT_TRUE(p.waitForStarted());
    // 08 stands once the signals are taken; the connect follows at once.
    ASSERT_TRUE(kvtest::waitFor([&] { return QFile::exists(rsl); }, 10000));
    QThread::msleep(1500);
    ASSERT_EQ(p.state(), QProcess::Running);
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3) << p.readAllStandardError().toStdString();
    EXPECT_EQ(czytaj(rsl), anulowano);
    ASSERT_TRUE(sim.clearFault(QStringLiteral("silent")));
    EXPECT_EQ(sim.memory(), QByteArray(1000, 'c'));
}

// What a caller of a command can rely on: only a finished run leaves 00, a
// failure is never reported as success, and the exit status says the same.
TEST_F(LiniaKomend, ResultFileAndExitStatusNeverClaimSuccessFalsely) {
    const QString katalog = robocze.path();
    const auto w = [&](const char* nazwa) {
        return QDir(katalog).filePath(QString::fromLatin1(nazwa));
    };

    // A run that dies leaves 08, not the 00 of the run before.
    ASSERT_EQ(uruchom({QStringLiteral("READ"), QStringLiteral("NOKILL")}, false).rsl, ok);
    QProcessEnvironment zabij;
    zabij.insert(QStringLiteral("KOLVEX_AWARIA"), QStringLiteral("1"));
    Przebieg p = uruchom({QStringLiteral("READ")}, false, true, zabij);
    EXPECT_TRUE(p.zabity);
    EXPECT_EQ(p.rsl, linia("08 - błąd wewnętrzny"));

    // The temporary file cannot be opened: 04, and nothing read or erased.
    ASSERT_TRUE(kvtest::waitFor([&] { return sim.settings().baud == 9600; }, 5000))
        << "the device did not fall back to 9600 within 5 s after the kill";
    ASSERT_TRUE(QDir(katalog).mkdir(QStringLiteral("KOLVTEMP.$$$")));
    p = uruchom({QStringLiteral("READ")}, false);
    EXPECT_EQ(p.rsl, bladDanych);
    EXPECT_EQ(p.kod, 4);
    EXPECT_TRUE(QString::fromLocal8Bit(p.stderrTekst)
                    .contains(QStringLiteral("Błąd otwarcia pliku tymczasowego!")));
    EXPECT_EQ(sim.memory(), pamiec);
    ASSERT_TRUE(QDir(katalog).rmdir(QStringLiteral("KOLVTEMP.$$$")));

    // A result file that cannot be written is said on standard error; the
    // exit status still tells.
    QFile::remove(w("kolvex.rsl"));
    ASSERT_TRUE(QDir(katalog).mkdir(QStringLiteral("kolvex.rsl")));
    p = uruchom({QStringLiteral("CLEAR")}, false);
    EXPECT_EQ(p.kod, 3);
    EXPECT_TRUE(QString::fromLocal8Bit(p.stderrTekst)
                    .contains(QStringLiteral("Nie można zapisać pliku wyniku")))
        << p.stderrTekst.toStdString();
    ASSERT_TRUE(QDir(katalog).rmdir(QStringLiteral("kolvex.rsl")));

    // A platform without a screen chosen by the caller: the confirmation
    // answers by itself (Anuluj), nothing is erased, 03.
    p = uruchom({QStringLiteral("CLEAR")}, true);
    EXPECT_TRUE(p.zakonczony);
    EXPECT_EQ(p.rsl, anulowano);
    EXPECT_TRUE(
        QString::fromLocal8Bit(p.stderrTekst).contains(QStringLiteral("Czy chcesz wykasować")));
    EXPECT_EQ(sim.memory(), pamiec);

    // SETUP without a display shows the values it would send.
    ASSERT_TRUE(sim.set(QStringLiteral("alarm"), 77));
    p = uruchom({QStringLiteral("SETUP")}, false);
    EXPECT_EQ(p.rsl, ok);
    const QString tekst = QString::fromLocal8Bit(p.stderrTekst);
    EXPECT_TRUE(tekst.contains(QStringLiteral("Alarm przy zapełnieniu: 77")) &&
                tekst.contains(QStringLiteral("Parzystość: ")) &&
                !tekst.contains(QStringLiteral("Parzystość: ;")))
        << tekst.toStdString();

    // Another copy runs in this folder (it holds the folder, and answers on
    // the copy's name where it can be seen): exit status 1 and why; the
    // running copy's result file (its 08 until it ends) is not touched.
    const QByteArray wynikPierwszej = linia("08 - błąd wewnętrzny");
    for (const bool gniazdo : {false, true}) {
        SCOPED_TRACE(gniazdo);
        kv::FolderLock blokada(katalog, QStringLiteral("KOLVEX.LCK"));
        ASSERT_EQ(blokada.state(), kv::FolderLock::State::Held);
        QLocalServer innaKopia;
        if (gniazdo) {
            ASSERT_TRUE(innaKopia.listen(kv::kolvexServerName(katalog)));
        }
        {
            QFile rsl(w("kolvex.rsl"));
            ASSERT_TRUE(rsl.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(rsl.write(wynikPierwszej), wynikPierwszej.size());
        }
        QProcess druga;
        druga.setProcessEnvironment(bezEkranu());
        druga.setWorkingDirectory(katalog);
        druga.start(QStringLiteral(KV_BIN_DIR "/kolvex"), {QStringLiteral("READ")});
        ASSERT_TRUE(kvtest::waitFor([&] { return druga.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(druga.exitCode(), 1);
        EXPECT_EQ(czytaj(w("kolvex.rsl")), wynikPierwszej);
        EXPECT_TRUE(QString::fromLocal8Bit(druga.readAllStandardError())
                        .contains(QStringLiteral("już działa")));
        EXPECT_EQ(sim.memory(), pamiec);
    }
}

// A device that goes silent in the middle of a readout: once a call has
// waited its full time, the clean-up calls (speed back, disconnect) try once,
// briefly. With 2 s per try and one retry the failure is over in about 6 s;
// a full wait for each clean-up call would take over 30 s.
TEST(LiniaKomendCisza, SilentDeviceEndsTheReadoutWithinOneCallsTimeout) {
    kvtest::SimOptions opcje;
    opcje.realRate = true;
    opcje.libTimeoutMs = 2000;
    opcje.libRetries = 1;
    kvtest::SimFixture sim(opcje);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(sim.fill(QByteArray(200000, 's')));
    QTemporaryDir robocze;
    QProcess p;
    p.setProcessEnvironment(bezEkranu());
    p.setWorkingDirectory(robocze.path());
    p.start(QStringLiteral(KV_BIN_DIR "/kolvex"), {QStringLiteral("READ")});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(
        kvtest::waitFor([&] { return sim.stat(QStringLiteral("readout_bytes")) > 2000; }, 30000));
    ASSERT_TRUE(sim.fault(QStringLiteral("silent")));
    QElapsedTimer zegar;
    zegar.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_LT(zegar.elapsed(), 20000);
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(czytaj(QDir(robocze.path()).filePath(QStringLiteral("kolvex.rsl"))),
              linia("02 - Kolvar nie odpowiada"));
}

namespace {

// Rows of a table of an SQLite database, read as kolvar-sync left it.
int wierszeBazy(const QString& plik, const char* zapytanie) {
    sqlite3* baza = nullptr;
    int wiersze = -1;
    if (sqlite3_open_v2(QFile::encodeName(plik).constData(), &baza, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* z = nullptr;
        if (sqlite3_prepare_v2(baza, zapytanie, -1, &z, nullptr) == SQLITE_OK &&
            sqlite3_step(z) == SQLITE_ROW)
            wiersze = sqlite3_column_int(z, 0);
        sqlite3_finalize(z);
    }
    sqlite3_close(baza);
    return wiersze;
}

} // namespace

// The real kolvar-sync after a READ: the delivered readout lands in the
// database under the configured office; a database it cannot reach is said
// and logged while the readout's 00 stands; a readout that failed starts nothing.
TEST_F(LiniaKomend, DeliveredReadoutIsSentToTheDatabaseAndNoOtherIs) {
    const QDir katalog(robocze.path());
    const QString baza = katalog.filePath(QStringLiteral("kolvar.db"));
    const QString dziennik = katalog.filePath(QStringLiteral("KOLVSYNC.LOG"));
    const auto ustaw = [&](const QString& adres) {
        QFile ini(katalog.filePath(QStringLiteral("KOLVEX.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("Wysylanie do bazy:\r\nTak\r\nAdres bazy:\r\n\"" + QFile::encodeName(adres) +
                  "\"\r\nOddzial:\r\n\"Krakow\"\r\n");
    };
    const QStringList polecenie{QStringLiteral("READ"), QStringLiteral("-O")};

    ustaw(QStringLiteral("sqlite:") + baza);
    ASSERT_TRUE(sim.fault(QStringLiteral("silent")));
    Przebieg p = uruchom(polecenie, false);
    EXPECT_EQ(p.rsl, linia("02 - Kolvar nie odpowiada"));
    EXPECT_FALSE(QFileInfo::exists(baza));
    EXPECT_FALSE(QFileInfo::exists(dziennik));
    ASSERT_TRUE(sim.clearFault(QStringLiteral("silent")));

    p = uruchom(polecenie, false);
    EXPECT_EQ(p.rsl, ok);
    EXPECT_EQ(p.kod, 0);
    EXPECT_EQ(cel(), pamiec);
    EXPECT_EQ(wierszeBazy(baza, "SELECT count(*) FROM readouts WHERE site = 'Krakow'"), 1);
    EXPECT_TRUE(kv::fromAnsi(czytaj(dziennik)).contains(QStringLiteral("odczyty wysłane")));

    // A database that cannot be opened: the readout is done all the same.
    const QString zlaBaza = katalog.filePath(QStringLiteral("nie/ma/kolvar.db"));
    ustaw(QStringLiteral("sqlite:") + zlaBaza);
    ASSERT_TRUE(sim.fill(QByteArray(3000, 'z')));
    p = uruchom(polecenie, false);
    EXPECT_EQ(p.rsl, ok);
    EXPECT_EQ(p.kod, 0);
    EXPECT_EQ(sim.settings().used, 0u);
    const QString bledy = QString::fromLocal8Bit(p.stderrTekst);
    EXPECT_TRUE(bledy.contains(QStringLiteral("wysyłanie odczytów do bazy danych nie powiodło "
                                              "się: kolvar-sync zakończony z kodem")))
        << bledy.toStdString();
    const QString wpisy = kv::fromAnsi(czytaj(dziennik));
    EXPECT_TRUE(wpisy.contains(QStringLiteral("kolvar-sync zakończony z kodem")))
        << wpisy.toStdString();
    EXPECT_FALSE(wpisy.contains(QStringLiteral("sqlite:"))) << wpisy.toStdString();
    EXPECT_EQ(wierszeBazy(baza, "SELECT count(*) FROM readouts"), 1);
}
