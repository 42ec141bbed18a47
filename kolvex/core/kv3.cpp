/*
 * Loads the device library on the first call and resolves every KV3_ function into one Funkcje
 * table held by a function-local static. Every wrapper goes through funkcje() and, while stan is
 * nonzero, answers with that status (or 0 for a handle or a value) instead of calling into the
 * library. zwolnij drops the table, so the next call loads the library again, possibly from
 * another folder. The optional KV3_EraseDelivered is resolved apart and never affects stan.
 */
#include "kv3.h"

#include "basStatusy.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kvfolder.h"

#include <QLibrary>
#include <memory>

namespace kv3 {

namespace {

constexpr uint8_t brakBiblioteki = ST_BRAK_BIBLIOTEKI;
constexpr uint8_t zlaWersja = ST_ZLA_WERSJA;

// stan starts as "no library" and becomes 0 only when all nine required symbols resolve; the
// pointers are used only while stan is 0.
struct Funkcje {
    QLibrary biblioteka;
    uint8_t stan = brakBiblioteki;
    KV3_Open_t open = nullptr;
    KV3_Handle_t connect = nullptr;
    KV3_Handle_t stay = nullptr;
    KV3_Handle_t erase = nullptr;
    KV3_Handle_t eraseDelivered = nullptr; // optional: since library 1.1
    KV3_Baud_t baud = nullptr;
    KV3_Get_t get = nullptr;
    KV3_Set_t set = nullptr;
    KV3_Handle_t disconnect = nullptr;
    KV3_Handle_t close = nullptr;
};

// A static unique_ptr rather than a static object, so zwolnij can destroy the table and the next
// funkcje() can build a new one.
std::unique_ptr<Funkcje>& zaladowane() {
    static std::unique_ptr<Funkcje> f;
    return f;
}

template <typename T> void wez(Funkcje& f, T& cel, const char* nazwa, bool& wszystkie) {
    cel = reinterpret_cast<T>(f.biblioteka.resolve(nazwa));
    if (!cel)
        wszystkie = false;
}

Funkcje& funkcje() {
    auto& f = zaladowane();
    if (f)
        return *f;
    // The table is made before the load, so a failed load still leaves a table with stan at "no
    // library", and the load is not tried again until zwolnij.
    f = std::make_unique<Funkcje>();
    f->biblioteka.setFileName(sciezkaBiblioteki());
    if (!f->biblioteka.load())
        return *f;
    bool wszystkie = true;
    wez(*f, f->open, "KV3_Open", wszystkie);
    wez(*f, f->connect, "KV3_Connect", wszystkie);
    wez(*f, f->stay, "KV3_Stay", wszystkie);
    wez(*f, f->erase, "KV3_Erase", wszystkie);
    wez(*f, f->baud, "KV3_Baud", wszystkie);
    wez(*f, f->get, "KV3_Get", wszystkie);
    wez(*f, f->set, "KV3_Set", wszystkie);
    wez(*f, f->disconnect, "KV3_Disconnect", wszystkie);
    wez(*f, f->close, "KV3_Close", wszystkie);
    // One missing symbol marks the whole library as the wrong version, even though the symbols
    // that were found stay set.
    f->stan = wszystkie ? 0 : zlaWersja;
    // Resolved outside wez, so a library without it still gets stan 0; EraseDelivered checks this
    // pointer on its own.
    f->eraseDelivered = reinterpret_cast<KV3_Handle_t>(f->biblioteka.resolve("KV3_EraseDelivered"));
    return *f;
}

// A pointer to member lets the five single-handle functions share one check of stan.
uint8_t wywolaj(KV3_Handle_t Funkcje::*fn, int32_t handle) {
    Funkcje& f = funkcje();
    return f.stan ? f.stan : (f.*fn)(handle);
}

} // namespace

QString sciezkaBiblioteki() {
#if defined(Q_OS_WIN)
    const QString nazwa = QStringLiteral("kolvex.dll");
#elif defined(Q_OS_MACOS)
    const QString nazwa = QStringLiteral("libkolvex.dylib");
#else
    const QString nazwa = QStringLiteral("libkolvex.so");
#endif
    // With no program folder set, kv::libraryFile decides the path; otherwise the platform's file
    // name is joined to the folder with a slash.
    return basZmienne.katalogProgramu.isEmpty() ? kv::libraryFile(nazwa)
                                                : katalogProgramu() + u'/' + nazwa;
}

uint8_t stanBiblioteki() {
    return funkcje().stan;
}

void zwolnij() {
    auto& f = zaladowane();
    // The library is unloaded only when it is loaded, but the table is reset either way, so a
    // failed load is retried too.
    if (f && f->biblioteka.isLoaded())
        f->biblioteka.unload();
    f.reset();
}

int32_t Open(uint8_t port) {
    Funkcje& f = funkcje();
    // Open answers a handle, not a status, so an unusable library gives handle 0.
    return f.stan ? 0 : f.open(port);
}

uint8_t Connect(int32_t handle) {
    return wywolaj(&Funkcje::connect, handle);
}
uint8_t Stay(int32_t handle) {
    return wywolaj(&Funkcje::stay, handle);
}
uint8_t Erase(int32_t handle) {
    return wywolaj(&Funkcje::erase, handle);
}
uint8_t EraseDelivered(int32_t handle) {
    Funkcje& f = funkcje();
    if (f.stan)
        return f.stan;
    // A loaded library without KV3_EraseDelivered answers the wrong-version status and nothing is
    // called.
    return f.eraseDelivered ? f.eraseDelivered(handle) : zlaWersja;
}
uint8_t Disconnect(int32_t handle) {
    return wywolaj(&Funkcje::disconnect, handle);
}
uint8_t Close(int32_t handle) {
    return wywolaj(&Funkcje::close, handle);
}

uint8_t Baud(int32_t handle, uint8_t code) {
    Funkcje& f = funkcje();
    return f.stan ? f.stan : f.baud(handle, code);
}

int32_t Get(int32_t handle, uint8_t selector) {
    Funkcje& f = funkcje();
    if (!f.stan)
        return f.get(handle, selector);
    // Only the three status selectors answer with the status; value selectors such as the memory
    // size read 0, not 101 or 108.
    const bool selektorStanu = selector == KV3_SEL_REFRESH || selector == KV3_SEL_READSTART ||
                               selector == KV3_SEL_READNEXT;
    return selektorStanu ? f.stan : 0;
}

uint8_t Set(int32_t handle, uint8_t key, uint8_t value) {
    Funkcje& f = funkcje();
    return f.stan ? f.stan : f.set(handle, key, value);
}

} // namespace kv3
