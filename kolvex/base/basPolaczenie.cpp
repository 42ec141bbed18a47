#include "basPolaczenie.h"

#include "basStatusy.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"

bool polacz(const QString& tekst, Powitanie powitanie) {
    if (basZmienne.uchwytPolaczenia == 0) {
        basZmienne.uchwytPolaczenia = kv3::Open(basZmienne.numerPortu);
        if (basZmienne.uchwytPolaczenia == 0) {
            zglosWynik(KV3_ERR_PORT, tekst);
            return false;
        }
    } else if (powitanie == Powitanie::PoOtwarciu) {
        return true;
    }
    return !zglosWynik(kv3::Connect(basZmienne.uchwytPolaczenia), tekst);
}

uint8_t zamknijPolaczenie() {
    kv3::Disconnect(basZmienne.uchwytPolaczenia);
    return kv3::Close(basZmienne.uchwytPolaczenia);
}
