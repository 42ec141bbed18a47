#include "kvfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one scope.
class Zmienna {
public:
    Zmienna(const char* nazwa, const QByteArray& wartosc) : nazwa(nazwa) {
        byla = qEnvironmentVariableIsSet(nazwa);
        stara = qgetenv(nazwa);
        if (wartosc.isNull())
            qunsetenv(nazwa);
        else
            qputenv(nazwa, wartosc);
    }
    ~Zmienna() {
        if (byla)
            qputenv(nazwa, stara);
        else
            qunsetenv(nazwa);
    }

private:
    const char* nazwa;
    bool byla;
    QByteArray stara;
};

} // namespace

TEST(KvFolder, TakesTheFolderOptionOutOfTheArguments) {
    struct Przypadek {
        QStringList argumenty;
        QStringList zostaje;
        QString katalog;
        bool brak;
    };
    const Przypadek przypadki[] = {
        {{"READ", "-O"}, {"READ", "-O"}, "", false},
        {{"--folder", "/x", "READ"}, {"READ"}, "/x", false},
        {{"READ", "--folder", "/a b", "NOKILL"}, {"READ", "NOKILL"}, "/a b", false},
        {{"--folder=/y", "MEM"}, {"MEM"}, "/y", false},
        {{"MEM", "--folder"}, {"MEM"}, "", true},
        {{"--folder="}, {}, "", true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.argumenty.join(' ').toStdString());
        QStringList a = p.argumenty;
        bool brak = false;
        EXPECT_EQ(kv::takeFolderOption(a, &brak), p.katalog);
        EXPECT_EQ(a, p.zostaje);
        EXPECT_EQ(brak, p.brak);
    }
}

TEST(KvFolder, UserDataFolderFollowsXdg) {
    {
        Zmienna z("XDG_DATA_HOME", "/srv/dane");
        EXPECT_EQ(kv::userDataFolder(), "/srv/dane/kolvar");
    }
    // Unset or relative: the default under the home folder.
    for (const QByteArray& wartosc : {QByteArray(), QByteArray("dane")}) {
        Zmienna z("XDG_DATA_HOME", wartosc);
        EXPECT_EQ(kv::userDataFolder(), QDir::homePath() + "/.local/share/kolvar");
    }
}

TEST(KvFolder, OptionThenVariableThenPortableFolder) {
    QTemporaryDir dir;
    Zmienna bezZmiennej(kv::folderVariable, QByteArray());
    const QString portable = dir.filePath("portable");

    // The program's own folder (the test's) is writable and not a package.
    kv::WorkingFolder w = kv::chooseWorkingFolder(QString(), portable);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.path, portable);

    // A chosen folder is made, and handed on to programs we start.
    const QString wybrany = dir.filePath("office 2/kolvar");
    w = kv::chooseWorkingFolder(wybrany, portable);
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    EXPECT_EQ(w.path, wybrany);
    EXPECT_TRUE(QFileInfo(wybrany).isDir());
    EXPECT_EQ(qEnvironmentVariable(kv::folderVariable), wybrany);

    // The variable alone chooses it too; the option wins over it.
    w = kv::chooseWorkingFolder(QString(), portable);
    EXPECT_EQ(w.path, wybrany);
    w = kv::chooseWorkingFolder(dir.filePath("other"), portable);
    EXPECT_EQ(w.path, dir.filePath("other"));

    // A file in the folder's place is an error, not a folder.
    QFile plik(dir.filePath("file"));
    ASSERT_TRUE(plik.open(QIODevice::WriteOnly));
    plik.close();
    w = kv::chooseWorkingFolder(dir.filePath("file"), portable);
    EXPECT_FALSE(w.ok());
}
