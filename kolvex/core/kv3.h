#pragma once
// Binding of the device library (libkolvex.so / kolvex.dll), loaded by name at
// run time from the program folder (katalogProgramu()).
//
// Use: call kv3::Open, kv3::Connect, ... exactly as the KV3_ functions; the
// library is loaded on the first call. When it cannot be loaded every status
// answer is 101 ("Brak wymaganej biblioteki - KOLVEX.DLL."), Open answers 0 and
// Get answers 101 for its status selectors (127, 64, 65) and 0 otherwise; when
// it loads but lacks a function the same holds with 108. Device operations
// should start with sprawdzBiblioteke() (basStatusy), which reports that.

#include <QString>
#include <cstdint>

namespace kv3 {

// 0 when the library is loaded with every function, else 101 or 108.
uint8_t stanBiblioteki();
// Full path the library is (or would be) loaded from.
QString sciezkaBiblioteki();
// Unloads the library; the next call loads it again (tests change the program folder).
void zwolnij();

int32_t Open(uint8_t port);
uint8_t Connect(int32_t handle);
uint8_t Stay(int32_t handle);
uint8_t Erase(int32_t handle);
// Erases only what this session's readouts delivered. A library older than
// 1.1 lacks it: then 108, and nothing is erased.
uint8_t EraseDelivered(int32_t handle);
uint8_t Baud(int32_t handle, uint8_t code);
int32_t Get(int32_t handle, uint8_t selector);
uint8_t Set(int32_t handle, uint8_t key, uint8_t value);
uint8_t Disconnect(int32_t handle);
uint8_t Close(int32_t handle);

} // namespace kv3
