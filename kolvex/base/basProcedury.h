#pragma once
// Shared routines of the device manager.
//
// Use: every status of a step goes through zglosWynik(status, caller text);
// then test basZmienne.bladKroku / bladOperacji to decide whether to go on.
// A device operation starts with sprawdzBiblioteke(caller text), which reports
// 101/108 when the device library is missing or incomplete. Windows are
// created on first use through okno<T>() and only hidden afterwards; usunOkna()
// deletes them all (end of program, test tear-down). Every window calls
// dodajPomocF1 on itself and on each control that answers F1.

#include <QPointer>
#include <QString>
#include <cstdint>

class QObject;
class QTimer;
class QWidget;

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
};

// Message of a status and the result code it sets (-1: kodWyniku unchanged).
QString komunikatStatusu(uint8_t status, int* kod = nullptr);

// Shows the error dialog for a non-zero status with "<tekst>. <message>",
// sets kodWyniku where the table says so, then bladKroku = bladOperacji = 1.
void zglosWynik(uint8_t status, const QString& tekst);
// The device the library opens for port n (1-8), as it chooses it: a
// KV3_PORT<n> variable, else a COM<n>= line of KV3PORTS.INI in the working
// folder, else the platform's serial port.
QString urzadzeniePortu(int n);

// 0 when the device library is ready; otherwise stores its status (101 or 108)
// in wynikBiblioteki, reports it with the caller's text and answers false.
bool sprawdzBiblioteke(const QString& tekst);

void pokazCzekaj(const QString& tekst);
void ukryjCzekaj();
void pokazInformacje(const QString& tekst);
void pokazPostep(const QString& tekst);
void ukryjPostep();

// The main window lies above this layer: it makes itself known here on its
// creation, so device operations can switch its keep-alive timer and repaint it.
void ustawOknoGlowne(QWidget* okno, QTimer* timStay);
// Switches the main window's keep-alive timer on or off (nothing without one).
void ustawTimStay(bool wlacz);
// Repaints the main window when there is one.
void odswiezOknoGlowne();

// Topmost on (answers 1 when done) or off (answers 0).
int ustawNaWierzchu(QWidget* okno, bool tak);

// Replaces kolvex.rsl in the working folder with the line for kod (0..8) and
// flushes it to the disk. A failure to write is said on standard error (false).
bool zapiszWynik(uint8_t kod);
// The line of kolvex.rsl for a code.
QString liniaWyniku(uint8_t kod);

// KV3_Disconnect then KV3_Close on uchwytPolaczenia (also when it is 0);
// statuses into wynikBiblioteki, nothing reported, handle left as it is.
void zamknijPolaczenie();

// Starts the configured viewer (przegladarka) on plikDocelowy (a full path
// inside the working folder).
void uruchomPrzegladarke();
// The program at this path is our viewer (vidora, in any letter case), which
// answers the request to show its window.
bool naszaPrzegladarka(const QString& sciezka);
// Full path of the program to start for a viewer name; empty when none is found.
QString znajdzProgram(const QString& nazwa);

// F1 help: opens HTML/OBSLUGA.HTM from the program folder with the system's handler.
void otworzPomoc();
void dodajPomocF1(QWidget* w);
// A control that swallows F1 without help (so its window does not answer either).
void bezPomocyF1(QWidget* w);

// Prints a dialog's text on standard error (runs without a display).
void wypiszBezEkranu(const QString& tekst);

// Windows and objects that live until usunOkna().
void zarejestrujObiekt(QObject* o);
void usunOkna();

template <class T> QPointer<T>& wskaznikOkna() {
    static QPointer<T> w;
    return w;
}

template <class T> T& okno() {
    QPointer<T>& w = wskaznikOkna<T>();
    if (!w) {
        w = new T;
        zarejestrujObiekt(w);
    }
    return *w;
}

template <class T> T* oknoJesliJest() {
    return wskaznikOkna<T>().data();
}

// Runs the program's event loop until zakonczProgram.
int uruchomPetleProgramu();
// Hides every window and leaves the program's event loop; the process then ends.
void zakonczProgram();
