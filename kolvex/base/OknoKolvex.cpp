/*
 * Provides the base dialog of the device manager, plus helpers for buttons and style pictures.
 * zaladujRaz runs once before the first showing, and both ways of showing go through it: it widens
 * vertical layouts to make room for the caption, fixes the size and calls the virtual Form_Load.
 * Esc and the close box never close a window themselves; they click the subclass's
 * przyciskBezEkranu. Without a display, pokazModalnie prints the window's text and clicks that
 * same button instead.
 */
#include "OknoKolvex.h"

#include "basOkna.h"
#include "basPomoc.h"
#include "basZmienne.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The object name identifies the control; an empty podpowiedz leaves the tool tip unset.
QPushButton* przyciskKolvex(QWidget* rodzic, const QString& nazwa, const QString& tekst,
                            const QString& podpowiedz) {
    auto* p = new QPushButton(tekst, rodzic);
    p->setObjectName(nazwa);
    if (!podpowiedz.isEmpty())
        p->setToolTip(podpowiedz);
    dodajPomocF1(p);
    return p;
}

OknoKolvex::OknoKolvex(QWidget* parent) : QDialog(parent) {
    // A fixed window that cannot be maximised shows no such button; its close
    // box acts as its safe button (closeEvent).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dodajPomocF1(this);
}

// This replaces every flag, the constructor's close box included. Call it before showing, since
// changing the flags hides a visible window.
void OknoKolvex::bezPrzyciskowRamki() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QLabel* OknoKolvex::etykieta(const QString& nazwa, const QString& tekst) {
    auto* l = new QLabel(tekst, this);
    l->setObjectName(nazwa);
    // Plain text, so a text holding '<' is never read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPixmap obrazStylu(const QStyle* styl, QStyle::StandardPixmap ikona, int bok) {
    QPixmap obraz = styl->standardIcon(ikona).pixmap(bok, bok);
    // A style may hold the picture only smaller: it is enlarged, not left tiny.
    if (!obraz.isNull() && obraz.width() < bok)
        obraz = obraz.scaled(bok, bok, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return obraz;
}

QLabel* OknoKolvex::obrazek(QStyle::StandardPixmap ikona) {
    auto* l = new QLabel(this);
    l->setPixmap(obrazStylu(style(), ikona, 32));
    l->setAlignment(Qt::AlignTop);
    return l;
}

void OknoKolvex::ulozKomunikat(QStyle::StandardPixmap ikona, QWidget* tresc,
                               std::initializer_list<QPushButton*> przyciski) {
    // The window must not have a layout yet: the QVBoxLayout made with this becomes its top
    // layout. The stretches on both sides of the buttons centre them.
    auto* gora = new QHBoxLayout;
    gora->addWidget(obrazek(ikona));
    gora->addWidget(tresc, 1);
    auto* dol = new QHBoxLayout;
    dol->addStretch();
    for (QPushButton* p : przyciski)
        dol->addWidget(p);
    dol->addStretch();
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addLayout(dol);
}

void OknoKolvex::zaladujRaz() {
    if (zaladowany_)
        return;
    // The flag is set before Form_Load runs, so a showing started from inside Form_Load does not
    // load again.
    zaladowany_ = true;
    if (auto* uklad = qobject_cast<QBoxLayout*>(layout())) {
        // A fixed window no wider than its controls gets its caption cut by the
        // window manager: room for the caption, its icon and buttons is kept.
        const int naTytul = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                    .horizontalAdvance(windowTitle()) *
                                5 / 4 +
                            120;
        // Only a vertical box layout gets the spacer, which has zero height and a minimum width.
        if (uklad->direction() == QBoxLayout::TopToBottom)
            uklad->addSpacerItem(new QSpacerItem(naTytul, 0, QSizePolicy::Minimum));
    }
    // The window becomes exactly its layout's size hint, spacer included, and cannot be resized.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    Form_Load();
}

void OknoKolvex::Form_Load() {
    if (basZmienne.naWierzchu)
        ustawNaWierzchu(this, true);
}

QString OknoKolvex::tekstBezEkranu() const {
    // The caption comes first, then every non-empty label in findChildren order, the labels of
    // nested widgets included.
    QStringList czesci{windowTitle()};
    for (const QLabel* l : findChildren<QLabel*>()) {
        if (!l->text().isEmpty())
            czesci << l->text();
    }
    return czesci.join(u' ');
}

int OknoKolvex::pokazModalnie() {
    zaladujRaz();
    // No event loop runs: the click's handlers run before click returns, and whatever result()
    // then holds is answered.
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
    // raise brings a window that is already visible to the front; repaint paints it now, without
    // waiting for the event loop.
    raise();
    repaint();
}

void OknoKolvex::reject() {
    // With no button, or a disabled one, Esc does nothing, because QDialog::reject is never
    // called.
    if (QAbstractButton* p = przyciskBezEkranu(); p && p->isEnabled())
        p->click();
}

void OknoKolvex::closeEvent(QCloseEvent* e) {
    // Windows are closed only by their buttons; a close box is one of them.
    e->ignore();
    // zamykaniePrzyciskiem_ starts true, so every window clicks its button here.
    if (QAbstractButton* p = przyciskBezEkranu(); zamykaniePrzyciskiem_ && p && p->isEnabled())
        p->click();
}
