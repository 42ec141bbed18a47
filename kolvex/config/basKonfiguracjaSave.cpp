/*
 * Moves the settings between the configuration file, basZmienne and the controls of
 * diaUstawieniaProgramu. wczytajKonfiguracje reads the file into the Ustawienia part of basZmienne
 * and, when windows exist, copies it into the dialog through pokazKonfiguracje. zapiszKonfiguracje
 * goes the other way. It builds an Ustawienia from the controls with ustawieniaZOkna, checks the
 * sending values, and only then writes the file.
 */
#include "basKonfiguracjaSave.h"

#include "basKomunikaty.h"
#include "basOkna.h"
#include "basPrezenter.h"
#include "basZmienne.h"
#include "diaUstawieniaProgramu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

bool wczytajKonfiguracje() {
    const OdczytUstawien odczyt =
        wczytajUstawienia(katalogRoboczy(), static_cast<Ustawienia&>(basZmienne));
    // Only NieJestPlikiem is reported here. The other failed reads return false without a report
    // and keep the defaults.
    if (odczyt == OdczytUstawien::NieJestPlikiem)
        zglosWynik(ST_BLAD_PARAMETROW,
                   QStringLiteral("Plik konfiguracji ") +
                       QDir::toNativeSeparators(sciezkaUstawien(katalogRoboczy())) +
                       QStringLiteral(" nie jest zwykłym plikiem"));
    if (prezenter().okna())
        pokazKonfiguracje();
    return odczyt == OdczytUstawien::Wczytane;
}

void pokazKonfiguracje() {
    auto& d = okno<diaUstawieniaProgramu>();
    const auto& z = basZmienne;
    d.cboPorty->setCurrentText(z.nazwaPortu);
    d.cmbPredkoscTransmisji->setCurrentText(z.predkoscTransmisji);
    // A value other than "NIE" or "TAK" leaves the radios as they were, and the same holds for
    // chkAutomat below. chkWysylanie, by contrast, is unchecked for anything but "TAK".
    if (z.dopisywanie == u"NIE")
        d.optNie->setChecked(true);
    else if (z.dopisywanie == u"TAK")
        d.optTak->setChecked(true);
    d.txtNazwaZbioru->setText(z.plikDocelowy);
    if (z.automatycznyPrzeglad == u"NIE")
        d.chkAutomat->setChecked(false);
    else if (z.automatycznyPrzeglad == u"TAK")
        d.chkAutomat->setChecked(true);
    d.txtPrzeglad->setText(z.przegladarka);
    d.chkWysylanie->setChecked(z.wysylanieDoBazy == u"TAK");
    d.txtAdresBazy->setText(z.adresBazy);
    d.txtOddzial->setText(z.oddzial);
}

Ustawienia ustawieniaZOkna() {
    auto& d = okno<diaUstawieniaProgramu>();
    Ustawienia u;
    u.nazwaPortu = d.cboPorty->currentText();
    u.predkoscTransmisji = d.cmbPredkoscTransmisji->currentText();
    // When neither radio is checked the value is an empty string, not a default.
    u.dopisywanie = d.optNie->isChecked()   ? QStringLiteral("NIE")
                    : d.optTak->isChecked() ? QStringLiteral("TAK")
                                            : QString();
    u.plikDocelowy = d.txtNazwaZbioru->text();
    u.automatycznyPrzeglad =
        d.chkAutomat->isChecked() ? QStringLiteral("TAK") : QStringLiteral("NIE");
    u.przegladarka = d.txtPrzeglad->text();
    u.wysylanieDoBazy = d.chkWysylanie->isChecked() ? QStringLiteral("TAK") : QStringLiteral("NIE");
    // Trimmed so that stray spaces do not reach bladWysylania or the file.
    u.adresBazy = d.txtAdresBazy->text().trimmed();
    u.oddzial = d.txtOddzial->text().trimmed();
    return u;
}

bool zapiszKonfiguracje() {
    const Ustawienia u = ustawieniaZOkna();
    // Refused before anything is written: the old file stays.
    if (const QString blad = bladWysylania(jestTak(u.wysylanieDoBazy), u.adresBazy, u.oddzial);
        !blad.isEmpty()) {
        pokazInformacje(blad);
        return false;
    }
    if (!zapiszUstawienia(katalogRoboczy(), u).ok()) {
        zglosWynik(ST_ZAPIS_KONFIGURACJI,
                   QStringLiteral("Błąd podczas zapisywania ustawień programu"));
        return false;
    }
    okno<diaUstawieniaProgramu>().hide();
    pokazInformacje(QStringLiteral("Konfiguracja zapisana poprawnie."));
    return true;
}
