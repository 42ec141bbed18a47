// The one-page grid: paging, the end of the report, the horizontal offset, layout.
#include "OrvEditBox.h"
#include "vidora_fixture.h"

#include <QHeaderView>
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

class Lista : public VidoraTest {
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
        // The list takes the window's height less 81 pixels.
        okno.resize(700, 81 + 2 * okno.Lista->frameWidth() + (R - 1) * wiersz + wiersz / 2);
    }
};

TEST_F(Lista, PageDownAndUpWithTwentyTwoRows) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    ASSERT_EQ(okno->liczbaWierszy(), 22);
    EXPECT_EQ(okno->VScroll->maximum(), 1000 - 22 + 2);
    EXPECT_EQ(okno->VScroll->pageStep(), 21);
    EXPECT_EQ(wiersz(*okno, 0), linia(0));
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 1000"));

    QTest::keyClick(okno->VScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->VScroll->value(), 20);
    EXPECT_EQ(wiersz(*okno, 0), linia(20));
    EXPECT_EQ(wiersz(*okno, 20), linia(40));

    const int64_t przed = FAKE_LineCalls();
    QTest::keyClick(okno->VScroll, Qt::Key_PageUp);
    EXPECT_EQ(okno->VScroll->value(), 0);
    EXPECT_EQ(wiersz(*okno, 0), linia(0));
    // One refill: at most R engine calls.
    EXPECT_LE(FAKE_LineCalls() - przed, 22);
    EXPECT_GT(FAKE_LineCalls() - przed, 0);

    // Page Up at the top still refills; the horizontal bar hands paging keys on.
    const int64_t naGorze = FAKE_LineCalls();
    QTest::keyClick(okno->HScroll, Qt::Key_PageUp);
    EXPECT_EQ(okno->VScroll->value(), 0);
    EXPECT_GT(FAKE_LineCalls(), naGorze);
    QTest::keyClick(okno->HScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->VScroll->value(), 20);
    // Swallowed keys.
    QTest::keyClick(okno->VScroll, Qt::Key_Left);
    QTest::keyClick(okno->HScroll, Qt::Key_Up);
    EXPECT_EQ(okno->VScroll->value(), 20);
    EXPECT_EQ(okno->HScroll->value(), 0);
}

TEST_F(Lista, EndOfTheReport) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    const int M = okno->VScroll->maximum();
    // A page step past the end stops at the last position.
    okno->VScroll->setValue(M - 5);
    QTest::keyClick(okno->VScroll, Qt::Key_PageDown);
    EXPECT_EQ(okno->VScroll->value(), M);
    // The last line in the next-to-last visible row, the last visible row empty.
    EXPECT_EQ(wiersz(*okno, 19), linia(999));
    EXPECT_EQ(wiersz(*okno, 20), QString());
    EXPECT_EQ(okno->liczbaWierszy(), 22);

    // A report shorter than the page.
    FAKE_SetLines(5);
    okno->txtFiltr->setText(QStringLiteral("x"));
    EXPECT_EQ(okno->VScroll->maximum(), 0);
    EXPECT_EQ(okno->VScroll->pageStep(), 0);
    EXPECT_EQ(wiersz(*okno, 4), linia(4));
    EXPECT_EQ(wiersz(*okno, 5), QString());

    // Nothing matches: one empty, disabled line.
    FAKE_SetLines(0);
    okno->txtFiltr->setText(QStringLiteral("y"));
    EXPECT_EQ(X.liczbaLinii, 1);
    EXPECT_FALSE(okno->Lista->isEnabled());
    EXPECT_EQ(okno->VScroll->maximum(), 0);
    EXPECT_EQ(wiersz(*okno, 0), QString());
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 0"));
}

TEST_F(Lista, FilterLineAndGridScrollSidewaysTogether) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    EXPECT_EQ(okno->HScroll->maximum(), 255 - okno->txtFiltr->VisibleChars());
    EXPECT_EQ(okno->HScroll->pageStep(), okno->txtFiltr->VisibleChars());
    okno->HScroll->setValue(3);
    EXPECT_EQ(okno->txtFiltr->Offset(), 3);
    EXPECT_EQ(wiersz(*okno, 0), linia(0).mid(3));
    okno->txtFiltr->setOffset(10);
    EXPECT_EQ(okno->HScroll->value(), 10);
    EXPECT_EQ(wiersz(*okno, 1), linia(1).mid(10));
    // The line's columns stand over the grid's columns.
    EXPECT_EQ(okno->txtFiltr->x() + okno->txtFiltr->TextMargin(),
              okno->Lista->x() + okno->Lista->frameWidth() +
                  okno->Lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
}

TEST_F(Lista, TooSmallWindowKeepsTheRestOfTheLayout) {
    auto okno = zRaportem(1000);
    ASSERT_TRUE(okno);
    const int wysokoscListy = okno->Lista->height();
    okno->resize(10, 10);
    // Negative sizes are left out; everything else still moves.
    EXPECT_EQ(okno->Lista->height(), wysokoscListy);
    EXPECT_EQ(okno->Frame->width(), 10 + 4 - 8);
    EXPECT_EQ(okno->cmdZamknij->x(), okno->Frame->width() - okno->cmdZamknij->width() - 5);
    EXPECT_GE(okno->liczbaWierszy(), 1);
    okno->resize(700, 500);
    EXPECT_EQ(okno->Lista->height(), 500 + 30 - 111);
    EXPECT_EQ(okno->cmdZamknij->x(), 700 - 4 - okno->cmdZamknij->width() - 5);
    EXPECT_LE(okno->VScroll->x() + okno->VScroll->width(), 700);
    EXPECT_LE(okno->cmdFiltr->x() + okno->cmdFiltr->width(), 700);
    EXPECT_EQ(okno->VScroll->x(), okno->Lista->x() + okno->Lista->width() + 1);
    EXPECT_EQ(okno->HScroll->y(), okno->Lista->y() + okno->Lista->height());
    EXPECT_EQ(okno->Frame->y(), okno->HScroll->y() + okno->HScroll->height());
    EXPECT_LE(okno->Frame->y() + okno->Frame->height(), 500);
    if (qEnvironmentVariableIsSet("VIDORA_ZRZUT"))
        okno->grab().save(qEnvironmentVariable("VIDORA_ZRZUT"));
}
