#include "Lista.h"

#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Raport.h"
#include "XZmienne.h"
#include "kvtext.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Pixels between a row's left edge and its first character column.
constexpr int marginesTekstu = 3;
// Lines a wheel notch moves, as the desktop does by default.
constexpr int linieNaZabek = 3;
constexpr int katZabka = 120;
// A line every this many milliseconds while a drag is held past an edge, as lists scroll.
constexpr int odstepPrzewijania = 50;

// Paints a row character by character at the filter line's pitch, so that
// column n of a report line stands exactly under column n of the filter line
// whatever the font's own advances are. No focus frame: the marks are the
// only selection shown.
class RysowanieWiersza : public QStyledItemDelegate {
public:
    explicit RysowanieWiersza(QTableWidget* lista) : QStyledItemDelegate(lista), lista(lista) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opcje,
               const QModelIndex& indeks) const override {
        const QRect r = opcje.rect;
        const QVariant tlo = indeks.data(Qt::BackgroundRole);
        p->fillRect(r, tlo.isValid() ? tlo.value<QBrush>() : opcje.palette.brush(QPalette::Base));
        const QString tekst = indeks.data(Qt::DisplayRole).toString();
        if (tekst.isEmpty())
            return;
        const QVariant kolor = indeks.data(Qt::ForegroundRole);
        const QPalette::ColorGroup grupa =
            lista->isEnabled() ? QPalette::Active : QPalette::Disabled;
        p->setPen(kolor.isValid() && lista->isEnabled()
                      ? kolor.value<QBrush>().color()
                      : opcje.palette.color(grupa, QPalette::Text));
        p->setFont(lista->font());
        const QFontMetrics fm(lista->font());
        const int cw = OrvEditBox::CharWidth(lista->font());
        const int y = r.y() + (r.height() - fm.height()) / 2 + fm.ascent();
        const int widoczne =
            std::min<int>(static_cast<int>(tekst.size()), lista->viewport()->width() / cw + 2);
        for (int i = 0; i < widoczne; ++i) {
            const QChar c = tekst.at(i);
            if (c != u' ')
                p->drawText(r.x() + marginesTekstu + i * cw, y, QString(c));
        }
    }

private:
    QTableWidget* lista;
};

} // namespace

Lista::Lista(QWidget* okno, OrvEditBox* filtr) : QTableWidget(okno), filtr(filtr) {
    setObjectName(QStringLiteral("Lista"));
    setColumnCount(1);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new RysowanieWiersza(this));
    ustawCzcionke(filtr->font());

    VScroll = new QScrollBar(Qt::Vertical, okno);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    VScroll->setFocusPolicy(Qt::StrongFocus);
    HScroll = new QScrollBar(Qt::Horizontal, okno);
    HScroll->setObjectName(QStringLiteral("HScroll"));
    HScroll->setFocusPolicy(Qt::StrongFocus);
    VScroll->setRange(0, 0);
    HScroll->setRange(0, 0);
    connect(VScroll, &QScrollBar::valueChanged, this, &Lista::VScroll_Change);
    connect(HScroll, &QScrollBar::valueChanged, this, &Lista::HScroll_Change);
    VScroll->installEventFilter(this);
    HScroll->installEventFilter(this);

    przewijanie = new QTimer(this);
    przewijanie->setInterval(odstepPrzewijania);
    connect(przewijanie, &QTimer::timeout, this, &Lista::krokPrzewijania);
}

void Lista::ustawCzcionke(const QFont& czcionka) {
    setFont(czcionka);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(czcionka).height() + 2);
}

int Lista::lewaKrawedzTekstu() const {
    return frameWidth() + marginesTekstu;
}

int Lista::liczbaWierszy() const {
    return rowCount();
}

int Lista::v() const {
    return VScroll->value();
}

// The grid's own offsets stay 0: its first row is always report line v.
void Lista::wyzerujWlasnePrzewijanie() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void Lista::pokazStrone(int32_t p, int32_t h, int32_t z) {
    setUpdatesEnabled(false);
    // The column is as wide as 256 characters of the largest font in use.
    setColumnWidth(0, static_cast<int>(std::lround(font().pointSizeF() * 256)));

    // Fit the rows: exactly the last one lies outside the visible area.
    const int wysokoscObszaru = height() - 2 * frameWidth();
    const int wysokoscWiersza = verticalHeader()->defaultSectionSize();
    const auto widoczny = [&](int r) { return (r + 1) * wysokoscWiersza <= wysokoscObszaru; };
    int r = std::max(1, rowCount());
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
    setRowCount(r);

    const int poczatek = std::max(0, h);
    int i = 0;
    // An empty list asks the engine for nothing.
    if (z > 0 && X.uchwytRaportu != 0) {
        QByteArray linia;
        for (; i <= r - 1 && p + i <= z; ++i) {
            if (Raport::GetReportLine(X.uchwytRaportu, linia, p + i) != VRL_OK)
                break;
            QTableWidgetItem* komorka = item(i, 0);
            if (!komorka) {
                komorka = new QTableWidgetItem;
                setItem(i, 0, komorka);
            }
            komorka->setText(kv::fromAnsi(linia.mid(poczatek)));
            pomalujWiersz(i);
        }
    }
    for (; i < r; ++i)
        delete takeItem(i, 0);
    wyzerujWlasnePrzewijanie();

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
    window()->setWindowTitle(tytul);
    setUpdatesEnabled(true);
}

