#pragma once
// The link to the device: opening, the handshake, closing.

#include <QString>
#include <cstdint>

// When polacz makes the handshake with a link that is open already.
enum class Powitanie : uint8_t {
    Zawsze,     // also on an open link (readout, erase, device settings)
    PoOtwarciu, // only on a port it has just opened (free memory, CLEAR)
};

// Opens the port (basZmienne.numerPortu) when no link is open, then makes the
// handshake as `powitanie` says. A failure is reported with the caller's text
// (a port that does not open as KV3_ERR_PORT). True when the link is ready.
bool polacz(const QString& tekst, Powitanie powitanie = Powitanie::Zawsze);

// KV3_Disconnect then KV3_Close on uchwytPolaczenia (also when it is 0);
// nothing reported, handle left as it is. Answers the status of the close.
uint8_t zamknijPolaczenie();
