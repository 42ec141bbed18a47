/*
 * Builds the About dialog in one vertical layout. It shows a drawn logo, the program's version,
 * the report engine's version from Raport::GetVersion, the maker, the Qt version and a help link.
 * The dialog filters the link labels' events and opens the help page on a mouse release over
 * labWWW. F1 is watched on release for the dialog and its OK button. The dialog is sized to its
 * content at a fixed width, locked there, and centred on the primary screen.
 */
#include "frmAbout.h"

#include "Pomoc.h"
#include "Raport.h"
#include "RodzajOkna.h"
#include "Wersja.h"
#include "XZmienne.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The maker, as the device manager names it.
const char* const producent = "Kolvex Systemy Telekomunikacyjne";

// Styles a label as a link: underlined, blue, with a pointing-hand cursor. The dialog's event
// filter handles the click.
QLabel* odnosnik(QWidget* rodzic, const char* nazwa, const QString& tekst) {
    auto* l = new QLabel(tekst, rodzic);
    l->setObjectName(QString::fromLatin1(nazwa));
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Draws the logo at run time: a 48 x 48 transparent pixmap with a 44 px circle inset by 2 px and a
// bold letter centred on it.
QPixmap logo() {
    QPixmap obraz(48, 48);
    obraz.fill(Qt::transparent);
    QPainter p(&obraz);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x3a, 0x68));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 44, 44);
    p.setPen(Qt::white);
    QFont f;
    f.setPointSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(obraz.rect(), Qt::AlignCenter, QStringLiteral("K"));
    return obraz;
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(oknoStale);

    uint8_t a = 0;
    uint8_t b = 0;
    int32_t c = 0;
    // Only the first two values are shown, as major.minor; they start at zero, so they show 0.0 if
    // the call leaves them untouched.
    Raport::GetVersion(&a, &b, &c);
    setWindowTitle(QStringLiteral("Informacje o programie ") + X.nazwaProgramu);

    auto* uklad = new QVBoxLayout(this);
    auto* obraz = new QLabel(this);
    obraz->setObjectName(QStringLiteral("imgLogo"));
    obraz->setPixmap(logo());
    uklad->addWidget(obraz, 0, Qt::AlignHCenter);
    lblTitle = new QLabel(QStringLiteral("Program wersja ") + wersjaProgramu(), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    uklad->addWidget(lblTitle);
    lblBiblioteka = new QLabel(
        QStringLiteral("Biblioteka raportu wersja %1.%2").arg(unsigned(a)).arg(unsigned(b)), this);
    lblBiblioteka->setObjectName(QStringLiteral("lblBiblioteka"));
    uklad->addWidget(lblBiblioteka);
    auto* nazwa = new QLabel(QString::fromUtf8(producent), this);
    QFont gruba = nazwa->font();
    gruba.setBold(true);
    nazwa->setFont(gruba);
    uklad->addWidget(nazwa);
    // Facts the program knows for sure: the toolkit it runs on and where help is.
    auto* qt = new QLabel(QStringLiteral("Biblioteka Qt wersja %1 (licencja GNU LGPL 3)")
                              .arg(QString::fromLatin1(qVersion())),
                          this);
    qt->setObjectName(QStringLiteral("lblQt"));
    uklad->addWidget(qt);
    // No maker's mailbox is known: the mail link stays hidden.
    labEmail = odnosnik(this, "labEmail", QString());
    // The mail label is never added to the layout and stays hidden.
    labEmail->hide();
    labWWW = odnosnik(this, "labWWW", QStringLiteral("Pomoc: HTML/VIDORA.HTM"));
    uklad->addWidget(labWWW);
    auto* prawa = new QLabel(
        QStringLiteral("Ostrzeżenie: Ten program jest chroniony prawem autorskim. Nieuprawnione "
                       "kopiowanie lub rozpowszechnianie programu albo jego części jest "
                       "zabronione i podlega odpowiedzialności karnej i cywilnej."),
        this);
    prawa->setWordWrap(true);
    uklad->addWidget(prawa);
    auto* linia = new QFrame(this);
    linia->setFrameShape(QFrame::HLine);
    linia->setFrameShadow(QFrame::Sunken);
    uklad->addWidget(linia);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    uklad->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Both labels are filtered, but only labWWW triggers an action in eventFilter.
    labEmail->installEventFilter(this);
    labWWW->installEventFilter(this);

    auto* pomoc = new KlawiszPomocy(this);
    // F1 is taken on release for the dialog and for OK, the control that has focus by default.
    pomoc->naZwolnienie(this);
    pomoc->naZwolnienie(cmdOK);

    // The width is fixed first so that the word-wrapped warning gets its height for 360 px.
    // adjustSize then fits the height, and setFixedSize locks both.
    setFixedWidth(360);
    adjustSize();
    setFixedSize(size());
    // Subtracting the dialog's own centre puts its middle on the screen's middle. With no primary
    // screen, the position is left to the system.
    if (QScreen* ekran = QGuiApplication::primaryScreen())
        move(ekran->availableGeometry().center() - rect().center());
}

bool frmAbout::eventFilter(QObject* obiekt, QEvent* zdarzenie) {
    // Help opens on release, as a click ends. The event still goes on to the base filter.
    if (zdarzenie->type() == QEvent::MouseButtonRelease && obiekt == labWWW)
        otworzPomoc(this);
    return QDialog::eventFilter(obiekt, zdarzenie);
}
