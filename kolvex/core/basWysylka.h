#pragma once
// Sending the archive's readouts into a database after a readout: kolvar-sync
// runs as a process of its own in the working folder when the settings ask
// for it (wysylanieDoBazy, adresBazy, oddzial).

#include "basPostep.h"
#include "basUstawienia.h"

#include <QString>
#include <cstdint>

// What the sending came to.
enum class Wysylka : uint8_t {
    Wylaczona, // not asked for in the settings
    Wyslano,
    Blad, // written to KOLVSYNC.LOG and said; the readout stands
};

// After a delivered readout (its result written): runs kolvar-sync --to
// <adresBazy> [--site <oddzial>] <working folder> and waits for it with the
// events served (a stop asked for ends it). Every run adds a line to
// KOLVSYNC.LOG in the working folder (never the address); a failure also
// leaves in `tekst` what the user is told. The readout's result stands.
Wysylka wyslijDoBazy(const Ustawienia& u, Postep& postep, Decyzje& decyzje, QString* tekst);
