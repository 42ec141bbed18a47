/*
 * Checks the path helpers against a real temporary folder. Trailing dots are dropped from names
 * and paths are joined with one separator. Names and multi-part paths are matched against existing
 * entries regardless of case, and a part with no match keeps the case it was given.
 */
#include "kvpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KvPaths, DropsTrailingDots) {
    EXPECT_EQ(kv::dropTrailingDot("KOLVEX.DAT."), "KOLVEX.DAT");
    EXPECT_EQ(kv::dropTrailingDot("A.."), "A");
    // A name made only of dots keeps them, so "." and ".." still mean the current and parent
    // folder.
    EXPECT_EQ(kv::dropTrailingDot("."), ".");
    EXPECT_EQ(kv::dropTrailingDot(".."), "..");
    EXPECT_EQ(kv::dropTrailingDot("plain"), "plain");
}

TEST(KvPaths, Joins) {
    EXPECT_EQ(kv::joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(kv::joinPath("/a/", "b"), "/a/b");
    // An empty base gives the bare name, not "/b".
    EXPECT_EQ(kv::joinPath("", "b"), "b");
}

TEST(KvPaths, ResolvesWithoutRegardToCase) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("kolvex.arc/20260105"));
    QFile f(root + "/kolvex.arc/20260105/120000.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_EQ(kv::resolveName(root, "KOLVEX.ARC"), root + "/kolvex.arc");
    // The trailing dot is dropped before matching, so "KOLVEX.ARC." finds kolvex.arc.
    EXPECT_EQ(kv::resolveName(root, "KOLVEX.ARC."), root + "/kolvex.arc");
    EXPECT_EQ(kv::resolveName(root, "NEW.DAT"), root + "/NEW.DAT");
    EXPECT_EQ(kv::resolvePath(root, "KOLVEX.ARC/20260105/120000.DAT"),
              root + "/kolvex.arc/20260105/120000.dat");
    // The matched folder keeps its case on disk, while the missing 20260106 and the file after it
    // keep the case they were given.
    EXPECT_EQ(kv::resolvePath(root, "KOLVEX.ARC/20260106/120000.DAT"),
              root + "/kolvex.arc/20260106/120000.DAT");
    // An absolute second argument ignores the base, so "/unused" never enters the result.
    EXPECT_EQ(kv::resolvePath("/unused", root + "/KOLVEX.ARC"), root + "/kolvex.arc");
}
