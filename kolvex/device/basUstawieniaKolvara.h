#pragma once
// The Kolvar's exchange-side settings: reading them into diaUstawieniaKolvara
// and sending them back.

#include <QString>

// Fills the dialog from the device. False when an error was reported (the
// dialog is then not to be shown).
bool odczytajUstawienia();
// Sends speed, parity, word length and alarm threshold, then the apply; says
// "Konfiguracja wysłana poprawnie." when none failed (answers true then).
bool wyslijUstawienia();
// Sends one setting: "BAUD", "PARITY", "SEVENFLAG" or "ALERT"; false when its
// error was reported.
bool wyslijParametr(const QString& nazwa);
// What the "Ustawienia &Kolvara" button does after a successful reading:
// remembered choices, the word-length box, the dialog shown modally with its
// alarm timer on, then predkoscUrzadzenia = "AUTO".
void pokazUstawieniaKolvara();
