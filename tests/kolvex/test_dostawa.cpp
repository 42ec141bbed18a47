// The file side of a readout driven directly, without windows or a device:
// a delivery, one cancelled and undone, one repeated because the erase never
// happened, a recovery that finds the target changed, and the targets a
// readout must refuse.
#include "basDostawa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray tresc(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
}

void zapisz(const QString& sciezka, const QByteArray& dane) {
    QFile f(sciezka);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(dane), dane.size());
}

// Call records of the size of a device memory's part, each line different.
QByteArray rekordy(int od, int ile) {
    QByteArray r;
    for (int i = od; i < od + ile; ++i)
        r += QByteArray::number(i).rightJustified(8, '0') + " 01 0123456789   00:01:00\r\n";
    return r;
}

class Dostawa : public ::testing::TestWithParam<bool> {
protected:
    QTemporaryDir katalog;
    const QByteArray stare = "STARE POLACZENIE\r\n";

    void SetUp() override {
        ASSERT_TRUE(katalog.isValid());
        ASSERT_TRUE(QDir(katalog.path()).mkpath(QStringLiteral("KOLVEX.ARC/20261214")));
        zapisz(sciezka("KOLVEX.DAT"), stare);
    }
    QString sciezka(const char* nazwa) const { return katalog.filePath(QString::fromUtf8(nazwa)); }

    // A plan for a device memory `pamiec`, as the readout makes it.
    dostawa::Plan plan(const QByteArray& pamiec, const char* archiwum) {
        zapisz(sciezka("KOLVTEMP.$$$"), pamiec);
        dostawa::Plan p;
        p.katalog = katalog.path();
        p.tymczasowy = sciezka("KOLVTEMP.$$$");
        p.cel = sciezka("KOLVEX.DAT");
        p.kopia = sciezka("kolvex.bak");
        p.archiwum = sciezka(archiwum);
        p.dopisywanie = GetParam();
        return p;
    }

    // The folder holds only what a finished readout leaves.
    void tylkoPliki(QStringList oczekiwane) {
        QStringList sa = QDir(katalog.path()).entryList(QDir::Files | QDir::Hidden);
        sa.sort();
        oczekiwane.sort();
        EXPECT_EQ(sa, oczekiwane);
    }
};

TEST_P(Dostawa, DeliversIntoTargetBackupAndArchive) {
    // Recovery runs before the transfer: it removes any temporary file.
    ASSERT_TRUE(dostawa::odtworz(katalog.path()));
    const QByteArray pamiec = rekordy(0, 500);
    const dostawa::Plan p = plan(pamiec, "KOLVEX.ARC/20261214/120000.DAT");
    EXPECT_EQ(dostawa::juzDostarczone(katalog.path(), p.tymczasowy, true), 0);
    ASSERT_TRUE(dostawa::zacznij(p));
    ASSERT_EQ(dostawa::zrobKopie(p, {}), dostawa::Wynik::Dobrze);
    ASSERT_EQ(dostawa::dostarcz(p, {}), dostawa::Wynik::Dobrze);
    // Until the device is erased the journal stays.
    EXPECT_TRUE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
    ASSERT_TRUE(QFile::remove(p.tymczasowy));
    ASSERT_TRUE(dostawa::zakoncz(katalog.path()));

    EXPECT_EQ(tresc(p.cel), GetParam() ? stare + pamiec : pamiec);
    EXPECT_EQ(tresc(p.kopia), stare);
    EXPECT_EQ(tresc(p.archiwum), pamiec);
    tylkoPliki({"KOLVEX.DAT", "kolvex.bak"});
}

