#pragma once
// The filter line's work with the engine: applying a text, the column headings,
// and which characters a definition may hold.

#include <QString>
#include <cstdint>

// What a filter call gave: the engine's status, the lines that matched (0 when
// nothing did, or on a failure) and the time the call took.
struct WynikFiltru {
    uint8_t status = 0;
    int32_t liczbaLinii = 0;
    int32_t czasMs = 0;
};

// One engine call with the text, cut or padded to 256 characters.
WynikFiltru filtruj(const QString& tekst);
// The engine's column headings; empty when it has none.
QString naglowekRaportu();
// The engine takes definitions in Windows-1250: any other character would reach
// it as '?', its "any character".
bool znakFiltru(QChar c);
