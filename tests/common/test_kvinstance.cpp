// A viewer answers the request to show its window only once that window is on screen.
#include "kvinstance.h"
#include "modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// This process plays the viewer, with a window that shows when the test says.
struct Przegladarka {
    QWidget okno;
    QObject sluchacz;
    Przegladarka() {
        kv::answerShowRequests(&sluchacz, [this] {
            if (!okno.isVisible())
                return false;
            okno.raise();
            okno.activateWindow();
            return true;
        });
    }
    ~Przegladarka() {
        QLocalServer::removeServer(kv::vidoraServerName(QCoreApplication::applicationPid()));
    }
};

} // namespace

TEST(PokazanieOkna, AnsweredOnceTheWindowIsShownAndItIsActive) {
    Przegladarka p;
    // The window comes up while the request waits, as after the viewer's splash.
    QTimer::singleShot(300, &p.okno, [&] { p.okno.show(); });
    EXPECT_TRUE(kv::askToShow(QCoreApplication::applicationPid(), 10000));
    EXPECT_TRUE(p.okno.isVisible());
    EXPECT_TRUE(kvtest::waitFor([&] { return p.okno.isActiveWindow(); }));
}

TEST(PokazanieOkna, NoAnswerWithinTheBoundWhileTheWindowStaysHidden) {
    Przegladarka p;
    QElapsedTimer czas;
    czas.start();
    EXPECT_FALSE(kv::askToShow(QCoreApplication::applicationPid(), 400));
    EXPECT_GE(czas.elapsed(), 390);
}

TEST(PokazanieOkna, NobodyListeningUnderTheProcessIdentifier) {
    // An identifier no process of ours listens under.
    EXPECT_FALSE(kv::askToShow(QCoreApplication::applicationPid() + 1000000, 300));
}
