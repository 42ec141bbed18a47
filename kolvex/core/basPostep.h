#pragma once
// What an operation needs from whoever runs it: a sink for its progress and a
// source of the user's decisions. The windows answer with their dialogs, the
// command line with standard error and the safe answer.

#include <QString>

class Postep {
public:
    virtual ~Postep() = default;
    // The wait window around a step that may block ("Nawiązywanie połączenia.").
    virtual void czekaj(const QString& tekst) = 0;
    virtual void koniecCzekania() = 0;
    // A stage with a bar: shown at 0, moved, hidden at 100.
    virtual void etap(const QString& tekst) = 0;
    virtual void procent(int procent) = 0;
    // Bytes read and the time left, beside the percent.
    virtual void bajty(const QString& tekst) = 0;
    // A stage whose work has no measure (a busy bar), with its own cancel question.
    virtual void etapBezMiary(const QString& tekst, const QString& pytanie) = 0;
    virtual void koniecEtapu() = 0;
    // Lets pending events run (windows painted, a signal served); called at
    // least every 100 ms during long work.
    virtual void obsluz() = 0;
    // The link's keep-alive runs (on) or must not run now (off).
    virtual void podtrzymanie(bool wlacz) = 0;
};

class Decyzje {
public:
    virtual ~Decyzje() = default;
    // A stage that may be cancelled starts: no cancel is given yet.
    virtual void nowePytanie() = 0;
    // The user has asked to stop (or a stopping signal came); polled.
    virtual bool przerwac() = 0;
    // The stage is over: a cancel question still open goes.
    virtual void koniecPytania() = 0;
    // The erase warning; true only when the user has confirmed the erase.
    virtual bool potwierdzKasowanie(const QString& ostrzezenie) = 0;
};
