/*
 * Opens the HTML help page on F1. KlawiszPomocy is an event filter installed on a widget together
 * with the key event, press or release, that opens help; the event is kept in a dynamic property.
 * Registering a window also tags its current controls with -1, and their F1 is then swallowed.
 * Only the controls that exist at registration are covered.
 */
#include "Pomoc.h"

#include "XZmienne.h"
#include "kvfolder.h"
#include "kvpaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace {
const char* const zdarzeniePomocy = "kvPomocNa";
}

void otworzPomoc(QWidget* okno) {
    Q_UNUSED(okno);
    // Without a start folder the page is looked up among the program's data files; otherwise it is
    // resolved against katalogBazowy().
    const QString strona =
        X.katalogStartowy.isEmpty()
            ? kv::dataFile(QStringLiteral("HTML/VIDORA.HTM"))
            : kv::resolvePath(katalogBazowy(), QStringLiteral("HTML/VIDORA.HTM"));
    // A missing page shows nothing.
    if (!QFileInfo(strona).isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(strona));
}

namespace {
// Controls of a window that do not answer F1 keep it from reaching the window.
constexpr int bezPomocy = -1;
} // namespace

void KlawiszPomocy::obserwuj(QWidget* w, int rodzaj) {
    w->setProperty(zdarzeniePomocy, rodzaj);
    w->installEventFilter(this);
    if (!w->isWindow())
        return;
    const auto dzieci = w->findChildren<QWidget*>();
    for (QWidget* d : dzieci) {
        // Controls registered before the window keep their own event kind, while controls
        // registered after it overwrite the -1.
        if (!d->isWindow() && !d->property(zdarzeniePomocy).isValid()) {
            d->setProperty(zdarzeniePomocy, bezPomocy);
            d->installEventFilter(this);
        }
    }
}

void KlawiszPomocy::naZwolnienie(QWidget* w) {
    obserwuj(w, int(QEvent::KeyRelease));
}

void KlawiszPomocy::naNacisniecie(QWidget* w) {
    obserwuj(w, int(QEvent::KeyPress));
}

bool KlawiszPomocy::eventFilter(QObject* obiekt, QEvent* zdarzenie) {
    if (zdarzenie->type() != QEvent::KeyPress && zdarzenie->type() != QEvent::KeyRelease)
        return QObject::eventFilter(obiekt, zdarzenie);
    auto* klawisz = static_cast<QKeyEvent*>(zdarzenie);
    auto* w = qobject_cast<QWidget*>(obiekt);
    if (!w || klawisz->key() != Qt::Key_F1)
        return QObject::eventFilter(obiekt, zdarzenie);
    const int rodzaj = w->property(zdarzeniePomocy).toInt();
    // The -1 of a plain control never equals an event type, so only the registered press or
    // release opens help. Auto-repeats are ignored, so holding F1 down opens the page once.
    if (rodzaj == int(zdarzenie->type()) && !klawisz->isAutoRepeat())
        otworzPomoc(w->window());
    // A control's F1 never goes on to its window.
    return !w->isWindow();
}
