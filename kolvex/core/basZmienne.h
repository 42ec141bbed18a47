#pragma once
// Shared state of the device manager: one record for the whole run.
//
// Use: include this header and read or write the fields of `basZmienne`
// directly. What an operation came to is its answer (a Wynik), never a field
// here; the result code belongs to the presenters. Flags are unsigned bytes holding 0 or 1; yes/no
// settings are the texts "TAK" and "NIE". Nothing here is saved. Tests may reset the whole record
// with `basZmienne = BasZmienne{};` and point `katalogRoboczy` and `katalogProgramu` at folders of
// their own.

#include "basUstawienia.h"

#include <QString>
#include <cstdint>

// The run state; the settings (KOLVEX.INI) are its base, so an operation is
// handed them as a plain value.
struct BasZmienne : Ustawienia {
    // Run values.
    QString katalogRoboczy;          // working folder; every file the program writes lives here
    int32_t uchwytPolaczenia = 0;    // link handle, 0 = no link
    uint8_t bezKasowania = 0;        // NOKILL
    uint8_t bezKomunikatow = 0;      // -O
    uint8_t naWierzchu = 0;          // an unattended command runs: dialogs go topmost
    uint8_t postepWidoczny = 0;      // the progress dialog is on screen
    QString odpowiedzPytania;        // "TAK" / "NIE" from diaPytanie
    uint8_t decyzjaPotwierdzona = 0; // Kontynuuj of diaOkienkoDecyzyjne
    QString programPrzegladarki = QStringLiteral("vidora.exe");
    int32_t wersjaBiblioteki = 0;

    // Device values (free memory, device settings).
    int32_t pamiecCalkowita = 0;
    int32_t pamiecZajeta = 0;
    int32_t pamiecWolna = 0;
    int32_t procentWolnej = 0;
    QString procentWolnejTekst;
    int32_t pamiecMb = 0;
    uint8_t wersjaUrzadzenia = 0;
    uint8_t podwersjaUrzadzenia = 0;
    QString wersjaTekst;
    QString podkatalogArchiwum;
    QString predkoscUrzadzenia;
    QString parzystoscUrzadzenia;
    QString dlugoscSlowa;
    QString zapamietanaParzystosc;
    QString zapamietanaPredkosc;
    QString zapamietaneSlowo;
    int32_t predkoscUrzadzeniaKod = 0;
    int32_t parzystoscUrzadzeniaKod = 0;
    int32_t siedmioBitowe = 0;
    int32_t progAlarmu = 0;
    uint8_t slowoZmienione = 0;

    // Platform values of our own.
    QString katalogProgramu; // folder of the executable: the device library and HTML/ lie here;
                             // empty = QCoreApplication::applicationDirPath()
    QString liniaKomend;     // the program's arguments joined by spaces (set at start-up)
    uint8_t bezEkranu = 0;   // no display: dialogs that wait for a person answer by
                             // themselves (default or cancel button) and print to stderr
    uint8_t trybPolecen = 0; // a command of the command line runs: the process ends with
                             // the result code as its exit status
    // How long a started viewer of ours may take to show its window (splash and
    // engine start included) before it counts as not found.
    int czasNaOknoPrzegladarki = 10000;
    qint64 pidPrzegladarki = 0; // process of the viewer started last; 0: none
    uint8_t zatrzymanie = 0;    // SIGTERM or SIGINT during a command: stop as a cancel does
};

extern BasZmienne basZmienne;

// katalogProgramu, or the executable's folder when it is empty.
QString katalogProgramu();
// The device manager's help page: beside the program, or where the package puts it.
QString stronaPomocy();

// The working folder as set (blanks around it dropped).
QString katalogRoboczy();
// Prints a text on standard error (the command line's and a run without a display's way to speak).
void wypiszBezEkranu(const QString& tekst);
