/*
 * Reads the Kolvar's link settings, version and memory size through kv3 into the shared basZmienne
 * record, and sends the dialog's four texts back to the device. The two tables below translate in
 * both directions: a code's position in the list is its text, so odczytajUstawienia turns codes
 * into texts with tekstZListy and wyslijParametr turns texts into codes with wartoscParametru.
 * Reading first checks the library and makes the link; sending uses the handle already in
 * basZmienne and ends by setting the apply key.
 */
#include "basUstawieniaKolvara.h"

#include "basIloscPamieci.h"
#include "basPolaczenie.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"

namespace {

const QString tekstKonfiguracji = QStringLiteral("Błąd podczas konfiguracji Kolvara");

// A speed code is its position here: code 0 is "AUTO" and code 6 is "9600", so
// tekstZListy(predkosci, 3) gives "1200" and wartoscParametru("BAUD", "1200") gives 3.
const QStringList predkosci = {
    QStringLiteral("AUTO"), QStringLiteral("300"),  QStringLiteral("600"), QStringLiteral("1200"),
    QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")};
// Parity codes in the same way: index 2 is "EVEN", index 3 is "ODD".
const QStringList parzystosci = {QStringLiteral("NONE"), QStringLiteral("SPACE"),
                                 QStringLiteral("EVEN"), QStringLiteral("ODD")};

// A code outside the list, such as -1 or 7 for speeds, gives an empty text instead of an
// out-of-range access.
QString tekstZListy(const QStringList& lista, int32_t kod) {
    return kod >= 0 && kod < lista.size() ? lista.at(kod) : QString();
}

// The value sent for a setting's text; a text outside the table gives 0.
uint8_t wartoscParametru(const QString& nazwa, const QString& tekst) {
    // indexOf answers -1 for an unknown text, and max turns that into 0, so "19200" is sent as the
    // code of "AUTO".
    if (nazwa == u"BAUD")
        return static_cast<uint8_t>(std::max<qsizetype>(0, predkosci.indexOf(tekst)));
    if (nazwa == u"PARITY")
        return static_cast<uint8_t>(std::max<qsizetype>(0, parzystosci.indexOf(tekst)));
    // Only the exact text "7 bit" sends 1; any other text, "8 bit" included, sends 0.
    if (nazwa == u"SEVENFLAG")
        return tekst == u"7 bit" ? 1 : 0;
    // ALERT: the first two characters as a number; anything else is sent as 0.
    bool liczba = false;
    // "80 %" gives "80" and so 80; "5 %" gives "5 ", trimmed to "5"; "100 %" gives "10", because
    // only two characters are taken.
    const int prog = tekst.left(2).trimmed().toInt(&liczba);
    // A text that is not a number, or a negative one such as "-5", is sent as 0.
    return liczba && prog >= 0 && prog <= 255 ? static_cast<uint8_t>(prog) : 0;
}

} // namespace

// A missing library or a failed connection returns before any Get, so basZmienne's device values
// keep whatever they held before.
Wynik odczytajUstawienia(const Ustawienia& u, Postep& postep) {
    if (Wynik w = sprawdzBiblioteke(tekstKonfiguracji); !w.ok())
        return w;
    if (Wynik w = polacz(u, postep, tekstKonfiguracji); !w.ok())
        return w;
    // Switched on here for the reads; wyslijUstawienia switches it off while it sends and on again
    // when it is done.
    postep.podtrzymanie(true);
    // The settings are still read: the dialog's fields show what came.
    const bool odpowiada =
        kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH) != KV3_ERR_NOANSWER;

    const int32_t h = basZmienne.uchwytPolaczenia;
    basZmienne.pamiecCalkowita = kv3::Get(h, KV3_SEL_MEMSIZE);
    basZmienne.predkoscUrzadzeniaKod = kv3::Get(h, KV3_SEL_SPEED);
    basZmienne.predkoscUrzadzenia = tekstZListy(predkosci, basZmienne.predkoscUrzadzeniaKod);
    // With speed code 0 (AUTO), parity and word length are not asked for: their texts become
    // "AUTO" and "8 bit", while parzystoscUrzadzeniaKod and siedmioBitowe keep their earlier
    // values.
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
    // Both version answers are cut to a byte before they are turned into the version text.
    basZmienne.wersjaUrzadzenia = static_cast<uint8_t>(kv3::Get(h, KV3_SEL_VERSION2));
    basZmienne.podwersjaUrzadzenia = static_cast<uint8_t>(kv3::Get(h, KV3_SEL_VERSION3));
    basZmienne.wersjaTekst =
        tekstWersji(basZmienne.wersjaUrzadzenia, basZmienne.podwersjaUrzadzenia);
    basZmienne.pamiecMb = megabajtyPamieci(basZmienne.pamiecCalkowita);
    // A silent device gives KV3_ERR_NOANSWER, although every field was filled from the answers
    // that came.
    return odpowiada ? Wynik::dobrze() : Wynik::blad(KV3_ERR_NOANSWER, tekstKonfiguracji);
}

// A name other than the four listed returns success without calling the device.
Wynik wyslijParametr(const QString& nazwa, const QString& tekst) {
    uint8_t klucz = 0;
    if (nazwa == u"BAUD")
        klucz = KV3_KEY_SPEED;
    else if (nazwa == u"PARITY")
        klucz = KV3_KEY_PARITY;
    else if (nazwa == u"SEVENFLAG")
        klucz = KV3_KEY_WORD7;
    else if (nazwa == u"ALERT")
        klucz = KV3_KEY_ALARM;
    else
        return Wynik::dobrze();
    const uint8_t status =
        kv3::Set(basZmienne.uchwytPolaczenia, klucz, wartoscParametru(nazwa, tekst));
    // A nonzero status from Set becomes the error, carrying that status as its code.
    return status == 0 ? Wynik::dobrze() : Wynik::blad(status, tekstKonfiguracji);
}

Wynik wyslijUstawienia(const UstawieniaKolvara& wartosci, Postep& postep,
                       const std::function<void(const Wynik&)>& poBledzie) {
    // Switched off for the four sends and the apply, then switched on again before returning.
    postep.podtrzymanie(false);
    // Every setting is sent, also after one that failed; the first error is told.
    Wynik wynik = Wynik::dobrze(QStringLiteral("Konfiguracja wysłana poprawnie."));
    // The order of this array is the order the settings are sent: speed, parity, word length,
    // alarm.
    const std::pair<const char*, const QString*> pola[] = {{"BAUD", &wartosci.predkosc},
                                                           {"PARITY", &wartosci.parzystosc},
                                                           {"SEVENFLAG", &wartosci.slowo},
                                                           {"ALERT", &wartosci.alarm}};
    for (const auto& [nazwa, tekst] : pola) {
        Wynik w = wyslijParametr(QString::fromLatin1(nazwa), *tekst);
        if (w.ok())
            continue;
        // Each failure is handed over at once, before the next setting is sent.
        if (poBledzie)
            poBledzie(w);
        // Only the first failure replaces the success text; later ones reach poBledzie only.
        if (wynik.ok())
            wynik = w;
    }
    // The apply is set even after failed settings, and its status is not checked, so it never
    // changes the answer.
    kv3::Set(basZmienne.uchwytPolaczenia, KV3_KEY_APPLY, 0);
    postep.podtrzymanie(true);
    return wynik;
}
