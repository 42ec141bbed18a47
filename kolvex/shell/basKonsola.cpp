/*
 * The command line's presenter writes errors with a "Błąd... " prefix and messages trimmed, both
 * through wypiszBezEkranu. It serves the event loop only so that a stop signal can arrive, and it
 * refuses every erase question. polecenieBezOkien decides whether a command runs this way.
 */
#include "basKonsola.h"

#include "basPolecenia.h"
#include "basSygnaly.h"
#include "basZmienne.h"

#include <QCoreApplication>

void PrezenterKonsoli::blad(const QString& tekst) {
    wypiszBezEkranu(QStringLiteral("Błąd... ") + tekst);
}

void PrezenterKonsoli::informacja(const QString& tekst) {
    wypiszBezEkranu(tekst.trimmed());
}

void PrezenterKonsoli::obsluz() {
    // A stopping signal arrives through the event loop.
    QCoreApplication::processEvents();
}

bool PrezenterKonsoli::przerwac() {
    return zatrzymanieZadane();
}

// Prints the warning on one line and answers Nie, so without a window only CLEAR FORCE erases.
bool PrezenterKonsoli::potwierdzKasowanie(const QString& ostrzezenie) {
    wypiszBezEkranu(ostrzezenie.simplified() + QStringLiteral(" - Nie (bez okien nikt nie może "
                                                              "potwierdzić; CLEAR FORCE kasuje "
                                                              "bez pytania)."));
    return false;
}

// Matches "-O" in any case and anywhere in the line, for example "read -o"; a line that is not a
// command never runs without windows.
bool polecenieBezOkien(const QString& liniaKomend, bool bezEkranu) {
    return liniaJestPoleceniem(liniaKomend) &&
           (bezEkranu || liniaKomend.toUpper().contains(QStringLiteral("-O")));
}
