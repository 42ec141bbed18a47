// The real kolvex binary run with a command line, against kolvar-sim, with and
// without a display: kolvex.rsl (its bytes), the files and the device after each.
#include "kvtext.h"
#include "simfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray linia(const char* tekst) {
    return kv::toAnsi(QString::fromUtf8(tekst)) + "\r\n";
}

const QByteArray ok = linia("00 - operacja zakończona poprawnie");
const QByteArray zlyParametr = linia("06 - błąd parametrów");
const QByteArray bezRsl; // the windowed program starts and writes nothing

QByteArray czytaj(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Przebieg {
    bool zakonczony = false; // ended by itself (else: windowed, stopped by the test)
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
    Przebieg uruchom(const QStringList& argumenty, bool ekran, bool konczy = true) {
        QProcessEnvironment env = bezEkranu();
        if (ekran)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
        wynik.rsl = czytaj(QDir(katalog).filePath(QStringLiteral("kolvex.rsl")));
        wynik.stderrTekst = p.readAllStandardError();
        return wynik;
    }

    QByteArray cel() const {
        return czytaj(QDir(robocze.path()).filePath(QStringLiteral("KOLVEX.DAT")));
    }
};

} // namespace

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
         ok,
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

TEST_F(LiniaKomend, SilentDeviceLeavesCode02AndTheCallsInTheDevice) {
    ASSERT_TRUE(sim.fault(QStringLiteral("silent")));
    const Przebieg p = uruchom({QStringLiteral("READ")}, false);
    EXPECT_TRUE(p.zakonczony);
    EXPECT_EQ(p.rsl, linia("02 - Kolvar nie odpowiada"));
    ASSERT_TRUE(sim.clearFault(QStringLiteral("silent")));
    EXPECT_EQ(sim.memory(), pamiec);
}

// A disk that fills up during the delivery, for real: the working folder is a
// small tmpfs in a mount namespace of its own; the files are copied out after.
TEST_F(LiniaKomend, DiskFullDuringDeliveryKeepsTheDeviceAndTheBackup) {
    QTemporaryDir wyjscie;
    const QString skrypt =
        QStringLiteral("set -e; mount -t tmpfs -o size=144k tmpfs \"$1\"; cd \"$1\";"
                       "head -c 30000 /dev/zero | tr '\\0' 'p' > KOLVEX.DAT;"
                       "\"$3\" READ || true; cp -a . \"$2\"/");
    QTemporaryDir punkt;
    ASSERT_TRUE(sim.fill(QByteArray(60000, 'n')));
    pamiec = sim.memory();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(bezEkranu());
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), skrypt,
             QStringLiteral("sh"), punkt.path(), wyjscie.path(),
             QStringLiteral(KV_BIN_DIR "/kolvex")});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000)) << p.readAll().toStdString();
    if (p.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here: " << p.readAllStandardError().toStdString();
    const QDir d(wyjscie.path());
    EXPECT_EQ(czytaj(d.filePath(QStringLiteral("kolvex.rsl"))),
              linia("04 - błąd przenoszenia danych"));
    EXPECT_EQ(czytaj(d.filePath(QStringLiteral("kolvex.bak"))), QByteArray(30000, 'p'));
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("KOLVTEMP.$$$"))));
    EXPECT_EQ(sim.memory(), pamiec);
    QDirIterator it(d.filePath(QStringLiteral("KOLVEX.ARC")), QDir::Files,
                    QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << "a partial archive file was left";
}
