#pragma once
// The program's windows: made on first use through okno<T>() and only hidden
// afterwards; usunOkna() deletes them all (end of program, test tear-down).
// Also the main window's hooks for the floors below it, topmost dialogs, the
// program's event loop and what a dialog says when there is no display.

#include "basZmienne.h"

#include <QPointer>
#include <QString>

class QObject;
class QTimer;
class QWidget;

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

// The main window lies above this layer: it makes itself known here on its
// creation, so device operations can switch its keep-alive timer and repaint it.
void ustawOknoGlowne(QWidget* okno, QTimer* timStay);
// Switches the main window's keep-alive timer on or off (nothing without one).
void ustawTimStay(bool wlacz);
// Repaints the main window when there is one.
void odswiezOknoGlowne();

// Topmost on (answers 1 when done) or off (answers 0).
int ustawNaWierzchu(QWidget* okno, bool tak);

// Runs the program's event loop until zakonczProgram.
int uruchomPetleProgramu();
// Hides every window and leaves the program's event loop; the process then ends.
void zakonczProgram();
