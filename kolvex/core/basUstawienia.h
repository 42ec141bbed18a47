#pragma once
// The device manager's settings as a plain value, and KOLVEX.INI, its one
// codec: 19 lines of six key/value pairs, then (only when the sending to a
// database is set) three more pairs. Each key is spelled once, in the table
// that both the reader and the writer go through.

#include "kvfile.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct Ustawienia {
    QString nazwaPortu = QStringLiteral("COM1");
    uint8_t numerPortu = 1;
    QString predkoscTransmisji = QStringLiteral("9600");
    int32_t indeksPredkosci = 0;
    QString plikDocelowy = QStringLiteral("KOLVEX.DAT");
    // "TAK", "NIE"; written as it is chosen in the dialog (empty: no choice).
    QString dopisywanie = QStringLiteral("NIE");
    QString przegladarka = QStringLiteral("VIDORA.EXE");
    QString automatycznyPrzeglad = QStringLiteral("NIE");
    // After a delivered readout, kolvar-sync sends the archive to this database.
    QString wysylanieDoBazy = QStringLiteral("NIE");
    QString adresBazy; // never with a password (refused on saving and on use)
    QString oddzial;   // kolvar-sync's --site; empty: the computer's name
};

// A yes/no setting says yes ("TAK" in any letter case, blanks around it).
bool jestTak(const QString& tekst);

// KOLVEX.INI in the given folder (its entry matched without regard to letter case).
QString sciezkaUstawien(const QString& katalog);

// The fields of a configuration text, read as comma-delimited input.
QStringList polaKonfiguracji(const QString& tekst);
// Settings read from a configuration text over the defaults: unknown fields
// are skipped, a later key overrides an earlier one, a port that names no
// digit (or a key that is the last field) ends the reading.
Ustawienia ustawieniaZTekstu(const QString& tekst);
// The file's text: the 19 lines, then the optional pairs, CR LF, Windows-1250.
QByteArray tekstUstawien(const Ustawienia& u);

// What reading the file came to.
enum class OdczytUstawien : uint8_t {
    Wczytane,      // read, or missing or unreadable (the defaults stand)
    NieJestPlikiem // a FIFO, a folder or a device stands in its place: defaults, and no operation
};
OdczytUstawien wczytajUstawienia(const QString& katalog, Ustawienia& u);
// Replaces the file (one checked atomic write); the old one stays on failure.
kv::FileResult zapiszUstawienia(const QString& katalog, const Ustawienia& u);

// An address that holds a password (user:password@ of a URL, or a password=
// parameter). It would lie in KOLVEX.INI and in the process list: refused.
bool adresZHaslem(const QString& adres);
// Why the sending's values cannot be saved (a password in the address, a
// quote or a line break, no address while it is on); empty when they can.
QString bladWysylania(bool wlaczone, const QString& adres, const QString& oddzial);
