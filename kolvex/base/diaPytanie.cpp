/*
 * Builds the non-modal yes/no question, which reports its answer only through
 * basZmienne.odpowiedzPytania. The two buttons set it to "TAK" or "NIE" before the window hides. A
 * caller sets lblKomunikat, calls pokaz, and then polls that variable.
 */
#include "diaPytanie.h"

#include "basOkna.h"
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
    cmdTak = przyciskKolvex(this, QStringLiteral("cmdTak"), QStringLiteral("&Tak"));
    cmdNie = przyciskKolvex(this, QStringLiteral("cmdNie"), QStringLiteral("&Nie"));
    cmdNie->setDefault(true);
    connect(cmdTak, &QPushButton::clicked, this, [this] {
        basZmienne.odpowiedzPytania = QStringLiteral("TAK");
        hide();
    });
    connect(cmdNie, &QPushButton::clicked, this, [this] {
        basZmienne.odpowiedzPytania = QStringLiteral("NIE");
        hide();
    });
    ulozKomunikat(QStyle::SP_MessageBoxQuestion, lblKomunikat, {cmdTak, cmdNie});
}

void diaPytanie::pokaz() {
    // Without a display, the question's text is written out and cmdNie is clicked. The answer
    // therefore becomes "NIE" at once and nobody is waited for.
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
    // Repainted right after loading, so the question text appears at once even while the caller
    // keeps working.
    repaint();
}

QAbstractButton* diaPytanie::przyciskBezEkranu() {
    return cmdNie;
}

void diaPytanie::closeEvent(QCloseEvent* e) {
    // The close box leaves the answer as it was.
    e->accept();
}
