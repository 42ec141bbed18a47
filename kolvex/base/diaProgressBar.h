#pragma once
// The readout progress dialog (pokazPostep / ukryjPostep). "&Przerwij" only
// asks the cancel question (diaPytanie, not modally); the transfer polls
// basZmienne.odpowiedzPytania.

#include "OknoKolvex.h"

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

class diaProgressBar : public OknoKolvex {
public:
    diaProgressBar();
    QLabel* lblProgressBar;
    QProgressBar* ProgressBar;
    QPushButton* cmdPrzerwij;
    // Bytes read and the time left, beside the percent (empty outside the transfer).
    QLabel* lblBajty;
    // What "&Przerwij" asks; the sending to the database asks its own.
    static const QString pytanieOdczytu;
    QString pytanie = pytanieOdczytu;

protected:
    QAbstractButton* przyciskBezEkranu() override;
};
