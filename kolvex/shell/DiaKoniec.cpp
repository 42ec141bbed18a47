/*
 * The program's quit question. Tak hides it, closes the link and ends the program, in that order.
 * Nie, the close box and a run without a display all answer Nie, which only hides the dialog.
 */
#include "DiaKoniec.h"

#include "basOkna.h"
#include "basPolaczenie.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DiaKoniec::DiaKoniec() {
    setObjectName(QStringLiteral("DiaKoniec"));
    setWindowTitle(QStringLiteral("Pytanie..."));
    cmdTak = przyciskKolvex(this, QStringLiteral("cmdTak"), QStringLiteral("&Tak"));
    cmdNie = przyciskKolvex(this, QStringLiteral("cmdNie"), QStringLiteral("&Nie"));
    // The link is closed before zakonczProgram, so the device is released first.
    connect(cmdTak, &QPushButton::clicked, this, [this] {
        hide();
        zamknijPolaczenie();
        zakonczProgram();
    });
    connect(cmdNie, &QPushButton::clicked, this, &QWidget::hide);

    ulozKomunikat(QStyle::SP_MessageBoxQuestion,
                  etykieta(QStringLiteral("lblPytanie"), QStringLiteral("Zakończyć program?")),
                  {cmdTak, cmdNie});
}

QAbstractButton* DiaKoniec::przyciskBezEkranu() {
    return cmdNie;
}

// Overrides the base class, which ignores closing; here the close box acts like Nie.
void DiaKoniec::closeEvent(QCloseEvent* e) {
    // The close box answers as Nie.
    e->ignore();
    cmdNie->click();
}
