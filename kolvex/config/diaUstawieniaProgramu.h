#pragma once
// The program-settings dialog. Created hidden by the first reading of the
// configuration; its controls hold the current settings for the whole run.

#include "OknoKolvex.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// ".EXE", ".DLL", ".TNF", ".COM", ".BAT", ".CFG", ".INI" in any letter case.
bool typNiebezpieczny(const QString& nazwa);
// The warning of the decision dialog for a chosen file.
QString ostrzezenieOPliku(const QString& nazwa);

class diaUstawieniaProgramu : public OknoKolvex {
public:
    diaUstawieniaProgramu();
    QComboBox* cboPorty;
    QLabel* lblUrzadzenie; // the device behind the chosen port
    QComboBox* cmbPredkoscTransmisji;
    QLineEdit* txtNazwaZbioru;
    QListWidget* filPlikDocelowy;
    QRadioButton* optTak;
    QRadioButton* optNie;
    QLineEdit* txtPrzeglad;
    QToolButton* cmdOpen;
    // The viewer chooser, made on its first use only: a dialog of Qt's reads
    // and writes its state (QtProject.conf), which an unattended run must not.
    QFileDialog* CommonDialog = nullptr;
    QFileDialog* wyborPrzegladarki();
    QCheckBox* chkAutomat;
    // kolvar-sync after a delivered readout: on/off, database address, office name.
    QCheckBox* chkWysylanie;
    QLineEdit* txtAdresBazy;
    QLineEdit* txtOddzial;
    QPushButton* cmdZapisz;
    QPushButton* cmdIgnoruj;

    void cmdZapisz_Click();
    void cmdOpen_Click();
    // Acts on the current entry of filPlikDocelowy.
    void filPlikDocelowy_Click();
    // Lists the files of the working folder.
    void odswiezListe();

protected:
    // Never topmost.
    void Form_Load() override {}
    QAbstractButton* przyciskBezEkranu() override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