void Lista::ustawZakresy() {
    const int R = liczbaWierszy();
    HScroll->setRange(0, std::max(0, OrvEditBox::MaxLength - 1 - filtr->VisibleChars()));
    // The first line shown is never past the last line, however few rows there are.
    int M = std::max(0, X.liczbaLinii - R + 2);
    if (X.liczbaLinii > 0)
        M = std::min(M, X.liczbaLinii - 1);
    VScroll->setRange(0, M);
    VScroll->setPageStep(std::max(0, std::min(R - 1, M)));
    HScroll->setPageStep(filtr->VisibleChars());
}

void Lista::odswiezZZakresami() {
    const bool byl = zajety;
    zajety = true;
    pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    const int pv = VScroll->value();
    const int ph = HScroll->value();
    ustawZakresy();
    if (VScroll->value() != pv || HScroll->value() != ph) {
        if (HScroll->value() != filtr->Offset())
            filtr->setOffset(HScroll->value());
        pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    }
    zajety = byl;
}

void Lista::poFiltrze() {
    brakPasujacych = X.liczbaLinii == 0;
    if (brakPasujacych)
        X.liczbaLinii = 1;
    setEnabled(!brakPasujacych);
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    // A gesture begun on the old lines does not go on over the new ones.
    wierszKotwicy = -1;
    odswiezZZakresami();
}

void Lista::bezDanych() {
    X.liczbaLinii = 0;
    X.zaznaczenia.clear();
    brakPasujacych = false;
    wierszKotwicy = -1;
    const bool byl = zajety;
    zajety = true;
    ustawZakresy();
    pokazStrone(0, 0, 0);
    zajety = byl;
}

// Refills until the page shows what the bars show: a bar moved while the page
// was being filled (a fast drag) is caught up with.
void Lista::VScroll_Change() {
    if (zajety)
        return;
    zajety = true;
    int pv = 0;
    int ph = 0;
    do {
        pv = VScroll->value();
        ph = HScroll->value();
        if (ph != filtr->Offset())
            filtr->setOffset(ph);
        pokazStrone(pv, ph, X.liczbaLinii);
        QCoreApplication::processEvents();
    } while (VScroll->value() != pv || HScroll->value() != ph);
    zajety = false;
}

void Lista::HScroll_Change() {
    if (zajety)
        return;
    zajety = true;
    if (HScroll->value() != filtr->Offset())
        filtr->setOffset(HScroll->value());
    pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
    zajety = false;
}

// A page is one line less than the visible rows, and at least one line.
void Lista::stronaWGore() {
    const int v0 = VScroll->value();
    const int R = liczbaWierszy();
    const int krok = std::max(1, R - 2);
    VScroll->setValue(v0 - R > 0 ? v0 - krok : 0);
}

void Lista::stronaWDol() {
    const int v0 = VScroll->value();
    const int M = VScroll->maximum();
    const int krok = std::max(1, liczbaWierszy() - 2);
    VScroll->setValue(v0 >= M || v0 + krok > M ? M : v0 + krok);
}

