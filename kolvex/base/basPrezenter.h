#pragma once
// Who shows an operation's outcome and answers its questions: the windows
// (dialogs) or the command line (standard error, the safe answer). The
// operations of the floor below take a Postep and a Decyzje; a presenter is
// both, plus the two ways of telling the user something.

#include "basPostep.h"
#include "basStatusy.h"

#include <QString>
#include <cstdint>

class Prezenter : public Postep, public Decyzje {
public:
    // An error: "<step>. <message>"; returns once the user has seen it.
    virtual void blad(const QString& tekst) = 0;
    // Something the user is told (success, empty device, cancel).
    virtual void informacja(const QString& tekst) = 0;
    // The windows are there (dialogs can be shown and filled).
    virtual bool okna() const = 0;
};

// The presenter in use: the windows' unless the command line has set its own.
Prezenter& prezenter();
// nullptr: back to the windows.
void ustawPrezenter(Prezenter* p);

// The result code (0..8) reached so far: the line of kolvex.rsl.
extern uint8_t kodWyniku;

// Tells an outcome's status through the presenter (an error, or the warning
// a success may carry) and sets kodWyniku as the table says; true when it
// told one. An outcome without a status shows nothing here.
bool zglosWynik(const Wynik& wynik);
// The same for a status and the caller's text (status 0: nothing, false).
bool zglosWynik(uint8_t status, const QString& tekst);
// Tells what a non-error outcome says; with `cichy` (-O) only a cancel is told.
void powiedzWynik(const Wynik& wynik, bool cichy);
