/*
 * Builds the wait window: a busy cursor and a centred label that the caller fills before showing
 * it.
 */
#include "diaCzekaj.h"

#include <QLabel>
#include <QVBoxLayout>

diaCzekaj::diaCzekaj() {
    setObjectName(QStringLiteral("diaCzekaj"));
    setWindowTitle(QStringLiteral("Czekaj..."));
    bezPrzyciskowRamki();
    // Not modal, so the caller runs on while it shows.
    setModal(false);
    setCursor(Qt::BusyCursor);
    lblCzekaj = etykieta(QStringLiteral("lblCzekaj"));
    lblCzekaj->setAlignment(Qt::AlignCenter);
    lblCzekaj->setMinimumWidth(260);
    auto* uklad = new QVBoxLayout(this);
    uklad->addWidget(lblCzekaj);
}
