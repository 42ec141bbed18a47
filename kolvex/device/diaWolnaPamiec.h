#pragma once
// Free memory, version and memory size of the Kolvar.

#include "OknoKolvex.h"

class QLabel;
class QPushButton;

class diaWolnaPamiec : public OknoKolvex {
public:
    diaWolnaPamiec();
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* cmdOk;

protected:
    QAbstractButton* przyciskBezEkranu() override;
    void Form_Load() override;
};
