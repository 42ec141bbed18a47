// The named filters window: its file, the buttons, the toggle from the main
// window and the saves at closing.
#include "OrvEditBox.h"
#include "frmFiltr.h"
#include "kvtext.h"
#include "modal.h"
#include "pelnydysk.h"
#include "vidora_fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace {

QByteArray rekord(const QString& nazwa, const QString& definicja) {
    return kv::toAnsi(nazwa).leftJustified(20, ' ', true) +
           kv::toAnsi(definicja).leftJustified(255, ' ', true);
}

QStringList nazwy(const frmFiltr& okno) {
    QStringList out;
    for (int i = 0; i < okno.Filtry->topLevelItemCount(); ++i)
        out << okno.Filtry->topLevelItem(i)->text(0).trimmed();
    return out;
}

// Answers the next name question with tekst (OK), or cancels it.
void podajNazwe(const QString& tekst, bool anuluj = false) {
    kvtest::answerNextModal(
        anuluj ? QStringLiteral("Cancel") : QStringLiteral("OK"), [tekst](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Vidora"));
            if (auto* d = qobject_cast<QInputDialog*>(w)) {
                EXPECT_EQ(d->labelText(),
                          QStringLiteral("Wprowadź nazwę dla filtru (max. 20 znaków)"));
                d->setTextValue(tekst);
            }
        });
}

} // namespace

class Filtry : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        okno = uruchom(dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"),
                                   "ABC 1\r\nXYZ 2\r\nABC 3\r\n"));
        ASSERT_TRUE(okno);
    }
    QString plik(const char* nazwa) const { return katalog.filePath(QString::fromLatin1(nazwa)); }
    QByteArray tresc(const char* nazwa) const {
        QFile f(plik(nazwa));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
    }
    void zapisz(const char* nazwa, const QByteArray& bajty) {
        QFile f(plik(nazwa));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bajty);
    }
    std::unique_ptr<frmRoot> okno;
};

// A fresh install has no filtry.dat: the window opens with an empty list, and
// closing it with "&F" writes the file.
TEST_F(Filtry, ToggleOpensWithoutAFileAndSavesOnHiding) {
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr2->click();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Lista filtrów"));
    EXPECT_EQ(f->Filtry->topLevelItemCount(), 0);
    EXPECT_FALSE(f->isModal());
    okno->txtFiltr->setText(QStringLiteral("ABC"));
    podajNazwe(QStringLiteral("  Tylko ABC  "));
    f->cmdDodaj->click();
    EXPECT_EQ(nazwy(*f), QStringList(QStringLiteral("Tylko ABC")));
    okno->cmdFiltr->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(tresc("filtry.dat"), rekord(QStringLiteral("Tylko ABC"), QStringLiteral("ABC")));
    EXPECT_FALSE(QFile::exists(plik("filtry.bak")));
    // Shown again: read back from the file.
    f->Filtry->clear();
    okno->cmdFiltr->click();
    EXPECT_EQ(nazwy(*f), QStringList(QStringLiteral("Tylko ABC")));
}

TEST_F(Filtry, NamesAreCheckedForLengthAndDuplicates) {
    zapisz("filtry.dat", rekord(QStringLiteral("ABC"), QStringLiteral("A")) +
                             rekord(QStringLiteral("ŁÓDŹ"), QStringLiteral("B")));
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    ASSERT_EQ(f->Filtry->topLevelItemCount(), 2);
    // Read as stored, padding included.
    EXPECT_EQ(f->Filtry->topLevelItem(0)->text(0), QStringLiteral("ABC") + QString(17, u' '));

    struct Przypadek {
        QString nazwa;
        QString komunikat;
    };
    const Przypadek odrzucone[] = {
        {QString(21, u'n'), QStringLiteral("Wprowadzona nazwa jest zbyt długa.")},
        {QStringLiteral("abc"),
         QStringLiteral("Wprowadzona nazwa już istnieje na liście dostępnych filtrów.")},
        {QStringLiteral("łódź"),
         QStringLiteral("Wprowadzona nazwa już istnieje na liście dostępnych filtrów.")},
    };
    for (const Przypadek& p : odrzucone) {
        SCOPED_TRACE(p.nazwa.toStdString());
        podajNazwe(p.nazwa);
        auto k = odpowiedz();
        // Asked again, offering the refused answer: this time cancelled.
        QString proponowana;
        kvtest::answerNextModal(QStringLiteral("Cancel"), [&](QWidget* w) {
            proponowana = static_cast<QInputDialog*>(w)->textValue();
        });
        f->cmdDodaj->click();
        EXPECT_EQ(k->tekst, p.komunikat);
        EXPECT_EQ(k->ikona, QMessageBox::Information);
        EXPECT_EQ(proponowana, p.nazwa);
        EXPECT_EQ(f->Filtry->topLevelItemCount(), 2);
    }
    // 20 characters are accepted; blank answers and cancelling add nothing, silently.
    podajNazwe(QString(20, u'n'));
    f->cmdDodaj->click();
    podajNazwe(QStringLiteral("   "));
    f->cmdDodaj->click();
    podajNazwe(QStringLiteral("x"), true);
    f->cmdDodaj->click();
    EXPECT_EQ(nazwy(*f).last(), QString(20, u'n'));
    EXPECT_EQ(f->Filtry->topLevelItemCount(), 3);
}

