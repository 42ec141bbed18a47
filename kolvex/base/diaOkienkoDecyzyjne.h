#pragma once
// The decision dialog: a warning that takes two actions to accept (choose
// optTak, then press cmdKontynuuj). Callers:
//   auto& d = okno<diaOkienkoDecyzyjne>();
//   d.przygotuj(warning, accept text);   // decyzjaPotwierdzona = 0, optNie chosen
//   d.pokazModalnie();
//   if (d.potwierdzone()) ...            // decyzjaPotwierdzona == 1 and optTak chosen

#include "OknoKolvex.h"

class QLabel;
class QPushButton;
class QRadioButton;

class diaOkienkoDecyzyjne : public OknoKolvex {
public:
    diaOkienkoDecyzyjne();
    QLabel* lblOstrzezenie;
    QRadioButton* optNie;
    QRadioButton* optTak;
    QLabel* Label1;
    QPushButton* cmdKontynuuj;
    QPushButton* cmdAnuluj;

    void przygotuj(const QString& ostrzezenie, const QString& tekstTak);
    bool potwierdzone() const;

protected:
    QAbstractButton* przyciskBezEkranu() override;
};
