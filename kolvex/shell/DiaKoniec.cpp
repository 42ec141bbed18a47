#include "DiaKoniec.h"

#include "basProcedury.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DiaKoniec::DiaKoniec() {
    setObjectName(QStringLiteral("DiaKoniec"));
    setWindowTitle(QStringLiteral("Pytanie..."));
    cmdTak = new QPushButton(QStringLiteral("&Tak"), this);
    cmdTak->setObjectName(QStringLiteral("cmdTak"));
    cmdNie = new QPushButton(QStringLiteral("&Nie"), this);
    cmdNie->setObjectName(QStringLiteral("cmdNie"));
    dodajPomocF1(cmdTak);
    dodajPomocF1(cmdNie);
    connect(cmdTak, &QPushButton::clicked, this, [this] {
        hide();
        zamknijPolaczenie();
        zakonczProgram();
    });
    connect(cmdNie, &QPushButton::clicked, this, &QWidget::hide);

    auto* gora = new QHBoxLayout;
    gora->addWidget(obrazek(QStyle::SP_MessageBoxQuestion));
    gora->addWidget(etykieta(QStringLiteral("lblPytanie"), QStringLiteral("Zakończyć program?")),
                    1);
    auto* dol = new QHBoxLayout;
    dol->addWidget(cmdTak);
    dol->addWidget(cmdNie);
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addLayout(dol);
}

QAbstractButton* DiaKoniec::przyciskBezEkranu() {
    return cmdNie;
}

void DiaKoniec::closeEvent(QCloseEvent* e) {
    // The close box answers as Nie.
    e->ignore();
    cmdNie->click();
}
