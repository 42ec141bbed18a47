/*
 * A settings dialog for the device's exchange-side link (speed, parity, word length) and its fill
 * alarm threshold. The speed and parity boxes are coupled: AUTO in either one forces AUTO in the
 * other and locks the word length at "8 bit", while a concrete value in either restores the
 * other's last concrete value and unlocks the word box. Those remembered values live in
 * basZmienne, so they outlast the dialog. A timer handler checks the typed alarm threshold and
 * enables "&Wyślij" only for 10 to 99; sending hides the dialog and passes wartosci() to the
 * static wyslij callback.
 */
#include "diaUstawieniaKolvara.h"

#include "basKomunikaty.h"
#include "basOkna.h"
#include "basPomoc.h"
#include "basUstawieniaKolvara.h"
#include "basZmienne.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds a combo box owned by rodzic, with the given items and tooltip. Only the alarm box passes
// edytowalna, so it alone accepts typed text, which timAlarm_Timer then checks.
QComboBox* nowaLista(QWidget* rodzic, const char* nazwa, const QStringList& teksty,
                     const QString& podpowiedz, bool edytowalna = false) {
    auto* pole = new QComboBox(rodzic);
    pole->setObjectName(QString::fromLatin1(nazwa));
    pole->addItems(teksty);
    pole->setEditable(edytowalna);
    pole->setToolTip(podpowiedz);
    return pole;
}

// Both coupled boxes are compared against this text, so it must match their "AUTO" item exactly.
const QString tekstAuto = QStringLiteral("AUTO");

} // namespace

// Every construction resets the remembered parity to EVEN and the remembered word to "8 bit", so
// the first move away from AUTO restores those two.
diaUstawieniaKolvara::diaUstawieniaKolvara() {
    setObjectName(QStringLiteral("diaUstawieniaKolvara"));
    setWindowFlag(Qt::Tool, true); // not in the task bar
    setWindowTitle(QStringLiteral("Ustawienia Kolvara..."));
    zamykaniePrzyciskiem();

    auto* gora = new QGroupBox(QStringLiteral("Parametry współpracy z centralką: "), this);
    cboTransmisja = nowaLista(gora, "cboTransmisja",
                              {QStringLiteral("AUTO"), QStringLiteral("300"), QStringLiteral("600"),
                               QStringLiteral("1200"), QStringLiteral("2400"),
                               QStringLiteral("4800"), QStringLiteral("9600")},
                              QStringLiteral("Prędkość transmisji danych do Kolvara"));
    cboParzystosc =
        nowaLista(gora, "cboParzystosc",
                  {QStringLiteral("AUTO"), QStringLiteral("SPACE"), QStringLiteral("EVEN"),
                   QStringLiteral("ODD"), QStringLiteral("NONE")},
                  QStringLiteral("Wybór parametrów parzystości"));
    cboSlowo = nowaLista(gora, "cboSlowo", {QStringLiteral("7 bit"), QStringLiteral("8 bit")},
                         QStringLiteral("Długość słowa "));
    // Index 1 is "8 bit", the same value the constructor stores as the remembered word.
    cboSlowo->setCurrentIndex(1);
    cboAlarm = nowaLista(gora, "cboAlarm",
                         {QStringLiteral("97 %"), QStringLiteral("94 %"), QStringLiteral("90 %"),
                          QStringLiteral("85 %"), QStringLiteral("80 %"), QStringLiteral("75 %"),
                          QStringLiteral("70 %"), QStringLiteral("65 %"), QStringLiteral("50 %")},
                         QStringLiteral("Jeśli Kolvar zapełniony w x% - uruchamiaj alarm"), true);
    auto* pola = new QFormLayout(gora);
    pola->addRow(QStringLiteral("Prędkość transmisji:"), cboTransmisja);
    pola->addRow(QStringLiteral("Parzystość:"), cboParzystosc);
    pola->addRow(QStringLiteral("Długość słowa:"), cboSlowo);
    pola->addRow(QStringLiteral("Alarm przy zapełnieniu:"), cboAlarm);

    auto* dol = new QGroupBox(QStringLiteral(" Informacje o Kolvarze: "), this);
    Label6 = etykieta(QStringLiteral("Label6"));
    Label7 = etykieta(QStringLiteral("Label7"));
    auto* info = new QFormLayout(dol);
    info->addRow(QStringLiteral("Wersja Kolvara:"), Label6);
    info->addRow(QStringLiteral("Ilość pamięci bufora:"), Label7);

    cmdWyslij = new QPushButton(QStringLiteral("&Wyślij"), this);
    cmdWyslij->setObjectName(QStringLiteral("cmdWyslij"));
    cmdWyslij->setToolTip(QStringLiteral("Konfiguracja zostanie zapisana w Kolvarze"));
    // Ignoruj is the default button and Wyślij is not auto-default, so Enter never sends by
    // accident.
    cmdWyslij->setAutoDefault(false);
    cmdIgnoruj = new QPushButton(QStringLiteral("&Ignoruj"), this);
    cmdIgnoruj->setObjectName(QStringLiteral("cmdIgnoruj"));
    cmdIgnoruj->setToolTip(QStringLiteral("Konfiguracja nie zostanie zapisana w Kolvarze"));
    cmdIgnoruj->setDefault(true);
    auto* przyciski = new QHBoxLayout;
    przyciski->addWidget(cmdWyslij);
    przyciski->addWidget(cmdIgnoruj);

    auto* uklad = new QVBoxLayout(this);
    uklad->addWidget(gora);
    uklad->addWidget(dol);
    uklad->addLayout(przyciski);
    // The dialog takes its layout's size and cannot be resized.
    uklad->setSizeConstraint(QLayout::SetFixedSize);

    timAlarm = new QTimer(this);
    timAlarm->setObjectName(QStringLiteral("timAlarm"));
    // The interval is in milliseconds, so while the timer runs, the alarm text is rechecked almost
    // continuously.
    timAlarm->setInterval(5);

    connect(cboTransmisja, &QComboBox::activated, this, &diaUstawieniaKolvara::cboTransmisja_Click);
    connect(cboParzystosc, &QComboBox::activated, this, &diaUstawieniaKolvara::cboParzystosc_Click);
    connect(timAlarm, &QTimer::timeout, this, &diaUstawieniaKolvara::timAlarm_Timer);
    connect(cmdWyslij, &QPushButton::clicked, this, &diaUstawieniaKolvara::cmdWyslij_Click);
    // Ignoruj only hides: nothing is sent, and the boxes keep what the user chose.
    connect(cmdIgnoruj, &QPushButton::clicked, this, &QDialog::hide);
    for (QWidget* w : std::initializer_list<QWidget*>{cboTransmisja, cboParzystosc, cboSlowo,
                                                      cboAlarm, cmdWyslij, cmdIgnoruj})
        dodajPomocF1(w);
    cboSlowo->installEventFilter(this);
    cboAlarm->installEventFilter(this);
    // In the editable alarm box, keys reach its line edit rather than the combo, so the line edit
    // needs its own filter for Enter.
    cboAlarm->lineEdit()->installEventFilter(this);

    basZmienne.zapamietanaParzystosc = QStringLiteral("EVEN");
    basZmienne.zapamietaneSlowo = QStringLiteral("8 bit");
}

