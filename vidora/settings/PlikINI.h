#pragma once
// VIDORA.INI in the working folder: the chosen printer entry, the port option, the
// port typed in, the print font, the footer's web address, the digits of external
// numbers hidden, the main window's place and the tariff, read once at start-up and written at
// exit.

#include <QRect>
#include <QString>
#include <QVector>

// An item of the file that the main window applies to its controls.
struct WpisUstawien {
    enum class Rodzaj { Drukarka, Port, InnyPort };
    Rodzaj rodzaj = Rodzaj::Drukarka;
    int liczba = 0; // Drukarka: the printer list's entry; Port: the port dialog's option 0-3
    QString tekst;  // InnyPort: the port typed in
};

struct OdczytUstawien {
    // False after a shown file error.
    bool odczytane = true;
    // In the file's order: a later item overrides an earlier one as it is applied.
    QVector<WpisUstawien> wpisy;
};

// Reads the file: the print font, the footer's address and the window's place go
// to the shared state, the items for the controls come back. A missing file is
// no error.
OdczytUstawien wczytajUstawienia();

// Writes the 26 lines of the file: the printer entry, the port typed in and the
// window's place (an invalid rectangle: none) as given, the rest from the shared
// state. A failed write shows the file error and keeps the old file.
void zapiszUstawienia(int drukarka, const QString& innyPort, const QRect& okno);