TEST_P(Dostawa, CancelledDeliveryIsUndoneWhole) {
    // Several blocks, so that the cancel comes with part of it written.
    const QByteArray pamiec = rekordy(0, 5000);
    const dostawa::Plan p = plan(pamiec, "KOLVEX.ARC/20261214/120000.DAT");
    ASSERT_TRUE(dostawa::zacznij(p));
    ASSERT_EQ(dostawa::zrobKopie(p, {}), dostawa::Wynik::Dobrze);
    int wywolania = 0;
    EXPECT_EQ(dostawa::dostarcz(p, [&](int) { return ++wywolania < 3; }),
              dostawa::Wynik::Przerwane);
    // Part of it written: an archive file shows only once complete, the
    // appended target has grown.
    EXPECT_FALSE(QFile::exists(p.archiwum));
    if (GetParam()) {
        EXPECT_GT(QFileInfo(p.cel).size(), stare.size());
    }

    ASSERT_TRUE(dostawa::odtworz(katalog.path()));
    EXPECT_EQ(tresc(p.cel), stare);
    EXPECT_FALSE(QFile::exists(p.archiwum));
    EXPECT_FALSE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
    // The device still holds everything: the next readout delivers it all.
    tylkoPliki({"KOLVEX.DAT", "kolvex.bak"});
}

TEST_P(Dostawa, ReadoutAfterAMissedEraseDeliversOnlyTheNewCalls) {
    const QByteArray pierwsze = rekordy(0, 300);
    const QByteArray nowe = rekordy(300, 200);
    dostawa::Plan p = plan(pierwsze, "KOLVEX.ARC/20261214/120000.DAT");
    ASSERT_TRUE(dostawa::zacznij(p));
    ASSERT_EQ(dostawa::zrobKopie(p, {}), dostawa::Wynik::Dobrze);
    ASSERT_EQ(dostawa::dostarcz(p, {}), dostawa::Wynik::Dobrze);
    // The power went before the erase: the device gives the same calls and more.

    ASSERT_TRUE(dostawa::odtworz(katalog.path()));
    dostawa::Plan q = plan(pierwsze + nowe, "KOLVEX.ARC/20261214/130000.DAT");
    q.pominiete = dostawa::juzDostarczone(katalog.path(), q.tymczasowy, true);
    EXPECT_EQ(q.pominiete, pierwsze.size());
    ASSERT_TRUE(dostawa::zacznij(q));
    ASSERT_EQ(dostawa::zrobKopie(q, {}), dostawa::Wynik::Dobrze);
    ASSERT_EQ(dostawa::dostarcz(q, {}), dostawa::Wynik::Dobrze);
    ASSERT_TRUE(QFile::remove(q.tymczasowy));
    ASSERT_TRUE(dostawa::zakoncz(katalog.path()));

    // Every call once in the target, and once across the archive files.
    EXPECT_EQ(tresc(q.cel), GetParam() ? stare + pierwsze + nowe : pierwsze + nowe);
    EXPECT_EQ(tresc(p.archiwum), pierwsze);
    EXPECT_EQ(tresc(q.archiwum), nowe);
}

// A delivery whose erase did not happen counts as delivered only while its
// target and archive file still hold it whole; otherwise it is delivered
// again, never erased from the device unkept.
TEST_P(Dostawa, MissedEraseCountsOnlyWhileTheFilesAreWhole) {
    const QByteArray pierwsze = rekordy(0, 300);
    const QByteArray nowe = rekordy(300, 50);
    struct Przypadek {
        const char* nazwa;
        std::function<void(const dostawa::Plan&)> zmiana;
        bool dostarczone;
    } const przypadki[] = {
        {"both files as written", {}, true},
        {"archive file removed", [&](const dostawa::Plan& p) { QFile::remove(p.archiwum); }, false},
        {"archive file cut short",
         [&](const dostawa::Plan& p) { QFile(p.archiwum).resize(pierwsze.size() - 1); }, false},
        {"archive file changed",
         [&](const dostawa::Plan& p) {
             QByteArray inne = pierwsze;
             inne[10] = 'X';
             zapisz(p.archiwum, inne);
         },
         false},
        {"target removed", [&](const dostawa::Plan& p) { QFile::remove(p.cel); }, false},
        {"target cut short",
         [&](const dostawa::Plan& p) { QFile(p.cel).resize(QFileInfo(p.cel).size() - 5); }, false},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        QFile::remove(dostawa::sciezkaDziennika(katalog.path()));
        zapisz(sciezka("KOLVEX.DAT"), stare);
        const dostawa::Plan p = plan(pierwsze, "KOLVEX.ARC/20261214/120000.DAT");
        ASSERT_TRUE(dostawa::zacznij(p));
        ASSERT_EQ(dostawa::dostarcz(p, {}), dostawa::Wynik::Dobrze);
        ASSERT_TRUE(dostawa::odtworz(katalog.path()));
        if (c.zmiana)
            c.zmiana(p);
        // The device gives the same calls and more.
        zapisz(p.tymczasowy, pierwsze + nowe);
        EXPECT_EQ(dostawa::juzDostarczone(katalog.path(), p.tymczasowy, true),
                  c.dostarczone ? pierwsze.size() : 0);
        EXPECT_EQ(QFile::exists(dostawa::sciezkaDziennika(katalog.path())), c.dostarczone);
    }
}

