/*
 * Builds the non-modal About window with the program, communication module, Qt, help page and
 * licence texts. Timer1, started on load, raises the window every 200 ms to keep it in front. OK
 * stops the timer, hides the window and schedules its deletion, and the close box is routed to OK.
 * tekstWersji turns the library's version number into the module's line.
 */
#include "frmAbout.h"

#include "basZmienne.h"

#include <QDir>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmAbout::frmAbout() {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Informacje o programie Kolvar"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    lblTitle = etykieta(QStringLiteral("lblTitle"), QStringLiteral("Program wersja 3.2.00"));
    QFont f = lblTitle->font();
    f.setBold(true);
    lblTitle->setFont(f);
    // The caller replaces this with tekstWersji of the library's version right after showing the
    // window.
    lblVersion =
        etykieta(QStringLiteral("lblVersion"), QStringLiteral("Moduł komunikacyjny wersja 3.0.00"));
    cmdOK = przyciskKolvex(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    // raise only puts the window on top; it does not take the focus.
    connect(Timer1, &QTimer::timeout, this, [this] { raise(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        Timer1->stop();
        hide();
        deleteLater();
    });

    auto* teksty = new QVBoxLayout;
    teksty->addWidget(lblTitle);
    teksty->addWidget(lblVersion);
    teksty->addSpacing(8);
    teksty->addWidget(etykieta(QStringLiteral("lblQt"), QStringLiteral("Biblioteka Qt wersja ") +
                                                            QString::fromLatin1(qVersion())));
    auto* pomoc =
        etykieta(QStringLiteral("lblPomoc"),
                 QStringLiteral("Pomoc (F1): ") + QDir::toNativeSeparators(stronaPomocy()));
    pomoc->setWordWrap(true);
    pomoc->setFixedWidth(360);
    teksty->addWidget(pomoc);
    auto* licencja = etykieta(
        QStringLiteral("lblLicencja"),
        QStringLiteral("Licencja MIT (plik LICENSE): program wolno używać, kopiować, "
                       "zmieniać i rozpowszechniać; jest dostarczany bez żadnej gwarancji."));
    licencja->setWordWrap(true);
    licencja->setFixedWidth(360);
    teksty->addWidget(licencja);
    auto* gora = new QHBoxLayout;
    gora->addWidget(obrazek(QStyle::SP_ComputerIcon));
    gora->addLayout(teksty, 1);
    auto* uklad = new QVBoxLayout(this);
    uklad->addLayout(gora);
    uklad->addWidget(cmdOK, 0, Qt::AlignHCenter);
}

QString frmAbout::tekstWersji(int32_t wersja) {
    // Bits 8–15 give the middle part and bits 0–7 the last, padded to two digits; higher bits are
    // dropped. For example, 0x0105 gives "3.1.05" and 0x020C gives "3.2.12".
    const int wysoki = (wersja >> 8) & 0xFF;
    const int niski = wersja & 0xFF;
    return QStringLiteral("Moduł komunikacyjny wersja 3.") + QString::number(wysoki) + u'.' +
           (niski < 10 ? QStringLiteral("0") : QString()) + QString::number(niski);
}

void frmAbout::Form_Load() {
    // The raising starts only once the window is loaded.
    Timer1->start();
}

QAbstractButton* frmAbout::przyciskBezEkranu() {
    return cmdOK;
}

void frmAbout::closeEvent(QCloseEvent* e) {
    // The close is refused and OK does the unloading, so the timer is stopped on every way out.
    e->ignore();
    cmdOK->click();
}
