// A real `kolvex READ` against kolvar-sim, killed (SIGKILL) at each file
// operation of a readout in turn, in append and in replace mode, then run
// again: every call record ends up exactly once in the target and once in the
// archive, the device is empty, and nothing of the readout is left behind.
// Where the kill leaves a journal, at every third point also a second kill
// during the recovery. And a crash after which someone changes the target:
// nothing of theirs is cut, and the device is not erased until it is sorted out.
#include "kvtext.h"
#include "simfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray czytaj(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void zapisz(const QString& sciezka, const QByteArray& dane) {
    QFile f(sciezka);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(dane), dane.size());
}

struct Przebieg {
    bool zabity = false;
    int kod = -1;
    QByteArray rsl;
    QString stderrTekst;
};

class PunktyAwarii : public ::testing::Test {
protected:
    kvtest::SimFixture sim;
    QTemporaryDir robocze;

    QString w(const QString& nazwa) const { return QDir(robocze.path()).filePath(nazwa); }

    // The working folder as before a readout: the settings, an old target and
    // an old backup.
    void przygotuj(bool dopisywanie, const QByteArray& stary, const QByteArray& staraKopia) {
        QDir(robocze.path()).removeRecursively();
        QDir().mkpath(robocze.path());
        const QStringList ini{QStringLiteral("Numer portu:"),
                              QStringLiteral("COM1"),
                              QString(),
                              QStringLiteral("Predkosc transmisji:"),
                              QStringLiteral("115200"),
                              QString(),
                              QStringLiteral("Dopisywac do pliku:"),
                              dopisywanie ? QStringLiteral("Tak") : QStringLiteral("Nie")};
        ASSERT_TRUE(kv::writeTextLines(w(QStringLiteral("KOLVEX.INI")), ini));
        zapisz(w(QStringLiteral("KOLVEX.DAT")), stary);
        zapisz(w(QStringLiteral("kolvex.bak")), staraKopia);
    }

    Przebieg uruchom(const QByteArray& zmienna = {}, const QString& wartosc = {},
                     const QStringList& argumenty = {QStringLiteral("READ"),
                                                     QStringLiteral("-O")}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(n));
        if (!zmienna.isEmpty())
            env.insert(QString::fromLatin1(zmienna), wartosc);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(robocze.path());
        p.start(QStringLiteral(KV_BIN_DIR "/kolvex"), argumenty);
        EXPECT_TRUE(p.waitForStarted());
        EXPECT_TRUE(p.waitForFinished(60000));
        Przebieg wynik;
        wynik.zabity = p.exitStatus() == QProcess::CrashExit;
        wynik.kod = p.exitCode();
        wynik.rsl = czytaj(w(QStringLiteral("kolvex.rsl")));
        wynik.stderrTekst = QString::fromLocal8Bit(p.readAllStandardError());
        return wynik;
    }

    QStringList archiwa() const {
        QStringList pliki;
        QDirIterator it(w(QStringLiteral("KOLVEX.ARC")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            pliki << it.next();
        pliki.sort();
        return pliki;
    }

    // A device left at the raised speed falls back to 9600 after a silence.
    void poczekajNa9600() {
        for (int n = 0; n < 200 && sim.settings().baud != 9600; ++n)
            QThread::msleep(50);
        ASSERT_EQ(sim.settings().baud, 9600) << "the device never fell back to 9600";
    }

    // Files that only an unfinished readout may leave.
    QStringList pozostalosci() const {
        QStringList zostaly;
        QDirIterator it(robocze.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            if (f.fileName().endsWith(QStringLiteral("$$$")) ||
                f.fileName().compare(QStringLiteral("KOLVEX.JRN"), Qt::CaseInsensitive) == 0 ||
                (f.size() == 0 && f.fileName() != QStringLiteral("KOLVEX.LCK")))
                zostaly << f.fileName();
        }
        return zostaly;
    }
};

} // namespace

