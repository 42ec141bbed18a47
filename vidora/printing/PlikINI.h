#pragma once
// VIDORA.INI in the program folder: the chosen printer entry, the port option, the
// port typed in and the print font, read once at start-up and written at exit.

class QComboBox;

// Applies the file to the printer list, the port dialog and the print settings.
// True when the file was read or is not there; false after a shown error.
bool wczytajUstawienia(QComboBox* cboDrukarka);

// Writes the 13 lines of the file from the controls as they are now. A failed
// write shows the file error and keeps the old file.
void zapiszUstawienia(QComboBox* cboDrukarka);
