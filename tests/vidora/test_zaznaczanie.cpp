// Marking report lines with the mouse, the list's keys and the typed switch code,
// with real mouse and key events on the list.
#include "OrvEditBox.h"
#include "Raport.h"
#include "modal.h"
#include "vidora_fixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

QList<int> zaznaczone() {
    QList<int> out;
    for (int i = 0; i < X.zaznaczenia.size(); ++i)
        if (X.zaznaczenia[i])
            out << i;
    return out;
}

QList<int> zakres(int od, int doLinii) {
    QList<int> out;
    for (int i = od; i <= doLinii; ++i)
        out << i;
    return out;
}

} // namespace

class Zaznaczanie : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        okno = uruchom(przygotujOdczyt());
        ASSERT_TRUE(okno);
        okno->resize(700, 500);
        okno->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
        lista = okno->Lista;
        ASSERT_GE(lista->liczbaWierszy(), 12);
    }
    // A readout of 1000 report lines, on the stand-in engine unless a test says otherwise.
    virtual QString przygotujOdczyt() {
        FAKE_SetLines(1000);
        return dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"));
    }
    QWidget* pole() const { return lista->viewport(); }
    QPoint punkt(int r) const {
        return {40, lista->rowViewportPosition(r) + lista->rowHeight(r) / 2};
    }
    // Grid row of a report line on the current page.
    int wiersz(int linia) const { return linia - lista->VScroll->value(); }
    void klik(int linia, Qt::KeyboardModifiers klawisze = Qt::NoModifier) {
        QTest::mousePress(pole(), Qt::LeftButton, klawisze, punkt(wiersz(linia)));
        QTest::mouseRelease(pole(), Qt::LeftButton, klawisze, punkt(wiersz(linia)));
    }
    // What the toolkit delivers for a double click: press, release, press, double
    // click, release.
    void dwuklik(int linia) {
        const QPoint p = punkt(wiersz(linia));
        QTest::mousePress(pole(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(pole(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mousePress(pole(), Qt::LeftButton, Qt::NoModifier, p);
        QMouseEvent podwojne(QEvent::MouseButtonDblClick, p, pole()->mapToGlobal(p), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pole(), &podwojne);
        QTest::mouseRelease(pole(), Qt::LeftButton, Qt::NoModifier, p);
    }
    void ciagnij(int od, int doLinii) {
        QTest::mousePress(pole(), Qt::LeftButton, Qt::NoModifier, punkt(wiersz(od)));
        const int krok = doLinii > od ? 1 : -1;
        for (int l = od + krok; l != doLinii + krok; l += krok)
            QTest::mouseMove(pole(), punkt(wiersz(l)));
        QTest::mouseRelease(pole(), Qt::LeftButton, Qt::NoModifier, punkt(wiersz(doLinii)));
    }
    bool pomalowany(int r) const {
        const QTableWidgetItem* k = lista->item(r, 0);
        return k && k->background().color() == X.kolorTlaZaznaczenia &&
               k->data(Qt::BackgroundRole).isValid();
    }

    std::unique_ptr<frmRoot> okno;
    ::Lista* lista = nullptr;
};

// The gestures on the stand-in engine and on the real one, over a real readout file.
class ZaznaczanieNaSilniku : public Zaznaczanie, public ::testing::WithParamInterface<bool> {
protected:
    QString przygotujOdczyt() override {
        if (!GetParam())
            return Zaznaczanie::przygotujOdczyt();
        X.bibliotekaRaportu = QStringLiteral(KV_BIN_DIR "/libvorlib.so");
        QByteArray tresc;
        for (int i = 0; i < 1000; ++i)
            tresc += QStringLiteral("Linia testowa %1\r\n").arg(i, 4, 10, QChar(u'0')).toLatin1();
        return dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"), tresc);
    }
};
INSTANTIATE_TEST_SUITE_P(Silniki, ZaznaczanieNaSilniku, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Prawdziwy" : "Zastepczy"; });

TEST_P(ZaznaczanieNaSilniku, LineCountOfTheReadout) {
    EXPECT_EQ(X.liczbaLinii, 1000);
    if (GetParam()) {
        QByteArray linia;
        ASSERT_EQ(Raport::GetReportLine(X.uchwytRaportu, linia, 999), 0);
        EXPECT_TRUE(linia.startsWith("Linia testowa 0999"));
    }
}

TEST_P(ZaznaczanieNaSilniku, ClicksWithAndWithoutCtrl) {
    klik(3, Qt::ControlModifier);
    klik(7, Qt::ControlModifier);
    EXPECT_EQ(zaznaczone(), QList<int>({3, 7}));
    klik(5);
    EXPECT_EQ(zaznaczone(), QList<int>({5}));
    EXPECT_TRUE(pomalowany(5));
    EXPECT_FALSE(pomalowany(3));

    klik(3, Qt::ControlModifier);
    klik(9, Qt::ControlModifier);
    EXPECT_EQ(zaznaczone(), QList<int>({3, 5, 9}));
    klik(5, Qt::ControlModifier);
    EXPECT_EQ(zaznaczone(), QList<int>({3, 9}));
    EXPECT_EQ(lista->wierszKotwicy, -1);
}

TEST_P(ZaznaczanieNaSilniku, ClickOnAMarkedLineClearsEveryMarkAlsoOutOfView) {
    klik(2);
    lista->VScroll->setValue(50);
    klik(51, Qt::ControlModifier);
    EXPECT_EQ(zaznaczone(), QList<int>({2, 51}));
    klik(51);
    EXPECT_TRUE(zaznaczone().isEmpty());
    EXPECT_FALSE(pomalowany(wiersz(51)));
}

TEST_P(ZaznaczanieNaSilniku, ShiftClickExtendsFromTheLastClick) {
    klik(15, Qt::ControlModifier);
    klik(10, Qt::ControlModifier);
    klik(4, Qt::ShiftModifier);
    QList<int> oczekiwane = zakres(4, 10);
    oczekiwane << 15;
    EXPECT_EQ(zaznaczone(), oczekiwane);
    for (int l = 4; l <= 10; ++l)
        EXPECT_TRUE(pomalowany(wiersz(l))) << l;
    // The anchor stays at 10: with the marks cleared (the same filter again keeps
    // the anchor), a second Shift click marks from line 10, not from line 4.
    EXPECT_EQ(lista->liniaKlikniecia, 10);
    okno->zastosujDefinicje(okno->txtFiltr->Text());
    ASSERT_TRUE(zaznaczone().isEmpty());
    klik(12, Qt::ShiftModifier);
    EXPECT_EQ(zaznaczone(), zakres(10, 12));
    klik(8, Qt::ShiftModifier);
    EXPECT_EQ(zaznaczone(), zakres(8, 12));
}

// Only Ctrl alone keeps the other marks; Ctrl with another key acts as a
// plain click, and Shift with another key is no Shift click.
TEST_P(ZaznaczanieNaSilniku, CtrlOrShiftWithAnotherKeyIsAPlainClick) {
    const Qt::KeyboardModifiers przypadki[] = {
        Qt::ControlModifier | Qt::AltModifier,
        Qt::ControlModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::MetaModifier,
        Qt::ShiftModifier | Qt::AltModifier,
    };
    for (const Qt::KeyboardModifiers klawisze : przypadki) {
        SCOPED_TRACE(static_cast<int>(klawisze));
        klik(3);
        klik(5, Qt::ControlModifier);
        ASSERT_EQ(zaznaczone(), QList<int>({3, 5}));
        klik(9, klawisze);
        EXPECT_EQ(zaznaczone(), QList<int>({9}));
        EXPECT_EQ(lista->liniaKlikniecia, 9);
    }
}

TEST_P(ZaznaczanieNaSilniku, ShiftClickBeforeAnyClickStartsAtTheFirstLine) {
    klik(6, Qt::ShiftModifier);
    EXPECT_EQ(zaznaczone(), zakres(0, 6));
}

TEST_P(ZaznaczanieNaSilniku, DragMarksAndDragFromAMarkedLineUnmarks) {
    ciagnij(2, 6);
    EXPECT_EQ(zaznaczone(), zakres(2, 6));
    ciagnij(4, 1);
    EXPECT_EQ(zaznaczone(), QList<int>({5, 6}));
    EXPECT_FALSE(pomalowany(wiersz(2)));
}

// Held past an edge, a drag moves the report a line at a time and marks the
// lines it brings in; the half-hidden last row is never marked unseen.
TEST_P(ZaznaczanieNaSilniku, DragPastAnEdgeScrollsAndMarksWhatComesIn) {
    const int widoczne = [&] {
        int r = 0;
        while ((r + 1) * lista->rowHeight(0) <= pole()->height())
            ++r;
        return r;
    }();
    ASSERT_GE(widoczne, 12);
    // The pointer stays somewhere, the button held, until the report has moved by `o`.
    const auto czekaj = [&](int o) {
        const int v0 = lista->VScroll->value();
        for (int i = 0; i < 200 && std::abs(lista->VScroll->value() - v0) < o; ++i)
            QTest::qWait(10);
    };
    for (const int ponizej : {lista->rowHeight(0) * widoczne + 1, pole()->height() + 20}) {
        SCOPED_TRACE(ponizej);
        okno->zastosujDefinicje(okno->txtFiltr->Text());
        lista->VScroll->setValue(0);
        const QPoint pod(40, ponizej);
        QTest::mousePress(pole(), Qt::LeftButton, Qt::NoModifier, punkt(wiersz(5)));
        QTest::mouseMove(pole(), pod);
        // At once, before any step: up to the last whole row, not the half-hidden one.
        EXPECT_EQ(zaznaczone(), zakres(5, widoczne - 1));
        czekaj(6);
        QTest::mouseRelease(pole(), Qt::LeftButton, Qt::NoModifier, pod);
        const int v = lista->VScroll->value();
        EXPECT_GE(v, 6);
        EXPECT_EQ(zaznaczone(), zakres(5, v + widoczne - 1));
        EXPECT_TRUE(pomalowany(widoczne - 1));
        // Released: the report stays where it is.
        QTest::qWait(150);
        EXPECT_EQ(lista->VScroll->value(), v);
        EXPECT_EQ(lista->wierszKotwicy, -1);
    }

    // Upwards, from a marked line: unmarks down to the line that came in last.
    okno->zastosujDefinicje(okno->txtFiltr->Text());
    lista->VScroll->setValue(100);
    ciagnij(100, 110);
    ASSERT_EQ(zaznaczone(), zakres(100, 110));
    QTest::mousePress(pole(), Qt::LeftButton, Qt::NoModifier, punkt(wiersz(108)));
    QTest::mouseMove(pole(), QPoint(40, -5));
    czekaj(5);
    QTest::mouseRelease(pole(), Qt::LeftButton, Qt::NoModifier, QPoint(40, -5));
    const int v = lista->VScroll->value();
    EXPECT_LE(v, 95);
    for (int l = v; l <= 110; ++l)
        EXPECT_EQ(X.zaznaczenia[l], l > 108) << l;
}

TEST_P(ZaznaczanieNaSilniku, DoubleClickTogglesAfterTheClick) {
    // The first click marks line 3 alone, the double click toggles it off again.
    klik(7);
    dwuklik(3);
    EXPECT_TRUE(zaznaczone().isEmpty());
    EXPECT_EQ(lista->wierszKotwicy, -1);
    // On a marked line: the click clears every mark, the double click marks it again.
    klik(5);
    klik(8, Qt::ControlModifier);
    dwuklik(5);
    EXPECT_EQ(zaznaczone(), QList<int>({5}));
}

TEST_F(Zaznaczanie, MarksSurviveScrollingAndGoWithANewFilterOrLoad) {
    klik(3);
    klik(5, Qt::ControlModifier);
    lista->VScroll->setValue(100);
    EXPECT_FALSE(pomalowany(0));
    lista->VScroll->setValue(0);
    EXPECT_TRUE(pomalowany(3));
    EXPECT_TRUE(pomalowany(5));
    EXPECT_FALSE(pomalowany(4));

    okno->txtFiltr->setText(QStringLiteral("x"));
    EXPECT_TRUE(zaznaczone().isEmpty());
    EXPECT_FALSE(pomalowany(3));
    klik(3);
    okno->cmdOdczytaj_Click();
    EXPECT_TRUE(zaznaczone().isEmpty());
}

// The same definition again (from the named filters) clears the marks too.
TEST_F(Zaznaczanie, SameFilterAgainClearsTheMarks) {
    okno->txtFiltr->setText(QStringLiteral("linia"));
    klik(3);
    const int filtry = static_cast<int>(wywolania(QStringLiteral("F")).size());
    okno->zastosujDefinicje(QStringLiteral("linia"));
    EXPECT_TRUE(zaznaczone().isEmpty());
    EXPECT_EQ(wywolania(QStringLiteral("F")).size(), filtry + 1);
}

TEST_F(Zaznaczanie, ReleaseOverARowWithoutALineEndsTheGesture) {
    FAKE_SetLines(5);
    okno->txtFiltr->setText(QStringLiteral("krotki"));
    QTest::mousePress(pole(), Qt::LeftButton, Qt::NoModifier, punkt(1));
    QTest::mouseMove(pole(), punkt(2));
    QTest::mouseMove(pole(), punkt(8));
    QTest::mouseRelease(pole(), Qt::LeftButton, Qt::NoModifier, punkt(8));
    EXPECT_EQ(lista->wierszKotwicy, -1);
    EXPECT_EQ(zaznaczone(), QList<int>({1, 2}));
    // A move with no press in progress changes nothing.
    QTest::mouseMove(pole(), punkt(4));
    EXPECT_EQ(zaznaczone(), QList<int>({1, 2}));
}

// Nothing matched: the count is raised to 1, but no row holds a line.
TEST_F(Zaznaczanie, NoRowHoldsALineWhenNothingMatched) {
    FAKE_SetLines(0);
    okno->txtFiltr->setText(QStringLiteral("nic"));
    EXPECT_EQ(X.liczbaLinii, 1);
    okno->Form_Activate();
    lista->setEnabled(true);
    klik(0);
    klik(0, Qt::ShiftModifier);
    dwuklik(0);
    EXPECT_TRUE(zaznaczone().isEmpty());
}

TEST_F(Zaznaczanie, ListKeysMoveTheView) {
    lista->setFocus();
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Down);
    EXPECT_EQ(lista->VScroll->value(), 2);
    QTest::keyClick(lista, Qt::Key_Up);
    EXPECT_EQ(lista->VScroll->value(), 1);
    QTest::keyClick(lista, Qt::Key_Right);
    EXPECT_EQ(lista->HScroll->value(), 1);
    EXPECT_EQ(okno->txtFiltr->Offset(), 1);
    QTest::keyClick(lista, Qt::Key_Left);
    QTest::keyClick(lista, Qt::Key_Left);
    EXPECT_EQ(lista->HScroll->value(), 0);
    QTest::keyClick(lista, Qt::Key_End);
    EXPECT_EQ(lista->VScroll->value(), lista->VScroll->maximum());
    QTest::keyClick(lista, Qt::Key_Home);
    EXPECT_EQ(lista->VScroll->value(), 0);
    QTest::keyClick(lista, Qt::Key_PageDown);
    EXPECT_EQ(lista->VScroll->value(), lista->liczbaWierszy() - 2);
    // The grid keeps no cursor of its own.
    EXPECT_EQ(lista->verticalScrollBar()->value(), 0);
}

// A key that arrives while a scroll bar's refill lets events run is ignored.
TEST_F(Zaznaczanie, KeysDuringARefillAreIgnored) {
    QKeyEvent* dol = new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::postEvent(lista, dol);
    lista->VScroll->setValue(10);
    EXPECT_EQ(lista->VScroll->value(), 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(lista->VScroll->value(), 10);
}

TEST_F(Zaznaczanie, TypedSwitchCodeTurnsOnTheSpeedReadOut) {
    const auto wpisz = [&](const QString& znaki) {
        for (QChar c : znaki)
            QTest::keyClick(lista, c.toLatin1());
    };
    // Shift spoils the word, although it has no character.
    klik(0);
    QTest::keyClick(lista, Qt::Key_T, Qt::ShiftModifier);
    wpisz(QStringLiteral("urbo"));
    EXPECT_FALSE(X.trybSzybkosci);
    // Any other key first spoils it too, also a long word that ends in the code.
    lista->clearFocus();
    klik(0);
    wpisz(QStringLiteral("xturbo"));
    EXPECT_FALSE(X.trybSzybkosci);

    lista->clearFocus();
    klik(0);
    auto k = odpowiedz();
    wpisz(QStringLiteral("turbo"));
    EXPECT_TRUE(X.trybSzybkosci);
    EXPECT_EQ(k->tekst, QStringLiteral("cheat enabled :) SPEEEEEED... "));
    EXPECT_EQ(k->tytul, QStringLiteral("Vidora"));
    X.czasFiltru = 40;
    X.liniePomiaru = 1250;
    lista->VScroll->setValue(3);
    EXPECT_EQ(okno->windowTitle(),
              QStringLiteral("Vidora -  liczba linii : 1000 Szybkosc filtru 40ms Liczba "
                             "linii/sekunde : 31250"));
    // Auto-repeated releases add nothing; the code again switches it off.
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    lista->clearFocus();
    klik(0);
    QTest::keyEvent(QTest::Release, lista, Qt::Key_T, Qt::NoModifier);
    QKeyEvent powtorka(QEvent::KeyRelease, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"), true);
    QApplication::sendEvent(lista, &powtorka);
    wpisz(QStringLiteral("urbo"));
    EXPECT_FALSE(X.trybSzybkosci);
}

// One wheel notch moves the report three lines; the grid itself never scrolls.
TEST_F(Zaznaczanie, WheelMovesTheReportNotTheGrid) {
    const QPoint srodek = punkt(2);
    QWheelEvent kolko(srodek, pole()->mapToGlobal(srodek), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pole(), &kolko);
    EXPECT_EQ(lista->VScroll->value(), 3);
    EXPECT_EQ(lista->verticalScrollBar()->value(), 0);
    EXPECT_EQ(lista->item(0, 0)->text(), QStringLiteral("linia 0000003"));
    EXPECT_EQ(lista->rowViewportPosition(0), 0);
}

// The bar moved again while its page was being filled: the page follows.
TEST_F(Zaznaczanie, PageFollowsAFastDrag) {
    QScrollBar* pasek = lista->VScroll;
    QMetaObject::invokeMethod(
        pasek, [pasek] { pasek->setValue(500); }, Qt::QueuedConnection);
    pasek->setValue(100);
    EXPECT_EQ(pasek->value(), 500);
    EXPECT_EQ(lista->item(0, 0)->text(), QStringLiteral("linia 0000500"));
    // A click marks the line the user sees.
    klik(502);
    EXPECT_EQ(zaznaczone(), QList<int>({502}));
}
