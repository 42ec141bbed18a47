#include "basPomoc.h"

#include "basOkna.h"
#include "basZmienne.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QUrl>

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
    const QString strona = stronaPomocy();
    if (QFileInfo(strona).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(strona)))
        return;
    // Said without a modal dialog: F1 may come while a readout runs.
    const QString tekst = QStringLiteral("Nie można otworzyć strony pomocy ") +
                          QDir::toNativeSeparators(strona) + u'.';
    if (basZmienne.bezEkranu) {
        wypiszBezEkranu(tekst);
        return;
    }
    auto* komunikat =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Pomoc"), tekst, QMessageBox::Ok);
    komunikat->setObjectName(QStringLiteral("brakPomocy"));
    komunikat->setAttribute(Qt::WA_DeleteOnClose);
    komunikat->setModal(false);
    komunikat->show();
}

void dodajPomocF1(QWidget* w) {
    w->installEventFilter(filtrPomocy(true));
}

void bezPomocyF1(QWidget* w) {
    w->installEventFilter(filtrPomocy(false));
}
