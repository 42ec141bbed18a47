#pragma once
// The Kolvar's exchange-side settings: reading them from the device into
// basZmienne and sending them back.

#include "basPostep.h"
#include "basStatusy.h"
#include "basUstawienia.h"

#include <QString>
#include <functional>

// The four values as the device-settings dialog shows them.
struct UstawieniaKolvara {
    QString predkosc;   // "AUTO", "300" ... "9600"
    QString parzystosc; // "NONE", "SPACE", "EVEN", "ODD"
    QString slowo;      // "7 bit" / "8 bit"
    QString alarm;      // "80 %": the first two characters count
};

// Reads the device's settings into basZmienne (also when it did not answer:
// the fields show what came).
Wynik odczytajUstawienia(const Ustawienia& u, Postep& postep);
// Sends one setting: "BAUD", "PARITY", "SEVENFLAG" or "ALERT" with its text.
Wynik wyslijParametr(const QString& nazwa, const QString& tekst);
// Sends speed, parity, word length and alarm threshold, then the apply. Every
// one is sent, also after one that failed (each failure handed to poBledzie
// as it comes); the first error is answered, else Dobrze with
// "Konfiguracja wysłana poprawnie.".
Wynik wyslijUstawienia(const UstawieniaKolvara& wartosci, Postep& postep,
                       const std::function<void(const Wynik&)>& poBledzie = {});
