#pragma once
// The question dialog: shown not modally by the readout's cancel button; the
// caller puts its question into lblKomunikat and watches odpowiedzPytania.

#include "OknoKolvex.h"

class QLabel;
class QPushButton;

class diaPytanie : public OknoKolvex {
public:
    diaPytanie();
    QLabel* lblKomunikat;
    QPushButton* cmdTak;
    QPushButton* cmdNie;

    // Shows the dialog not modally; without a display answers Nie at once.
    void pokaz();

protected:
    void Form_Load() override;
    QAbstractButton* przyciskBezEkranu() override;
    void closeEvent(QCloseEvent* e) override;
};
