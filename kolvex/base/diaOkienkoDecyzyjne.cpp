/*
 * Builds the two-step confirmation dialog and keeps its answer in basZmienne.decyzjaPotwierdzona.
 * The optNie and optTak radios only enable or disable cmdKontynuuj. Pressing cmdKontynuuj sets the
 * flag to 1 and hides the window, while cmdAnuluj leaves the flag as przygotuj set it. Callers run
 * przygotuj before each showing, then read potwierdzone, which needs both the flag and optTak.
 */
#include "diaOkienkoDecyzyjne.h"

#include "basPomoc.h"
#include "basZmienne.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

diaOkienkoDecyzyjne::diaOkienkoDecyzyjne() {
    setObjectName(QStringLiteral("diaOkienkoDecyzyjne"));
    setWindowTitle(QStringLiteral("Okienko decyzyjne..."));
    bezPrzyciskowRamki();
    lblOstrzezenie = etykieta(QStringLiteral("lblOstrzezenie"));
    lblOstrzezenie->setWordWrap(true);
    lblOstrzezenie->setFixedWidth(420);
    lblOstrzezenie->setMinimumHeight(120);
    optNie = new QRadioButton(QStringLiteral("&Nie"), this);
    optNie->setObjectName(QStringLiteral("optNie"));
    optTak = new QRadioButton(this);
    optTak->setObjectName(QStringLiteral("optTak"));
    Label1 = etykieta(QStringLiteral("Label1"),
                      QStringLiteral(" ze wszelkimi wyżej wymienionymi konsekwencjami."));
    cmdKontynuuj =
        przyciskKolvex(this, QStringLiteral("cmdKontynuuj"), QStringLiteral("&Kontynuuj"),
                       QStringLiteral("Potwierdzenie kasowania danych"));
    cmdKontynuuj->setAutoDefault(false);
    cmdAnuluj = przyciskKolvex(this, QStringLiteral("cmdAnuluj"), QStringLiteral("&Anuluj"),
                               QStringLiteral("Rezygnuj z kasowania danych"));
    cmdAnuluj->setDefault(true);
    dodajPomocF1(optTak);
    dodajPomocF1(optNie);

    // Both radios emit toggled when the choice changes, but each lambda acts only on its own "on"
    // edge, so cmdKontynuuj follows whichever radio became checked.
    connect(optTak, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            cmdKontynuuj->setEnabled(true);
    });
    connect(optNie, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            cmdKontynuuj->setEnabled(false);
    });
    connect(cmdKontynuuj, &QPushButton::clicked, this, [this] {
        basZmienne.decyzjaPotwierdzona = 1;
        hide();
    });
    // Anuluj only hides, so decyzjaPotwierdzona keeps the 0 that przygotuj wrote.
    connect(cmdAnuluj, &QPushButton::clicked, this, &QWidget::hide);

    auto* zdanie = new QHBoxLayout;
    zdanie->setSpacing(0);
    zdanie->addWidget(optTak);
    zdanie->addWidget(Label1);
    zdanie->addStretch();
    auto* przyciski = new QHBoxLayout;
    przyciski->addWidget(cmdKontynuuj);
    przyciski->addStretch();
    przyciski->addWidget(cmdAnuluj);
    auto* uklad = new QVBoxLayout(this);
    uklad->addWidget(lblOstrzezenie);
    uklad->addWidget(optNie);
    uklad->addLayout(zdanie);
    uklad->addLayout(przyciski);
    // Checked after the connections are made, so the optNie handler has already disabled
    // cmdKontynuuj before the first showing.
    optNie->setChecked(true);
}

void diaOkienkoDecyzyjne::przygotuj(const QString& ostrzezenie, const QString& tekstTak) {
    basZmienne.decyzjaPotwierdzona = 0;
    optNie->setChecked(true);
    // Disabled directly as well: when optNie is already checked, setChecked emits no toggled
    // signal, so its handler does not run.
    cmdKontynuuj->setEnabled(false);
    lblOstrzezenie->setText(ostrzezenie);
    optTak->setText(tekstTak);
    // The warning spans the window, as wide as the sentence under it.
    lblOstrzezenie->setFixedWidth(
        qMax(420, optTak->sizeHint().width() + Label1->sizeHint().width()));
    // Focus starts on Anuluj, the default button, so a quick Enter cancels.
    cmdAnuluj->setFocus();
}

bool diaOkienkoDecyzyjne::potwierdzone() const {
    // True only when Kontynuuj was pressed since the last przygotuj and optTak is still the
    // checked radio.
    return basZmienne.decyzjaPotwierdzona == 1 && optTak->isChecked();
}

QAbstractButton* diaOkienkoDecyzyjne::przyciskBezEkranu() {
    return cmdAnuluj;
}
