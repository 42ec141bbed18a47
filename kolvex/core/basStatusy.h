#pragma once
// Statuses, the outcome of an operation and the one table that gives both
// the message of a status and the result code of an outcome. The presenters
// (windows, command line) show an outcome; nothing here shows anything.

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

// What a device operation came to.
enum class Skutek : uint8_t {
    Dobrze,
    Blad,
    Przerwane, // the user's cancel or refusal, or a stopping signal
    Pusty,     // the device holds nothing
};

// The outcome of an operation: what it came to, the status (0 or one of the
// status table) and the text. For an error the text names the failed step
// (the message of the status follows it); otherwise it is what the user is
// told (the success, the empty device, the cancel), empty for nothing to say.
struct Wynik {
    Skutek skutek = Skutek::Dobrze;
    uint8_t status = 0;
    QString tekst;
    // The readout's files failed (backup, delivery, recovery): code 04 whichever status.
    bool bladPlikow = false;
    // Where the status is the port's: a sentence on the port's permissions.
    QString wskazowka;

    static Wynik dobrze(const QString& tekst = {}) { return zrob(Skutek::Dobrze, 0, tekst); }
    static Wynik blad(uint8_t status, const QString& tekst) {
        return zrob(Skutek::Blad, status, tekst);
    }
    static Wynik bladPliku(uint8_t status, const QString& tekst) {
        Wynik w = zrob(Skutek::Blad, status, tekst);
        w.bladPlikow = true;
        return w;
    }
    static Wynik przerwane(const QString& tekst = {}) { return zrob(Skutek::Przerwane, 0, tekst); }
    static Wynik pusty(const QString& tekst) { return zrob(Skutek::Pusty, 0, tekst); }
    bool ok() const { return skutek == Skutek::Dobrze; }
    bool jestBlad() const { return skutek == Skutek::Blad; }

private:
    static Wynik zrob(Skutek skutek, uint8_t status, const QString& tekst) {
        Wynik w;
        w.skutek = skutek;
        w.status = status;
        w.tekst = tekst;
        return w;
    }
};

// Message of a status and the result code it sets (-1: the code stays).
QString komunikatStatusu(uint8_t status, int* kod = nullptr);
// The whole text of an error: "<step>. <message>" and the port's hint.
QString tekstBledu(const Wynik& wynik);
// The result code (0..8) an outcome sets, or -1 where the code reached so far
// stays: an error by the status table (04 for the readout's files), a cancel 03.
int kodZakonczenia(const Wynik& wynik);