// With no display, pokazModalnie clicks this button, so an unattended run never sends settings.
QAbstractButton* diaUstawieniaKolvara::przyciskBezEkranu() {
    return cmdIgnoruj;
}

QString diaUstawieniaKolvara::tekstBezEkranu() const {
    // The values the dialog holds, as "&Wyślij" would send them.
    return QStringList{windowTitle(),
                       QStringLiteral("Prędkość transmisji: ") + cboTransmisja->currentText(),
                       QStringLiteral("Parzystość: ") + cboParzystosc->currentText(),
                       QStringLiteral("Długość słowa: ") + cboSlowo->currentText(),
                       QStringLiteral("Alarm przy zapełnieniu: ") + cboAlarm->currentText(),
                       QStringLiteral("Wersja Kolvara: ") + Label6->text(),
                       QStringLiteral("Ilość pamięci bufora: ") + Label7->text()}
        .join(QStringLiteral("; "));
}

// Any key pressed in the word box, Enter and arrows included, marks the word as changed. Enter in
// the word or alarm box is consumed after moving focus on; every other event goes to the base
// class.
bool diaUstawieniaKolvara::eventFilter(QObject* obiekt, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int klawisz = static_cast<QKeyEvent*>(e)->key();
        if (obiekt == cboSlowo)
            basZmienne.slowoZmienione = 1;
        // Enter in these two boxes moves on instead of pressing a button.
        if ((klawisz == Qt::Key_Return || klawisz == Qt::Key_Enter) &&
            (obiekt == cboSlowo || obiekt == cboAlarm || obiekt == cboAlarm->lineEdit())) {
            focusNextChild();
            return true;
        }
    }
    return OknoKolvex::eventFilter(obiekt, e);
}

// findText gives -1 for a text that is not an item, which leaves the box with no current item.
void diaUstawieniaKolvara::ustawTekst(QComboBox* pole, const QString& tekst) {
    pole->setCurrentIndex(pole->findText(tekst));
}

// Setting the index from code does not emit activated, so the coupling handler is called directly.
void diaUstawieniaKolvara::wybierzPredkosc(const QString& tekst) {
    ustawTekst(cboTransmisja, tekst);
    cboTransmisja_Click();
}

void diaUstawieniaKolvara::wybierzParzystosc(const QString& tekst) {
    ustawTekst(cboParzystosc, tekst);
    cboParzystosc_Click();
}

