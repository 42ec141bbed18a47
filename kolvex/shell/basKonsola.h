#pragma once
// The command line's presenter: no window, no platform plugin, no font.
// Errors and messages go to standard error, progress is not shown, every
// question gets its safe answer (no erase, no cancel unless a signal asks).

#include "basPrezenter.h"

class PrezenterKonsoli final : public Prezenter {
public:
    void blad(const QString& tekst) override;
    void informacja(const QString& tekst) override;
    bool okna() const override { return false; }

    void czekaj(const QString&) override {}
    void koniecCzekania() override {}
    void etap(const QString&) override {}
    void procent(int) override {}
    void bajty(const QString&) override {}
    void etapBezMiary(const QString&, const QString&) override {}
    void koniecEtapu() override {}
    void obsluz() override;
    void podtrzymanie(bool) override {}

    void nowePytanie() override {}
    bool przerwac() override;
    void koniecPytania() override {}
    bool potwierdzKasowanie(const QString& ostrzezenie) override;
};

// The command line needs no window: -O was given, or there is no display.
bool polecenieBezOkien(const QString& liniaKomend, bool bezEkranu);
