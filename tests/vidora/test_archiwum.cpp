// The catalogue of the archive folder.
#include "Archiwum.h"
#include "Raport.h"
#include "archive.h"
#include "kvarchive.h"
#include "kvpaths.h"
#include "vidora_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <unistd.h>

namespace {

QStringList opisy(const QVector<Odczyt>& lista) {
    QStringList out;
    for (const Odczyt& o : lista)
        out << o.opis;
    return out;
}

} // namespace

class Archiwum : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        ASSERT_TRUE(Raport::zaladuj(X.bibliotekaRaportu));
        X.katalogProgramu = folder() + u'/';
    }
};

TEST_F(Archiwum, NoFolderAndEmptyFolderLeaveOneEmptyRecord) {
    QVector<Odczyt> lista{Odczyt{QStringLiteral("x"), QStringLiteral("y"), 5}};
    EXPECT_EQ(przegladajArchiwum(lista), 2);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_TRUE(lista[0].sciezka.isEmpty() && lista[0].opis.isEmpty() && lista[0].klucz == 0);

    QDir().mkpath(katalog.filePath(QStringLiteral("kolvex.arc")));
    EXPECT_EQ(przegladajArchiwum(lista), 0);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_TRUE(lista[0].opis.isEmpty());
}

TEST_F(Archiwum, LabelsPathsAndWhatIsLeftOut) {
    const QString plik = dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439.DAT"));
    dodajOdczyt(QStringLiteral("20020528"), QStringLiteral("notatki.txt"));
    // Lying directly in the archive folder, or not following the layout.
    QFile(katalog.filePath(QStringLiteral("KOLVEX.ARC/101010.DAT"))).open(QIODevice::WriteOnly);
    dodajOdczyt(QStringLiteral("20020530"), QStringLiteral("kopia.dat"));
    dodajOdczyt(QStringLiteral("20021340"), QStringLiteral("101010.DAT"));
    dodajOdczyt(QStringLiteral("2002053"), QStringLiteral("101010.DAT"));
    dodajOdczyt(QStringLiteral("20020531"), QStringLiteral("256161.dat"));
    dodajOdczyt(QStringLiteral("20020531"), QStringLiteral("235959.dat"), "");

    QVector<Odczyt> lista;
    EXPECT_EQ(przegladajArchiwum(lista), 0);
    EXPECT_EQ(opisy(lista), QStringList({QStringLiteral("27-05-2002 06:44:39"),
                                         QStringLiteral("31-05-2002 23:59:59")}));
    EXPECT_EQ(lista[0].sciezka, plik);
    EXPECT_TRUE(lista[0].sciezka.endsWith(QStringLiteral("KOLVEX.ARC/20020527/064439.DAT")));
    EXPECT_EQ(lista[0].klucz, kluczZOpisu(lista[0].opis));
    EXPECT_EQ(lista[0].klucz, VRL_DateToLong(2002, 5, 27, 6, 44, 39));
}

TEST_F(Archiwum, LetterCaseOfTheNamesDoesNotMatter) {
    const QString dir = katalog.filePath(QStringLiteral("Kolvex.Arc/20240101"));
    QDir().mkpath(dir);
    QFile(dir + QStringLiteral("/120000.Dat")).open(QIODevice::WriteOnly);
    QVector<Odczyt> lista;
    EXPECT_EQ(przegladajArchiwum(lista), 0);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].opis, QStringLiteral("01-01-2024 12:00:00"));
    EXPECT_EQ(lista[0].sciezka, dir + QStringLiteral("/120000.Dat"));
}

TEST_F(Archiwum, SeveralDaysComeOutOldestFirst) {
    // Made newest first, so that creation order is not the answer.
    for (const char* dzien : {"20260301", "20251231", "20260115", "20250101"})
        for (const char* plik : {"235959.DAT", "000001.DAT", "120000.DAT"})
            dodajOdczyt(QString::fromLatin1(dzien), QString::fromLatin1(plik));
    QVector<Odczyt> lista;
    ASSERT_EQ(przegladajArchiwum(lista), 0);
    ASSERT_EQ(lista.size(), 12);
    EXPECT_EQ(lista.first().opis, QStringLiteral("01-01-2025 00:00:01"));
    EXPECT_EQ(lista.last().opis, QStringLiteral("01-03-2026 23:59:59"));
    EXPECT_TRUE(std::is_sorted(lista.begin(), lista.end(),
                               [](const Odczyt& a, const Odczyt& b) { return a.klucz < b.klucz; }));
}