TEST_F(PunktyAwarii, EveryRecordExactlyOnceWhereverTheReadoutDies) {
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    // Small enough for a quick table, two delivery blocks of 6000 bytes.
    ASSERT_TRUE(sim.fillGenerated(7000));
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 1000));
    const QByteArray pamiec = sim.memory();
    ASSERT_GT(pamiec.size(), 6000);
    const QByteArray stary = pamiec.left(1500); // records of an earlier readout
    const QByteArray staraKopia = pamiec.left(700);
    const QByteArray ok = kv::toAnsi(QStringLiteral("00 - operacja zakończona poprawnie")) + "\r\n";

    for (const bool dopisywanie : {true, false}) {
        SCOPED_TRACE(dopisywanie ? "append" : "replace");
        // The points a whole readout passes.
        przygotuj(dopisywanie, stary, staraKopia);
        ASSERT_TRUE(sim.fill(pamiec));
        const QString log = QDir(robocze.path()).filePath(QStringLiteral("../punkty.log"));
        QFile::remove(log);
        Przebieg pelny = uruchom("KOLVEX_AWARIA_LOG", log);
        ASSERT_EQ(pelny.rsl, ok) << pelny.stderrTekst.toStdString();
        const QList<QByteArray> punkty = czytaj(log).trimmed().split('\n');
        QFile::remove(log);
        ASSERT_GT(punkty.size(), 15);
        const QByteArray oczekiwanyCel = dopisywanie ? stary + pamiec : pamiec;

        // What a crash leaves: the old files or the new ones, never a mix.
        const auto poAwarii = [&](const Przebieg& zabity, bool musialZginac = true) {
            if (musialZginac) {
                ASSERT_TRUE(zabity.zabity) << zabity.stderrTekst.toStdString();
            }
            // A device left at the raised speed falls back to 9600 after a silence.
            for (int n = 0; n < 200 && sim.settings().baud != 9600; ++n)
                QThread::msleep(50);
            const QByteArray celPo = czytaj(w(QStringLiteral("KOLVEX.DAT")));
            const QByteArray kopiaPo = czytaj(w(QStringLiteral("kolvex.bak")));
            if (!dopisywanie) {
                EXPECT_TRUE(celPo == stary || celPo == pamiec);
            }
            EXPECT_TRUE(kopiaPo == staraKopia || kopiaPo == stary);
        };
        const auto ponownyOdczyt = [&] {
            const Przebieg ponowny = uruchom();
            EXPECT_EQ(ponowny.kod, 0) << ponowny.stderrTekst.toStdString();
            EXPECT_EQ(ponowny.rsl, ok) << ponowny.stderrTekst.toStdString();
            EXPECT_EQ(czytaj(w(QStringLiteral("KOLVEX.DAT"))), oczekiwanyCel);
            QByteArray wArchiwum;
            for (const QString& a : archiwa())
                wArchiwum += czytaj(a);
            EXPECT_EQ(wArchiwum, pamiec);
            EXPECT_EQ(czytaj(w(QStringLiteral("kolvex.bak"))), stary);
            EXPECT_EQ(sim.settings().used, 0u);
            EXPECT_EQ(pozostalosci(), QStringList{});
        };

        for (qsizetype i = 1; i <= punkty.size(); ++i) {
            const std::string punkt = punkty[i - 1].toStdString();
            SCOPED_TRACE(punkt);
            przygotuj(dopisywanie, stary, staraKopia);
            ASSERT_TRUE(sim.fill(pamiec));
            poAwarii(uruchom("KOLVEX_AWARIA", QString::number(i)));
            const bool dziennik = QFileInfo::exists(w(QStringLiteral("KOLVEX.JRN")));
            ponownyOdczyt();

            // A journal left behind is put right by the next start: at every
            // third such point a second crash during that (at its first, second
            // or third file operation in turn), then a third READ.
            if (!dziennik || i % 3 != 0)
                continue;
            const qsizetype drugi = 1 + (i / 3) % 3;
            SCOPED_TRACE("then killed at operation " + std::to_string(drugi) + " of the recovery");
            przygotuj(dopisywanie, stary, staraKopia);
            ASSERT_TRUE(sim.fill(pamiec));
            poAwarii(uruchom("KOLVEX_AWARIA", QString::number(i)));
            // (A recovery left only the erase's journal to remove may pass fewer.)
            poAwarii(uruchom("KOLVEX_AWARIA", QString::number(drugi)), false);
            ponownyOdczyt();
        }
    }
}

