// Typing into a column template: overwrite and insert, 256 columns, offset and its notices.
#include "OrvEditBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

class Edycja : public ::testing::Test {
protected:
    void SetUp() override {
        // The width is exactly 20 advances of 'M' plus 8 pixels, and the tests rely on this giving
        // 20 visible columns: VisibleChars() is 20, MaxOffset() is 255 - 20 = 235, and a cursor at
        // column 30 scrolls the offset to 30 - 20 + 1 = 11.
        box.resize(box.fontMetrics().horizontalAdvance(QLatin1Char('M')) * 20 + 8, 22);
        box.show();
    }
    OrvEditBox box;
};

// Column positions are taken as multiples of one character advance, so the font must be
// fixed-pitch, and that has to hold for Polish letters too.
TEST_F(Edycja, FixedPitchFontAndVisibleColumns) {
    const QFontMetrics fm = box.fontMetrics();
    EXPECT_EQ(fm.horizontalAdvance(u'i'), fm.horizontalAdvance(u'M'));
    EXPECT_EQ(fm.horizontalAdvance(u'ł'), fm.horizontalAdvance(u'W'));
    EXPECT_EQ(box.VisibleChars(), 20);
    EXPECT_EQ(box.MaxOffset(), 255 - 20);
}

TEST_F(Edycja, OverwriteByDefaultInsertSwitches) {
    // Modify is emitted once for each typed character, so "abcd" gives 4.
    QSignalSpy zmiany(&box, &OrvEditBox::Modify);
    QTest::keyClicks(&box, QStringLiteral("abcd"));
    EXPECT_EQ(box.Text(), QStringLiteral("abcd"));
    EXPECT_EQ(zmiany.count(), 4);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClicks(&box, QStringLiteral("XY"));
    EXPECT_EQ(box.Text(), QStringLiteral("XYcd"));
    // Insert toggles the mode. In insert mode, typing '-' at column 2 pushes "cd" one column
    // right.
    QTest::keyClick(&box, Qt::Key_Insert);
    EXPECT_TRUE(box.InsertMode());
    QTest::keyClicks(&box, QStringLiteral("-"));
    EXPECT_EQ(box.Text(), QStringLiteral("XY-cd"));
    // Backspace and Delete blank in place in either mode: "cd" keeps its columns.
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), QStringLiteral("XY cd"));
    // The mode is back to overwrite here. The cursor sits at 2 after the previous Backspace, so
    // this Backspace blanks column 1: "XY cd" becomes "X  cd".
    QTest::keyClick(&box, Qt::Key_Insert);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), QStringLiteral("X  cd"));
    QTest::keyClick(&box, Qt::Key_Home);
    // Delete blanks the column under the cursor and leaves the cursor at 0. In insert mode a
    // second Delete finds that column already blank, so the text does not change.
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.Text(), QStringLiteral("   cd"));
    QTest::keyClick(&box, Qt::Key_Insert);
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.Text(), QStringLiteral("   cd"));
    // Moving the cursor changes nothing.
    const int przed = static_cast<int>(zmiany.count());
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_Left);
    EXPECT_EQ(zmiany.count(), przed);
}

TEST_F(Edycja, EscEmptiesTheLine) {
    QTest::keyClicks(&box, QStringLiteral("abc   !wewn"));
    // The spy is made after the typing, so only the Escape key's Modify is counted.
    QSignalSpy zmiany(&box, &OrvEditBox::Modify);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.Text(), QString());
    EXPECT_EQ(box.CursorPosition(), 0);
    EXPECT_EQ(zmiany.count(), 1);
}

TEST_F(Edycja, RefusedCharactersLeaveTheTextAsItWas) {
    // Every character from code 0x2000 up is refused, and that includes the 0x2212 used below.
    box.setAcceptedChar([](QChar c) { return c.unicode() < 0x2000; });
    QTest::keyClicks(&box, QStringLiteral("ab"));
    // A minus sign typed, then pasted amid accepted characters: both refused whole.
    QKeyEvent minus(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x2212)));
    QApplication::sendEvent(&box, &minus);
    EXPECT_EQ(box.Text(), QStringLiteral("ab"));
    // One refused character in the clipboard rejects the whole paste; the accepted 'x' and 'y' are
    // not let through on their own.
    QApplication::clipboard()->setText(QStringLiteral("x") + QChar(0x2212) + QStringLiteral("y"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.Text(), QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("xy"));
    // A fully accepted paste lands at the cursor (column 2) and leaves the cursor after it, at 4.
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.Text(), QStringLiteral("abxy"));
    EXPECT_EQ(box.CursorPosition(), 4);
}