TEST_F(Archiwum, SortKeepsTheOrderOfEqualKeys) {
    QVector<Odczyt> lista;
    const int64_t klucze[] = {5, 3, 5, 1, 3, 5};
    for (int i = 0; i < 6; ++i)
        lista.append(Odczyt{QString::number(i), QString(), klucze[i]});
    sortujOdczyty(lista);
    QStringList kolejnosc;
    for (const Odczyt& o : lista)
        kolejnosc << o.sciezka;
    EXPECT_EQ(kolejnosc.join(u','), QStringLiteral("3,1,4,0,2,5"));

    QVector<Odczyt> jeden{Odczyt{QStringLiteral("a"), QString(), 9}};
    sortujOdczyty(jeden);
    EXPECT_EQ(jeden.size(), 1);
}

TEST_F(Archiwum, ChosenReadoutsSurviveARescan) {
    for (int i = 0; i < 10; ++i)
        dodajOdczyt(QStringLiteral("202401%1").arg(i + 10), QStringLiteral("100000.DAT"));
    X.odczytyWybrane = {Odczyt{QStringLiteral("a"), QStringLiteral("10-01-2024 10:00:00"), 1},
                        Odczyt{QStringLiteral("b"), QStringLiteral("11-01-2024 10:00:00"), 2},
                        Odczyt{QStringLiteral("c"), QStringLiteral("12-01-2024 10:00:00"), 3}};
    const auto przed = X.odczytyWybrane;
    ASSERT_EQ(przegladajArchiwum(X.listaOdczytow), 0);
    EXPECT_EQ(X.listaOdczytow.size(), 10);
    ASSERT_EQ(X.odczytyWybrane.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(X.odczytyWybrane[i].sciezka, przed[i].sciezka);
}

TEST_F(Archiwum, NameHelpers) {
    EXPECT_EQ(dataZNazwyKatalogu(QStringLiteral("20020527")), QStringLiteral("27-05-2002"));
    EXPECT_EQ(czasZNazwyPliku(QStringLiteral("064439.DAT")), QStringLiteral("06:44:39"));
    EXPECT_EQ(kluczZOpisu(QStringLiteral("27-05-2002 06:44:39")),
              VRL_DateToLong(2002, 5, 27, 6, 44, 39));
    // Whatever a label holds, the key is computed without harm.
    kluczZOpisu(QString());
    kluczZOpisu(QStringLiteral("xx-yy"));
}

// Thousands of day folders, odd names, empty and unreadable entries: the catalogue still builds.
TEST_F(Archiwum, BadArchiveStillBuilds) {
    const QString arc = katalog.filePath(QStringLiteral("KOLVEX.ARC"));
    QDir archiwum;
    archiwum.mkpath(arc);
    archiwum.setPath(arc);
    for (int d = 0; d < 2000; ++d)
        archiwum.mkdir(QDate(2000, 1, 1).addDays(d).toString(QStringLiteral("yyyyMMdd")));
    dodajOdczyt(QStringLiteral("20000105"), QStringLiteral("010203.DAT"), "");
    dodajOdczyt(QStringLiteral("20000105"), QStringLiteral("ąę ść.dat"));
    dodajOdczyt(QStringLiteral("zła nazwa"), QStringLiteral("010203.DAT"));
    QDir().mkpath(arc + QStringLiteral("/20000106/120000.DAT"));
    const QString zamkniety = dodajOdczyt(QStringLiteral("20000107"), QStringLiteral("111111.DAT"));
    QFile::setPermissions(arc + QStringLiteral("/20000108"), QFileDevice::Permissions());
    QFile::setPermissions(zamkniety, QFileDevice::Permissions());
    QVector<Odczyt> lista;
    QStringList pominiete;
    EXPECT_EQ(przegladajArchiwum(lista, &pominiete), 0);
    // Only a user bound by permissions meets the closed folder.
    EXPECT_EQ(pominiete.size(), ::geteuid() != 0 ? 1 : 0);
    EXPECT_TRUE(opisy(lista).contains(QStringLiteral("05-01-2000 01:02:03")));
    EXPECT_TRUE(opisy(lista).contains(QStringLiteral("07-01-2000 11:11:11")));
    EXPECT_EQ(lista.size(), 2);
    QFile::setPermissions(arc + QStringLiteral("/20000108"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Only hhnnss.dat names a readout: a copy beside it is no second readout of the
// same label, and of two names differing in letter case one is listed.
TEST_F(Archiwum, LabelsStayUnique) {
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439.DAT"));
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439 kopia.dat"));
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439.dat"));
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("0644390.dat"));
    QVector<Odczyt> lista;
    ASSERT_EQ(przegladajArchiwum(lista), 0);
    EXPECT_EQ(opisy(lista), QStringList(QStringLiteral("27-05-2002 06:44:39")));
    EXPECT_TRUE(lista[0].sciezka.endsWith(QStringLiteral("/064439.DAT")));
}

// A day folder that cannot be read is skipped and told once; the rest is listed
// and the program goes on.
TEST_F(Archiwum, UnreadableFoldersAreToldOnce) {
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439.DAT"));
    const QString arc = katalog.filePath(QStringLiteral("KOLVEX.ARC"));
    // Links that lead nowhere cannot be read by anyone, the superuser included.
    ASSERT_TRUE(QFile::link(arc + QStringLiteral("/20020528"), arc + QStringLiteral("/20020528")));
    ASSERT_TRUE(QFile::link(arc + QStringLiteral("/brak"), arc + QStringLiteral("/20020529")));
    QVector<Odczyt> lista;
    QStringList pominiete;
    EXPECT_EQ(przegladajArchiwum(lista, &pominiete), 0);
    EXPECT_EQ(opisy(lista), QStringList(QStringLiteral("27-05-2002 06:44:39")));
    EXPECT_EQ(pominiete.size(), 2);
    auto k = odpowiedz();
    pokazPominiete(pominiete);
    EXPECT_TRUE(k->tekst.startsWith(QStringLiteral("Brak dostępu do pliku ") + arc + u'/'))
        << k->tekst.toStdString();
    EXPECT_TRUE(k->tekst.endsWith(QStringLiteral("\rPominięto folderów archiwum: 2.")));
    EXPECT_EQ(k->ikona, QMessageBox::Critical);
}

// The viewer, vrl-report (and kolvar-sync through it) and the device manager's
// writer take the same names for readouts of one archive full of awkward names.
TEST_F(Archiwum, EveryProgramListsTheSameReadouts) {
    const QString arc = katalog.filePath(QStringLiteral("KOLVEX.ARC"));
    const QByteArray linia = "linia\r\n";
    const QStringList odczyty = {
        dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("064439.DAT"), linia),
        dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("070000.dat"), linia),
        dodajOdczyt(QStringLiteral("20240229"), QStringLiteral("000000.Dat"), linia),
    };
    // Wrong digit counts, no real date or time, words beside the time.
    for (const char* dzien : {"2026010", "202601050", "20261332", "20260229", "00000101"})
        dodajOdczyt(QString::fromLatin1(dzien), QStringLiteral("101010.DAT"), linia);
    for (const char* plik : {"064439.dat", "0644390.dat", "06443.DAT", "240000.DAT", "126000.DAT",
                             "120060.DAT", "080000.DAT.bak", "090000 kopia.dat", "064439_1.DAT"})
        dodajOdczyt(QStringLiteral("20260105"), QString::fromLatin1(plik), linia);
    // A file where a folder belongs and the other way round.
    QFile(arc + QStringLiteral("/101010.DAT")).open(QIODevice::WriteOnly);
    QFile(arc + QStringLiteral("/20260106")).open(QIODevice::WriteOnly);
    QDir().mkpath(arc + QStringLiteral("/20260105/100000.DAT"));
    // Links: to a readout and to a day folder count as what they lead to; one
    // that leads nowhere from inside a day folder is nothing.
    ASSERT_TRUE(QFile::link(odczyty[0], arc + QStringLiteral("/20260105/110000.DAT")));
    ASSERT_TRUE(
        QFile::link(arc + QStringLiteral("/brak"), arc + QStringLiteral("/20260105/120000.DAT")));
    const QString inny = katalog.filePath(QStringLiteral("inny"));
    QDir().mkpath(inny);
    QFile(inny + QStringLiteral("/101010.DAT")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(inny, arc + QStringLiteral("/20260108")));

    const QStringList oczekiwane = {odczyty[2], odczyty[0], odczyty[1],
                                    arc + QStringLiteral("/20260105/110000.DAT"),
                                    arc + QStringLiteral("/20260108/101010.DAT")};

    QVector<Odczyt> lista;
    ASSERT_EQ(przegladajArchiwum(lista), 0);
    QStringList przegladarka;
    for (const Odczyt& o : lista)
        przegladarka << o.sciezka;
    EXPECT_EQ(przegladarka, oczekiwane);

    // vrl-report and kolvar-sync, given the working folder or the archive itself.
    for (const QString& argument : {folder(), arc}) {
        std::vector<std::string> pliki;
        std::string blad;
        ASSERT_TRUE(vrlreport::expand(kv::toFsPath(argument).string(), pliki, blad)) << blad;
        QStringList raport;
        for (const std::string& p : pliki)
            raport << kv::fromFsPath(p);
        EXPECT_EQ(raport, oczekiwane) << argument.toStdString();
    }

    // The writer takes no name that would be a second file of a listed time,
    // nor one that stands there in any form.
    const auto zajete = [&](const char* plik) {
        return kv::archive::taken(kv::toFsPath(arc + QStringLiteral("/20260105")), plik);
    };
    EXPECT_TRUE(zajete("064439.DAT"));
    EXPECT_TRUE(zajete("070000.DAT"));
    EXPECT_TRUE(zajete("100000.DAT"));
    EXPECT_TRUE(zajete("120000.DAT"));
    EXPECT_FALSE(zajete("090000.DAT"));
    EXPECT_FALSE(zajete("080000.DAT"));
    for (const QString& p : oczekiwane)
        EXPECT_TRUE(kv::archive::isReadoutName(kv::toFsPath(p).filename().string()));
}

// A day folder that cannot be read: the viewer skips it and tells, vrl-report
// refuses the whole rather than report without it; both name the same folder.
TEST_F(Archiwum, AnUnreadableDayFolderIsTheSameForEveryProgram) {
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439.DAT"));
    const QString arc = katalog.filePath(QStringLiteral("KOLVEX.ARC"));
    const QString brak = arc + QStringLiteral("/20020529");
    ASSERT_TRUE(QFile::link(arc + QStringLiteral("/brak"), brak));
    QVector<Odczyt> lista;
    QStringList pominiete;
    EXPECT_EQ(przegladajArchiwum(lista, &pominiete), 0);
    EXPECT_EQ(opisy(lista), QStringList(QStringLiteral("27-05-2002 06:44:39")));
    EXPECT_EQ(pominiete, QStringList{brak});

    std::vector<std::string> pliki;
    std::string blad;
    EXPECT_FALSE(vrlreport::expand(kv::toFsPath(folder()).string(), pliki, blad));
    EXPECT_EQ(blad, "Brak dostępu do katalogu " + kv::toFsPath(brak).string() + ".");

    // vidora --list, for scripts: no box, the folder on stderr, and a failure.
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(QStringLiteral(KV_BIN_DIR "/vidora"),
            {QStringLiteral("--folder"), folder(), QStringLiteral("--list")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("27-05-2002 06:44:39\t"));
    const QString bledy = QString::fromUtf8(p.readAllStandardError()); // Qt may note more
    EXPECT_TRUE(bledy.endsWith(QStringLiteral("vidora: Brak dostępu do katalogu ") + brak +
                               QStringLiteral(".\n")))
        << bledy.toStdString();
}

// The listing opens no window: it needs no display and no platform plugin, also
// where the platform asked for is one that needs a display.
TEST_F(Archiwum, TheListingNeedsNoDisplay) {
    dodajOdczyt(QStringLiteral("20020527"), QStringLiteral("064439.DAT"));
    QProcessEnvironment srodowisko = QProcessEnvironment::systemEnvironment();
    srodowisko.remove(QStringLiteral("DISPLAY"));
    srodowisko.remove(QStringLiteral("WAYLAND_DISPLAY"));
    srodowisko.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess p;
    p.setProcessEnvironment(srodowisko);
    p.start(QStringLiteral(KV_BIN_DIR "/vidora"),
            {QStringLiteral("--folder"), folder(), QStringLiteral("--list")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("27-05-2002 06:44:39\t"));
}
