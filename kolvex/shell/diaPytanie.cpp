/*
 * Builds the yes/no question window, shown non-modally; the answer is left in
 * basZmienne.odpowiedzPytania. Tak stores TAK and sets basZmienne.kodWyniku to 3. Nie stores NIE,
 * is the default button and is also the no-screen answer.
 */
#include "diaPytanie.h"

#include "basProcedury.h"
#include "basZmienne.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

diaPytanie::diaPytanie() {
    setObjectName(QStringLiteral("diaPytanie"));
    setWindowTitle(QStringLiteral("Zapytanie..."));
    setModal(false);
    lblKomunikat = etykieta(QStringLiteral("lblKomunikat"));
    cmdTak = new QPushButton(QStringLiteral("&Tak"), this);
    cmdTak->setObjectName(QStringLiteral("cmdTak"));
    cmdNie = new QPushButton(QStringLiteral("&Nie"), this);
    cmdNie->setObjectName(QStringLiteral("cmdNie"));
    // Enter presses Nie.
    cmdNie->setDefault(true);
    dodajPomocF1(cmdTak);
    dodajPomocF1(cmdNie);
    connect(cmdTak, &QPushButton::clicked, this, [this] {
        basZmienne.odpowiedzPytania = QStringLiteral("TAK");
        hide();
        basZmienne.kodWyniku = 3;
    });
    connect(cmdNie, &QPushButton::clicked, this, [this] {
        basZmienne.odpowiedzPytania = QStringLiteral("NIE");
        hide();
    });

    auto* gora = new QHBoxLayout;
    gora->addWidget(obrazek(QStyle::SP_MessageBoxQuestion));
    gora->addWidget(lblKomunikat, 1);
    auto* dol = new QHBoxLayout;
    dol->addStretch();
    dol->addWidget(cmdTak);
    dol->addWidget(cmdNie);
    dol->addStretch();
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addLayout(dol);
}

void diaPytanie::pokaz() {
    // Without a screen, the question's text is written out and Nie is pressed, so the answer is
    // NIE and nothing waits for a person.
    if (basZmienne.bezEkranu) {
        zaladujRaz();
        wypiszBezEkranu(tekstBezEkranu());
        cmdNie->click();
        return;
    }
    pokazNiemodalnie();
}

void diaPytanie::Form_Load() {
    OknoKolvex::Form_Load();
    repaint();
}

QAbstractButton* diaPytanie::przyciskBezEkranu() {
    return cmdNie;
}

void diaPytanie::closeEvent(QCloseEvent* e) {
    // The close box leaves the answer as it was.
    e->accept();
}