// The isEnabled check keeps a repeated call from overwriting the remembered word with the forced
// "8 bit".
void diaUstawieniaKolvara::slowoJakDlaAuto() {
    if (cboSlowo->isEnabled()) {
        basZmienne.zapamietaneSlowo = cboSlowo->currentText();
        ustawTekst(cboSlowo, QStringLiteral("8 bit"));
        cboSlowo->setEnabled(false);
    }
}

// Restores the word remembered by slowoJakDlaAuto, and only when the box was locked.
void diaUstawieniaKolvara::slowoJakDlaInnej() {
    if (!cboSlowo->isEnabled()) {
        ustawTekst(cboSlowo, basZmienne.zapamietaneSlowo);
        cboSlowo->setEnabled(true);
    }
}

// The two handlers call each other through wybierz* but stop after one round. Example: choosing
// 2400 while parity is AUTO stores 2400 and sets parity to the remembered EVEN.
// cboParzystosc_Click then stores EVEN and sees that speed is no longer AUTO, so it does not call
// back; both handlers unlock the word box.
void diaUstawieniaKolvara::cboTransmisja_Click() {
    if (cboTransmisja->currentText() == tekstAuto) {
        if (cboParzystosc->currentText() != tekstAuto)
            wybierzParzystosc(tekstAuto);
        slowoJakDlaAuto();
    } else {
        basZmienne.zapamietanaPredkosc = cboTransmisja->currentText();
        if (cboParzystosc->currentText() == tekstAuto)
            wybierzParzystosc(basZmienne.zapamietanaParzystosc);
        slowoJakDlaInnej();
    }
    update();
}

// Mirrors cboTransmisja_Click. Choosing AUTO here sets speed to AUTO; the nested speed handler
// finds parity already AUTO and locks the word box, so this call's own slowoJakDlaAuto then does
// nothing.
void diaUstawieniaKolvara::cboParzystosc_Click() {
    if (cboParzystosc->currentText() == tekstAuto) {
        if (cboTransmisja->currentText() != tekstAuto)
            wybierzPredkosc(tekstAuto);
        slowoJakDlaAuto();
    } else {
        basZmienne.zapamietanaParzystosc = cboParzystosc->currentText();
        if (cboTransmisja->currentText() == tekstAuto)
            wybierzPredkosc(basZmienne.zapamietanaPredkosc);
        slowoJakDlaInnej();
    }
}

// The threshold is the number before "%", or before the first space when there is no "%"; a space
// is appended so the second case always finds one. Example: "85" becomes "85 ", parses as 85 and
// passes, and the text is turned into "85 %". "5 %" gives 5, which is below 10, so Wyślij is
// disabled.
void diaUstawieniaKolvara::timAlarm_Timer() {
    const QString przyciety = cboAlarm->currentText().trimmed();
    const QString tekst = przyciety + u' ';
    const qsizetype procent = tekst.indexOf(u'%');
    const QString liczbaTekst =
        procent < 0 ? tekst.left(tekst.indexOf(u' ') + 1) : tekst.left(procent);
    bool liczba = false;
    const int prog = liczbaTekst.trimmed().toInt(&liczba);
    // Nothing may follow the "%": "15 %0" is not 15.
    const bool zaProcentem = procent >= 0 && !tekst.mid(procent + 1).trimmed().isEmpty();
    if (!liczba || zaProcentem || prog < 0 || prog > 255 || prog > 99 || prog < 10) {
        cmdWyslij->setEnabled(false);
        return;
    }
    cmdWyslij->setEnabled(true);
    if (!przyciety.contains(u'%')) {
        // The " %" goes after the number, the cursor stays in the number:
        // typing on extends the number, not the text after the sign.
        QLineEdit* pole = cboAlarm->lineEdit();
        // Leading spaces were trimmed away, so the cursor is limited to the trimmed text's length
        // before " %" is added.
        const int kursor =
            static_cast<int>(std::min<qsizetype>(pole->cursorPosition(), przyciety.size()));
        cboAlarm->setCurrentText(przyciety + QStringLiteral(" %"));
        pole->setCursorPosition(kursor);
    }
}

// The dialog is hidden and the main window refreshed before sending. The current word is
// remembered first, and with no callback set, nothing is sent at all.
void diaUstawieniaKolvara::cmdWyslij_Click() {
    hide();
    odswiezOknoGlowne();
    basZmienne.zapamietaneSlowo = cboSlowo->currentText();
    pokazCzekaj(QStringLiteral("Wysyłanie danych do bufora"));
    ukryjCzekaj();
    if (wyslij)
        wyslij(wartosci());
}

// Each value is the box's text as shown, for example {"AUTO", "AUTO", "8 bit", "90 %"}.
UstawieniaKolvara diaUstawieniaKolvara::wartosci() const {
    return {cboTransmisja->currentText(), cboParzystosc->currentText(), cboSlowo->currentText(),
            cboAlarm->currentText()};
}
