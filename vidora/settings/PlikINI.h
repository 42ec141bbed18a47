#pragma once
// VIDORA.INI in the working folder, read once at start-up and written at exit,
// key by key as the table of UstawieniaINI.h gives them.

#include "UstawieniaINI.h"

#include <QString>
#include <QVector>
#include <utility>

struct OdczytUstawien {
    // False after a shown file error.
    bool odczytane = true;
    // Every item of the file, its value as its key's type takes it, in the file's
    // order: the controls apply each as it comes, so a later one overrides.
    QVector<std::pair<KluczINI, QString>> wpisy;
};

// Reads the file into X.ustawienia (from the defaults; a later item overrides an
// earlier one) and answers its items. A missing file is no error.
OdczytUstawien wczytajUstawienia();

// Writes X.ustawienia as the file's 26 lines. A failed write shows the file error
// and keeps the old file.
void zapiszUstawienia();
