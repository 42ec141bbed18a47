// The main window's place over restarts on an X server with a window manager:
// the frame comes back where it was closed, as large as it was.
#include "PlikINI.h"
#include "kvtext.h"
#include "modal.h"
#include "vidora_fixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>
#include <ostream>

// Places and sizes as numbers in failure messages.
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << 'x' << s.height();
}

namespace {

// Why the X server or the window manager is not there; empty: both run.
std::string brakEkranu;

// Starts Xvfb on a display number it chooses itself, then openbox on it, and
// waits until openbox manages the screen. Answers the display, or empty with the reason.
QString uruchomEkran(QProcess& xvfb, QProcess& openbox) {
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000)) {
        brakEkranu = "Xvfb cannot be started: " + xvfb.errorString().toStdString();
        return {};
    }
    QByteArray numer;
    for (int i = 0; i < 100 && !numer.contains('\n'); ++i) {
        xvfb.waitForReadyRead(100);
        numer += xvfb.readAllStandardOutput();
    }
    if (!numer.contains('\n')) {
        brakEkranu = "Xvfb did not tell its display number";
        return {};
    }
    const QString ekran = u':' + QString::fromLatin1(numer.trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), ekran);
    openbox.setProcessEnvironment(env);
    openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!openbox.waitForStarted(5000)) {
        brakEkranu = "openbox cannot be started: " + openbox.errorString().toStdString();
        return {};
    }
    // A window manager names itself on the root window once it manages the screen.
    for (int i = 0; i < 100; ++i) {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (!xprop.waitForFinished(5000)) {
            brakEkranu = "xprop cannot be run: " + xprop.errorString().toStdString();
            return {};
        }
        if (xprop.readAllStandardOutput().contains("window id"))
            return ekran;
        QThread::msleep(100);
    }
    brakEkranu = "openbox did not take the screen";
    return {};
}

class OknoX11 : public VidoraTest {
protected:
    void SetUp() override {
        if (!brakEkranu.empty()) {
            // On the build server the X server is part of the test: missing, it fails.
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << brakEkranu;
            GTEST_SKIP() << brakEkranu;
        }
        VidoraTest::SetUp();
    }
    QString ini() const { return folder() + QStringLiteral("/VIDORA.INI"); }
    void zapiszOkno(const QString& okno) {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::toAnsi(QStringLiteral("[OKNO]=") + okno + QStringLiteral("\r\n")));
    }
    QString zapisaneOkno() const {
        QFile f(ini());
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<brak>");
        for (const QString& l : kv::splitLines(kv::fromAnsi(f.readAll())))
            if (l.startsWith(QStringLiteral("[OKNO]=")))
                return l.mid(7);
        return QStringLiteral("<brak>");
    }
    // Started and framed by the window manager, its place settled.
    std::unique_ptr<frmRoot> pokaz() {
        auto okno = uruchom();
        if (!okno)
            return okno;
        EXPECT_TRUE(kvtest::waitFor([&] {
            return okno->windowHandle() && okno->windowHandle()->isExposed() &&
                   okno->frameGeometry() != okno->geometry();
        }));
        ustal(*okno);
        return okno;
    }
    // The window manager's answers come in a few steps: waits until nothing moves.
    static void ustal(QWidget& okno) {
        QRect przedtem;
        for (int i = 0; i < 50 && okno.frameGeometry() != przedtem; ++i) {
            przedtem = okno.frameGeometry();
            QTest::qWait(100);
        }
    }
    static void zamknij(std::unique_ptr<frmRoot>& okno) {
        auto k = odpowiedz(QStringLiteral("Yes"));
        okno->close();
        EXPECT_TRUE(k->byl);
        EXPECT_TRUE(okno->zakonczony());
        okno.reset();
    }
};

} // namespace

TEST_F(OknoX11, TenRestartsLeaveTheWindowWhereItWasClosed) {
    zapiszOkno(QStringLiteral("300 200 700 450"));
    QRect ramka(300, 200, 0, 0);
    QSize rozmiar(700, 450);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto okno = pokaz();
        ASSERT_TRUE(okno);
        EXPECT_EQ(okno->frameGeometry().topLeft(), ramka.topLeft());
        EXPECT_EQ(okno->size(), rozmiar);
        // Half-way the user puts it against the top of the screen, larger.
        if (i == 4) {
            okno->resize(760, 480);
            okno->move(96, 0);
            ustal(*okno);
            EXPECT_EQ(okno->frameGeometry().topLeft(), QPoint(96, 0));
        }
        ramka = okno->frameGeometry();
        rozmiar = okno->size();
        zamknij(okno);
        EXPECT_EQ(zapisaneOkno(), QStringLiteral("%1 %2 %3 %4")
                                      .arg(ramka.x())
                                      .arg(ramka.y())
                                      .arg(rozmiar.width())
                                      .arg(rozmiar.height()));
    }
}

// A place whose title bar or most of it is off the screen comes back onto it;
// one the user can reach stays as it was.
TEST_F(OknoX11, APlaceOffTheScreenIsPulledBack) {
    struct Przypadek {
        const char* zapisane;
        QPoint ramka; // the frame's top-left after the start; (-1, -1): pulled back
    };
    const Przypadek przypadki[] = {
        {"100 -15 700 450", {-1, -1}},   {"96 0 700 450", {96, 0}},
        {"900 200 700 450", {900, 200}}, {"1000 200 700 450", {-1, -1}},
        {"-5000 300 700 450", {-1, -1}}, {"200 1000 700 450", {-1, -1}},
    };
    const QRect ekran = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.zapisane);
        zapiszOkno(QString::fromLatin1(p.zapisane));
        auto okno = pokaz();
        ASSERT_TRUE(okno);
        const QRect r = okno->frameGeometry();
        if (p.ramka != QPoint(-1, -1)) {
            EXPECT_EQ(r.topLeft(), p.ramka);
        } else {
            EXPECT_TRUE(ekran.contains(r))
                << r.x() << ' ' << r.y() << ' ' << r.width() << 'x' << r.height();
        }
        EXPECT_EQ(okno->size(), QSize(700, 450));
        zamknij(okno);
    }
}

int main(int argc, char** argv) {
    QProcess xvfb, openbox;
    const QString ekran = uruchomEkran(xvfb, openbox);
    if (ekran.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("DISPLAY", ekran.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int wynik = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        wynik = RUN_ALL_TESTS();
    }
    openbox.kill();
    openbox.waitForFinished(5000);
    xvfb.kill();
    xvfb.waitForFinished(5000);
    return wynik;
}
