// Readout into files against kolvar-sim: transfer, backup, archive, delivery,
// erase, and what remains after each way of failing.
#include "test_urzadzenie.h"

#include "basOdczytKolvara.h"
#include "diaUstawieniaProgramu.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>

namespace {

QByteArray wzor(qsizetype n, char ziarno = 0) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + ziarno + i / 251) & 0xff);
    return b;
}

const QString pusty = QStringLiteral("I:              Kolvar pusty.");
const QString sukces =
    QStringLiteral("I:Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem.");

} // namespace

class Odczyt : public UrzadzenieTest {
protected:
    void SetUp() override {
        UrzadzenieTest::SetUp();
        uruchomSym();
    }
};

TEST_F(Odczyt, FullReadoutOfEveryBlockSizeLandsInTargetAndArchive) {
    for (qsizetype rozmiar : {6000, 6001, 12000, 12001, 100000}) {
        SCOPED_TRACE(rozmiar);
        ASSERT_TRUE(sim->fill(wzor(rozmiar)));
        const QByteArray pamiec = sim->memory();
        ASSERT_FALSE(pamiec.isEmpty());
        const QStringList przed = archiwa();
        dialogi->teksty.clear();
        odczytajPamiec();
        EXPECT_EQ(dialogi->teksty, QStringList{sukces});
        EXPECT_EQ(czytaj(cel()), pamiec);
        QStringList nowe = archiwa();
        for (const QString& a : przed)
            nowe.removeAll(a);
        ASSERT_EQ(nowe.size(), 1);
        EXPECT_EQ(czytaj(nowe.first()), pamiec);
        EXPECT_TRUE(QFileInfo(nowe.first())
                        .fileName()
                        .contains(QRegularExpression(QStringLiteral("^\\d{6}\\.DAT$"))));
        EXPECT_FALSE(QFileInfo::exists(tymczasowy()));
        EXPECT_EQ(sim->settings().used, 0u);
        EXPECT_EQ(sim->settings().baud, 9600);
        EXPECT_EQ(basZmienne.kodWyniku, 0);
    }
    // One day folder for all of them, each readout a file of its own.
    const QStringList dni =
        QDir(wRoboczym(QStringLiteral("KOLVEX.ARC"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(dni.size(), 1);
    EXPECT_EQ(dni.first(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(archiwa().size(), 5);
}

TEST_F(Odczyt, AppendKeepsTheOldTargetAndReplaceOverwritesIt) {
    for (const char* tryb : {"TAK", "NIE"}) {
        SCOPED_TRACE(tryb);
        const QByteArray stary = wzor(7000, 3);
        zapisz(cel(), stary);
        ASSERT_TRUE(sim->fill(wzor(9000, 5)));
        const QByteArray pamiec = sim->memory();
        basZmienne.dopisywanie = QString::fromLatin1(tryb);
        basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
        odczytajPamiec();
        EXPECT_EQ(czytaj(cel()), tryb[0] == 'T' ? stary + pamiec : pamiec);
        EXPECT_EQ(czytaj(kopia()), stary);
        EXPECT_EQ(czytaj(archiwa().last()), pamiec);
    }
}

TEST_F(Odczyt, NokillKeepsTheDeviceMemory) {
    ASSERT_TRUE(sim->fill(wzor(5000)));
    const QByteArray pamiec = sim->memory();
    basZmienne.bezKasowania = 1;
    odczytajPamiec();
    EXPECT_EQ(dialogi->teksty,
              QStringList{QStringLiteral("I:Odczyt danych z Kolvara zakończony sukcesem.")});
    EXPECT_EQ(czytaj(cel()), pamiec);
    EXPECT_EQ(sim->memory(), pamiec);
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
}

TEST_F(Odczyt, QuietFlagShowsNoInformationButErrorsStill) {
    ASSERT_TRUE(sim->fill(wzor(5000)));
    basZmienne.bezKomunikatow = 1;
    odczytajPamiec();
    EXPECT_TRUE(dialogi->teksty.isEmpty()) << dialogi->teksty.join(u'|').toStdString();
    EXPECT_EQ(sim->settings().used, 0u);

    odczytajPamiec(); // now empty: no "pusty" either
    EXPECT_TRUE(dialogi->teksty.isEmpty());

    ASSERT_TRUE(sim->fill(wzor(5000)));
    ASSERT_TRUE(sim->fault(QStringLiteral("erase")));
    odczytajPamiec();
    ASSERT_EQ(dialogi->teksty.size(), 1);
    EXPECT_TRUE(
        dialogi->teksty.first().startsWith(QStringLiteral("B:Błąd podczas kasowania pamięci. ")));
}

TEST_F(Odczyt, EmptyDeviceIsRefusedAndLeavesTheResultFile) {
    ASSERT_TRUE(sim->erase());
    odczytajPamiec();
    EXPECT_EQ(dialogi->teksty, QStringList{pusty});
    EXPECT_EQ(rsl(), QStringLiteral("00 - operacja zakończona poprawnie\r\n"));
    EXPECT_EQ(basZmienne.bladKroku, 1);
    EXPECT_FALSE(QFileInfo::exists(tymczasowy()));
    EXPECT_FALSE(QFileInfo::exists(cel()));
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
}

TEST_F(Odczyt, ViewerStartsAfterACompleteReadoutOnly) {
    // A stand-in viewer that leaves its argument in a file.
    const QString znacznik = wRoboczym(QStringLiteral("viewer.txt"));
    const QString skrypt = wRoboczym(QStringLiteral("viewer.sh"));
    zapisz(skrypt, QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(znacznik).toUtf8());
    QFile::setPermissions(skrypt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    okno<diaUstawieniaProgramu>().txtPrzeglad->setText(skrypt);
    basZmienne.automatycznyPrzeglad = QStringLiteral("tak");

    ASSERT_TRUE(sim->fill(wzor(3000)));
    ASSERT_TRUE(sim->fault(QStringLiteral("erase")));
    odczytajPamiec();
    EXPECT_EQ(czytaj(cel()), wzor(3000).left(czytaj(cel()).size()));
    EXPECT_FALSE(kvtest::waitFor([&] { return QFileInfo::exists(znacznik); }, 300));

    ASSERT_TRUE(sim->clearFault(QStringLiteral("erase")));
    odczytajPamiec();
    ASSERT_TRUE(kvtest::waitFor([&] { return QFileInfo::exists(znacznik); }));
    EXPECT_TRUE(kvtest::waitFor([&] {
        return czytaj(znacznik).trimmed() == QFileInfo(cel()).absoluteFilePath().toUtf8();
    }));
}
