// The one-page grid: paging, the end of the report, the horizontal offset, layout.
#include "OrvEditBox.h"
#include "vidora_fixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

QString wiersz(const frmRoot& okno, int r) {
    const QTableWidgetItem* k = okno.Lista->item(r, 0);
    return k ? k->text() : QString();
}

QString linia(int i) {
    return QStringLiteral("linia %1").arg(i, 7, 10, QChar(u'0'));
}

} // namespace

class Strona : public VidoraTest {
protected:
    // A started viewer whose engine answers n made-up lines, with R grid rows.
    std::unique_ptr<frmRoot> zRaportem(int n, int R = 22) {
        FAKE_SetLines(n);
        auto okno = uruchom(dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT")));
        if (!okno)
            return okno;
        ustawWiersze(*okno, R);
        return okno;
    }
    static void ustawWiersze(frmRoot& okno, int R) {
        const int wiersz = okno.Lista->verticalHeader()->defaultSectionSize();
        // The list takes the window's height less 81 pixels and the totals line.
        okno.resize(700, 81 + okno.lblSumy->height() + 2 * okno.Lista->frameWidth() +
                             (R - 1) * wiersz + wiersz / 2);
    }
};

TEST_F(Strona, PageDownAndUpWithTwentyTwoRows) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    ASSERT_EQ(okno->Lista->liczbaWierszy(), 22);
    EXPECT_EQ(okno->Lista->VScroll->maximum(), 1000 - 22 + 2);
    EXPECT_EQ(okno->Lista->VScroll->pageStep(), 21);
    EXPECT_EQ(wiersz(*okno, 0), linia(0));
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 1000"));

    QTest::keyClick(okno->Lista->VScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), 20);
    EXPECT_EQ(wiersz(*okno, 0), linia(20));
    EXPECT_EQ(wiersz(*okno, 20), linia(40));

    const int64_t przed = FAKE_LineCalls();
    QTest::keyClick(okno->Lista->VScroll, Qt::Key_PageUp);
    EXPECT_EQ(okno->Lista->VScroll->value(), 0);
    EXPECT_EQ(wiersz(*okno, 0), linia(0));
    // One refill: at most R engine calls.
    EXPECT_LE(FAKE_LineCalls() - przed, 22);
    EXPECT_GT(FAKE_LineCalls() - przed, 0);

    // Page Up at the top still refills; the horizontal bar hands paging keys on.
    const int64_t naGorze = FAKE_LineCalls();
    QTest::keyClick(okno->Lista->HScroll, Qt::Key_PageUp);
    EXPECT_EQ(okno->Lista->VScroll->value(), 0);
    EXPECT_GT(FAKE_LineCalls(), naGorze);
    QTest::keyClick(okno->Lista->HScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), 20);
    // Swallowed keys.
    QTest::keyClick(okno->Lista->VScroll, Qt::Key_Left);
    QTest::keyClick(okno->Lista->HScroll, Qt::Key_Up);
    EXPECT_EQ(okno->Lista->VScroll->value(), 20);
    EXPECT_EQ(okno->Lista->HScroll->value(), 0);
}

TEST_F(Strona, EndOfTheReport) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    const int M = okno->Lista->VScroll->maximum();
    // A page step past the end stops at the last position.
    okno->Lista->VScroll->setValue(M - 5);
    QTest::keyClick(okno->Lista->VScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), M);
    // The last line in the next-to-last visible row, the last visible row empty.
    EXPECT_EQ(wiersz(*okno, 19), linia(999));
    EXPECT_EQ(wiersz(*okno, 20), QString());
    EXPECT_EQ(okno->Lista->liczbaWierszy(), 22);

    // A report shorter than the page.
    FAKE_SetLines(5);
    okno->txtFiltr->setText(QStringLiteral("x"));
    EXPECT_EQ(okno->Lista->VScroll->maximum(), 0);
    EXPECT_EQ(okno->Lista->VScroll->pageStep(), 0);
    EXPECT_EQ(wiersz(*okno, 4), linia(4));
    EXPECT_EQ(wiersz(*okno, 5), QString());

    // Nothing matches: one empty, disabled line.
    FAKE_SetLines(0);
    okno->txtFiltr->setText(QStringLiteral("y"));
    EXPECT_EQ(X.liczbaLinii, 1);
    EXPECT_FALSE(okno->Lista->isEnabled());
    EXPECT_EQ(okno->Lista->VScroll->maximum(), 0);
    EXPECT_EQ(wiersz(*okno, 0), QString());
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 0"));
}

TEST_F(Strona, FilterLineAndGridScrollSidewaysTogether) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    EXPECT_EQ(okno->Lista->HScroll->maximum(), 255 - okno->txtFiltr->VisibleChars());
    EXPECT_EQ(okno->Lista->HScroll->pageStep(), okno->txtFiltr->VisibleChars());
    okno->Lista->HScroll->setValue(3);
    EXPECT_EQ(okno->txtFiltr->Offset(), 3);
    EXPECT_EQ(wiersz(*okno, 0), linia(0).mid(3));
    okno->txtFiltr->setOffset(10);
    EXPECT_EQ(okno->Lista->HScroll->value(), 10);
    EXPECT_EQ(wiersz(*okno, 1), linia(1).mid(10));
}

