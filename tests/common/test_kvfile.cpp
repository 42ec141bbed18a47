/*
 * Tests the kv file helpers. writeFileAtomically and AtomicFile are expected to replace a file's
 * whole content or leave the old one untouched. They must leave no stray entries beside the
 * target, set modes by where the file lives, and follow symlinks. readRegularFile must refuse
 * anything that is not a regular file or is over a size limit, and empty its output when it does.
 * PelnyDysk scopes cap how many bytes may be written, to simulate a full disk. The small helpers
 * read a file back, write one, and list a folder's entries.
 */
#include "kvfile.h"
#include "pelnydysk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray tresc(const QString& sciezka) {
    QFile f(sciezka);
    // A file that cannot be opened reads as a marker that matches no expected content, so a
    // missing file is not mistaken for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void zapisz(const QString& sciezka, const QByteArray& dane) {
    QFile f(sciezka);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // ASSERT in a void helper only returns from the helper, and the calling test goes on.
    ASSERT_EQ(f.write(dane), dane.size());
}

QStringList wpisy(const QString& katalog) {
    // Hidden and system entries are included so a leftover temporary file next to the target would
    // show up in the listing.
    return QDir(katalog).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot);
}

} // namespace

TEST(KvFile, ReplacesInOneStepAndLeavesNothingBeside) {
    QTemporaryDir dir;
    const QString p = dir.filePath("KOLVEX.INI");
    zapisz(p, "old");
    ASSERT_TRUE(kv::writeFileAtomically(p, "new\r\n").ok());
    EXPECT_EQ(tresc(p), "new\r\n");
    EXPECT_EQ(wpisy(dir.path()), QStringList{"KOLVEX.INI"});

    // A new file is made with the umask's permissions, an old one keeps its own.
    const QString nowy = dir.filePath("new.txt");
    ASSERT_TRUE(kv::writeFileAtomically(nowy, "x").ok());
    // umask can only be read by setting it, so the old mask is put straight back. With a mask of
    // 022, a new file is expected to be 0666 & ~022 = 0644.
    const mode_t maska = umask(022);
    umask(maska);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(nowy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~maska);
    ASSERT_EQ(chmod(QFile::encodeName(p).constData(), 0640), 0);
    ASSERT_TRUE(kv::writeFileAtomically(p, "again").ok());
    ASSERT_EQ(stat(QFile::encodeName(p).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640);
}

// Readouts hold dialled numbers: a new file in the user's data folder (also in
// the archive below it, reached through a symlink too) is its owner's alone,
// whatever the umask; elsewhere the umask decides; an old file keeps its mode.
TEST(KvFile, NewFilesInTheUserDataFolderAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QByteArray przedtem = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("dane")));
    // A mask of 002 makes the "umask decides" cases come out as 0666 & ~002 = 0664.
    const mode_t maska = umask(002);
    const QString dane = dir.filePath("dane/kolvar");
    ASSERT_TRUE(QDir().mkpath(dane + "/KOLVEX.ARC/20260105"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("portable")));
    // The link points at the data folder, so link/filtry.dat is written inside it and is expected
    // to be 0600.
    ASSERT_TRUE(QFile::link(dane, dir.filePath("link")));
    zapisz(dane + "/VIDORA.INI", "old");
    // The existing file gets 0640 so the table can check that an old file keeps its mode even in
    // the data folder.
    ASSERT_EQ(chmod(QFile::encodeName(dane + "/VIDORA.INI").constData(), 0640), 0);
    const struct {
        const char* plik;
        mode_t tryb;
    } przypadki[] = {
        {"dane/kolvar/KOLVEX.INI", 0600}, {"dane/kolvar/KOLVEX.ARC/20260105/1.DAT", 0600},
        {"link/filtry.dat", 0600},        {"dane/kolvar/VIDORA.INI", 0640},
        {"portable/KOLVEX.INI", 0664},    {"dane/inny.txt", 0664},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.plik);
        const QString sciezka = dir.filePath(p.plik);
        ASSERT_TRUE(kv::writeFileAtomically(sciezka, "x").ok());
        struct stat st {};
        // The canonical path resolves the link, so lstat reports the mode of the real file, not of
        // the symlink.
        ASSERT_EQ(lstat(QFile::encodeName(QFileInfo(sciezka).canonicalFilePath()).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & 0777, p.tryb);
    }
    umask(maska);
    qputenv("XDG_DATA_HOME", przedtem);
    if (przedtem.isNull())
        qunsetenv("XDG_DATA_HOME");
}

