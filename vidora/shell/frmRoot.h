#pragma once
// The main window: the report list, the filter line and the row of buttons.

#include <QWidget>
#include <cstdint>

class OrvEditBox;
class QComboBox;
class QFrame;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QTimer;
class KlawiszPomocy;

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

    // Refills the grid with lines from pierwszaLinia on, shifted left by przesuniecie.
    void pokazStrone(int32_t pierwszaLinia, int32_t przesuniecie, int32_t liczba);
    void ulozOkno();
    // The paging rule of the list and its scroll bars: moves the first line; the
    // caller refills.
    void stronaWGore();
    void stronaWDol();
    // Grid rows R (the last one lies outside the visible area).
    int liczbaWierszy() const;

    void cmdKolvar_Click();
    void cmdAbout_Click();
    void wypelnijListeDrukarek();
    void cboDrukarka_Click();

    // The program has ended (the close sequence or a fatal error ran).
    bool zakonczony() const { return koniec; }

    // Main window fields of the list.
    int32_t wierszKotwicy = -1;
    bool odznaczanie = false;
    bool zajety = false;
    int32_t liniaKlikniecia = 0;
    bool samoKlikniecie = false;

    // Controls, named as the program's documents name them.
    OrvEditBox* txtFiltr;
    QPushButton* cmdFiltr;
    QTableWidget* Lista;
    QScrollBar* VScroll;
    QScrollBar* HScroll;
    QFrame* Frame;
    QComboBox* cboDrukarka;
    QPushButton* cmdDrukuj;
    QPushButton* cmdOdczytaj;
    QPushButton* cmdFiltr2;
    QPushButton* cmdKolvar;
    QPushButton* cmdAbout;
    QPushButton* cmdZamknij;
    QTimer* Timer1;

protected:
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
    void ustawZakresy();
    void odswiezZZakresami();
    bool klawiszVScroll(int klawisz);
    bool klawiszHScroll(int klawisz);
    void VScroll_Change();
    void HScroll_Change();
    void txtFiltr_OffsetModify();
    uint8_t filtruj();
    void pokazNaglowek();
    void ustawPolozenieKolumn();

    KlawiszPomocy* pomoc;
    bool koniec = false;
    bool silnikZamkniety = false;
    bool brakPasujacych = false;
};
