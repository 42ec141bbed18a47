/*
 * Reads the device's exchange settings (speed, parity, word length, alarm threshold, version and
 * memory size) through kv3::Get into basZmienne and the diaUstawieniaKolvara dialog, and sends the
 * dialog's choices back through kv3::Set. odczytajUstawienia first needs the library and a link;
 * wyslijUstawienia passes each setting through wyslijParametr and then sends the apply key. Texts
 * and device codes map through the predkosci and parzystosci tables, where a text's index is its
 * code. pokazUstawieniaKolvara shows the filled dialog modally.
 */
#include "basUstawieniaKolvara.h"

#include "basIloscPamieci.h"
#include "basKomunikaty.h"
#include "basOkna.h"
#include "basPolaczenie.h"
#include "basStatusy.h"
#include "basZmienne.h"
#include "diaUstawieniaKolvara.h"
#include "kolvex.h"
#include "kv3.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace {

const QString tekstKonfiguracji = QStringLiteral("Błąd podczas konfiguracji Kolvara");

// A text's index is the code the device uses: "1200" is 3, and code 0 is AUTO.
const QStringList predkosci = {
    QStringLiteral("AUTO"), QStringLiteral("300"),  QStringLiteral("600"), QStringLiteral("1200"),
    QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")};
const QStringList parzystosci = {QStringLiteral("NONE"), QStringLiteral("SPACE"),
                                 QStringLiteral("EVEN"), QStringLiteral("ODD")};

// A code outside the list, negative or too large, gives an empty text.
QString tekstZListy(const QStringList& lista, int32_t kod) {
    return kod >= 0 && kod < lista.size() ? lista.at(kod) : QString();
}

// The value sent for a setting's text; a text outside the table gives 0.
uint8_t wartoscParametru(const QString& nazwa, const QString& tekst) {
    if (nazwa == u"BAUD")
        return static_cast<uint8_t>(std::max<qsizetype>(0, predkosci.indexOf(tekst)));
    if (nazwa == u"PARITY")
        return static_cast<uint8_t>(std::max<qsizetype>(0, parzystosci.indexOf(tekst)));
    if (nazwa == u"SEVENFLAG")
        return tekst == u"7 bit" ? 1 : 0;
    // ALERT: the first two characters as a number; anything else is sent as 0.
    bool liczba = false;
    // "75 %" gives 75, and "5 %" gives "5 ", trimmed to 5; a text with no leading number fails the
    // conversion and sends 0.
    const int prog = tekst.left(2).trimmed().toInt(&liczba);
    return liczba && prog >= 0 && prog <= 255 ? static_cast<uint8_t>(prog) : 0;
}

} // namespace

bool odczytajUstawienia() {
    if (!sprawdzBiblioteke(tekstKonfiguracji) || !polacz(tekstKonfiguracji))
        return false;
    ustawTimStay(true);
    // The settings are still read: the dialog's fields show what came.
    const bool odpowiada =
        kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH) != KV3_ERR_NOANSWER;
    if (!odpowiada)
        zglosWynik(KV3_ERR_NOANSWER, tekstKonfiguracji);

    // Every further Get uses this handle, and the reads go on even when the refresh got no answer.
    const int32_t h = basZmienne.uchwytPolaczenia;
    basZmienne.pamiecCalkowita = kv3::Get(h, KV3_SEL_MEMSIZE);
    basZmienne.predkoscUrzadzeniaKod = kv3::Get(h, KV3_SEL_SPEED);
    basZmienne.predkoscUrzadzenia = tekstZListy(predkosci, basZmienne.predkoscUrzadzeniaKod);
    // Parity and word length are asked for only when the speed is not AUTO (code 0); with AUTO the
    // dialog shows "AUTO" and "8 bit" instead.
    if (basZmienne.predkoscUrzadzeniaKod != 0) {
        basZmienne.parzystoscUrzadzeniaKod = kv3::Get(h, KV3_SEL_PARITY);
        basZmienne.parzystoscUrzadzenia =
            tekstZListy(parzystosci, basZmienne.parzystoscUrzadzeniaKod);
        basZmienne.siedmioBitowe = kv3::Get(h, KV3_SEL_WORD7);
        basZmienne.dlugoscSlowa =
            basZmienne.siedmioBitowe != 0 ? QStringLiteral("7 bit") : QStringLiteral("8 bit");
    } else {
        basZmienne.parzystoscUrzadzenia = QStringLiteral("AUTO");
        basZmienne.dlugoscSlowa = QStringLiteral("8 bit");
    }
    basZmienne.progAlarmu = kv3::Get(h, KV3_SEL_ALARM);
    // The version values are cut to 8 bits before tekstWersji formats them.
    basZmienne.wersjaUrzadzenia = static_cast<uint8_t>(kv3::Get(h, KV3_SEL_VERSION2));
    basZmienne.podwersjaUrzadzenia = static_cast<uint8_t>(kv3::Get(h, KV3_SEL_VERSION3));
    basZmienne.wersjaTekst =
        tekstWersji(basZmienne.wersjaUrzadzenia, basZmienne.podwersjaUrzadzenia);
    basZmienne.pamiecMb = megabajtyPamieci(basZmienne.pamiecCalkowita);

    auto& dialog = okno<diaUstawieniaKolvara>();
    dialog.Label6->setText(basZmienne.wersjaTekst);
    dialog.Label7->setText(QString::number(basZmienne.pamiecMb) + QStringLiteral(" Mb"));
    dialog.wybierzPredkosc(basZmienne.predkoscUrzadzenia);
    dialog.wybierzParzystosc(basZmienne.parzystoscUrzadzenia);
    dialog.ustawTekst(dialog.cboSlowo, basZmienne.dlugoscSlowa);
    dialog.cboAlarm->setCurrentText(QString::number(basZmienne.progAlarmu) + QStringLiteral(" %"));
    // The dialog's fields are filled either way, so the caller decides from this answer alone
    // whether to show it.
    return odpowiada;
}

