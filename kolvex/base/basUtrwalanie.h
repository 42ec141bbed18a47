#pragma once
// Pushing written files to stable storage before the device is erased: a file
// that is closed may still sit in the system's cache, and a power cut would
// then lose calls that the device no longer holds.

#include <QString>

// Flushes the file's data to the disk. False when the file cannot be opened or
// the flush fails.
bool utrwalPlik(const QString& sciezka);

// Flushes a folder's entries (new or removed names) to the disk. On systems
// where a folder cannot be flushed on its own (also a file system that refuses
// it, as some network mounts do) this answers true.
bool utrwalKatalog(const QString& sciezka);

// Renames `z` over `na` in one step: `na` is either the old or the new file,
// never missing, whenever the process stops.
bool zamienPlik(const QString& z, const QString& na);
