#pragma once
// Building blocks of the viewer's windows.

#include <QPushButton>
#include <QString>

// A button with its name, caption and tooltip that Enter does not press.
inline QPushButton* przycisk(QWidget* rodzic, const char* nazwa, const QString& napis,
                             const QString& podpowiedz) {
    auto* b = new QPushButton(napis, rodzic);
    b->setObjectName(QString::fromLatin1(nazwa));
    b->setToolTip(podpowiedz);
    b->setAutoDefault(false);
    return b;
}
