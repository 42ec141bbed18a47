#include "basPolaczenie.h"

#include "basPort.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"

namespace {

Wynik bladPortu(const Ustawienia& u, const QString& tekst) {
    Wynik w = Wynik::blad(KV3_ERR_PORT, tekst);
    w.wskazowka = wskazowkaPortu(u.numerPortu);
    return w;
}

} // namespace

Wynik sprawdzBiblioteke(const QString& tekst) {
    const uint8_t stan = kv3::stanBiblioteki();
    return stan == 0 ? Wynik::dobrze() : Wynik::blad(stan, tekst);
}

Wynik polacz(const Ustawienia& u, const QString& tekst, Powitanie powitanie) {
    if (basZmienne.uchwytPolaczenia == 0) {
        basZmienne.uchwytPolaczenia = kv3::Open(u.numerPortu);
        if (basZmienne.uchwytPolaczenia == 0)
            return bladPortu(u, tekst);
    } else if (powitanie == Powitanie::PoOtwarciu) {
        return Wynik::dobrze();
    }
    const uint8_t status = kv3::Connect(basZmienne.uchwytPolaczenia);
    if (status == KV3_ERR_PORT)
        return bladPortu(u, tekst);
    return status == 0 ? Wynik::dobrze() : Wynik::blad(status, tekst);
}

uint8_t zamknijPolaczenie() {
    kv3::Disconnect(basZmienne.uchwytPolaczenia);
    return kv3::Close(basZmienne.uchwytPolaczenia);
}