TEST_F(PunktyAwarii, TargetChangedAfterTheCrashIsLeftAloneAndTheDeviceKept) {
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    ASSERT_TRUE(sim.fillGenerated(7000));
    ASSERT_TRUE(sim.set(QStringLiteral("idle"), 1000));
    const QByteArray pamiec = sim.memory();
    const QByteArray ok = kv::toAnsi(QStringLiteral("00 - operacja zakończona poprawnie")) + "\r\n";
    const QByteArray blad = kv::toAnsi(QStringLiteral("04 - błąd przenoszenia danych")) + "\r\n";
    const QByteArray reczny = "00099999 01 5550000000   00:09:00\r\n";
    const QString cel = w(QStringLiteral("KOLVEX.DAT"));

    struct Zmiana {
        const char* nazwa;
        std::function<void()> zmien;        // between the crash and the next start
        std::function<QByteArray()> napraw; // what the user then puts right
    };
    // A target appended to before, and one that the readout made new.
    for (const QByteArray& stary : {pamiec.left(1500), QByteArray()}) {
        SCOPED_TRACE(stary.isEmpty() ? "new target" : "existing target");
        const Zmiana zmiany[] = {
            {"a line appended by hand",
             [&] {
                 QFile f(cel);
                 ASSERT_TRUE(f.open(QIODevice::Append));
                 f.write(reczny);
             },
             // The readout's part cut out by hand, the journal then removed.
             [&] {
                 zapisz(cel, stary + reczny);
                 EXPECT_TRUE(QFile::remove(w(QStringLiteral("KOLVEX.JRN"))));
                 return stary + reczny;
             }},
            {"another file put in its place",
             [&] {
                 const QString inny = w(QStringLiteral("INNY.TXT"));
                 zapisz(inny, QByteArray(3000, 'i'));
                 ASSERT_TRUE(QFile::remove(cel));
                 ASSERT_TRUE(QFile::rename(inny, cel));
             },
             // The target as it was before the readout put back.
             [&] {
                 zapisz(cel, stary);
                 return stary;
             }},
        };

        // The kill point: the second block appended to the target.
        przygotuj(true, stary, {});
        ASSERT_TRUE(sim.fill(pamiec));
        const QString log = QDir(robocze.path()).filePath(QStringLiteral("../punkty.log"));
        QFile::remove(log);
        ASSERT_EQ(uruchom("KOLVEX_AWARIA_LOG", log).rsl, ok);
        const QList<QByteArray> punkty = czytaj(log).trimmed().split('\n');
        QFile::remove(log);
        qsizetype zabij = 0;
        for (qsizetype i = 0, zapisy = 0; i < punkty.size() && zabij == 0; ++i) {
            if (punkty[i].endsWith(" cel: zapis") && ++zapisy == 2)
                zabij = i + 1;
        }
        ASSERT_GT(zabij, 0) << czytaj(log).toStdString();

        for (const Zmiana& z : zmiany) {
            SCOPED_TRACE(z.nazwa);
            przygotuj(true, stary, {});
            ASSERT_TRUE(sim.fill(pamiec));
            ASSERT_TRUE(uruchom("KOLVEX_AWARIA", QString::number(zabij)).zabity);
            poczekajNa9600();
            ASSERT_GT(czytaj(cel).size(), stary.size()); // part of the readout is in
            z.zmien();
            const QByteArray zmieniony = czytaj(cel);

            // Any start leaves it as it is; a READ says why it stops, with 04.
            const Przebieg mem = uruchom({}, {}, {QStringLiteral("MEM")});
            EXPECT_EQ(czytaj(cel), zmieniony) << mem.stderrTekst.toStdString();
            const Przebieg odczyt = uruchom();
            EXPECT_EQ(odczyt.kod, 4);
            EXPECT_EQ(odczyt.rsl, blad);
            EXPECT_TRUE(odczyt.stderrTekst.contains(
                QStringLiteral("Plik docelowy zmieniony po przerwanym odczycie!")))
                << odczyt.stderrTekst.toStdString();
            EXPECT_EQ(czytaj(cel), zmieniony);
            EXPECT_EQ(sim.memory(), pamiec);
            EXPECT_EQ(archiwa(), QStringList{});
            EXPECT_TRUE(QFileInfo::exists(w(QStringLiteral("KOLVEX.JRN"))));

            // Once it is put right, every record lands once and the device is erased.
            const QByteArray naprawiony = z.napraw();
            const Przebieg ponowny = uruchom();
            EXPECT_EQ(ponowny.rsl, ok) << ponowny.stderrTekst.toStdString();
            EXPECT_EQ(czytaj(cel), naprawiony + pamiec);
            QByteArray wArchiwum;
            for (const QString& a : archiwa())
                wArchiwum += czytaj(a);
            EXPECT_EQ(wArchiwum, pamiec);
            EXPECT_EQ(sim.settings().used, 0u);
            EXPECT_EQ(pozostalosci(), QStringList{});
        }
    }
}
