/*
 * Builds the non-modal progress window: a caption, a 0–100 bar, a label for bytes and time left,
 * and a Przerwij button. Przerwij stops nothing by itself. It puts the current `pytanie` text into
 * the shared diaPytanie and shows that dialog. The question can therefore be changed by assigning
 * `pytanie`, which starts as pytanieOdczytu.
 */
#include "diaProgressBar.h"

#include "basOkna.h"
#include "diaPytanie.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

const QString diaProgressBar::pytanieOdczytu = QStringLiteral("Chcesz przerwać odczyt z bufora?");

diaProgressBar::diaProgressBar() {
    setObjectName(QStringLiteral("diaProgressBar"));
    setWindowTitle(QStringLiteral("Czekaj..."));
    bezPrzyciskowRamki();
    setModal(false);
    setCursor(Qt::WaitCursor);
    lblProgressBar = etykieta(QStringLiteral("lblProgressBar"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // The range is 0–100 because the value set on the bar is a percent.
    ProgressBar->setRange(0, 100);
    ProgressBar->setMinimumWidth(300);
    lblBajty = etykieta(QStringLiteral("lblBajty"));
    // As wide as the longest count it shows: the window must not grow with the bytes.
    const QLocale pl(QLocale::Polish);
    // (a digit or two to spare: not every font has digits of one width).
    lblBajty->setMinimumWidth(lblBajty->fontMetrics().horizontalAdvance(
        QStringLiteral("Odczytano ") + pl.toString(888888888) + QStringLiteral(" z ") +
        pl.toString(888888888) + QStringLiteral(" bajtów, pozostało ok. 8888 min 88 s")));
    cmdPrzerwij = przyciskKolvex(this, QStringLiteral("cmdPrzerwij"), QStringLiteral("&Przerwij"),
                                 QStringLiteral("Przerwanie odczytu"));
    cmdPrzerwij->setDefault(true);
    // `pytanie` is read when the button is clicked, so a change made while the window is already
    // open is what gets asked.
    connect(cmdPrzerwij, &QPushButton::clicked, this, [this] {
        auto& okienko = okno<diaPytanie>();
        okienko.lblKomunikat->setText(pytanie);
        okienko.pokaz();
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
