// The catalogue of the archive folder.
#include "Archiwum.h"
#include "Raport.h"
#include "vidora_fixture.h"

#include <QDir>
#include <QFile>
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
    // Only a user bound by permissions is told of the closed folder.
    std::shared_ptr<Komunikat> k;
    if (::geteuid() != 0)
        k = odpowiedz();

    QVector<Odczyt> lista;
    EXPECT_EQ(przegladajArchiwum(lista), 0);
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
    auto k = odpowiedz();
    QVector<Odczyt> lista;
    EXPECT_EQ(przegladajArchiwum(lista), 0);
    EXPECT_EQ(opisy(lista), QStringList(QStringLiteral("27-05-2002 06:44:39")));
    EXPECT_TRUE(k->tekst.startsWith(QStringLiteral("Brak dostępu do pliku ") + arc + u'/'))
        << k->tekst.toStdString();
    EXPECT_TRUE(k->tekst.endsWith(QStringLiteral("\rPominięto folderów archiwum: 2.")));
    EXPECT_EQ(k->ikona, QMessageBox::Critical);
}
