#include "basKonfiguracjaSave.h"

#include "basKomunikaty.h"
#include "basOkna.h"
#include "basStatusy.h"
#include "basWysylka.h"
#include "basZmienne.h"
#include "diaUstawieniaProgramu.h"
#include "kolvex.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kluczPortu = QStringLiteral("Numer portu:");
const QString kluczPredkosci = QStringLiteral("Predkosc transmisji:");
const QString kluczPliku = QStringLiteral("Nazwa pliku docelowego:");
const QString kluczPrzegladarki = QStringLiteral("Domyslna przegladarka:");
const QString kluczDopisywania = QStringLiteral("Dopisywac do pliku:");
const QString kluczAutomatu = QStringLiteral("Automatyczne uruchamianie przegladarki:");
// Written after the 19 lines, and only when set: a reader that knows the six
// keys above skips them as fields it does not know.
const QString kluczWysylania = QStringLiteral("Wysylanie do bazy:");
const QString kluczAdresu = QStringLiteral("Adres bazy:");
const QString kluczOddzialu = QStringLiteral("Oddzial:");

// A configuration file is a few hundred bytes; more than this is not read.
constexpr qint64 najwiecejBajtow = 16 * 1024 * 1024;

QString sciezkaKonfiguracji() {
    return kv::resolveName(katalogRoboczy(), QStringLiteral("KOLVEX.INI"));
}

bool koniecLinii(QChar c) {
    return c == u'\r' || c == u'\n';
}

// "TAK"/"NIE", or a value beginning with T or N; anything else leaves cel as it was.
void takNie(const QString& v, QString& cel) {
    if (v == u"TAK" || v == u"NIE")
        cel = v;
    else if (v.startsWith(u'T'))
        cel = QStringLiteral("TAK");
    else if (v.startsWith(u'N'))
        cel = QStringLiteral("NIE");
}

// False when the value ends the reading (a port that names no digit). Names
// (the target, the viewer) stay as written: on a file system that minds letter
// case, "dane/kolvex.dat" is not "DANE/KOLVEX.DAT".
bool zastosuj(const QString& klucz, const QString& wartosc) {
    auto& z = basZmienne;
    const QString v = wartosc.toUpper();
    if (klucz == kluczPortu) {
        const qsizetype miejsce = v.startsWith(QStringLiteral("COM")) ? 3 : 0;
        if (v.size() <= miejsce || v[miejsce] < u'0' || v[miejsce] > u'9')
            return false;
        const int cyfra = v[miejsce].unicode() - u'0';
        // Ports the library and the dialog know are 1-8; 0 and 9 are ignored.
        if (cyfra >= 1 && cyfra <= 8) {
            z.nazwaPortu = QStringLiteral("COM") + QString::number(cyfra);
            z.numerPortu = static_cast<uint8_t>(cyfra);
        }
    } else if (klucz == kluczPredkosci) {
        static const QStringList predkosci{QStringLiteral("9600"), QStringLiteral("19200"),
                                           QStringLiteral("38400"), QStringLiteral("57600"),
                                           QStringLiteral("115200")};
        const qsizetype indeks = predkosci.indexOf(v);
        if (indeks >= 0) {
            z.predkoscTransmisji = v;
            z.indeksPredkosci = static_cast<int32_t>(indeks);
        }
    } else if (klucz == kluczPliku) {
        // An empty name would leave nothing to write into; the default stays.
        if (!wartosc.isEmpty())
            z.plikDocelowy = wartosc;
    } else if (klucz == kluczPrzegladarki) {
        if (!wartosc.isEmpty())
            z.przegladarka = wartosc;
    } else if (klucz == kluczDopisywania) {
        takNie(v, z.dopisywanie);
    } else if (klucz == kluczAutomatu) {
        takNie(v, z.automatycznyPrzeglad);
    } else if (klucz == kluczWysylania) {
        takNie(v, z.wysylanieDoBazy);
    } else if (klucz == kluczAdresu) {
        z.adresBazy = wartosc;
    } else if (klucz == kluczOddzialu) {
        z.oddzial = wartosc;
    }
    return true;
}

} // namespace

QStringList polaKonfiguracji(const QString& tekst) {
    QStringList pola;
    const qsizetype n = tekst.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (tekst[i] == u' ' || tekst[i] == u'\t'))
            ++i;
        QString pole;
        if (i < n && tekst[i] == u'"') {
            const qsizetype poczatek = ++i;
            while (i < n && tekst[i] != u'"' && !koniecLinii(tekst[i]))
                ++i;
            pole = tekst.mid(poczatek, i - poczatek);
            if (i < n && tekst[i] == u'"')
                ++i;
            // Whatever follows the closing quote up to the delimiter is dropped.
            while (i < n && tekst[i] != u',' && !koniecLinii(tekst[i]))
                ++i;
        } else {
            const qsizetype poczatek = i;
            while (i < n && tekst[i] != u',' && !koniecLinii(tekst[i]))
                ++i;
            pole = tekst.mid(poczatek, i - poczatek).trimmed();
        }
        pola << pole;
        if (i < n && tekst[i] == u',') {
            ++i;
            // A comma at the very end still closes one more, empty field.
            if (i == n)
                pola << QString();
        } else if (i < n) {
            if (tekst[i] == u'\r' && i + 1 < n && tekst[i + 1] == u'\n')
                ++i;
            ++i;
        }
    }
    return pola;
}

