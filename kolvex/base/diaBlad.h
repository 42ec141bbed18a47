#pragma once
// The error dialog shown by zglosWynik.

#include "OknoKolvex.h"

class QLabel;
class QPushButton;

class diaBlad : public OknoKolvex {
public:
    diaBlad();
    QLabel* lblRodzajBledu;
    QPushButton* cmdOK;

protected:
    void Form_Load() override;
    QAbstractButton* przyciskBezEkranu() override;
};
