#pragma once
// Sending the archive's readouts into a database after a readout: kolvar-sync
// runs as a process of its own in the working folder when the settings ask
// for it (wysylanieDoBazy, adresBazy, oddzial).

#include <QString>
#include <cstdint>

// What the sending came to.
enum class Wysylka : uint8_t {
    Wylaczona, // not asked for in the settings
    Wyslano,
    Blad, // written to KOLVSYNC.LOG and said; the readout stands
};

// An address that holds a password (user:password@ of a URL, or a password=
// parameter). It would lie in KOLVEX.INI and in the process list: refused.
bool adresZHaslem(const QString& adres);

// After a delivered readout (its result written): runs kolvar-sync --to
// <adresBazy> [--site <oddzial>] <working folder> and waits for it with the
// windows served. Every run adds a line to KOLVSYNC.LOG in the working folder
// (never the address); a failure is also said (information dialog, or
// standard error with -O) and leaves kodWyniku as it is.
Wysylka wyslijDoBazy();
