#pragma once

#include "basPolecenia.h"
#include "basSygnaly.h"

#include <QString>
// Command-line mode: SETUP, MEM, READ, CLEAR, CLEAR FORCE, NOKILL, -O.

// Examines basZmienne.liniaKomend. True when a command was carried out (or the
// line was rejected) and the program must end: the link has been closed and
// kolvex.rsl written. False: the windowed program goes on.
bool wykonajLinieKomend();
