#pragma once
// kolvex.rsl in the working folder: the one line that tells the caller of a
// command how it ended.

#include <QString>
#include <cstdint>

// Replaces kolvex.rsl in the working folder with the line for kod (0..8) and
// flushes it to the disk. A failure to write is said on standard error (false).
bool zapiszWynik(uint8_t kod);
// The line of kolvex.rsl for a code.
QString liniaWyniku(uint8_t kod);
