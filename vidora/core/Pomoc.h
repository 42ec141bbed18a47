#pragma once
// The F1 key of the viewer's windows: opens HTML/VIDORA.HTM from the program folder.

#include <QObject>

class QWidget;

void otworzPomoc(QWidget* okno);

// Watches widgets for F1, on release or on press. Registering a window also
// keeps the F1 of its other controls from reaching it.
class KlawiszPomocy : public QObject {
public:
    explicit KlawiszPomocy(QObject* rodzic) : QObject(rodzic) {}
    void naZwolnienie(QWidget* w);
    void naNacisniecie(QWidget* w);

protected:
    void obserwuj(QWidget* w, int rodzaj);
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override;
};
