#pragma once
// The Kolvar's exchange-side settings: speed, parity, word length, alarm.

#include "OknoKolvex.h"
#include "basUstawieniaKolvara.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class diaUstawieniaKolvara : public OknoKolvex {
public:
    diaUstawieniaKolvara();

    QComboBox* cboTransmisja;
    QComboBox* cboParzystosc;
    QComboBox* cboSlowo;
    QComboBox* cboAlarm;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* cmdWyslij;
    QPushButton* cmdIgnoruj;
    QTimer* timAlarm;

    // Choosing a value as the user would: the coupling rules follow.
    void wybierzPredkosc(const QString& tekst);
    void wybierzParzystosc(const QString& tekst);
    static void ustawTekst(QComboBox* pole, const QString& tekst);
    // The four values as the boxes show them.
    UstawieniaKolvara wartosci() const;
    // What "&Wyślij" does with them, after the dialog has gone: set by the
    // presenter above (sending and telling the outcome are not this window's).
    static inline std::function<void(const UstawieniaKolvara&)> wyslij;

protected:
    QAbstractButton* przyciskBezEkranu() override;
    QString tekstBezEkranu() const override;
    bool eventFilter(QObject* obiekt, QEvent* e) override;

private:
    void cboTransmisja_Click();
    void cboParzystosc_Click();
    void slowoJakDlaAuto();
    void slowoJakDlaInnej();
    void timAlarm_Timer();
    void cmdWyslij_Click();
};
