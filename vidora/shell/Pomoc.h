#pragma once
// The F1 key of the viewer's windows: opens HTML/VIDORA.HTM from the program folder.

#include <QObject>

class QWidget;

void otworzPomoc(QWidget* okno);

// Watches widgets for F1, on release or on press.
class KlawiszPomocy : public QObject {
public:
    explicit KlawiszPomocy(QObject* rodzic) : QObject(rodzic) {}
    void naZwolnienie(QWidget* w);
    void naNacisniecie(QWidget* w);

protected:
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override;
};
