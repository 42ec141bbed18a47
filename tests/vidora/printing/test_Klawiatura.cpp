// The keyboard after a print: keys typed as a person types them go to the
// window that has the focus (QGuiApplication::focusWindow), as the system
// delivers them, and must reach the list and the filter line again.
#include "OrvEditBox.h"
#include "Raport.h"
#include "druk_fixture.h"
#include "frmProgress.h"
#include "modal.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

namespace {

// A key as the keyboard gives it: to the focus window, whatever it is.
void klawisz(Qt::Key k) {
    QWindow* okno = QGuiApplication::focusWindow();
    ASSERT_TRUE(okno) << "no window has the focus";
    QTest::keyClick(okno, k);
}

void znaki(const char* tekst) {
    QWindow* okno = QGuiApplication::focusWindow();
    ASSERT_TRUE(okno) << "no window has the focus";
    for (const char* z = tekst; *z; ++z)
        QTest::keyClick(okno, *z);
}

using Klawiatura = DrukTest;

TEST_F(Klawiatura, KeysReachTheListAndTheFilterLineAfterAPrint) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    for (const int linii : {1, 3, 1000}) {
        SCOPED_TRACE(linii);
        FAKE_SetLines(5000);
        okno->Filter_modify();
        ASSERT_EQ(X.liczbaLinii, 5000);
        for (int i = 0; i < linii; ++i)
            X.zaznaczenia[i] = true;

        // The list has the focus; a print; the list still takes keys.
        okno->Lista->setFocus();
        okno->Lista->VScroll->setValue(0);
        doPliku(*okno, folder() + QStringLiteral("/r.txt"));
        EXPECT_FALSE(frmProgress::okno(okno.get())->isVisible());
        // Once the window system has caught up, the main window has the keyboard.
        EXPECT_TRUE(kvtest::waitFor(
            [&] { return QGuiApplication::focusWindow() == okno->windowHandle(); }, 3000))
            << "keyboard at " << QGuiApplication::focusWindow()->objectName().toStdString();
        klawisz(Qt::Key_Down);
        EXPECT_EQ(okno->Lista->VScroll->value(), 1);
        klawisz(Qt::Key_PageDown);
        EXPECT_GT(okno->Lista->VScroll->value(), 1);

        // The filter line has the focus; a print; typing filters again.
        okno->txtFiltr->setFocus();
        okno->txtFiltr->setText(QString());
        X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
        X.zaznaczenia[0] = true;
        doPliku(*okno, folder() + QStringLiteral("/r.txt"));
        kvtest::waitFor([&] { return QGuiApplication::focusWindow() == okno->windowHandle(); },
                        3000);
        const int wywolaniaPrzed = wywolania(QStringLiteral("F")).size();
        znaki("ab");
        EXPECT_EQ(okno->txtFiltr->Text().trimmed(), QStringLiteral("ab"));
        EXPECT_EQ(wywolania(QStringLiteral("F")).size(), wywolaniaPrzed + 2);
        okno->txtFiltr->setText(QString());
    }
}

} // namespace