TEST_P(Dostawa, JournalOfAnotherMemoryIsNotTrusted) {
    const dostawa::Plan p = plan(rekordy(0, 300), "KOLVEX.ARC/20261214/120000.DAT");
    ASSERT_TRUE(dostawa::zacznij(p));
    ASSERT_EQ(dostawa::dostarcz(p, {}), dostawa::Wynik::Dobrze);

    // Kept by NOKILL: the journal stays, yet nothing is skipped.
    EXPECT_EQ(dostawa::juzDostarczone(katalog.path(), p.tymczasowy, false), 0);
    EXPECT_TRUE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
    // Erased since and filled with other calls: all of it is new.
    zapisz(p.tymczasowy, rekordy(1000, 400));
    EXPECT_EQ(dostawa::juzDostarczone(katalog.path(), p.tymczasowy, true), 0);
    EXPECT_FALSE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
}

// An appending delivery cut short; then, before the next start, the target
// is left alone or changed by someone else. Only bytes that are provably the
// readout's own are cut; anything else stays, and so does the journal.
TEST(Odtworzenie, CutsBackOnlyWhatTheReadoutWrote) {
    const QByteArray stare = rekordy(9000, 40);
    const QByteArray pamiec = rekordy(0, 5000);
    struct Przypadek {
        const char* nazwa;
        std::function<void(const QString& cel, const QString& tymczasowy)> zmiana;
        bool cofniety; // cut back to the old content
    };
    const Przypadek przypadki[] = {
        {"left as the crash left it", {}, true},
        {"a line appended by hand",
         [](const QString& cel, const QString&) {
             QFile f(cel);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("00099999 01 5550000000   00:09:00\r\n");
         },
         false},
        {"another, longer file put in its place",
         [&](const QString& cel, const QString&) {
             ASSERT_TRUE(QFile::remove(cel));
             zapisz(cel, rekordy(50000, 400));
         },
         false},
        {"another file of the old length put in its place",
         [&](const QString& cel, const QString&) {
             ASSERT_TRUE(QFile::remove(cel));
             zapisz(cel, rekordy(60000, 40));
         },
         false},
        {"an empty file put in its place",
         [&](const QString& cel, const QString&) { zapisz(cel, {}); }, false},
        // Without the readout's own copy a part cannot be told from other bytes.
        {"the temporary file gone",
         [](const QString&, const QString& tymczasowy) { ASSERT_TRUE(QFile::remove(tymczasowy)); },
         false},
        {"cut back by hand", [&](const QString& cel, const QString&) { zapisz(cel, stare); }, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        QTemporaryDir katalog;
        ASSERT_TRUE(katalog.isValid());
        ASSERT_TRUE(QDir(katalog.path()).mkpath(QStringLiteral("KOLVEX.ARC/20261214")));
        const auto w = [&](const char* n) { return katalog.filePath(QString::fromUtf8(n)); };
        zapisz(w("KOLVEX.DAT"), stare);
        zapisz(w("KOLVTEMP.$$$"), pamiec);
        dostawa::Plan plan;
        plan.katalog = katalog.path();
        plan.tymczasowy = w("KOLVTEMP.$$$");
        plan.cel = w("KOLVEX.DAT");
        plan.kopia = w("kolvex.bak");
        plan.archiwum = w("KOLVEX.ARC/20261214/120000.DAT");
        plan.dopisywanie = true;
        ASSERT_TRUE(dostawa::zacznij(plan));
        ASSERT_EQ(dostawa::zrobKopie(plan, {}), dostawa::Wynik::Dobrze);
        int wywolania = 0;
        ASSERT_EQ(dostawa::dostarcz(plan, [&](int) { return ++wywolania < 3; }),
                  dostawa::Wynik::Przerwane);
        ASSERT_GT(tresc(plan.cel).size(), stare.size());
        ASSERT_LT(tresc(plan.cel).size(), stare.size() + pamiec.size());
        if (p.zmiana)
            p.zmiana(plan.cel, plan.tymczasowy);
        const QByteArray poZmianie = tresc(plan.cel);

        dostawa::Odtworzenie wynik;
        EXPECT_EQ(dostawa::odtworz(katalog.path(), &wynik), p.cofniety);
        EXPECT_FALSE(QFile::exists(plan.archiwum));
        if (p.cofniety) {
            EXPECT_EQ(tresc(plan.cel), stare);
            EXPECT_EQ(wynik.przeszkoda, dostawa::Przeszkoda::Brak);
            EXPECT_FALSE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
            EXPECT_FALSE(QFile::exists(plan.tymczasowy));
            continue;
        }
        EXPECT_EQ(tresc(plan.cel), poZmianie);
        EXPECT_EQ(wynik.przeszkoda, dostawa::Przeszkoda::CelZmieniony);
        EXPECT_EQ(wynik.cel, plan.cel);
        // Every later start finds it again, until the target is put back
        // (here from the backup, the target as it was before the readout).
        EXPECT_TRUE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
        EXPECT_FALSE(dostawa::odtworz(katalog.path()));
        EXPECT_EQ(tresc(plan.cel), poZmianie);
        ASSERT_EQ(tresc(plan.kopia), stare);
        zapisz(plan.cel, tresc(plan.kopia));
        EXPECT_TRUE(dostawa::odtworz(katalog.path(), &wynik));
        EXPECT_EQ(wynik.przeszkoda, dostawa::Przeszkoda::Brak);
        EXPECT_EQ(tresc(plan.cel), stare);
        EXPECT_FALSE(QFile::exists(dostawa::sciezkaDziennika(katalog.path())));
    }
}

// All of the readout appended, the process dead before the journal said so,
// and the temporary file gone too: the whole tail matches the journal's
// length and checksum, so it is still the readout's own.
TEST(Odtworzenie, WholeAppendIsKnownByItsChecksumAlone) {
    QTemporaryDir katalog;
    ASSERT_TRUE(katalog.isValid());
    const QByteArray stare = rekordy(9000, 40);
    const QByteArray pamiec = rekordy(0, 300);
    dostawa::Plan plan;
    plan.katalog = katalog.path();
    plan.tymczasowy = katalog.filePath(QStringLiteral("KOLVTEMP.$$$"));
    plan.cel = katalog.filePath(QStringLiteral("KOLVEX.DAT"));
    plan.kopia = katalog.filePath(QStringLiteral("kolvex.bak"));
    plan.archiwum = katalog.filePath(QStringLiteral("120000.DAT"));
    plan.dopisywanie = true;
    zapisz(plan.cel, stare);
    zapisz(plan.tymczasowy, pamiec);
    ASSERT_TRUE(dostawa::zacznij(plan));
    zapisz(plan.cel, stare + pamiec);
    ASSERT_TRUE(QFile::remove(plan.tymczasowy));
    EXPECT_TRUE(dostawa::odtworz(katalog.path()));
    EXPECT_EQ(tresc(plan.cel), stare);
}

// A journal that is not a plain file is refused at once and left as it is: a
// FIFO would otherwise block the start for ever.
TEST(Odtworzenie, JournalThatIsNotAPlainFileIsRefused) {
    QTemporaryDir katalog, inny;
    ASSERT_TRUE(katalog.isValid() && inny.isValid());
    const QString dziennik = dostawa::sciezkaDziennika(katalog.path());
    const auto sprawdz = [&] {
        auto wynik = std::async(std::launch::async, [&] {
            dostawa::Odtworzenie o;
            dostawa::odtworz(katalog.path(), &o);
            return o.przeszkoda;
        });
        if (wynik.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "odtworz() blocked on a journal that is not a plain file\n");
            std::_Exit(1);
        }
        EXPECT_EQ(wynik.get(), dostawa::Przeszkoda::DziennikNieJestPlikiem);
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(dziennik).constData(), 0600), 0);
    sprawdz();
    EXPECT_FALSE(QFileInfo(dziennik).isFile());
    EXPECT_TRUE(QFileInfo::exists(dziennik));
    ASSERT_TRUE(QFile::remove(dziennik));

    zapisz(inny.filePath(QStringLiteral("gdzies")), "STAN=DOSTAWA\r\nKONIEC\r\n");
    ASSERT_TRUE(QFile::link(inny.filePath(QStringLiteral("gdzies")), dziennik));
    sprawdz();
    EXPECT_TRUE(QFileInfo(dziennik).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Tryby, Dostawa, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Dopisywanie" : "Zastepowanie";
});