// Page Up and Page Down: one page step, one refill (also when the step changes
// nothing, as at the top).
bool Lista::klawiszVScroll(int klawisz) {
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

bool Lista::klawiszHScroll(int klawisz) {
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

bool Lista::klawiszNawigacji(int klawisz) {
    switch (klawisz) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return false;
    }
    if (zajety)
        return true;
    // A bar keeps its value within its range: one step past an end changes nothing.
    const auto krok = [](QScrollBar* pasek, int o) { pasek->setValue(pasek->value() + o); };
    switch (klawisz) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        krok(VScroll, klawisz == Qt::Key_Up ? -1 : 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        krok(HScroll, klawisz == Qt::Key_Left ? -1 : 1);
        break;
    case Qt::Key_Home:
        VScroll->setValue(0);
        break;
    case Qt::Key_End:
        VScroll->setValue(VScroll->maximum());
        break;
    default:
        klawiszVScroll(klawisz);
        break;
    }
    return true;
}

bool Lista::eventFilter(QObject* obiekt, QEvent* zdarzenie) {
    if (zdarzenie->type() == QEvent::KeyPress) {
        const int klawisz = static_cast<QKeyEvent*>(zdarzenie)->key();
        if (obiekt == VScroll)
            return klawiszVScroll(klawisz);
        if (obiekt == HScroll)
            return klawiszHScroll(klawisz);
    }
    return QTableWidget::eventFilter(obiekt, zdarzenie);
}

bool Lista::wierszMaLinie(int r) const {
    if (brakPasujacych || r < 0 || r >= rowCount())
        return false;
    const qsizetype linia = qsizetype(r) + v();
    return linia <= X.liczbaLinii - 1 && linia < X.zaznaczenia.size();
}

int Lista::wierszPod(const QPoint& punkt) const {
    return rowAt(punkt.y());
}

void Lista::zaznacz(int32_t linia, bool tak) {
    if (linia >= 0 && linia < X.zaznaczenia.size())
        X.zaznaczenia[linia] = tak;
}

void Lista::pomalujWiersz(int r) {
    QTableWidgetItem* komorka = item(r, 0);
    if (!komorka)
        return;
    const qsizetype linia = qsizetype(r) + v();
    if (linia >= 0 && linia < X.zaznaczenia.size() && X.zaznaczenia.at(linia)) {
        komorka->setForeground(X.kolorTekstuZaznaczenia);
        komorka->setBackground(X.kolorTlaZaznaczenia);
    } else {
        komorka->setData(Qt::ForegroundRole, QVariant());
        komorka->setData(Qt::BackgroundRole, QVariant());
    }
}

void Lista::zaznaczWiersze(int od, int doWiersza, bool tak) {
    setUpdatesEnabled(false);
    for (int k = std::min(od, doWiersza); k <= std::max(od, doWiersza); ++k) {
        zaznacz(k + v(), tak);
        pomalujWiersz(k);
    }
    setUpdatesEnabled(true);
    Q_EMIT zmianaZaznaczen();
}

// Toggles the line of row r; a line that was marked makes the gesture unmark.
void Lista::przelacz(int r) {
    const int32_t linia = r + v();
    const bool byla = X.zaznaczenia.at(linia);
    zaznacz(linia, !byla);
    pomalujWiersz(r);
    odznaczanie = byla;
    Q_EMIT zmianaZaznaczen();
}

void Lista::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    samoKlikniecie = true;
    const int r = wierszPod(e->position().toPoint());
    if (!wierszMaLinie(r))
        return;
    przelacz(r);
    wierszKotwicy = r;
}

int Lista::ostatniWidocznyWiersz() const {
    const int wysokosc = verticalHeader()->defaultSectionSize();
    return std::min(wysokosc > 0 ? viewport()->height() / wysokosc - 1 : -1, rowCount() - 1);
}

int Lista::wierszCiagniecia(const QPoint& punkt, int* kierunek) const {
    const int ostatni = ostatniWidocznyWiersz();
    int k = 0;
    int r = wierszPod(punkt);
    if (punkt.y() < 0) {
        k = -1;
        r = 0;
    } else if (ostatni >= 0 &&
               punkt.y() >= (ostatni + 1) * verticalHeader()->defaultSectionSize()) {
        // On the half-hidden last row or below the list: the report moves up
        // under the pointer instead of marking a line the user cannot see.
        k = 1;
        r = ostatni;
    }
    if (kierunek)
        *kierunek = k;
    return r;
}

void Lista::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (e->buttons() == Qt::NoButton || wierszKotwicy == -1)
        return;
    int kierunek = 0;
    const int r = wierszCiagniecia(e->position().toPoint(), &kierunek);
    kierunekPrzewijania = kierunek;
    if (kierunek == 0)
        przewijanie->stop();
    else if (!przewijanie->isActive())
        przewijanie->start();
    if (!wierszMaLinie(r) || r == wierszKotwicy)
        return;
    samoKlikniecie = false;
    zaznaczWiersze(r, wierszKotwicy, !odznaczanie);
    wierszKotwicy = r;
}