// The window cannot be made so small that buttons overlap or leave it.
TEST_F(Strona, SmallestWindowKeepsEveryButton) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    okno->resize(10, 10);
    EXPECT_EQ(okno->size(), okno->minimumSize());
    QList<QWidget*> przyciski;
    for (QWidget* w :
         {static_cast<QWidget*>(okno->cboDrukarka), static_cast<QWidget*>(okno->cmdDrukuj),
          static_cast<QWidget*>(okno->cmdOdczytaj), static_cast<QWidget*>(okno->cmdFiltr2),
          static_cast<QWidget*>(okno->cmdKolvar), static_cast<QWidget*>(okno->cmdAbout),
          static_cast<QWidget*>(okno->cmdZestawienie), static_cast<QWidget*>(okno->cmdZamknij)})
        przyciski << w;
    przyciski.removeIf([](QWidget* w) { return !w->isVisible(); });
    for (QWidget* a : przyciski) {
        const QRect ra(a->mapTo(okno.get(), QPoint(0, 0)), a->size());
        EXPECT_TRUE(okno->rect().contains(ra)) << a->objectName().toStdString();
        for (QWidget* b : przyciski)
            if (a != b) {
                EXPECT_FALSE(ra.intersects(QRect(b->mapTo(okno.get(), QPoint(0, 0)), b->size())))
                    << a->objectName().toStdString() << " " << b->objectName().toStdString();
            }
    }
    EXPECT_GE(okno->Lista->liczbaWierszy(), 3);
    okno->resize(700, 500);
    // The totals line under the button row takes its height from the list.
    EXPECT_EQ(okno->Lista->height(), 500 + 30 - 111 - okno->lblSumy->height());
    EXPECT_EQ(okno->lblSumy->y(), okno->Frame->y() + okno->Frame->height());
    EXPECT_LE(okno->lblSumy->y() + okno->lblSumy->height(), 500);
    EXPECT_EQ(okno->cmdZamknij->x(), 700 - 4 - okno->cmdZamknij->width() - 5);
    EXPECT_LE(okno->Lista->VScroll->x() + okno->Lista->VScroll->width(), 700);
    EXPECT_LE(okno->cmdFiltr->x() + okno->cmdFiltr->width(), 700);
    EXPECT_EQ(okno->Lista->VScroll->x(), okno->Lista->x() + okno->Lista->width() + 1);
    EXPECT_EQ(okno->Lista->HScroll->y(), okno->Lista->y() + okno->Lista->height());
    EXPECT_EQ(okno->Frame->y(), okno->Lista->HScroll->y() + okno->Lista->HScroll->height());
    EXPECT_LE(okno->Frame->y() + okno->Frame->height(), 500);
}

namespace {

// Left x (in the window) of the first dark pixel inside rect of the window's image.
int pierwszyCiemny(const QImage& obraz, const QRect& obszar) {
    for (int x = obszar.left(); x <= obszar.right(); ++x)
        for (int y = obszar.top(); y <= obszar.bottom(); ++y)
            if (qGray(obraz.pixel(x, y)) < 96)
                return x;
    return -1;
}

} // namespace

