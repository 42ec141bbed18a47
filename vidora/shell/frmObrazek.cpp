/*
 * Paints the splash picture once into a pixmap the size of the window: a vertical gradient with
 * the name, a subtitle and a version line at fixed heights. One label filling the frameless window
 * shows the picture, and the window is centred on the primary screen.
 */
#include "frmObrazek.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

frmObrazek::frmObrazek(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmObrazek"));
    // 3375 x 4230 twips.
    const QSize rozmiar(225, 282);
    setFixedSize(rozmiar);
    // The pixmap starts with undefined content; the gradient's fillRect covers every pixel.
    QPixmap obraz(rozmiar);
    QPainter p(&obraz);
    QLinearGradient tlo(0, 0, 0, rozmiar.height());
    tlo.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    tlo.setColorAt(1, QColor(0x4a, 0x7a, 0xb8));
    p.fillRect(obraz.rect(), tlo);
    p.setPen(Qt::white);
    QFont duza = font();
    duza.setPointSize(26);
    duza.setBold(true);
    p.setFont(duza);
    p.drawText(QRect(0, 70, rozmiar.width(), 60), Qt::AlignCenter, QStringLiteral("Vidora"));
    QFont mala = font();
    mala.setPointSize(10);
    p.setFont(mala);
    p.drawText(QRect(0, 130, rozmiar.width(), 40), Qt::AlignCenter,
               QStringLiteral("Przeglądarka raportów Kolvara"));
    p.drawText(QRect(0, 240, rozmiar.width(), 20), Qt::AlignCenter, QStringLiteral("wersja 1.00"));
    // The painter is ended before the pixmap is handed to the label.
    p.end();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(obraz);
    Image1->setGeometry(rect());
    // Without a primary screen, the window keeps its default position.
    if (QScreen* ekran = QGuiApplication::primaryScreen())
        move(ekran->availableGeometry().center() - rect().center());
}