TEST(Cel, RefusesTheProgramsOwnFilesProgramsAndNonFiles) {
    QTemporaryDir robocze, program, inny;
    ASSERT_TRUE(robocze.isValid() && program.isValid() && inny.isValid());
    zapisz(program.filePath(QStringLiteral("vidora")), "#!/bin/sh\n");
    zapisz(robocze.filePath(QStringLiteral("elf")), QByteArray("\x7f"
                                                               "ELF\x02\x01",
                                                               6));
    zapisz(robocze.filePath(QStringLiteral("RAPORT.DAT")), "call\r\n");
    ASSERT_EQ(mkfifo(robocze.filePath(QStringLiteral("kolejka")).toLocal8Bit().constData(), 0600),
              0);
    ASSERT_TRUE(QDir(robocze.path()).mkdir(QStringLiteral("folder")));
    // Other names for the program's own files, for programs and system files.
    zapisz(robocze.filePath(QStringLiteral("KOLVEX.INI")), "Numer portu:\r\nCOM1\r\n");
    const auto twardy = [](const QString& z, const QString& na) {
        return ::link(QFile::encodeName(z).constData(), QFile::encodeName(na).constData()) == 0;
    };
    ASSERT_TRUE(twardy(robocze.filePath(QStringLiteral("KOLVEX.INI")),
                       inny.filePath(QStringLiteral("TWARDY.DAT"))));
    ASSERT_TRUE(QFile::link(robocze.filePath(QStringLiteral("KOLVEX.INI")),
                            inny.filePath(QStringLiteral("MIEKKI.DAT"))));
    ASSERT_TRUE(QFile::link(program.filePath(QStringLiteral("vidora")),
                            inny.filePath(QStringLiteral("PROGRAM.DAT"))));
    zapisz(inny.filePath(QStringLiteral("USTAW.INI")), "x=1\r\n");
    ASSERT_TRUE(QFile::link(inny.filePath(QStringLiteral("USTAW.INI")),
                            inny.filePath(QStringLiteral("USTAW.DAT"))));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/etc/passwd"), inny.filePath(QStringLiteral("HASLA.DAT"))));
    ASSERT_TRUE(QFile::link(inny.filePath(QStringLiteral("BRAK")),
                            inny.filePath(QStringLiteral("DONIKAD.DAT"))));
    zapisz(inny.filePath(QStringLiteral("DANE.DAT")), "call\r\n");
    ASSERT_TRUE(QFile::link(inny.filePath(QStringLiteral("DANE.DAT")),
                            inny.filePath(QStringLiteral("LINK.DAT"))));
    ASSERT_TRUE(twardy(inny.filePath(QStringLiteral("DANE.DAT")),
                       inny.filePath(QStringLiteral("DRUGA.DAT"))));

    struct Wiersz {
        QString cel;
        bool odmowa;
    };
    const Wiersz tabela[] = {
        {robocze.filePath(QStringLiteral("KOLVEX.INI")), true},
        {robocze.filePath(QStringLiteral("kolvex.ini")), true},
        {robocze.filePath(QStringLiteral("kolvex.rsl")), true},
        {robocze.filePath(QStringLiteral("KOLVTEMP.$$$")), true},
        {robocze.filePath(dostawa::nazwaDziennika()), true},
        {program.filePath(QStringLiteral("vidora")), true},
        {program.filePath(QStringLiteral("libvorlib.so")), true},
        {robocze.filePath(QStringLiteral("elf")), true},
        {robocze.filePath(QStringLiteral("kolejka")), true},
        {robocze.filePath(QStringLiteral("folder")), true},
        {inny.filePath(QStringLiteral("TWARDY.DAT")), true},  // hard link to KOLVEX.INI
        {inny.filePath(QStringLiteral("MIEKKI.DAT")), true},  // symlink to KOLVEX.INI
        {inny.filePath(QStringLiteral("PROGRAM.DAT")), true}, // symlink to a program
        {inny.filePath(QStringLiteral("USTAW.DAT")), true},   // symlink to a .INI
        {inny.filePath(QStringLiteral("HASLA.DAT")), true},   // symlink into /etc
        {inny.filePath(QStringLiteral("DONIKAD.DAT")), true}, // symlink to nothing
        {inny.filePath(QStringLiteral("LINK.DAT")), false},   // symlink to a data file
        {inny.filePath(QStringLiteral("DRUGA.DAT")), false},  // hard link to a data file
        // The same names elsewhere, and ordinary targets, are the user's.
        {inny.filePath(QStringLiteral("KOLVEX.INI")), false},
        {inny.filePath(QStringLiteral("vidora")), false},
        {robocze.filePath(QStringLiteral("RAPORT.DAT")), false},
        {robocze.filePath(QStringLiteral("NOWY.DAT")), false},
    };
    for (const Wiersz& w : tabela)
        EXPECT_EQ(dostawa::celNiedozwolony(robocze.path(), program.path(), w.cel), w.odmowa)
            << w.cel.toStdString();
}

TEST(Cel, ProgramsAreKnownWithoutAnExtension) {
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const auto plik = [&](const char* nazwa, const QByteArray& dane, bool wykonywalny) {
        const QString s = d.filePath(QString::fromUtf8(nazwa));
        zapisz(s, dane);
        if (wykonywalny)
            QFile::setPermissions(s, QFile::permissions(s) | QFileDevice::ExeOwner);
        return s;
    };
    EXPECT_TRUE(dostawa::plikWykonywalny(plik("skrypt", "#!/bin/sh\n", true)));
    EXPECT_TRUE(dostawa::plikWykonywalny(plik("program",
                                              QByteArray("\x7f"
                                                         "ELF",
                                                         4),
                                              false)));
    EXPECT_TRUE(dostawa::plikWykonywalny(plik("libx.so", "x", false)));
    EXPECT_TRUE(dostawa::plikWykonywalny(plik("libx.so.6.4", "x", false)));
    EXPECT_FALSE(dostawa::plikWykonywalny(plik("KOLVEX.DAT", "call\r\n", false)));
    EXPECT_FALSE(dostawa::plikWykonywalny(plik("raport.som", "x", false)));
}

} // namespace
