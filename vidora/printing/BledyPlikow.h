#pragma once
// File errors of the print settings and the print targets as the viewer's file status codes.

#include <QString>
#include <cstdint>

// The status code of a file that could not be opened for writing or reading.
uint8_t kodOtwarcia(const QString& sciezka);
// The status code of a failed write, from its errno.
uint8_t kodZapisu(int blad);