TEST(KvFile, FailedWriteKeepsTheOldFileAndSaysDiskFull) {
    QTemporaryDir dir;
    const QString p = dir.filePath("filtry.dat");
    zapisz(p, "the old filters");
    {
        // With a 4096-byte cap the first 3000 bytes fit, while the second 3000 would bring the
        // total to 6000, so that write returns -1.
        PelnyDysk limit(4096);
        kv::AtomicFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(QByteArray(3000, 'a')), 3000);
        EXPECT_EQ(f.write(QByteArray(3000, 'b')), -1);
        // Later writes fail too, even those that would fit: nothing is half-kept.
        EXPECT_EQ(f.write("c"), -1);
        const kv::FileResult r = f.commit();
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.diskFull()) << r.text().toStdString();
    }
    EXPECT_EQ(tresc(p), "the old filters");
    EXPECT_EQ(wpisy(dir.path()), QStringList{"filtry.dat"});

    {
        // The whole 100-byte content exceeds the 10-byte cap, so the write fails as disk full and
        // the old content stays.
        PelnyDysk limit(10);
        const kv::FileResult r = kv::writeFileAtomically(p, QByteArray(100, 'x'));
        EXPECT_TRUE(r.diskFull());
    }
    EXPECT_EQ(tresc(p), "the old filters");
    EXPECT_EQ(wpisy(dir.path()), QStringList{"filtry.dat"});
}

TEST(KvFile, DroppedWithoutCommitKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString p = dir.filePath("VIDORA.INI");
    zapisz(p, "old");
    {
        kv::AtomicFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // f goes out of scope without commit, and the old content is expected to survive.
        f.write("half of the n");
    }
    EXPECT_EQ(tresc(p), "old");
    kv::AtomicFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("other");
    // An explicit discard is expected to act like dropping the file without commit.
    f.discard();
    EXPECT_EQ(tresc(p), "old");
    EXPECT_EQ(wpisy(dir.path()), QStringList{"VIDORA.INI"});
}

TEST(KvFile, SymlinkIsFollowedAndKept) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
    const QString cel = dir.filePath("data/real.dat");
    const QString link = dir.filePath("KOLVEX.DAT");
    zapisz(cel, "old");
    ASSERT_TRUE(QFile::link(cel, link));
    const kv::FileResult r = kv::writeFileAtomically(link, "new");
    ASSERT_TRUE(r.ok()) << r.text().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(tresc(cel), "new");
    // Only the link target's folder is checked for stray entries, because that is where the
    // replacement happens.
    EXPECT_EQ(wpisy(dir.filePath("data")), QStringList{"real.dat"});

    // A link that points nowhere is replaced by the file.
    const QString pusty = dir.filePath("dangling");
    // The link points into a folder that does not exist, so there is nothing to follow to.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/x"), pusty));
    ASSERT_TRUE(kv::writeFileAtomically(pusty, "y").ok());
    EXPECT_FALSE(QFileInfo(pusty).isSymLink());
    EXPECT_EQ(tresc(pusty), "y");
}

TEST(KvFile, WhatIsNotAPlainFileIsRefused) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("KOLVEX.INI");
    // A FIFO is used because opening one for reading can wait indefinitely for a writer; the
    // timing check below fails if readRegularFile waits like that.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    struct Przypadek {
        QString sciezka;
        int blad;
    };
    const Przypadek przypadki[] = {
        {fifo, kv::FileResult::notRegular},
        {dir.filePath("folder"), kv::FileResult::notRegular},
        {dir.filePath("missing"), ENOENT},
        {dir.filePath("missing/x"), ENOENT},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.sciezka.toStdString());
        // The buffer starts non-empty so the test can see it is cleared on every refusal.
        QByteArray dane = "stale";
        const auto start = std::chrono::steady_clock::now();
        // The error is either one of FileResult's own codes or a plain errno value such as ENOENT.
        EXPECT_EQ(kv::readRegularFile(p.sciezka, dane).error, p.blad);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_TRUE(dane.isEmpty());
    }
    // Writing over a FIFO or a folder is refused too; the entry stays.
    EXPECT_EQ(kv::writeFileAtomically(fifo, "x").error, kv::FileResult::notRegular);
    EXPECT_EQ(kv::writeFileAtomically(dir.filePath("folder"), "x").error,
              kv::FileResult::notRegular);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    // A path whose parent folder is missing cannot be written, since the missing folder is not
    // expected to be created.
    EXPECT_FALSE(kv::writeFileAtomically(dir.filePath("missing/x"), "x").ok());
}

TEST(KvFile, ReadsWholeAndRefusesTooLarge) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.txt");
    const QByteArray duzo(200000, 'z');
    zapisz(p, duzo);
    QByteArray dane;
    ASSERT_TRUE(kv::readRegularFile(p, dane).ok());
    EXPECT_EQ(dane, duzo);
    // 200000 bytes is over the 1000-byte limit, so the read is refused as tooLarge and the buffer
    // filled by the earlier read is emptied.
    EXPECT_EQ(kv::readRegularFile(p, dane, 1000).error, kv::FileResult::tooLarge);
    EXPECT_TRUE(dane.isEmpty());
}
