#pragma once
// Pushing written files to stable storage before the device is erased: a file
// that is closed may still sit in the system's cache, and a power cut would
// then lose calls that the device no longer holds.

#include <QString>
#include <functional>

// A flush of a freshly written file can take a while on a busy disk. While a
// routine of waiting runs (set for the time of a readout's file stages), each
// flush runs on a thread of its own and the caller calls it every few
// milliseconds until the flush is done, so the windows stay served. Answers
// the routine set before; an empty one makes flushes block again.
std::function<void()> ustawObslugeCzekania(std::function<void()> obsluga);

// Runs `praca` as the flushes do: on a thread of its own while a routine of
// waiting is set, the routine called meanwhile; the caller goes on only when
// it is done. `praca` must not touch windows.
bool bezZatrzymania(const std::function<bool()>& praca);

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
