#pragma once
// The exit question of the "&Zakończenie programu" button.

#include "OknoKolvex.h"

class QPushButton;

class DiaKoniec : public OknoKolvex {
public:
    DiaKoniec();
    QPushButton* cmdTak;
    QPushButton* cmdNie;

protected:
    // Never topmost.
    void Form_Load() override {}
    QAbstractButton* przyciskBezEkranu() override;
    void closeEvent(QCloseEvent* e) override;
};
