#include "basStatusy.h"

#include "kolvex.h"

namespace {

struct Status {
    uint8_t status;
    const char* komunikat;
    int kod; // -1: the result code stays
};

// The one status table of the device manager.
constexpr Status tabelaStatusow[] = {
    {KV3_ERR_PARAM, "Błąd parametrów.", -1},
    {KV3_ERR_PORT, "Błąd dostępu do COM'a.", 1},
    {KV3_ERR_NOANSWER, "Kolvar nie odpowiada.", 2},
    {KV3_ERR_ANSWER, "Błędna odpowiedz z Kolvara.", 6},
    {KV3_ERR_ERASE, "Błąd kasowania pamięci bufora!", 5},
    {KV3_ERR_BUSY, "Biblioteka zajęta.", -1},
    {KV3_ERR_NOTREADY, "Biblioteka nie gotowa do użycia.", -1},
    // The readout's data is delivered; only its erase was not possible.
    {KV3_ERR_UNSUPPORTED,
     "Kolvar nie zna kasowania samych odczytanych danych (starsza wersja urządzenia); dane "
     "pozostały w Kolvarze.",
     -1},
    {ST_BRAK_PLIKU, "Brak pliku do przeglądania.", -1},
    {ST_BRAK_BIBLIOTEKI, "Brak wymaganej biblioteki - KOLVEX.DLL.", 7},
    {ST_POLACZENIE_PRZERWANE, "Połączenie przerwane", -1},
    {ST_PROGRAM_PRZERWANY, "Program przerwany", 3},
    {ST_BLAD_PARAMETROW, "Błąd parametrów", 6},
    {ST_NAZWA_PLIKU, "", -1},
    {ST_ZLA_WERSJA, "Nieprawidłowa wersja biblioteki KOLVEX.DLL", 7},
    {ST_OTWARCIE_PLIKU, "Błąd otwarcia pliku", -1},
    {ST_KOPIA, "Błąd podczas tworzenia kopii", -1},
    // A readout whose files failed ends in 04, whichever file it was.
    {ST_ZAPIS_PLIKU, "Błąd podczas zapisu do pliku!", 4},
    {ST_ZAPIS_KONFIGURACJI, "Błąd zapisu konfiguracji", -1},
    {ST_PLIK_TYMCZASOWY, "Błąd otwarcia pliku tymczasowego!", 4},
    {ST_KATALOG_KOPII, "Błąd tworzenia katalogu na kopie danych!", -1},
    {ST_PRZEGLADARKA, "Nierozpoznana przeglądarka!", -1},
    {ST_KOLVAR_PUSTY, "Kolvar pusty!", -1},
    // The device stays unerased: the readout cannot be undone in the target.
    {ST_CEL_ZMIENIONY, "Plik docelowy zmieniony po przerwanym odczycie!", 4},
    // A readout's file this user may not write: 04, as any file of the readout.
    {ST_BRAK_UPRAWNIEN, "Brak uprawnień do zapisu pliku!", 4},
};

} // namespace

QString komunikatStatusu(uint8_t status, int* kod) {
    for (const Status& s : tabelaStatusow) {
        if (s.status == status) {
            if (kod)
                *kod = s.kod;
            return QString::fromUtf8(s.komunikat);
        }
    }
    if (kod)
        *kod = 8;
    return QStringLiteral("Nierozpoznany błąd nr: ") + QString::number(status);
}

QString tekstBledu(const Wynik& wynik) {
    return wynik.tekst + QStringLiteral(". ") + komunikatStatusu(wynik.status) + wynik.wskazowka;
}

int kodZakonczenia(const Wynik& wynik) {
    switch (wynik.skutek) {
    case Skutek::Dobrze:
    case Skutek::Pusty:
        return -1;
    case Skutek::Przerwane:
        return 3;
    case Skutek::Blad:
        break;
    }
    int kod = -1;
    komunikatStatusu(wynik.status, &kod);
    return wynik.bladPlikow ? 4 : kod;
}
