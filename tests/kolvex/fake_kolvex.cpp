// A stand-in device library for the shell's tests: answers at once, counts calls.
#include "kolvex.h"

#include <cstring>

namespace {
// Counters read back through kvfake_licznik. wywolania grows on every KV3_ call and each of the
// others only on its own function. Nothing here resets them, so they carry across tests in one
// process.
int wywolania = 0, rozlaczenia = 0, zamkniecia = 0, podtrzymania = 0, otwarcia = 0;
// The value KV3_Get reports for the library version until kvfake_wersja changes it.
int32_t wersja = 0x0105;
} // namespace

extern "C" {
KV3_API int32_t KV3_CALL KV3_Open(uint8_t port) {
    ++wywolania;
    ++otwarcia;
    // Ports 1 to 8 give the handle 40 plus the port, so port 3 gives 43; any other port gives 0.
    return port >= 1 && port <= 8 ? 40 + port : 0;
}
KV3_API uint8_t KV3_CALL KV3_Connect(int32_t) {
    // The comma operator counts the call and then returns 0.
    return ++wywolania, 0;
}
KV3_API uint8_t KV3_CALL KV3_Stay(int32_t) {
    ++podtrzymania;
    return ++wywolania, 0;
}
#ifndef KVFAKE_NIEPELNA
KV3_API uint8_t KV3_CALL KV3_Erase(int32_t) {
    return ++wywolania, 0;
}
KV3_API uint8_t KV3_CALL KV3_EraseDelivered(int32_t) {
    return ++wywolania, 0;
}
#endif
KV3_API uint8_t KV3_CALL KV3_Baud(int32_t, uint8_t) {
    return ++wywolania, 0;
}
KV3_API int32_t KV3_CALL KV3_Get(int32_t handle, uint8_t selector) {
    ++wywolania;
    // Only the version query on handle 0 is answered; any other handle or selector gives 0.
    return handle == 0 && selector == KV3_SEL_LIBVERSION ? wersja : 0;
}
KV3_API uint8_t KV3_CALL KV3_Set(int32_t, uint8_t, uint8_t) {
    return ++wywolania, 0;
}
KV3_API uint8_t KV3_CALL KV3_Disconnect(int32_t) {
    ++rozlaczenia;
    return ++wywolania, 0;
}
KV3_API uint8_t KV3_CALL KV3_Close(int32_t) {
    ++zamkniecia;
    return ++wywolania, 0;
}

// Test controls: counters by name ("wszystkie", "Open", "Stay", "Disconnect", "Close").
KV3_API int kvfake_licznik(const char* nazwa) {
    if (!std::strcmp(nazwa, "Open"))
        return otwarcia;
    if (!std::strcmp(nazwa, "Stay"))
        return podtrzymania;
    if (!std::strcmp(nazwa, "Disconnect"))
        return rozlaczenia;
    if (!std::strcmp(nazwa, "Close"))
        return zamkniecia;
    // Any name not matched above, "wszystkie" included, returns the total count of calls.
    return wywolania;
}
KV3_API void kvfake_wersja(int32_t w) {
    wersja = w;
}
}
