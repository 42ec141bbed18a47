#include "basPolaczenie.h"

#include "basPlikWyniku.h"
#include "basPort.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace {

// A command's stopping signal is acted on at once also while the library
// looks for a device that does not answer (seconds): the call runs on a
// thread of its own and this one serves the events. Stopped meanwhile, the
// command ends here with 03: nothing was written and the link not raised, so
// nothing needs undoing, and the call in flight must not be overlapped by a
// disconnect (the system closes the port).
template <typename T, typename F> T przerywalnie(Postep& postep, F wywolanie) {
    if (!basZmienne.trybPolecen)
        return wywolanie();
    // No keep-alive may overlap the call (a command needs none meanwhile).
    postep.podtrzymanie(false);
    auto obietnica = std::make_shared<std::promise<T>>();
    std::future<T> wynik = obietnica->get_future();
    std::thread([obietnica, wywolanie] { obietnica->set_value(wywolanie()); }).detach();
    while (wynik.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        postep.obsluz();
        if (basZmienne.zatrzymanie) {
            constexpr uint8_t anulowano = 3;
            zapiszWynik(anulowano);
            std::_Exit(anulowano);
        }
    }
    return wynik.get();
}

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

Wynik polacz(const Ustawienia& u, Postep& postep, const QString& tekst, Powitanie powitanie) {
    if (basZmienne.uchwytPolaczenia == 0) {
        const uint8_t port = u.numerPortu;
        basZmienne.uchwytPolaczenia =
            przerywalnie<int32_t>(postep, [port] { return kv3::Open(port); });
        if (basZmienne.uchwytPolaczenia == 0)
            return bladPortu(u, tekst);
    } else if (powitanie == Powitanie::PoOtwarciu) {
        return Wynik::dobrze();
    }
    const int32_t uchwyt = basZmienne.uchwytPolaczenia;
    const uint8_t status = przerywalnie<uint8_t>(postep, [uchwyt] { return kv3::Connect(uchwyt); });
    if (status == KV3_ERR_PORT)
        return bladPortu(u, tekst);
    return status == 0 ? Wynik::dobrze() : Wynik::blad(status, tekst);
}

uint8_t zamknijPolaczenie() {
    kv3::Disconnect(basZmienne.uchwytPolaczenia);
    return kv3::Close(basZmienne.uchwytPolaczenia);
}
