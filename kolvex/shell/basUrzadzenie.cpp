/*
 * Runs the device queries for free memory and settings for both the main window and the commands.
 * Each query asks through the overload that takes basZmienne and the presenter, then reports the
 * Wynik with zglosWynik. Only when the presenter has windows does it fill the matching dialog from
 * the figures left in basZmienne. The show functions either open that dialog modally or, without
 * windows, give the same figures as one line joined by "; " through prezenter().informacja. Both
 * settings paths call podlaczWysylanieUstawien so that the dialog's send hook is set before it can
 * be used.
 */
#include "basUrzadzenie.h"

#include "basIloscPamieci.h"
#include "basOkna.h"
#include "basPrezenter.h"
#include "basUstawieniaKolvara.h"
#include "basZmienne.h"
#include "diaUstawieniaKolvara.h"
#include "diaWolnaPamiec.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QTimer>

bool sprawdzWolnaPamiec() {
    const Wynik wynik = sprawdzWolnaPamiec(basZmienne, prezenter());
    zglosWynik(wynik);
    // The figures that came are shown also after a silent device.
    if (prezenter().okna() && (wynik.ok() || basZmienne.uchwytPolaczenia != 0)) {
        auto& dialog = okno<diaWolnaPamiec>();
        dialog.Label5->setText(tekstWolnejPamieci());
        dialog.Label6->setText(basZmienne.wersjaTekst);
        dialog.Label7->setText(QString::number(basZmienne.pamiecMb) + QStringLiteral(" Mb"));
    }
    return !wynik.jestBlad();
}

void pokazWolnaPamiec() {
    if (prezenter().okna()) {
        okno<diaWolnaPamiec>().pokazModalnie();
        return;
    }
    // Without windows the three figures go out as one line, for example "<free memory text>;
    // Wersja Kolvara: <version>; Ilość pamięci bufora: 64 Mb".
    prezenter().informacja(QStringList{
        tekstWolnejPamieci(), QStringLiteral("Wersja Kolvara: ") + basZmienne.wersjaTekst,
        QStringLiteral("Ilość pamięci bufora: ") + QString::number(basZmienne.pamiecMb) +
            QStringLiteral(" Mb")}
                               .join(QStringLiteral("; ")));
}

bool odczytajUstawienia() {
    const Wynik wynik = odczytajUstawienia(basZmienne, prezenter());
    zglosWynik(wynik);
    // As with free memory, a reading cut short still fills the dialog with what arrived, as long
    // as a connection handle was obtained.
    if (prezenter().okna() && (wynik.ok() || basZmienne.uchwytPolaczenia != 0)) {
        auto& dialog = okno<diaUstawieniaKolvara>();
        dialog.Label6->setText(basZmienne.wersjaTekst);
        dialog.Label7->setText(QString::number(basZmienne.pamiecMb) + QStringLiteral(" Mb"));
        dialog.wybierzPredkosc(basZmienne.predkoscUrzadzenia);
        dialog.wybierzParzystosc(basZmienne.parzystoscUrzadzenia);
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, basZmienne.dlugoscSlowa);
        // The alarm box is set to the text "<n> %", so a progAlarmu of 80 gives "80 %".
        dialog.cboAlarm->setCurrentText(QString::number(basZmienne.progAlarmu) +
                                        QStringLiteral(" %"));
    }
    return !wynik.jestBlad();
}

void podlaczWysylanieUstawien() {
    // The hook is static on the dialog class; each call installs the same stateless lambda again.
    diaUstawieniaKolvara::wyslij = [](const UstawieniaKolvara& wartosci) {
        // Each failure is told as it comes; the rest are still sent.
        const Wynik wynik =
            wyslijUstawienia(wartosci, prezenter(), [](const Wynik& blad) { zglosWynik(blad); });
        // After the per-failure reports above, the overall result is told once through
        // powiedzWynik.
        powiedzWynik(wynik, false);
    };
}

void pokazUstawieniaKolvara() {
    podlaczWysylanieUstawien();
    auto& dialog = okno<diaUstawieniaKolvara>();
    // This dialog's remembered choices start from EVEN and 9600; SETUP's start from NONE and 9600.
    basZmienne.zapamietanaParzystosc = QStringLiteral("EVEN");
    basZmienne.zapamietanaPredkosc = QStringLiteral("9600");
    // With automatic parity and a word length the user has not changed, "8 bit" is shown.
    // Otherwise the remembered word is shown, which ustawieniaKolvara copies from dlugoscSlowa
    // just before.
    if (basZmienne.parzystoscUrzadzenia == u"AUTO" && basZmienne.slowoZmienione == 0) {
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, QStringLiteral("8 bit"));
        basZmienne.zapamietaneSlowo = QStringLiteral("8 bit");
    } else {
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, basZmienne.zapamietaneSlowo);
    }
    // The timer is started before the modal call and stopped after it, so it ticks only while the
    // dialog is up.
    dialog.timAlarm->start();
    dialog.pokazModalnie();
    dialog.timAlarm->stop();
    // The stored speed goes back to AUTO whatever was chosen in the dialog.
    basZmienne.predkoscUrzadzenia = QStringLiteral("AUTO");
}

void pokazUstawieniaPolecenia() {
    basZmienne.zapamietanaParzystosc = QStringLiteral("NONE");
    basZmienne.zapamietanaPredkosc = QStringLiteral("9600");
    if (!prezenter().okna()) {
        // Nobody can change them: what the device holds is said, nothing is sent.
        prezenter().informacja(
            QStringList{QStringLiteral("Ustawienia Kolvara"),
                        QStringLiteral("Prędkość transmisji: ") + basZmienne.predkoscUrzadzenia,
                        QStringLiteral("Parzystość: ") + basZmienne.parzystoscUrzadzenia,
                        QStringLiteral("Długość słowa: ") + basZmienne.dlugoscSlowa,
                        QStringLiteral("Alarm przy zapełnieniu: ") +
                            QString::number(basZmienne.progAlarmu) + QStringLiteral(" %"),
                        QStringLiteral("Wersja Kolvara: ") + basZmienne.wersjaTekst,
                        QStringLiteral("Ilość pamięci bufora: ") +
                            QString::number(basZmienne.pamiecMb) + QStringLiteral(" Mb")}
                .join(QStringLiteral("; ")));
        return;
    }
    podlaczWysylanieUstawien();
    auto& dialog = okno<diaUstawieniaKolvara>();
    // Here the test is the speed box's current text, not the stored parity, and slowoZmienione is
    // not consulted. SETUP's dialog runs no alarm timer.
    if (dialog.cboTransmisja->currentText() == u"AUTO") {
        diaUstawieniaKolvara::ustawTekst(dialog.cboSlowo, QStringLiteral("8 bit"));
        basZmienne.zapamietaneSlowo = QStringLiteral("8 bit");
    }
    dialog.pokazModalnie();
}
