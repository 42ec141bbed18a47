// The one-page grid of the main window: refill, layout, scroll bars, paging.
#include "Archiwum.h"
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Raport.h"
#include "XZmienne.h"
#include "frmPliki.h"
#include "frmRoot.h"
#include "kvtext.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <cmath>

namespace {

// What a window frame adds to the client area: the layout is reckoned in outer
// sizes, and these allowances make it fill the client area with a small margin.
constexpr int ramkaPoziomo = 4;
constexpr int ramkaPionowo = 30;

void ustawLewo(QWidget* w, int x) {
    w->move(x, w->y());
}
void ustawGore(QWidget* w, int y) {
    w->move(w->x(), y);
}
// A negative size cannot be set: that step is left out.
void ustawSzerokosc(QWidget* w, int s) {
    if (s >= 0)
        w->resize(s, w->height());
}
void ustawWysokosc(QWidget* w, int s) {
    if (s >= 0)
        w->resize(w->width(), s);
}

} // namespace

int frmRoot::liczbaWierszy() const {
    return Lista->rowCount();
}

void frmRoot::pokazStrone(int32_t p, int32_t h, int32_t z) {
    Lista->setUpdatesEnabled(false);
    Lista->setColumnWidth(0, static_cast<int>(std::lround(Lista->font().pointSizeF() * 256)));

    // Fit the rows: exactly the last one lies outside the visible area.
    const int wysokoscObszaru = Lista->height() - 2 * Lista->frameWidth();
    const int wysokoscWiersza = Lista->verticalHeader()->defaultSectionSize();
    const auto widoczny = [&](int r) { return (r + 1) * wysokoscWiersza <= wysokoscObszaru; };
    int r = Lista->rowCount();
    if (r < 1)
        r = 1;
    while (true) {
        if (widoczny(r - 1)) {
            ++r;
            if (!widoczny(r - 1))
                break;
        } else if (r > 1) {
            --r;
        } else {
            break;
        }
    }
    Lista->setRowCount(r);

    const int poczatek = std::max(0, h);
    int i = 0;
    // An empty list asks the engine for nothing.
    if (z > 0 && X.uchwytRaportu != 0) {
        QByteArray linia;
        for (; i <= r - 1 && p + i <= z; ++i) {
            X.wynikOperacji = Raport::GetReportLine(X.uchwytRaportu, linia, p + i);
            if (X.wynikOperacji != 0)
                break;
            QTableWidgetItem* komorka = Lista->item(i, 0);
            if (!komorka) {
                komorka = new QTableWidgetItem;
                Lista->setItem(i, 0, komorka);
            }
            komorka->setText(kv::fromAnsi(linia.mid(poczatek)));
            const qsizetype indeks = p + i;
            if (indeks >= 0 && indeks < X.zaznaczenia.size() && X.zaznaczenia.at(indeks)) {
                komorka->setForeground(X.kolorTekstuZaznaczenia);
                komorka->setBackground(X.kolorTlaZaznaczenia);
            } else {
                komorka->setData(Qt::ForegroundRole, QVariant());
                komorka->setData(Qt::BackgroundRole, QVariant());
            }
        }
    }
    for (; i < r; ++i)
        delete Lista->takeItem(i, 0);

    const int32_t pokazana = brakPasujacych ? 0 : z;
    QString tytul = X.nazwaProgramu + QStringLiteral(" - ") + QStringLiteral(" liczba linii : ") +
                    QString::number(pokazana);
    if (X.trybSzybkosci) {
        if (X.czasFiltru == 0)
            X.czasFiltru = 1;
        const double tempo = std::nearbyint(double(X.liniePomiaru) / X.czasFiltru * 1000.0);
        tytul += QStringLiteral(" Szybkosc filtru ") + QString::number(X.czasFiltru) +
                 QStringLiteral("ms Liczba linii/sekunde : ") + QString::number(qint64(tempo));
    }
    setWindowTitle(tytul);
    Lista->setUpdatesEnabled(true);
}

void frmRoot::ulozOkno() {
    const int W = width() + ramkaPoziomo;
    const int H = height() + ramkaPionowo;
    ustawLewo(txtFiltr, 3);
    ustawSzerokosc(txtFiltr, W - 27);
    ustawGore(cmdFiltr, txtFiltr->y());
    ustawLewo(cmdFiltr, txtFiltr->x() + txtFiltr->width() + 2);
    ustawLewo(Lista, 1);
    ustawGore(Lista, txtFiltr->height() + 5);
    ustawSzerokosc(Lista, txtFiltr->width() + 2);
    ustawWysokosc(Lista, H - 111);
    ustawGore(VScroll, txtFiltr->y() - 2 + cmdFiltr->height() + 2);
    ustawLewo(VScroll, Lista->x() + Lista->width() + 1);
    ustawWysokosc(VScroll, Lista->height() + 13);
    ustawGore(HScroll, Lista->y() + Lista->height());
    ustawSzerokosc(HScroll, W - 24);
    ustawGore(Frame, HScroll->y() + HScroll->height());
    ustawSzerokosc(Frame, W - 8);
    if (X.trybLiniiKomend) {
        ustawGore(cmdFiltr2, cmdDrukuj->y());
        ustawGore(cmdAbout, cmdDrukuj->y());
        ustawLewo(cmdFiltr2, cmdDrukuj->x() + cmdDrukuj->width() + 4);
        ustawLewo(cmdAbout, cmdDrukuj->x() + cmdDrukuj->width() + cmdFiltr2->width() + 8);
    }
    // Frame holds its controls in its own coordinates.
    ustawLewo(cmdZamknij, Frame->width() - cmdZamknij->width() - 5);
    ustawPolozenieKolumn();
}

