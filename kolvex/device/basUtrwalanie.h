#pragma once
// Pushing written files to stable storage before the device is erased: a file
// that is closed may still sit in the system's cache, and a power cut would
// then lose calls that the device no longer holds.

#include <QString>

// Flushes the file's data to the disk. False when the file cannot be opened or
// the flush fails.
bool utrwalPlik(const QString& sciezka);

// Flushes a folder's entries (new or removed names) to the disk. On systems
// where a folder cannot be flushed on its own this answers true.
bool utrwalKatalog(const QString& sciezka);
