/*
 * Shows and hides the shared wait, information and progress windows, each made on first use by
 * okno<T>(). The hide functions use oknoJesliJest, so they never create a window just to hide it.
 * pokazPostep and ukryjPostep keep basZmienne.postepWidoczny in step with the progress window.
 */
#include "basKomunikaty.h"

#include "basOkna.h"
#include "basZmienne.h"
#include "diaCzekaj.h"
#include "diaInformacja.h"
#include "diaProgressBar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

void pokazCzekaj(const QString& tekst) {
    auto& czekaj = okno<diaCzekaj>();
    czekaj.lblCzekaj->setText(tekst);
    czekaj.pokazNiemodalnie();
    // The call after this may block for seconds: let the window be mapped and
    // painted first (no user input is taken here).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    czekaj.repaint();
}

void ukryjCzekaj() {
    if (auto* czekaj = oknoJesliJest<diaCzekaj>())
        czekaj->hide();
    odswiezOknoGlowne();
}

void pokazInformacje(const QString& tekst) {
    auto& info = okno<diaInformacja>();
    info.lblTrescInformacji->setText(tekst);
    info.pokazModalnie();
}

void pokazPostep(const QString& tekst) {
    basZmienne.postepWidoczny = 1;
    auto& postep = okno<diaProgressBar>();
    postep.lblProgressBar->setText(tekst);
    // Each stage starts at 0, with no byte count left over from the previous stage.
    postep.ProgressBar->setValue(0);
    postep.lblBajty->clear();
    postep.pokazNiemodalnie();
}

void ukryjPostep() {
    if (auto* postep = oknoJesliJest<diaProgressBar>()) {
        postep->ProgressBar->setValue(100);
        postep->hide();
    }
    basZmienne.postepWidoczny = 0;
}