bool wyslijParametr(const QString& nazwa) {
    auto& dialog = okno<diaUstawieniaKolvara>();
    QComboBox* pole = nullptr;
    uint8_t klucz = 0;
    if (nazwa == u"BAUD") {
        pole = dialog.cboTransmisja;
        klucz = KV3_KEY_SPEED;
    } else if (nazwa == u"PARITY") {
        pole = dialog.cboParzystosc;
        klucz = KV3_KEY_PARITY;
    } else if (nazwa == u"SEVENFLAG") {
        pole = dialog.cboSlowo;
        klucz = KV3_KEY_WORD7;
    } else if (nazwa == u"ALERT") {
        pole = dialog.cboAlarm;
        klucz = KV3_KEY_ALARM;
    } else {
        // An unknown name sends nothing and counts as success.
        return true;
    }
    // zglosWynik answers true when it reported an error for Set's result, so the negation gives
    // false exactly then.
    return !zglosWynik(
        kv3::Set(basZmienne.uchwytPolaczenia, klucz, wartoscParametru(nazwa, pole->currentText())),
        tekstKonfiguracji);
}

bool wyslijUstawienia() {
    ustawTimStay(false);
    // Every setting is sent, also after one that failed.
    bool wyslane = true;
    for (const char* nazwa : {"BAUD", "PARITY", "SEVENFLAG", "ALERT"})
        wyslane = wyslijParametr(QString::fromLatin1(nazwa)) && wyslane;
    // The apply is sent whether or not a setting failed, and its result does not change the
    // answer.
    kv3::Set(basZmienne.uchwytPolaczenia, KV3_KEY_APPLY, 0);
    ustawTimStay(true);
    okno<diaUstawieniaKolvara>().hide();
    if (wyslane)
        pokazInformacje(QStringLiteral("Konfiguracja wysłana poprawnie."));
    return wyslane;
}

void pokazUstawieniaKolvara() {
    auto& dialog = okno<diaUstawieniaKolvara>();
    // The remembered parity and speed go back to EVEN and 9600 on each showing.
    basZmienne.zapamietanaParzystosc = QStringLiteral("EVEN");
    basZmienne.zapamietanaPredkosc = QStringLiteral("9600");
    // The word box is reset to "8 bit" only when parity is AUTO and slowoZmienione is 0; otherwise
    // it shows the remembered word length.
    if (basZmienne.parzystoscUrzadzenia == u"AUTO" && basZmienne.slowoZmienione == 0) {
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, QStringLiteral("8 bit"));
        basZmienne.zapamietaneSlowo = QStringLiteral("8 bit");
    } else {
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, basZmienne.zapamietaneSlowo);
    }
    // The alarm timer runs only while the modal dialog is open.
    dialog.timAlarm->start();
    dialog.pokazModalnie();
    dialog.timAlarm->stop();
    basZmienne.predkoscUrzadzenia = QStringLiteral("AUTO");
}
