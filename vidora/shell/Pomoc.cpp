/*
 * Opens the help page with the system's handler for local files, and routes F1 to it. Each watched
 * widget carries a property naming the key event type, press or release, that it answers on, and
 * one filter object serves them all. Help opens only when a non-repeating F1 of that type reaches
 * a watched widget. A window whose focus sits on another control lets the event go on instead.
 */
#include "Pomoc.h"

#include "XZmienne.h"
#include "kvpaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace {
// Property set on each watched widget; it holds a QEvent::Type as an int.
const char* const zdarzeniePomocy = "kvPomocNa";
}

void otworzPomoc(QWidget* okno) {
    Q_UNUSED(okno);
    const QString strona = kv::resolvePath(katalogBazowy(), QStringLiteral("HTML/VIDORA.HTM"));
    // A missing page shows nothing.
    if (!QFileInfo(strona).isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(strona));
}

void KlawiszPomocy::naZwolnienie(QWidget* w) {
    w->setProperty(zdarzeniePomocy, int(QEvent::KeyRelease));
    w->installEventFilter(this);
}

void KlawiszPomocy::naNacisniecie(QWidget* w) {
    w->setProperty(zdarzeniePomocy, int(QEvent::KeyPress));
    w->installEventFilter(this);
}

bool KlawiszPomocy::eventFilter(QObject* obiekt, QEvent* zdarzenie) {
    if (zdarzenie->type() == QEvent::KeyPress || zdarzenie->type() == QEvent::KeyRelease) {
        auto* klawisz = static_cast<QKeyEvent*>(zdarzenie);
        // The type check makes a widget registered for release ignore the press, so one keystroke
        // opens help once; auto-repeat is skipped for the same reason.
        if (klawisz->key() == Qt::Key_F1 && !klawisz->isAutoRepeat() &&
            obiekt->property(zdarzeniePomocy).toInt() == int(zdarzenie->type())) {
            auto* w = qobject_cast<QWidget*>(obiekt);
            // A window answers only keys that no control of it has taken.
            if (w && w->isWindow()) {
                // Returning false leaves the event to go on rather than opening help from the
                // window.
                QWidget* fokus = QApplication::focusWidget();
                if (fokus && fokus != w)
                    return false;
            }
            if (w) {
                // Help opens for the widget's top-level window.
                otworzPomoc(w->window());
                return true;
            }
        }
    }
    return QObject::eventFilter(obiekt, zdarzenie);
}
