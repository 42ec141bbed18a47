#pragma once
// Shared state of the viewer: one record for the whole process.

#include "UstawieniaINI.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector>
#include <cstdint>

// One archived readout.
struct Odczyt {
    QString sciezka; // full path of the readout file
    QString opis;    // dd-mm-yyyy hh:nn:ss
    int64_t klucz = 0;
};

struct XZmienne {
    QString nazwaProgramu = QStringLiteral("Vidora");
    QString katalogProgramu; // program folder followed by a separator
    int32_t uchwytRaportu = 0;
    int32_t liczbaLinii = 0;
    QVector<bool> zaznaczenia;
    bool daneWczytane = false;
    bool trybLiniiKomend = false;
    QColor kolorTla;
    QColor kolorTekstu;
    QColor kolorTlaZaznaczenia;
    QColor kolorTekstuZaznaczenia;
    QVector<Odczyt> listaOdczytow{Odczyt{}};
    QList<Odczyt> odczytyWybrane;
    qint64 zadanieKolvara = 0;
    int32_t czasFiltru = 0;
    int32_t liniePomiaru = 0;
    bool trybSzybkosci = false;
    QString wpisaneZnaki;

    // The installed printer that a print to a Windows printer goes to; empty: none.
    QString biezacaDrukarka;

    // Print settings (kept in VIDORA.INI) and the state of a print run.
    QString portDrukarki;   // port of the text mode, as chosen in the port dialog
    uint8_t wyborPortu = 0; // option of the port dialog: 0-2 LPT1-LPT3, 3 "Inny"
    QString plikRaportu;    // the file chosen for an ASCII print
    int16_t liniiNaStronie = 0;
    bool przerwanieWydruku = false;
    bool drukowanie = false; // a print runs: the main window takes no commands
    // How long a port may refuse bytes before the print gives up, in milliseconds.
    int czasPortu = 10000;
    // VIDORA.INI's values: the print font, the footer's web address (empty: the
    // program and its version), the last digits of external numbers hidden, the
    // main window's place at the last exit (none: centred, as wide as a report line).
    UstawieniaINI ustawienia;
    // The tariff the engine prices with now (VIDORA.INI [TARYFA] or the summary's
    // choice); empty when none, or when it was refused.
    QString taryfaWUzyciu;
    // The readout the command line named, loaded instead of chosen ones.
    QString odczytArgumentu;
    // Title of the print job in the print queue.
    QString nazwaDokumentu = QStringLiteral("Vidora");

    // Where the program looks for its files and its engine. Empty: the program's
    // own folder and the engine library in it. Tests point these elsewhere.
    QString katalogStartowy;
    QString bibliotekaRaportu;
    // The working folder chosen at start-up (KOLVEX.ARC, VIDORA.INI, filtry.dat);
    // empty: the program folder, as in a portable install.
    QString katalogRoboczy;
    // Name under which a running device manager takes requests to come to the front;
    // empty: the device manager's own name for the program folder.
    QString serwerKolvara;
    // How long the splash window stays, in milliseconds.
    int czasPowitania = 1000;
};

extern XZmienne X;

// The program folder as set at start-up, without the trailing separator.
QString katalogBazowy();
// The working folder, where the archive and the viewer's own files lie; the
// device manager is started there.
QString katalogDanych();