bool wczytajKonfiguracje() {
    auto& z = basZmienne;
    z.nazwaPortu = QStringLiteral("COM1");
    z.numerPortu = 1;
    z.predkoscTransmisji = QStringLiteral("9600");
    z.indeksPredkosci = 0;
    z.plikDocelowy = QStringLiteral("KOLVEX.DAT");
    z.dopisywanie = QStringLiteral("NIE");
    z.przegladarka = QStringLiteral("VIDORA.EXE");
    z.automatycznyPrzeglad = QStringLiteral("NIE");
    z.wysylanieDoBazy = QStringLiteral("NIE");
    z.adresBazy.clear();
    z.oddzial.clear();

    QByteArray tresc;
    const QString sciezka = sciezkaKonfiguracji();
    // A FIFO or a device in the file's place would block the program for good.
    const kv::FileResult odczyt = kv::readRegularFile(sciezka, tresc, najwiecejBajtow);
    if (odczyt.error == kv::FileResult::notRegular) {
        zglosWynik(ST_BLAD_PARAMETROW, QStringLiteral("Plik konfiguracji ") +
                                           QDir::toNativeSeparators(sciezka) +
                                           QStringLiteral(" nie jest zwykłym plikiem"));
    } else if (odczyt.ok()) {
        const QStringList pola = polaKonfiguracji(kv::fromAnsi(tresc));
        static const QStringList klucze{kluczPortu,        kluczPredkosci,   kluczPliku,
                                        kluczPrzegladarki, kluczDopisywania, kluczAutomatu,
                                        kluczWysylania,    kluczAdresu,      kluczOddzialu};
        for (qsizetype i = 0; i < pola.size(); ++i) {
            const QString pole = pola[i].trimmed();
            if (pole.isEmpty() || pole.startsWith(u'#'))
                continue;
            const auto klucz = std::find_if(klucze.begin(), klucze.end(), [&](const QString& k) {
                return pole.compare(k, Qt::CaseInsensitive) == 0;
            });
            if (klucz == klucze.end())
                continue;
            // A key that is the last field ends the reading.
            if (++i >= pola.size())
                break;
            if (!zastosuj(*klucz, pola[i].trimmed()))
                break;
        }
    }
    pokazKonfiguracje();
    return odczyt.error != kv::FileResult::notRegular;
}

void pokazKonfiguracje() {
    auto& d = okno<diaUstawieniaProgramu>();
    const auto& z = basZmienne;
    d.cboPorty->setCurrentText(z.nazwaPortu);
    d.cmbPredkoscTransmisji->setCurrentText(z.predkoscTransmisji);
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

QString bladWysylania(bool wlaczone, const QString& adres, const QString& oddzial) {
    const auto zlyZnak = [](const QString& t) {
        return t.contains(u'"') || t.contains(u'\r') || t.contains(u'\n');
    };
    if (zlyZnak(adres) || zlyZnak(oddzial))
        return QStringLiteral("Adres bazy danych i nazwa oddziału nie mogą zawierać cudzysłowu.");
    if (adresZHaslem(adres))
        return QStringLiteral("Adres bazy danych nie może zawierać hasła: podaj je w pliku "
                              "~/.pgpass (albo PGPASSFILE) lub w pliku ustawień kolvar-sync.");
    if (wlaczone && adres.trimmed().isEmpty())
        return QStringLiteral("Podaj adres bazy danych, do której mają trafiać odczyty.");
    if (oddzial.trimmed().size() > 64)
        return QStringLiteral("Nazwa oddziału może mieć najwyżej 64 znaki.");
    return {};
}

bool zapiszKonfiguracje() {
    auto& d = okno<diaUstawieniaProgramu>();
    const QString dopisywac = d.optNie->isChecked()   ? QStringLiteral("Nie")
                              : d.optTak->isChecked() ? QStringLiteral("Tak")
                                                      : QString();
    const QString automat =
        d.chkAutomat->isChecked() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    const QString adres = d.txtAdresBazy->text().trimmed();
    const QString oddzial = d.txtOddzial->text().trimmed();
    // Refused before anything is written: the old file stays.
    if (const QString blad = bladWysylania(d.chkWysylanie->isChecked(), adres, oddzial);
        !blad.isEmpty()) {
        pokazInformacje(blad);
        return false;
    }
    QStringList linie{QStringLiteral("#Plik konfiguracyjny programu Kolvar III"),
                      QString(),
                      kluczPortu,
                      d.cboPorty->currentText(),
                      QString(),
                      kluczPredkosci,
                      d.cmbPredkoscTransmisji->currentText(),
                      QString(),
                      kluczDopisywania,
                      dopisywac,
                      QString(),
                      kluczPliku,
                      d.txtNazwaZbioru->text(),
                      QString(),
                      kluczAutomatu,
                      automat,
                      QString(),
                      kluczPrzegladarki,
                      d.txtPrzeglad->text()};
    // Quoted: an address may hold commas, which would split the field.
    if (d.chkWysylanie->isChecked() || !adres.isEmpty() || !oddzial.isEmpty())
        linie << QString() << kluczWysylania
              << (d.chkWysylanie->isChecked() ? QStringLiteral("Tak") : QStringLiteral("Nie"))
              << QString() << kluczAdresu << u'"' + adres + u'"' << QString() << kluczOddzialu
              << u'"' + oddzial + u'"';
    QByteArray tresc;
    for (const QString& linia : linie)
        tresc += kv::toAnsi(linia) + "\r\n";
    if (!kv::writeFileAtomically(sciezkaKonfiguracji(), tresc).ok()) {
        zglosWynik(ST_ZAPIS_KONFIGURACJI,
                   QStringLiteral("Błąd podczas zapisywania ustawień programu"));
        return false;
    }
    d.hide();
    pokazInformacje(QStringLiteral("Konfiguracja zapisana poprawnie."));
    return true;
}