// The filter line's columns stand over the grid's columns.
void frmRoot::ustawPolozenieKolumn() {
    const int margines = Lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Lista);
    const int tekstListy = Lista->x() + Lista->frameWidth() + margines + 1;
    txtFiltr->setTextMargin(tekstListy - txtFiltr->x());
}

// Ranges and large changes of both bars; a value above a new maximum moves down to it.
void frmRoot::ustawZakresy() {
    const int R = liczbaWierszy();
    HScroll->setRange(0, std::max(0, 255 - txtFiltr->VisibleChars()));
    VScroll->setRange(0, std::max(0, X.liczbaLinii - R + 2));
    VScroll->setPageStep(std::min(R - 1, VScroll->maximum()));
    HScroll->setPageStep(txtFiltr->VisibleChars());
}

// Refill, then fit both bars to the rows; a value that had to move down refills again.
void frmRoot::odswiezZZakresami() {
    const bool byl = zajety;
    zajety = true;
    pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    const int v = VScroll->value();
    const int h = HScroll->value();
    ustawZakresy();
    if (VScroll->value() != v || HScroll->value() != h) {
        if (HScroll->value() != txtFiltr->Offset())
            txtFiltr->setOffset(HScroll->value());
        pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    }
    zajety = byl;
}

void frmRoot::cmdOdczytaj_Click() {
    if (!X.trybLiniiKomend) {
        X.wynikOperacji = przegladajArchiwum(X.listaOdczytow);
        if (pokazStatusPliku(X.wynikOperacji, QString(), QString(), false)) {
            komunikat(QStringLiteral("Błąd odczytu plików Kolvara."), QMessageBox::Critical);
            zakonczProgram();
            return;
        }
        {
            frmPliki okno(this);
            okno.exec();
        }
        if (!X.daneWczytane) {
            pokazStrone(0, 0, 0);
            if (isVisible())
                Form_Activate();
            return;
        }
    }
    filtruj();
    pokazStatusRaportu(X.wynikOperacji, QString(), QString(), true);
    X.liniePomiaru = X.liczbaLinii;
    if (X.trybSzybkosci)
        setWindowTitle(X.nazwaProgramu + QStringLiteral(" - ") +
                       QStringLiteral(" liczba linii : ") + QString::number(X.liczbaLinii) +
                       QStringLiteral(" Speed ") + QString::number(X.czasFiltru));
    brakPasujacych = X.liczbaLinii == 0;
    if (brakPasujacych)
        X.liczbaLinii = 1;
    Lista->setEnabled(!brakPasujacych);
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    txtFiltr->setEnabled(true);
    pokazNaglowek();
    odswiezZZakresami();
    QCoreApplication::processEvents();
    if (isVisible())
        Form_Activate();
}

void frmRoot::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ulozOkno();
    odswiezZZakresami();
    if (!X.daneWczytane)
        pokazStrone(0, 0, 0);
}

void frmRoot::VScroll_Change() {
    if (zajety)
        return;
    zajety = true;
    pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    QCoreApplication::processEvents();
    zajety = false;
}

void frmRoot::HScroll_Change() {
    if (zajety)
        return;
    zajety = true;
    if (HScroll->value() != txtFiltr->Offset())
        txtFiltr->setOffset(HScroll->value());
    pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    zajety = false;
}

void frmRoot::stronaWGore() {
    const int v = VScroll->value();
    const int R = liczbaWierszy();
    VScroll->setValue(v - R > 0 ? v - (R - 2) : 0);
}

void frmRoot::stronaWDol() {
    const int v = VScroll->value();
    const int M = VScroll->maximum();
    const int R = liczbaWierszy();
    VScroll->setValue(v >= M || v + R - 2 > M ? M : v + R - 2);
}

// Page Up and Page Down of the vertical bar: one page step, one refill (also when
// the step changes nothing, as at the top).
bool frmRoot::klawiszVScroll(int klawisz) {
    if (zajety)
        return true;
    switch (klawisz) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        zajety = true;
        if (klawisz == Qt::Key_PageUp)
            stronaWGore();
        else
            stronaWDol();
        pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
        zajety = false;
        return true;
    default:
        return false;
    }
}

bool frmRoot::klawiszHScroll(int klawisz) {
    if (zajety)
        return true;
    switch (klawisz) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return klawiszVScroll(klawisz);
    default:
        return false;
    }
}

bool frmRoot::eventFilter(QObject* obiekt, QEvent* zdarzenie) {
    if (zdarzenie->type() == QEvent::KeyPress) {
        const int klawisz = static_cast<QKeyEvent*>(zdarzenie)->key();
        if (obiekt == VScroll)
            return klawiszVScroll(klawisz);
        if (obiekt == HScroll)
            return klawiszHScroll(klawisz);
    }
    return QWidget::eventFilter(obiekt, zdarzenie);
}
