/*
 * A port dialog that exists once at a time: okno builds it on the first call and hands back the
 * same object while it lives. A radio click, or wybierzOpcje, writes the option number and port
 * name into X at once. "&Drukuj" writes the port name again before accepting. Options 0-2 take
 * their names from porty; option 3, "Inny", takes txtLpt's text and is the only one that enables
 * that box.
 */
#include "frmOpcje_Drukarki.h"

#include "Pomoc.h"
#include "XZmienne.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {
// QPointer clears itself when the dialog is destroyed, so okno then builds a new one.
QPointer<frmOpcje_Drukarki> jedyneOpcje;
const char* const porty[] = {"lpt1", "lpt2", "lpt3"};
} // namespace

frmOpcje_Drukarki* frmOpcje_Drukarki::okno(QWidget* glowne) {
    if (!jedyneOpcje)
        jedyneOpcje = new frmOpcje_Drukarki(glowne);
    return jedyneOpcje;
}

frmOpcje_Drukarki::frmOpcje_Drukarki(QWidget* glowne)
    : QDialog(glowne, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmOpcje_Drukarki"));
    setWindowTitle(QStringLiteral("Vidora - wybór portu"));
    setFixedSize(257, 150);

    ramWyborPortu = new QGroupBox(QStringLiteral("Wybór portu"), this);
    ramWyborPortu->setObjectName(QStringLiteral("ramWyborPortu"));
    ramWyborPortu->setGeometry(8, 6, 241, 100);
    const char* const napisy[] = {"LPT1", "LPT2", "LPT3", "Inny"};
    for (int i = 0; i < 4; ++i) {
        optLPT[i] = new QRadioButton(QString::fromLatin1(napisy[i]), ramWyborPortu);
        optLPT[i]->setObjectName(QStringLiteral("optLPT(%1)").arg(i));
        optLPT[i]->setGeometry(12, 20 + i * 19, 60, 19);
        connect(optLPT[i], &QRadioButton::clicked, this, [this, i]() { optLPT_Click(i); });
    }
    // Option 0 starts checked, but X is not written until a click, wybierzOpcje or "&Drukuj".
    optLPT[0]->setChecked(true);
    txtLpt = new QLineEdit(QStringLiteral("LPT4"), ramWyborPortu);
    txtLpt->setObjectName(QStringLiteral("txtLpt"));
    txtLpt->setMaxLength(260);
    txtLpt->setGeometry(76, 75, 153, 21);
    txtLpt->setEnabled(false);

    cmdDrukuj = new QPushButton(QStringLiteral("&Drukuj"), this);
    cmdDrukuj->setObjectName(QStringLiteral("cmdDrukuj"));
    cmdDrukuj->setGeometry(40, 115, 85, 27);
    cmdDrukuj->setDefault(true);
    cmdAnuluj = new QPushButton(QStringLiteral("&Anuluj"), this);
    cmdAnuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    cmdAnuluj->setGeometry(133, 115, 85, 27);
    cmdAnuluj->setAutoDefault(false);
    connect(cmdDrukuj, &QPushButton::clicked, this, &frmOpcje_Drukarki::cmdDrukuj_Click);
    connect(cmdAnuluj, &QPushButton::clicked, this, &frmOpcje_Drukarki::reject);

    auto* pomoc = new KlawiszPomocy(this);
    pomoc->naZwolnienie(cmdAnuluj);
    pomoc->naZwolnienie(cmdDrukuj);
    for (QRadioButton* o : optLPT)
        pomoc->naZwolnienie(o);
    pomoc->naZwolnienie(txtLpt);
}

void frmOpcje_Drukarki::showEvent(QShowEvent* e) {
    if (QScreen* ekran = screen())
        move(ekran->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void frmOpcje_Drukarki::wybierzOpcje(int indeks) {
    // An index outside 0-3 is ignored, leaving the current choice and X as they were.
    if (indeks < 0 || indeks > 3)
        return;
    optLPT[indeks]->setChecked(true);
    optLPT_Click(indeks);
}

int frmOpcje_Drukarki::wybranaOpcja() const {
    for (int i = 0; i < 4; ++i) {
        if (optLPT[i]->isChecked())
            return i;
    }
    // Reached only when no button is checked.
    return 0;
}

void frmOpcje_Drukarki::optLPT_Click(int indeks) {
    // For example, clicking "LPT2" (1) sets wyborPortu to 1 and portDrukarki to "lpt2". Option 3
    // copies txtLpt's text as it is at that moment, untrimmed; later typing reaches X only through
    // cmdDrukuj_Click.
    X.wyborPortu = static_cast<uint8_t>(indeks);
    if (indeks < 3) {
        X.portDrukarki = QString::fromLatin1(porty[indeks]);
        txtLpt->setEnabled(false);
    } else {
        X.portDrukarki = txtLpt->text();
        txtLpt->setEnabled(true);
    }
}

void frmOpcje_Drukarki::cmdDrukuj_Click() {
    const int indeks = wybranaOpcja();
    // The port is read again here, so text typed after the click counts, with its surrounding
    // spaces trimmed.
    X.portDrukarki = indeks < 3 ? QString::fromLatin1(porty[indeks]) : txtLpt->text().trimmed();
    accept();
}
