#pragma once
// The main window: the report list, the filter line and the row of buttons.
// It owns the list (listview/Lista.h) and the named filters window
// (selection/frmFiltr.h) and connects them with the filter line.

#include "UstawieniaINI.h"
#include "vorlib.h"

#include <QList>
#include <QRect>
#include <QVector>
#include <QWidget>
#include <cstdint>
#include <utility>

class Lista;
class OrvEditBox;
class QComboBox;
class QFrame;
class QLabel;
class QToolButton;
class QPushButton;
class QTimer;
class KlawiszPomocy;
class frmFiltr;
class frmZestawienie;
struct WynikFiltru;

// Where a window saved at zapisane (the frame's top-left, the window's size)
// opens on screens of these available areas: there, unless its title bar or more
// than half of it would be off every screen; then on the nearest screen, made
// smaller where it does not fit.
QRect miejsceOkna(const QRect& zapisane, const QList<QRect>& ekrany);

class frmRoot : public QWidget {
    Q_OBJECT
public:
    explicit frmRoot(QWidget* parent = nullptr);
    ~frmRoot() override;

    // Start-up, before the window is shown. False: the program is to end.
    // argument: the whole command line after the program name.
    bool Form_Load(const QString& argument);
    // Runs on every activation: layout and the enabling rule.
    void Form_Activate();

    // Load and show ("&Dane").
    void cmdOdczytaj_Click();
    // Applies the filter line's text.
    void Filter_modify();
    // A stored definition goes into the filter line and is applied, also when the
    // line already holds it (so the marks go as with every filter).
    void zastosujDefinicje(const QString& definicja);
    // "&F" and "&Filtry": shows or hides the named filters window.
    void cmdFiltr_Click();
    // The named filters window, made on first use.
    frmFiltr* oknoFiltrow();

    void ulozOkno();
    // One fixed-pitch font for the filter line and the list.
    void ustawCzcionke(const QFont& czcionka);

    void cmdKolvar_Click();
    void cmdAbout_Click();
    void wypelnijListeDrukarek();
    void cboDrukarka_Click();

    // The program has ended (the close sequence or a fatal error ran).
    bool zakonczony() const { return koniec; }

    // Controls, named as the program's documents name them. The list holds the
    // scroll bars VScroll and HScroll.
    OrvEditBox* txtFiltr;
    QPushButton* cmdFiltr;
    ::Lista* Lista;
    QFrame* Frame;
    QComboBox* cboDrukarka;
    QPushButton* cmdDrukuj;
    QPushButton* cmdOdczytaj;
    QPushButton* cmdFiltr2;
    QPushButton* cmdKolvar;
    QPushButton* cmdAbout;
    QPushButton* cmdZamknij;

    // The summary window ("Ze&stawienie"), made on first use.
    QPushButton* cmdZestawienie;
    void cmdZestawienie_Click();
    frmZestawienie* oknoZestawienia();

    // The totals line at the bottom (whole in its tooltip) and the export of the
    // report to files.
    QLabel* lblSumy;
    QToolButton* cmdEksport;
    // Totals of the filter result anew (after a load or a filter), then of the marks.
    void odswiezSumy();

protected:
    void setVisible(bool widoczne) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override;

private:
    void zbudujKontrolki();
    QList<QWidget*> kontrolkiDanych() const;
    void zakonczProgram();
    void zamknijSilnik();
    void txtFiltr_OffsetModify();
    void ustawPolozenieKolumn();
    void ustawRozmiarMinimalny();
    void pierwszePokazanie();
    void zbudujSumy();
    void ulozSumy();
    void odswiezZaznaczone();
    void pokazSumy();
    void przyjmijFiltr(const WynikFiltru& wynik);
    void zastosujUstawienia(const QVector<std::pair<KluczINI, QString>>& wpisy);
    void zachowajUstawienia();

    KlawiszPomocy* pomoc;
    frmFiltr* filtry = nullptr;
    frmZestawienie* zestawienie = nullptr;
    bool koniec = false;
    bool silnikZamkniety = false;
    bool pokazane = false;
    // Readouts were just loaded: the list takes the focus at the next activation.
    bool fokusNaListe = false;
    // The filter result's totals, kept while only the marks change.
    VRL_Totals sumyWyniku{};
    bool saSumyWyniku = false;
    // Mark changes come in bursts (a drag): summed once the burst is over.
    QTimer* czasSum = nullptr;
};
