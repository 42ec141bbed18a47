#include "diaProgressBar.h"

#include "basProcedury.h"
#include "diaPytanie.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

diaProgressBar::diaProgressBar() {
    setObjectName(QStringLiteral("diaProgressBar"));
    setWindowTitle(QStringLiteral("Czekaj..."));
    bezPrzyciskowRamki();
    setModal(false);
    setCursor(Qt::WaitCursor);
    lblProgressBar = etykieta(QStringLiteral("lblProgressBar"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setMinimumWidth(300);
    lblBajty = etykieta(QStringLiteral("lblBajty"));
    cmdPrzerwij = przyciskKolvex(this, QStringLiteral("cmdPrzerwij"), QStringLiteral("&Przerwij"),
                                 QStringLiteral("Przerwanie odczytu"));
    cmdPrzerwij->setDefault(true);
    connect(cmdPrzerwij, &QPushButton::clicked, this, [] {
        auto& pytanie = okno<diaPytanie>();
        pytanie.lblKomunikat->setText(QStringLiteral("Chcesz przerwać odczyt z bufora?"));
        pytanie.pokaz();
    });
    auto* uklad = new QVBoxLayout(this);
    uklad->addWidget(lblProgressBar);
    uklad->addWidget(ProgressBar);
    uklad->addWidget(lblBajty);
    uklad->addWidget(cmdPrzerwij, 0, Qt::AlignHCenter);
}

QAbstractButton* diaProgressBar::przyciskBezEkranu() {
    return cmdPrzerwij;
}