void Lista::krokPrzewijania() {
    // The release ends the drag (wierszKotwicy -1), also one outside the list.
    if (wierszKotwicy == -1 || kierunekPrzewijania == 0 || zajety) {
        przewijanie->stop();
        return;
    }
    const int32_t ostatniaLinia = wierszKotwicy + v();
    const int v0 = VScroll->value();
    VScroll->setValue(v0 + kierunekPrzewijania);
    // The refill lets events run: a release there has ended the drag.
    if (wierszKotwicy == -1)
        return;
    if (VScroll->value() == v0) {
        // At the end of the report: nothing more comes in.
        przewijanie->stop();
        return;
    }
    const int brzeg = kierunekPrzewijania < 0 ? 0 : ostatniWidocznyWiersz();
    if (!wierszMaLinie(brzeg))
        return;
    samoKlikniecie = false;
    // The line at the edge before the step is now one row further in.
    zaznaczWiersze(ostatniaLinia - v(), brzeg, !odznaczanie);
    wierszKotwicy = brzeg;
}

void Lista::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    przewijanie->stop();
    kierunekPrzewijania = 0;
    if (wierszKotwicy == -1)
        return;
    // Past an edge the release stands for the edge row, as the drag did.
    const int r = wierszCiagniecia(e->position().toPoint());
    // A release over a row without a line still ends the gesture.
    if (wierszMaLinie(r)) {
        const Qt::KeyboardModifiers klawisze =
            e->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const int32_t linia = r + v();
        if (klawisze == Qt::ShiftModifier) {
            odznaczanie = false;
            samoKlikniecie = false;
            // The anchor may come from a longer filter result than this one.
            const int32_t ostatnia = static_cast<int32_t>(X.zaznaczenia.size()) - 1;
            const int32_t kotwica = std::min(liniaKlikniecia, ostatnia);
            const int32_t od = std::min(linia, kotwica);
            const int32_t doLinii = std::max(linia, kotwica);
            std::fill(X.zaznaczenia.begin() + od, X.zaznaczenia.begin() + doLinii + 1, true);
            pokazStrone(VScroll->value(), HScroll->value(), X.liczbaLinii);
            Q_EMIT zmianaZaznaczen();
        } else {
            liniaKlikniecia = linia;
            if (klawisze == Qt::ControlModifier) {
                // The press has toggled the one line; other marks stay.
            } else if (samoKlikniecie) {
                setUpdatesEnabled(false);
                X.zaznaczenia.fill(false);
                if (!odznaczanie)
                    zaznacz(wierszKotwicy + v(), true);
                for (int k = 0; k < rowCount(); ++k)
                    pomalujWiersz(k);
                setUpdatesEnabled(true);
                Q_EMIT zmianaZaznaczen();
            } else {
                zaznaczWiersze(r, wierszKotwicy, !odznaczanie);
            }
        }
    }
    wierszKotwicy = -1;
}

// The toolkit delivers a press before the double click: that press has toggled the
// line already (and set odznaczanie as the double click would), so what is left
// is to keep the release that follows from acting as a click. Without that
// press the double click toggles the line itself.
void Lista::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    const int r = wierszPod(e->position().toPoint());
    if (!wierszMaLinie(r))
        return;
    if (wierszKotwicy == r) {
        wierszKotwicy = -1;
        return;
    }
    przelacz(r);
}

void Lista::keyPressEvent(QKeyEvent* e) {
    if (klawiszNawigacji(e->key()))
        e->accept();
    else
        e->ignore();
}

void Lista::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (e->isAutoRepeat())
        return;
    // Every key counts, those without a character too (Shift, Ctrl, F-keys): each
    // spoils the switch code typed so far. A word longer than the code never
    // matches again, so the kept word stays short.
    if (X.wpisaneZnaki.size() < maksWpisanych) {
        const int k = e->key();
        X.wpisaneZnaki += k > 0x20 && k < 0x7f ? QChar(k).toUpper() : QChar(u'\x1');
    }
    if (X.wpisaneZnaki == QStringLiteral("TURBO")) {
        if (!X.trybSzybkosci) {
            X.trybSzybkosci = true;
            komunikat(QStringLiteral("cheat enabled :) SPEEEEEED... "));
            return;
        }
        X.trybSzybkosci = false;
    }
    if (e->key() == Qt::Key_F1)
        Q_EMIT pomoc();
    zajety = false;
}

void Lista::focusInEvent(QFocusEvent* e) {
    X.wpisaneZnaki.clear();
    // Not the grid's own handling: it would set a current cell and scroll to it.
    QWidget::focusInEvent(e);
}

void Lista::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
}

// The wheel moves the report, not the grid.
void Lista::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (zajety)
        return;
    resztaKolka += e->angleDelta().y();
    const int zabki = resztaKolka / katZabka;
    resztaKolka -= zabki * katZabka;
    if (zabki != 0)
        VScroll->setValue(VScroll->value() - zabki * linieNaZabek);
    wyzerujWlasnePrzewijanie();
}

void Lista::scrollTo(const QModelIndex&, ScrollHint) {}

void Lista::keyboardSearch(const QString&) {}
