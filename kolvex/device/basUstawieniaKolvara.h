#pragma once
// Device settings and their dialog diaUstawieniaKolvara.

#include <QString>

// Reads the device settings into the dialog and the shared state.
void odczytajUstawienia();
// Sends the four settings and the apply.
void wyslijUstawienia();
// Sends one setting: "BAUD", "PARITY", "SEVENFLAG" or "ALERT".
void wyslijParametr(const QString& parametr);
// What the "Ustawienia &Kolvara" button does after a successful reading:
// remembered choices, the word-length box, the dialog shown modally with its
// alarm timer on, then predkoscUrzadzenia = "AUTO".
void pokazUstawieniaKolvara();
