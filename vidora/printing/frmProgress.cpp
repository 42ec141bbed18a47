/*
 * A progress dialog that exists once at a time: okno builds it on the first call and returns it
 * while it lives. "&Anuluj" and Esc only set X.przerwanieWydruku, and the close box is refused, so
 * the window never closes itself here.
 */
#include "frmProgress.h"

#include "Pomoc.h"
#include "XZmienne.h"

#include <QCloseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {
QPointer<frmProgress> jedynyPostep;
}

frmProgress* frmProgress::okno(QWidget* glowne) {
    if (!jedynyPostep)
        jedynyPostep = new frmProgress(glowne);
    return jedynyPostep;
}

frmProgress::frmProgress(QWidget* glowne)
    : QDialog(glowne, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Drukowanie..."));
    // Application-modal: other windows take no input while it is shown.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(305, 90);
    prgBar = new QProgressBar(this);
    prgBar->setObjectName(QStringLiteral("prgBar"));
    prgBar->setRange(0, 100);
    prgBar->setValue(0);
    prgBar->setGeometry(12, 12, 281, 25);
    cmdAnuluj = new QPushButton(QStringLiteral("&Anuluj"), this);
    cmdAnuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    cmdAnuluj->setGeometry(110, 50, 85, 27);
    connect(cmdAnuluj, &QPushButton::clicked, this, [] { X.przerwanieWydruku = true; });

    auto* pomoc = new KlawiszPomocy(this);
    pomoc->naZwolnienie(this);
    pomoc->naZwolnienie(cmdAnuluj);
}

void frmProgress::showEvent(QShowEvent* e) {
    if (QWidget* glowne = parentWidget())
        move(glowne->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void frmProgress::reject() {
    // QDialog::reject is not called, so Esc sets the flag but leaves the window up.
    X.przerwanieWydruku = true;
}

void frmProgress::closeEvent(QCloseEvent* e) {
    e->ignore();
}
