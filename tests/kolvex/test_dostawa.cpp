// The file side of a readout driven directly, without windows or a device:
// a delivery, one cancelled and undone, one repeated because the erase never
// happened, and the targets a readout must refuse.
#include "basDostawa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_GT(QFileInfo(p.archiwum).size(), 0);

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