TEST_F(Edycja, TypingUnderAColumnPadsWithBlanks) {
    // The cursor may stand past the end of the text. Typing there fills columns 0 to 11 with
    // blanks first.
    box.setCursorPosition(12);
    QTest::keyClicks(&box, QStringLiteral("12"));
    EXPECT_EQ(box.Text(), QString(12, u' ') + QStringLiteral("12"));
    // Trailing blanks mean nothing to the template.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), QString());
}

TEST_F(Edycja, AtMost256Characters) {
    // setText keeps only the first 256 characters.
    box.setText(QString(300, u'a'));
    EXPECT_EQ(box.Text().size(), 256);
    box.setText(QString());
    // The cursor is clamped to 255, the last column. 'x' then pads columns 0 to 254 with blanks,
    // and 'y' and 'z' overwrite column 255 in turn, so the size stays 256.
    box.setCursorPosition(1000);
    EXPECT_EQ(box.CursorPosition(), 255);
    QTest::keyClicks(&box, QStringLiteral("xyz"));
    EXPECT_EQ(box.Text().size(), 256);
    EXPECT_EQ(box.Text().right(1), QStringLiteral("z"));
    // A full line in insert mode takes nothing more.
    box.setText(QString(256, u'b'));
    box.setInsertMode(true);
    box.setCursorPosition(0);
    QTest::keyClicks(&box, QStringLiteral("c"));
    EXPECT_EQ(box.Text(), QString(256, u'b'));
}

TEST_F(Edycja, OffsetFollowsTheCursorAndIsAnnounced) {
    QSignalSpy przesuniecia(&box, &OrvEditBox::OffsetModify);
    // The offset scrolls just far enough that column 30 is the rightmost visible one: 11 + 19 =
    // 30. One OffsetModify follows.
    box.setCursorPosition(30);
    EXPECT_EQ(box.Offset(), 30 - 20 + 1);
    EXPECT_EQ(przesuniecia.count(), 1);
    // 5000 is clamped to MaxOffset and is announced. Setting the same value again announces
    // nothing, so the count stays at 2.
    box.setOffset(5000);
    EXPECT_EQ(box.Offset(), box.MaxOffset());
    box.setOffset(box.MaxOffset());
    EXPECT_EQ(przesuniecia.count(), 2);
    box.setOffset(-3);
    EXPECT_EQ(box.Offset(), 0);
    // A click lands in the column under the pointer, counted from the offset.
    box.setOffset(10);
    // With offset 10, x = margin + 3 advances + 1 pixel falls inside visible column 3, and 10 + 3
    // = 13.
    QTest::mouseClick(
        &box, Qt::LeftButton, {},
        QPoint(box.TextMargin() + 3 * box.fontMetrics().horizontalAdvance(u'M') + 1, 10));
    EXPECT_EQ(box.CursorPosition(), 13);
}

TEST_F(Edycja, SettingTheSameTextIsNoModification) {
    QSignalSpy zmiany(&box, &OrvEditBox::Modify);
    // Only the first setText changes the text, so only it emits Modify. setHeading emits no Modify
    // at all.
    box.setText(QStringLiteral("abc"));
    box.setText(QStringLiteral("abc"));
    EXPECT_EQ(zmiany.count(), 1);
    box.setHeading(QStringLiteral("DATA GODZINA"));
    EXPECT_EQ(zmiany.count(), 1);
    EXPECT_EQ(box.Heading(), QStringLiteral("DATA GODZINA"));
}

TEST_F(Edycja, DisabledBoxTakesNoKeys) {
    box.setEnabled(false);
    QTest::keyClicks(&box, QStringLiteral("abc"));
    EXPECT_EQ(box.Text(), QString());
}
