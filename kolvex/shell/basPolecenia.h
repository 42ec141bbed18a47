#pragma once
// The one table of the device manager's commands: the command line matches
// its lines against it, the main window takes the buttons of the commands
// that have one from it, and the help lists it.

#include <QString>
#include <span>

enum class Polecenie : uint8_t {
    Brak, // an empty line: the windowed program
    Read,
    Mem,
    Setup,
    Clear,
    ClearForce,
    Okno,   // a line with NOKILL and no command: the windowed program with the flag
    Bledne, // any other line: 06
};

struct OpisPolecenia {
    const char* nazwa;                    // as typed (any letter case) and as the help shows it
    Polecenie polecenie;                  // Brak for the flags
    bool (*pasuje)(const QString& linia); // on the trimmed line in upper case
    const char* opis;                     // for the help
    const char* przycisk;   // the main window's button that runs it (objectName), or nullptr
    const char* napis;      // that button's caption
    const char* podpowiedz; // and its tool tip
};

std::span<const OpisPolecenia> tabelaPolecen();
// The command a line (the program's arguments) runs.
Polecenie rozpoznajPolecenie(const QString& liniaKomend);
// True when the line (the program's arguments) runs a command and ends the
// program; false when it starts the windowed program.
bool liniaJestPoleceniem(const QString& liniaKomend);
// The table's entry for a main-window button.
const OpisPolecenia* poleceniePrzycisku(const char* przycisk);
// "READ, MEM, SETUP, CLEAR, CLEAR FORCE".
QString nazwyPolecen();
// The --help text.
QString pomocPolecen();
// The line asks for the help (--help alone).
bool liniaPomocy(const QString& liniaKomend);
