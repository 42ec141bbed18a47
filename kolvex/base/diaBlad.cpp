/*
 * Builds the error dialog: a critical icon, a wrapped label that the caller fills and one OK
 * button. On loading, it hides any question dialog first.
 */
#include "diaBlad.h"

#include "basOkna.h"
#include "diaPytanie.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

diaBlad::diaBlad() {
    setObjectName(QStringLiteral("diaBlad"));
    setWindowTitle(QStringLiteral("Błąd..."));
    bezPrzyciskowRamki();
    lblRodzajBledu = etykieta(QStringLiteral("lblRodzajBledu"));
    lblRodzajBledu->setWordWrap(true);
    lblRodzajBledu->setMinimumWidth(320);
    cmdOK = przyciskKolvex(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    // Only hidden, never deleted, so the same window is reused until usunOkna.
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::hide);
    ulozKomunikat(QStyle::SP_MessageBoxCritical, lblRodzajBledu, {cmdOK});
}

void diaBlad::Form_Load() {
    // oknoJesliJest creates no question dialog when none exists yet.
    if (auto* p = oknoJesliJest<diaPytanie>())
        p->hide();
    // Painted both before and after the base load.
    repaint();
    OknoKolvex::Form_Load();
    repaint();
}

QAbstractButton* diaBlad::przyciskBezEkranu() {
    return cmdOK;
}