// Column n of the filter line stands exactly above column n of the report line,
// measured in the pixels drawn: at several window sizes, font sizes and offsets.
TEST_F(Strona, FilterColumnsStandOverReportColumns) {
    constexpr int kolumna = 45;
    const QByteArray linia = QByteArray(kolumna, ' ') + "|\r\n";
    auto okno =
        uruchom(dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"), linia));
    ASSERT_TRUE(okno);
    okno->txtFiltr->setText(QString(kolumna, u' ') + u'|');
    ASSERT_EQ(X.liczbaLinii, 1);
    okno->cmdZamknij->setFocus();
    for (int punkty : {9, 14}) {
        QFont czcionka = okno->txtFiltr->font();
        czcionka.setPointSize(punkty);
        okno->ustawCzcionke(czcionka);
        for (QSize rozmiar : {QSize(700, 420), QSize(1100, 500)}) {
            okno->resize(rozmiar);
            for (int przesuniecie : {0, 9, 30}) {
                SCOPED_TRACE(testing::Message() << punkty << "pt " << rozmiar.width()
                                                << " px, offset " << przesuniecie);
                okno->Lista->HScroll->setValue(przesuniecie);
                ASSERT_EQ(okno->txtFiltr->Offset(), przesuniecie);
                const QImage obraz = okno->grab().toImage();
                const QRect filtr(okno->txtFiltr->mapTo(okno.get(), QPoint(2, 2)),
                                  okno->txtFiltr->size() - QSize(4, 4));
                QWidget* pole = okno->Lista->viewport();
                const QRect wiersz(pole->mapTo(okno.get(), QPoint(0, 0)),
                                   QSize(pole->width(), okno->Lista->rowHeight(0)));
                const int xFiltru = pierwszyCiemny(obraz, filtr);
                const int xListy = pierwszyCiemny(obraz, wiersz);
                ASSERT_GE(xFiltru, 0);
                EXPECT_EQ(xFiltru, xListy);
                EXPECT_EQ(okno->Lista->item(0, 0)->text(),
                          QString(kolumna - przesuniecie, u' ') + u'|');
            }
        }
    }
}

// In a list of a single row a page is still one line down, and the first line
// shown is never past the last.
TEST_F(Strona, PageStepIsAtLeastOneLine) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    // Activation lays the window out: done before the list is made this small.
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    okno->Lista->resize(okno->Lista->width(), okno->Lista->rowHeight(0) / 2);
    okno->Lista->odswiezZZakresami();
    ASSERT_EQ(okno->Lista->liczbaWierszy(), 1);
    EXPECT_EQ(okno->Lista->VScroll->maximum(), 999);
    okno->Lista->VScroll->setValue(10);
    QTest::keyClick(okno->Lista->VScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), 11);
    QTest::keyClick(okno->Lista->VScroll, Qt::Key_PageUp);
    EXPECT_EQ(okno->Lista->VScroll->value(), 10);
    okno->Lista->VScroll->setValue(999);
    EXPECT_EQ(wiersz(*okno, 0), linia(999));
}

// Page Up, Page Down, Home and End reach the list from the other controls; the
// filter line keeps Home and End for its cursor, Ctrl with them moves the list.
TEST_F(Strona, PagingKeysWorkWhereverTheFocusIs) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    const int krok = okno->Lista->liczbaWierszy() - 2;
    QTest::keyClick(okno->txtFiltr, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), krok);
    QTest::keyClick(okno->cmdZamknij, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), 2 * krok);
    QTest::keyClick(okno->cmdDrukuj, Qt::Key_End);
    EXPECT_EQ(okno->Lista->VScroll->value(), okno->Lista->VScroll->maximum());
    QTest::keyClick(okno->cmdOdczytaj, Qt::Key_Home);
    EXPECT_EQ(okno->Lista->VScroll->value(), 0);
    QTest::keyClick(okno->Lista, Qt::Key_PageDown);
    EXPECT_EQ(okno->Lista->VScroll->value(), krok);

    QTest::keyClicks(okno->txtFiltr, QStringLiteral("ab"));
    QTest::keyClick(okno->txtFiltr, Qt::Key_Home);
    EXPECT_EQ(okno->txtFiltr->CursorPosition(), 0);
    EXPECT_EQ(okno->Lista->VScroll->value(), krok);
    QTest::keyClick(okno->txtFiltr, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(okno->Lista->VScroll->value(), okno->Lista->VScroll->maximum());
}

// What is typed in column n of the filter line is matched against column n of
// the report: the text reaches the engine from its first column, cut or padded
// to 256 characters, and only the lines with those characters there are shown.
TEST_F(Strona, TypedFilterMatchesTheColumnsItStandsOver) {
    auto okno = uruchom(dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"),
                                    "ab 1\r\nba 2\r\nxb 3\r\n"));
    ASSERT_TRUE(okno);
    struct Przypadek {
        QString filtr;
        QStringList linie;
    };
    const Przypadek przypadki[] = {
        {QStringLiteral("b"), {QStringLiteral("ba 2")}},
        {QStringLiteral(" b"), {QStringLiteral("ab 1"), QStringLiteral("xb 3")}},
        {QStringLiteral("?A"), {QStringLiteral("ba 2")}},
        {QStringLiteral("   3"), {QStringLiteral("xb 3")}},
        {QString(300, u'?'), {}},
        {QString(), {QStringLiteral("ab 1"), QStringLiteral("ba 2"), QStringLiteral("xb 3")}},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.filtr.toStdString());
        okno->txtFiltr->setFocus();
        okno->txtFiltr->setText(QString());
        QTest::keyClick(okno->txtFiltr, Qt::Key_Home);
        // Typed as a person types it, blanks included.
        for (QChar z : p.filtr.left(256))
            QTest::keyClick(okno->txtFiltr, z.toLatin1());
        ASSERT_EQ(okno->txtFiltr->Text(), p.filtr.left(256));
        const QStringList f = wywolania(QStringLiteral("F"));
        ASSERT_FALSE(f.isEmpty());
        EXPECT_EQ(f.constLast(), QStringLiteral("F ") + p.filtr.left(256).leftJustified(256, u' '));
        QStringList widoczne;
        for (int r = 0; r < 3; ++r)
            if (!wiersz(*okno, r).isEmpty())
                widoczne << wiersz(*okno, r);
        EXPECT_EQ(widoczne, p.linie);
    }
}
