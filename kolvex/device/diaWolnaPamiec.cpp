/*
 * An information dialog with a free-memory label and a frame for version and buffer size; their
 * texts are filled in from outside. Its only button, OK, just hides it, and that same button is
 * what a run without a display clicks.
 */
#include "diaWolnaPamiec.h"

#include "basPomoc.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

diaWolnaPamiec::diaWolnaPamiec() {
    setObjectName(QStringLiteral("diaWolnaPamiec"));
    setWindowTitle(QStringLiteral("Ilość wolnej pamięci..."));
    setWindowFlag(Qt::Tool, true); // not in the task bar
    zamykaniePrzyciskiem();
    Label5 = etykieta(QStringLiteral("Label5"));
    Label5->setToolTip(QStringLiteral("Ilość wolnych komórek pamięci Kolvara"));
    auto* ramka = new QGroupBox(QStringLiteral(" Informacje o Kolvarze: "), this);
    Label6 = etykieta(QStringLiteral("Label6"));
    Label7 = etykieta(QStringLiteral("Label7"));
    auto* pola = new QFormLayout(ramka);
    pola->addRow(QStringLiteral("Wersja Kolvara:"), Label6);
    pola->addRow(QStringLiteral("Ilość pamięci bufora:"), Label7);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    dodajPomocF1(cmdOk);
    connect(cmdOk, &QPushButton::clicked, this, &QWidget::hide);
    auto* uklad = new QVBoxLayout(this);
    uklad->addWidget(Label5);
    uklad->addWidget(ramka);
    uklad->addWidget(cmdOk, 0, Qt::AlignHCenter);
}

// pokazModalnie clicks this without a display, so the dialog closes at once with only its text
// printed.
QAbstractButton* diaWolnaPamiec::przyciskBezEkranu() {
    return cmdOk;
}

// Runs the base step, which puts the window on top when basZmienne.naWierzchu is set, then
// repaints straight away so the labels show their values.
void diaWolnaPamiec::Form_Load() {
    OknoKolvex::Form_Load();
    repaint();
}
