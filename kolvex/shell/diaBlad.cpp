/*
 * Builds the error window: a critical icon, a wrapping message label and one OK button, which is
 * also its answer when there is no screen. OK hides the window and sets basZmienne.bladKroku.
 */
#include "diaBlad.h"

#include "basProcedury.h"
#include "basZmienne.h"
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
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    dodajPomocF1(cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        hide();
        basZmienne.bladKroku = 1;
    });

    auto* gora = new QHBoxLayout;
    gora->addWidget(obrazek(QStyle::SP_MessageBoxCritical));
    gora->addWidget(lblRodzajBledu, 1);
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addWidget(cmdOK, 0, Qt::AlignHCenter);
}

void diaBlad::Form_Load() {
    // An open question window is hidden first, so the error is the only window asking for an
    // answer.
    if (auto* p = oknoJesliJest<diaPytanie>())
        p->hide();
    // The window is repainted before and after the base load so the message appears at once.
    repaint();
    OknoKolvex::Form_Load();
    repaint();
}

QAbstractButton* diaBlad::przyciskBezEkranu() {
    return cmdOK;
}
