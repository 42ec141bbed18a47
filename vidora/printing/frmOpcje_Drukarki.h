#pragma once
// The port dialog of the text-mode print: LPT1-LPT3 or a port typed in.
// Created hidden on first use and only hidden afterwards, so it keeps its choice.

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOpcje_Drukarki : public QDialog {
public:
    // The dialog of the main window glowne, created on first use.
    static frmOpcje_Drukarki* okno(QWidget* glowne);

    // Chooses option 0-3 as a click would.
    void wybierzOpcje(int indeks);
    // The option chosen now.
    int wybranaOpcja() const;
    // exec() answers Accepted for "&Drukuj"; "&Anuluj", the close box and Esc reject.

    QGroupBox* ramWyborPortu;
    QRadioButton* optLPT[4];
    QLineEdit* txtLpt;
    QPushButton* cmdDrukuj;
    QPushButton* cmdAnuluj;

protected:
    void showEvent(QShowEvent* e) override;

private:
    explicit frmOpcje_Drukarki(QWidget* glowne);
    void optLPT_Click(int indeks);
    void cmdDrukuj_Click();
};
