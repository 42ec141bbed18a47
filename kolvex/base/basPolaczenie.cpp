#include "basPolaczenie.h"

#include "basOkna.h"
#include "basPlikWyniku.h"
#include "basStatusy.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"

#include <QCoreApplication>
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
template <typename T, typename F> T przerywalnie(F wywolanie) {
    if (!basZmienne.trybPolecen)
        return wywolanie();
    // No keep-alive may overlap the call (a command needs none meanwhile).
    ustawTimStay(false);
    auto obietnica = std::make_shared<std::promise<T>>();
    std::future<T> wynik = obietnica->get_future();
    std::thread([obietnica, wywolanie] { obietnica->set_value(wywolanie()); }).detach();
    while (wynik.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QCoreApplication::processEvents();
        if (basZmienne.zatrzymanie) {
            zapiszWynik(basZmienne.kodWyniku);
            std::_Exit(basZmienne.kodWyniku);
        }
    }
    return wynik.get();
}

} // namespace

bool polacz(const QString& tekst, Powitanie powitanie) {
    if (basZmienne.uchwytPolaczenia == 0) {
        const uint8_t port = basZmienne.numerPortu;
        basZmienne.uchwytPolaczenia = przerywalnie<int32_t>([port] { return kv3::Open(port); });
        if (basZmienne.uchwytPolaczenia == 0) {
            zglosWynik(KV3_ERR_PORT, tekst);
            return false;
        }
    } else if (powitanie == Powitanie::PoOtwarciu) {
        return true;
    }
    const int32_t uchwyt = basZmienne.uchwytPolaczenia;
    return !zglosWynik(przerywalnie<uint8_t>([uchwyt] { return kv3::Connect(uchwyt); }), tekst);
}

uint8_t zamknijPolaczenie() {
    kv3::Disconnect(basZmienne.uchwytPolaczenia);
    return kv3::Close(basZmienne.uchwytPolaczenia);
}
