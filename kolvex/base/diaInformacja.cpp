/*
 * Builds the information dialog: a word-wrapped message beside the standard information icon, and
 * one default OK button that only hides the window. przyciskBezEkranu hands that OK button to the
 * base class.
 */
#include "diaInformacja.h"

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
    OKButton = przyciskKolvex(this, QStringLiteral("OKButton"), QStringLiteral("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::hide);
    ulozKomunikat(QStyle::SP_MessageBoxInformation, lblTrescInformacji, {OKButton});
}

QAbstractButton* diaInformacja::przyciskBezEkranu() {
    return OKButton;
}
