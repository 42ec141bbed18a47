#pragma once
// The free memory and the device settings as the program shows them: in
// their dialogs where there are windows, on standard error where there are none.

// Asks the device; the error told. False when there was one (no dialog then).
bool sprawdzWolnaPamiec();
// The free-memory dialog (callers check the answer above and wersjaUrzadzenia first).
void pokazWolnaPamiec();
// Reads the device settings (into diaUstawieniaKolvara where there are
// windows); the error told. False when there was one.
bool odczytajUstawienia();
// What "Ustawienia &Kolvara" does after a successful reading: remembered
// choices, the word-length box, the dialog shown modally with its alarm timer
// on, then predkoscUrzadzenia = "AUTO".
void pokazUstawieniaKolvara();
// SETUP's dialog: remembered choices as the command line has them.
void pokazUstawieniaPolecenia();
// Makes diaUstawieniaKolvara's "&Wyślij" send through the presenter.
void podlaczWysylanieUstawien();
