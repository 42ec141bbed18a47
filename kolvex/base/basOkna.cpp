#include "basOkna.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace {

QList<QPointer<QObject>>& obiekty() {
    static QList<QPointer<QObject>> lista;
    return lista;
}

QPointer<QWidget> oknoGlowne;
QPointer<QTimer> timerPodtrzymania;
bool petlaProgramu = false;

} // namespace

void zarejestrujObiekt(QObject* o) {
    obiekty().append(o);
}

void usunOkna() {
    auto& lista = obiekty();
    // Newest first: later windows may refer to earlier ones.
    while (!lista.isEmpty()) {
        QPointer<QObject> o = lista.takeLast();
        delete o.data();
    }
}

void ustawOknoGlowne(QWidget* okno, QTimer* timStay) {
    oknoGlowne = okno;
    timerPodtrzymania = timStay;
}

void ustawTimStay(bool wlacz) {
    if (!timerPodtrzymania)
        return;
    if (!wlacz)
        timerPodtrzymania->stop();
    else if (!timerPodtrzymania->isActive())
        timerPodtrzymania->start();
}

void odswiezOknoGlowne() {
    if (oknoGlowne)
        oknoGlowne->repaint();
}

int ustawNaWierzchu(QWidget* okno, bool tak) {
    const bool widoczne = okno->isVisible();
    okno->setWindowFlag(Qt::WindowStaysOnTopHint, tak);
    // Changing the flags hides a window; put it back where it was.
    if (widoczne)
        okno->show();
    return tak ? 1 : 0;
}

int uruchomPetleProgramu() {
    petlaProgramu = true;
    const int kod = QApplication::exec();
    petlaProgramu = false;
    return kod;
}

void zakonczProgram() {
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    // Only the program's own loop ends; leaving it also ends any dialog's loop.
    if (petlaProgramu)
        QCoreApplication::exit(0);
}
