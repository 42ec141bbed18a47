#pragma once
// The report list of the main window: a grid that holds one page of the report
// and is refilled from the engine, its two scroll bars, the paging rule and the
// marking of report lines with the mouse and keys. The marks live in
// X.zaznaczenia, one per report line; the grid only shows them.

#include <QTableWidget>
#include <cstdint>

class OrvEditBox;
class QScrollBar;
class QTimer;

class Lista : public QTableWidget {
    Q_OBJECT
public:
    // The scroll bars are made beside the grid, as children of okno; filtr is the
    // filter line that scrolls sideways together with the grid.
    Lista(QWidget* okno, OrvEditBox* filtr);

    QScrollBar* VScroll;
    QScrollBar* HScroll;

    // Refills the grid with lines from pierwszaLinia on, shifted left by przesuniecie,
    // asking for no index above liczba; writes the line count into the window caption.
    void pokazStrone(int32_t pierwszaLinia, int32_t przesuniecie, int32_t liczba);
    // Grid rows R (the last one lies outside the visible area).
    int liczbaWierszy() const;
    // Ranges and large changes of both bars; a value above a new maximum moves down.
    void ustawZakresy();
    // Refill at the bars' values, then fit the bars; refills again when a value moved.
    void odswiezZZakresami();
    // After a filter call: the count raised to 1 when nothing matched, the marks
    // made anew, the bars fitted and the page refilled.
    void poFiltrze();
    // No readout loaded: no lines, no marks, an empty page.
    void bezDanych();
    // The latest filter matched nothing (liczbaLinii then holds 1 all the same).
    bool brakLinii() const { return brakPasujacych; }
    // The paging rule: moves the first line by a page and refills.
    void stronaWGore();
    void stronaWDol();
    // The list's navigation keys, also for the other controls of the window.
    // False: not such a key.
    bool klawiszNawigacji(int klawisz);

    // Whether grid row r holds a report line.
    bool wierszMaLinie(int r) const;
    // Pixels from the grid's left edge to the left of its first character column.
    int lewaKrawedzTekstu() const;
    // The font of the grid and the filter line: one fixed pitch for both.
    void ustawCzcionke(const QFont& czcionka);

    // The current press or drag: grid row, or -1 when no press is in progress.
    int32_t wierszKotwicy = -1;
    // The press started on a marked line, so the press and its drag unmark.
    bool odznaczanie = false;
    // A refill started by a scroll bar or a paging key is in progress.
    bool zajety = false;
    // Report line of the latest release without Shift: the anchor of Shift clicks.
    int32_t liniaKlikniecia = 0;
    // The press has not left its row.
    bool samoKlikniecie = false;

    // Longest typed word kept: enough to tell the switch code from anything longer.
    static constexpr int maksWpisanych = 8;

Q_SIGNALS:
    // F1 released in the list.
    void pomoc();
    // Marks were set or cleared by the mouse.
    void zmianaZaznaczen();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void keyboardSearch(const QString& search) override;
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override;

private:
    int v() const;
    int wierszPod(const QPoint& punkt) const;
    void zaznacz(int32_t linia, bool tak);
    void przelacz(int r);
    void pomalujWiersz(int r);
    void zaznaczWiersze(int od, int doWiersza, bool tak);
    bool klawiszVScroll(int klawisz);
    bool klawiszHScroll(int klawisz);
    void VScroll_Change();
    void HScroll_Change();
    void wyzerujWlasnePrzewijanie();
    // The lowest grid row that is wholly visible; -1: none.
    int ostatniWidocznyWiersz() const;
    // During a drag: the row a pointer outside the visible rows stands for
    // (the edge row), and which way the report runs under it (0: it does not).
    int wierszCiagniecia(const QPoint& punkt, int* kierunek = nullptr) const;
    // One step of the drag past an edge: the report moves a line and the line
    // brought in is marked as the drag marks.
    void krokPrzewijania();

    OrvEditBox* filtr;
    bool brakPasujacych = false;
    int resztaKolka = 0;
    // Runs while a drag holds the pointer above or below the visible rows.
    QTimer* przewijanie = nullptr;
    int kierunekPrzewijania = 0;
};
