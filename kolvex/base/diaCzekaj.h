#pragma once
// The wait window shown around connection steps (pokazCzekaj / ukryjCzekaj).

#include "OknoKolvex.h"

class QLabel;

class diaCzekaj : public OknoKolvex {
public:
    diaCzekaj();
    QLabel* lblCzekaj;

protected:
    QAbstractButton* przyciskBezEkranu() override { return nullptr; }
};
