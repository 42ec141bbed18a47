/*
 * The base dialog for the program's windows. It drops the help, minimise and maximise buttons and
 * adds F1 help. Before either show method displays a window, zaladujRaz runs Form_Load once.
 * Without a display, a modal show prints the window's text and clicks przyciskBezEkranu. Escape
 * clicks that same button, and the close box is ignored unless a subclass overrides closeEvent.
 */
#include "OknoKolvex.h"

#include "basProcedury.h"
#include "basZmienne.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>

OknoKolvex::OknoKolvex(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    dodajPomocF1(this);
}

void OknoKolvex::bezPrzyciskowRamki() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QLabel* OknoKolvex::etykieta(const QString& nazwa, const QString& tekst) {
    auto* l = new QLabel(tekst, this);
    l->setObjectName(nazwa);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* OknoKolvex::obrazek(QStyle::StandardPixmap ikona) {
    auto* l = new QLabel(this);
    l->setPixmap(style()->standardIcon(ikona).pixmap(32, 32));
    l->setAlignment(Qt::AlignTop);
    return l;
}

// The flag is set before Form_Load, so a show call made from inside Form_Load does not load the
// window again.
void OknoKolvex::zaladujRaz() {
    if (zaladowany_)
        return;
    zaladowany_ = true;
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    Form_Load();
}

void OknoKolvex::Form_Load() {
    if (basZmienne.naWierzchu)
        ustawNaWierzchu(this, true);
}

// The title, then every label with text, joined by spaces; empty labels are skipped.
QString OknoKolvex::tekstBezEkranu() const {
    QStringList czesci{windowTitle()};
    for (const QLabel* l : findChildren<QLabel*>()) {
        if (!l->text().isEmpty())
            czesci << l->text();
    }
    return czesci.join(u' ');
}

// Without a display, the return value is whatever result() holds after the button's handler has
// run.
int OknoKolvex::pokazModalnie() {
    zaladujRaz();
    if (basZmienne.bezEkranu) {
        wypiszBezEkranu(tekstBezEkranu());
        if (QAbstractButton* p = przyciskBezEkranu())
            p->click();
        hide();
        return result();
    }
    const int wynik = exec();
    repaint();
    return wynik;
}

void OknoKolvex::pokazNiemodalnie() {
    zaladujRaz();
    show();
    raise();
    repaint();
}

// Escape presses the window's button; when there is none, or it is disabled, the dialog stays
// open.
void OknoKolvex::reject() {
    if (QAbstractButton* p = przyciskBezEkranu(); p && p->isEnabled())
        p->click();
}

void OknoKolvex::closeEvent(QCloseEvent* e) {
    // Windows without a close box are closed only by their buttons.
    e->ignore();
}
