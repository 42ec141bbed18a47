#pragma once
// The information dialog shown by pokazInformacje.

#include "OknoKolvex.h"

class QLabel;
class QPushButton;

class diaInformacja : public OknoKolvex {
public:
    diaInformacja();
    QLabel* lblTrescInformacji;
    QPushButton* OKButton;

protected:
    QAbstractButton* przyciskBezEkranu() override;
};
