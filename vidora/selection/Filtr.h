#pragma once
// The filter line's work with the engine: applying a text, the column headings,
// and which characters a definition may hold.

#include <QString>
#include <cstdint>

// One engine call with the text, cut or padded to 256 characters. The count goes
// to liczbaLinii as the engine answered it (0 when nothing matched), the time it
// took to czasFiltru, the status to wynikOperacji, which is returned.
uint8_t filtruj(const QString& tekst);
// The engine's column headings; empty when it has none.
QString naglowekRaportu();
// The engine takes definitions in Windows-1250: any other character would reach
// it as '?', its "any character".
bool znakFiltru(QChar c);
