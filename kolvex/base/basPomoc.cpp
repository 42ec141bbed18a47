#include "basPomoc.h"

#include "basOkna.h"
#include "basZmienne.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace {

class PomocF1 : public QObject {
public:
    explicit PomocF1(bool otwiera) : otwiera_(otwiera) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
            if (otwiera_)
                otworzPomoc();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool otwiera_;
};

PomocF1* filtrPomocy(bool otwiera) {
    static QPointer<PomocF1> tak, nie;
    QPointer<PomocF1>& f = otwiera ? tak : nie;
    if (!f) {
        f = new PomocF1(otwiera);
        zarejestrujObiekt(f);
    }
    return f;
}

} // namespace

void otworzPomoc() {
    // Its result is ignored: a missing page, or no program to show it, shows
    // nothing (F1 may come in the middle of a readout).
    const QString strona = stronaPomocy();
    if (QFileInfo(strona).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(strona));
}

void dodajPomocF1(QWidget* w) {
    w->installEventFilter(filtrPomocy(true));
}

void bezPomocyF1(QWidget* w) {
    w->installEventFilter(filtrPomocy(false));
}
