#pragma once
// The link to the device: the library check, opening, the handshake, closing.

#include "basPostep.h"
#include "basStatusy.h"
#include "basUstawienia.h"

#include <QString>
#include <cstdint>

// When polacz makes the handshake with a link that is open already.
enum class Powitanie : uint8_t {
    Zawsze,     // also on an open link (readout, erase, device settings)
    PoOtwarciu, // only on a port it has just opened (free memory, CLEAR)
};

// Dobrze when the device library is loaded with every function; otherwise its
// status (101 or 108) with the caller's text.
Wynik sprawdzBiblioteke(const QString& tekst);

// Opens the settings' port when no link is open (basZmienne.uchwytPolaczenia),
// then makes the handshake as `powitanie` says. A failure answers with the
// caller's text (a port that does not open as KV3_ERR_PORT, with the hint on
// its permissions). In a command a stopping signal during the open or the
// handshake ends the process with 03 at once (the events served by postep).
Wynik polacz(const Ustawienia& u, Postep& postep, const QString& tekst,
             Powitanie powitanie = Powitanie::Zawsze);

// KV3_Disconnect then KV3_Close on uchwytPolaczenia (also when it is 0);
// nothing reported, handle left as it is. Answers the status of the close.
uint8_t zamknijPolaczenie();
