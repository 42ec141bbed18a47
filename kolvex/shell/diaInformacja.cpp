/*
 * Builds the information window: an icon, a wrapping text label and an OK button that only hides
 * the window. OK is also what answers it when there is no screen.
 */
#include "diaInformacja.h"

#include "basProcedury.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

diaInformacja::diaInformacja() {
    setObjectName(QStringLiteral("diaInformacja"));
    setWindowTitle(QStringLiteral("Informacja"));
    bezPrzyciskowRamki();
    lblTrescInformacji = etykieta(QStringLiteral("lblTrescInformacji"));
    lblTrescInformacji->setWordWrap(true);
    lblTrescInformacji->setMinimumWidth(280);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    dodajPomocF1(OKButton);
    // OK sets no shared state, unlike diaBlad's OK, which also sets bladKroku.
    connect(OKButton, &QPushButton::clicked, this, &QWidget::hide);

    auto* gora = new QHBoxLayout;
    gora->addWidget(obrazek(QStyle::SP_MessageBoxInformation));
    gora->addWidget(lblTrescInformacji, 1);
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addWidget(OKButton, 0, Qt::AlignHCenter);
}

QAbstractButton* diaInformacja::przyciskBezEkranu() {
    return OKButton;
}
