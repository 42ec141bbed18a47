#pragma once
// Statuses and how they reach the user.
//
// Use: a step hands every status to zglosWynik(status, caller text), which
// answers whether it was an error; a device operation answers what it came
// to as a Skutek, and its caller decides what follows. A device operation
// starts with sprawdzBiblioteke(caller text), which reports 101/108 when the
// device library is missing or incomplete.

#include <QString>
#include <cstdint>

// The program's own statuses; the device library's are KV3_OK, KV3_ERR_* (kolvex.h).
enum StatusProgramu : uint8_t {
    ST_BRAK_PLIKU = 100,           // "Brak pliku do przeglądania."
    ST_BRAK_BIBLIOTEKI = 101,      // "Brak wymaganej biblioteki - KOLVEX.DLL."
    ST_POLACZENIE_PRZERWANE = 102, // "Połączenie przerwane"
    ST_PROGRAM_PRZERWANY = 103,    // "Program przerwany"
    ST_BLAD_PARAMETROW = 104,      // "Błąd parametrów"
    ST_NAZWA_PLIKU = 107,          // the caller's text alone
    ST_ZLA_WERSJA = 108,           // "Nieprawidłowa wersja biblioteki KOLVEX.DLL"
    ST_OTWARCIE_PLIKU = 200,       // "Błąd otwarcia pliku"
    ST_KOPIA = 201,                // "Błąd podczas tworzenia kopii"
    ST_ZAPIS_PLIKU = 202,          // "Błąd podczas zapisu do pliku!"
    ST_ZAPIS_KONFIGURACJI = 203,   // "Błąd zapisu konfiguracji"
    ST_PLIK_TYMCZASOWY = 204,      // "Błąd otwarcia pliku tymczasowego!"
    ST_KATALOG_KOPII = 205,        // "Błąd tworzenia katalogu na kopie danych!"
    ST_PRZEGLADARKA = 206,         // "Nierozpoznana przeglądarka!"
    ST_KOLVAR_PUSTY = 207,         // "Kolvar pusty!"
    ST_CEL_ZMIENIONY = 208,        // "Plik docelowy zmieniony po przerwanym odczycie!"
    ST_BRAK_UPRAWNIEN = 209,       // "Brak uprawnień do zapisu pliku!"
};

// What a device operation came to. Errors have been reported (and kodWyniku
// set) by the time it answers.
enum class Skutek : uint8_t {
    Dobrze,
    Blad,
    Przerwane, // the user's cancel, or a stopping signal
    Pusty,     // the device holds nothing
};

// Message of a status and the result code it sets (-1: kodWyniku unchanged).
QString komunikatStatusu(uint8_t status, int* kod = nullptr);

// For a non-zero status: shows the error dialog with "<tekst>. <message>",
// sets kodWyniku where the table says so, and answers true. Status 0 shows
// nothing and answers false.
bool zglosWynik(uint8_t status, const QString& tekst);

// True when the device library is ready; otherwise reports its status (101 or
// 108) with the caller's text and answers false.
bool sprawdzBiblioteke(const QString& tekst);