TEST_F(Filtry, FileRecordsAndTheirLimits) {
    frmFiltr* f = okno->oknoFiltrow();
    // 550 bytes: two entries; 600: the same two, the rest ignored.
    for (int reszta : {0, 50}) {
        zapisz("filtry.dat", rekord(QStringLiteral("a"), QStringLiteral("1")) +
                                 rekord(QStringLiteral("b"), QStringLiteral("2")) +
                                 QByteArray(reszta, 'z'));
        ASSERT_EQ(f->wczytajFiltry(), 0);
        EXPECT_EQ(nazwy(*f), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    }
    // A definition longer than 255 keeps its first 255 after a save and a load.
    const QString dluga = QString(250, u'x') + QStringLiteral("1234567890");
    f->Filtry->topLevelItem(1)->setText(1, dluga);
    ASSERT_EQ(f->zapiszFiltry(), 0);
    EXPECT_EQ(tresc("filtry.dat").size(), 550);
    ASSERT_EQ(f->wczytajFiltry(), 0);
    EXPECT_EQ(f->Filtry->topLevelItem(1)->text(1), dluga.left(255));
    // Every save turns the previous file into the backup.
    const QByteArray przed = tresc("filtry.dat");
    delete f->Filtry->topLevelItem(0);
    ASSERT_EQ(f->zapiszFiltry(), 0);
    EXPECT_EQ(tresc("filtry.bak"), przed);
    EXPECT_EQ(tresc("filtry.dat").size(), 275);
}

TEST_F(Filtry, RemoveApplyAndDoubleClick) {
    zapisz("filtry.dat", rekord(QStringLiteral("abc"), QStringLiteral("ABC")) +
                             rekord(QStringLiteral("xyz"), QStringLiteral("XYZ")));
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    // Nothing selected: nothing happens.
    f->cmdFiltr->click();
    f->cmdUsun->click();
    EXPECT_EQ(f->Filtry->topLevelItemCount(), 2);
    EXPECT_EQ(X.liczbaLinii, 3);

    f->Filtry->topLevelItem(0)->setSelected(true);
    f->cmdFiltr->click();
    EXPECT_EQ(okno->txtFiltr->Text().trimmed(), QStringLiteral("ABC"));
    EXPECT_EQ(X.liczbaLinii, 2);
    // The same definition again still applies and clears the marks.
    X.zaznaczenia[1] = true;
    f->cmdFiltr->click();
    EXPECT_FALSE(X.zaznaczenia[1]);

    QTreeWidgetItem* drugi = f->Filtry->topLevelItem(1);
    // On its name: the definition's column reaches far past the window.
    const QRect miejsce = f->Filtry->visualRect(f->Filtry->model()->index(1, 0));
    QTest::mouseClick(f->Filtry->viewport(), Qt::LeftButton, Qt::NoModifier, miejsce.center());
    QTest::mousePress(f->Filtry->viewport(), Qt::LeftButton, Qt::NoModifier, miejsce.center());
    QTest::mouseDClick(f->Filtry->viewport(), Qt::LeftButton, Qt::NoModifier, miejsce.center());
    QTest::mouseRelease(f->Filtry->viewport(), Qt::LeftButton, Qt::NoModifier, miejsce.center());
    EXPECT_EQ(okno->txtFiltr->Text().trimmed(), QStringLiteral("XYZ"));
    EXPECT_EQ(X.liczbaLinii, 1);

    f->Filtry->clearSelection();
    drugi->setSelected(true);
    f->cmdUsun->click();
    EXPECT_EQ(nazwy(*f), QStringList(QStringLiteral("abc")));
}

// "Z&amknij" and the close box save once: the backup keeps the list from before.
TEST_F(Filtry, ClosingSavesOnce) {
    zapisz("filtry.dat", rekord(QStringLiteral("stary"), QStringLiteral("S")));
    frmFiltr* f = okno->oknoFiltrow();
    for (bool przycisk : {true, false}) {
        SCOPED_TRACE(przycisk ? "Zamknij" : "close box");
        const QByteArray przed = tresc("filtry.dat");
        okno->cmdFiltr->click();
        ASSERT_TRUE(f->isVisible());
        podajNazwe(przycisk ? QStringLiteral("nowy") : QStringLiteral("inny"));
        f->cmdDodaj->click();
        if (przycisk)
            f->cmdZamknij->click();
        else
            f->close();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(tresc("filtry.bak"), przed);
        EXPECT_NE(tresc("filtry.dat"), przed);
    }
}

// A save that cannot write keeps filtry.dat as it was and the window open.
TEST_F(Filtry, FailedSaveKeepsTheFileAndTheWindow) {
    zapisz("filtry.dat", rekord(QStringLiteral("stary"), QStringLiteral("S")));
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    ASSERT_TRUE(f->isVisible());
    // The program folder turns into one the save cannot write to.
    const QString folder = katalog.path();
    X.katalogStartowy = katalog.filePath(QStringLiteral("brak/folder"));
    for (int sposob = 0; sposob < 3; ++sposob) {
        SCOPED_TRACE(sposob);
        auto k = odpowiedz();
        if (sposob == 0)
            f->cmdZamknij->click();
        else if (sposob == 1)
            f->close();
        else
            okno->cmdFiltr2->click();
        EXPECT_TRUE(k->byl);
        EXPECT_EQ(k->ikona, QMessageBox::Critical);
        EXPECT_TRUE(f->isVisible());
    }
    X.katalogStartowy = folder;
    EXPECT_EQ(tresc("filtry.dat"), rekord(QStringLiteral("stary"), QStringLiteral("S")));
    EXPECT_FALSE(QFile::exists(plik("filtry.bak")));
}

// A full disk: the message, filtry.dat whole as it was, the window open; the
// list is saved once there is room again.
TEST_F(Filtry, AFullDiskKeepsTheFileAndTheWindow) {
    const QByteArray stary = rekord(QStringLiteral("stary"), QStringLiteral("S"));
    zapisz("filtry.dat", stary);
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    ASSERT_TRUE(f->isVisible());
    for (const char* nazwa : {"drugi", "trzeci", "czwarty"}) {
        podajNazwe(QString::fromLatin1(nazwa));
        f->cmdDodaj->click();
    }
    ASSERT_EQ(f->Filtry->topLevelItemCount(), 4);
    // Room for the old list (filtry.bak) and a part of the new one.
    auto pelny = std::make_unique<PelnyDysk>(600);
    for (int sposob = 0; sposob < 3; ++sposob) {
        SCOPED_TRACE(sposob);
        auto k = odpowiedz();
        if (sposob == 0)
            f->cmdZamknij->click();
        else if (sposob == 1)
            f->close();
        else
            okno->cmdFiltr2->click();
        EXPECT_TRUE(k->byl);
        EXPECT_EQ(k->tekst, QStringLiteral("Dysk jest pełny ") + QChar(13));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(tresc("filtry.dat"), stary);
    }
    pelny.reset();
    EXPECT_EQ(QDir(katalog.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filtry.bak"), QStringLiteral("filtry.dat")}));
    f->cmdZamknij->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(tresc("filtry.dat").size(), 4 * 275);
}

// Definitions are drawn one character per column at the report's pitch, under
// the report's own headings in the list's heading, as on the filter line: the
// leading blanks keep a definition in its column.
TEST_F(Filtry, DefinitionsStandInTheReportsColumns) {
    zapisz("filtry.dat",
           rekord(QStringLiteral("data"), QStringLiteral("DATA")) +
               rekord(QStringLiteral("godzina"), QStringLiteral("           GODZINA")));
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    ASSERT_TRUE(f->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    const int cw = OrvEditBox::CharWidth(okno->txtFiltr->font());
    // The leftmost dark pixel of a rectangle of w, in the list's coordinates.
    const auto lewy = [&](QWidget* w, const QRect& r, int prog = 110) {
        const QImage obraz = w->grab().toImage();
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (qGray(obraz.pixel(x, y)) < prog)
                    return w->mapTo(f->Filtry, QPoint(x, 0)).x();
        return -1;
    };
    QWidget* pole = f->Filtry->viewport();
    const auto komorka = [&](int wiersz) {
        return f->Filtry->visualRect(f->Filtry->model()->index(wiersz, 1));
    };
    const int data = lewy(pole, komorka(0));
    const int godzina = lewy(pole, komorka(1));
    ASSERT_GE(data, 0);
    EXPECT_EQ(godzina - data, 11 * cw);
    EXPECT_NEAR(data, f->kolumnaDefinicji(0), 2);
    // The heading's DATA (greyed) stands exactly over the definition's.
    QHeaderView* h = f->Filtry->header();
    // Past the border between the sections.
    const QRect naglowek(h->sectionViewportPosition(1) + 3, h->height() / 2,
                         h->sectionSize(1) > 4 * cw ? 4 * cw : h->sectionSize(1), h->height() / 2);
    EXPECT_NEAR(lewy(h->viewport(), naglowek, 200), data, 1);
}

// Closing the program with the window open saves the list once.
TEST_F(Filtry, ProgramExitSavesOnceWhenTheWindowIsOpen) {
    zapisz("filtry.dat", rekord(QStringLiteral("stary"), QStringLiteral("S")));
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    podajNazwe(QStringLiteral("nowy"));
    f->cmdDodaj->click();
    auto tak = odpowiedz(QStringLiteral("Yes"));
    okno->close();
    EXPECT_TRUE(okno->zakonczony());
    EXPECT_EQ(tresc("filtry.bak"), rekord(QStringLiteral("stary"), QStringLiteral("S")));
    EXPECT_EQ(tresc("filtry.dat").size(), 550);
}

TEST_F(Filtry, F1OnTheWindowAndItsControls) {
    Przegladarka przegladarka;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &przegladarka, "otworz");
    const QString strona = zrobStronePomocy();
    frmFiltr* f = okno->oknoFiltrow();
    okno->cmdFiltr->click();
    int ile = 0;
    for (QWidget* w : {static_cast<QWidget*>(f), static_cast<QWidget*>(f->cmdDodaj),
                       static_cast<QWidget*>(f->cmdUsun), static_cast<QWidget*>(f->cmdFiltr),
                       static_cast<QWidget*>(f->cmdZamknij), static_cast<QWidget*>(f->Filtry)}) {
        QTest::keyRelease(w, Qt::Key_F1);
        EXPECT_EQ(przegladarka.otwarte.size(), ++ile) << w->objectName().toStdString();
    }
    EXPECT_EQ(przegladarka.otwarte.first(), QUrl::fromLocalFile(strona));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The window finds room beside, above or below the main window, shorter where it
// must; with no room at all it stands over the report's rows, never over the
// main window's buttons and totals.
TEST_F(Filtry, TheWindowNeverCoversTheMainButtons) {
    const QRect ekran = okno->screen()->availableGeometry();
    const QSize najmniejsze = okno->minimumSize();
    struct Przypadek {
        const char* nazwa;
        QRect glowne;
        bool obok; // there is room next to the main window
    };
    const Przypadek przypadki[] = {
        {"room on the right", QRect(ekran.topLeft(), najmniejsze), true},
        {"room above only", QRect(0, ekran.bottom() + 1 - 260, ekran.width(), 260), true},
        {"a little room below", QRect(0, 0, ekran.width(), ekran.height() - 200), true},
        {"the whole screen", ekran, false},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        okno->setGeometry(p.glowne);
        QCoreApplication::processEvents();
        frmFiltr* f = okno->oknoFiltrow();
        f->show();
        QCoreApplication::processEvents();
        const QRect r = f->frameGeometry();
        const QRect g = okno->frameGeometry();
        const QRect przyciski(okno->Frame->mapToGlobal(QPoint(0, 0)), g.bottomRight());
        EXPECT_TRUE(ekran.contains(r));
        EXPECT_FALSE(r.intersects(przyciski));
        if (p.obok) {
            EXPECT_FALSE(r.intersects(g));
        }
        // Whatever its height, the list and the buttons stay whole inside it.
        EXPECT_GE(f->height(), 150);
        EXPECT_LE(f->cmdZamknij->geometry().bottom(), f->height());
        EXPECT_LE(f->Filtry->geometry().bottom(), f->cmdZamknij->y());
        f->hide();
    }
}
