#pragma once
// The About window: program and library versions; kept in front by Timer1
// until OK unloads it.

#include "OknoKolvex.h"

class QLabel;
class QPushButton;
class QTimer;

class frmAbout : public OknoKolvex {
public:
    frmAbout();
    QLabel* lblTitle;
    QLabel* lblVersion;
    QPushButton* cmdOK;
    QTimer* Timer1;

    // "Moduł komunikacyjny wersja 3.<high>.<low, two digits>"
    static QString tekstWersji(int32_t wersjaBiblioteki);

protected:
    void Form_Load() override;
    QAbstractButton* przyciskBezEkranu() override;
    void closeEvent(QCloseEvent* e) override;
};
