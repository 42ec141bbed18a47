#include "basUstawienia.h"

#include "kvpaths.h"
#include "kvtext.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// A configuration file is a few hundred bytes; more than this is not read.
constexpr qint64 najwiecejBajtow = 16 * 1024 * 1024;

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

QString takNieWPliku(const QString& wartosc, bool pustaGdyInna) {
    if (wartosc == u"NIE")
        return QStringLiteral("Nie");
    if (wartosc == u"TAK" || !pustaGdyInna)
        return jestTak(wartosc) ? QStringLiteral("Tak") : QStringLiteral("Nie");
    return {};
}

// One key of the file: its text, how its value is taken (false ends the
// reading) and written. `v` is the value in upper case, `w` as written.
struct Klucz {
    const char* nazwa;
    bool (*zastosuj)(Ustawienia& u, const QString& v, const QString& w);
    QString (*zapisz)(const Ustawienia& u);
    bool dodatkowy; // one of the pairs after the 19 lines
};

// Names (the target, the viewer) stay as written: on a file system that minds
// letter case, "dane/kolvex.dat" is not "DANE/KOLVEX.DAT".
const Klucz klucze[] = {
    {"Numer portu:",
     [](Ustawienia& u, const QString& v, const QString&) {
         const qsizetype miejsce = v.startsWith(QStringLiteral("COM")) ? 3 : 0;
         if (v.size() <= miejsce || v[miejsce] < u'0' || v[miejsce] > u'9')
             return false;
         const int cyfra = v[miejsce].unicode() - u'0';
         // Ports the library and the dialog know are 1-8; 0 and 9 are ignored.
         if (cyfra >= 1 && cyfra <= 8) {
             u.nazwaPortu = QStringLiteral("COM") + QString::number(cyfra);
             u.numerPortu = static_cast<uint8_t>(cyfra);
         }
         return true;
     },
     [](const Ustawienia& u) { return u.nazwaPortu; }, false},
    {"Predkosc transmisji:",
     [](Ustawienia& u, const QString& v, const QString&) {
         static const QStringList predkosci{QStringLiteral("9600"), QStringLiteral("19200"),
                                            QStringLiteral("38400"), QStringLiteral("57600"),
                                            QStringLiteral("115200")};
         if (const qsizetype indeks = predkosci.indexOf(v); indeks >= 0) {
             u.predkoscTransmisji = v;
             u.indeksPredkosci = static_cast<int32_t>(indeks);
         }
         return true;
     },
     [](const Ustawienia& u) { return u.predkoscTransmisji; }, false},
    {"Dopisywac do pliku:",
     [](Ustawienia& u, const QString& v, const QString&) {
         takNie(v, u.dopisywanie);
         return true;
     },
     [](const Ustawienia& u) { return takNieWPliku(u.dopisywanie, true); }, false},
    {"Nazwa pliku docelowego:",
     [](Ustawienia& u, const QString&, const QString& w) {
         // An empty name would leave nothing to write into; the default stays.
         if (!w.isEmpty())
             u.plikDocelowy = w;
         return true;
     },
     [](const Ustawienia& u) { return u.plikDocelowy; }, false},
    {"Automatyczne uruchamianie przegladarki:",
     [](Ustawienia& u, const QString& v, const QString&) {
         takNie(v, u.automatycznyPrzeglad);
         return true;
     },
     [](const Ustawienia& u) { return takNieWPliku(u.automatycznyPrzeglad, false); }, false},
    {"Domyslna przegladarka:",
     [](Ustawienia& u, const QString&, const QString& w) {
         if (!w.isEmpty())
             u.przegladarka = w;
         return true;
     },
     [](const Ustawienia& u) { return u.przegladarka; }, false},
    // Written after the 19 lines, and only when set: a reader that knows the six
    // keys above skips them as fields it does not know.
    {"Wysylanie do bazy:",
     [](Ustawienia& u, const QString& v, const QString&) {
         takNie(v, u.wysylanieDoBazy);
         return true;
     },
     [](const Ustawienia& u) { return takNieWPliku(u.wysylanieDoBazy, false); }, true},
    // Quoted: an address may hold commas, which would split the field.
    {"Adres bazy:",
     [](Ustawienia& u, const QString&, const QString& w) {
         u.adresBazy = w;
         return true;
     },
     [](const Ustawienia& u) { return u'"' + u.adresBazy.trimmed() + u'"'; }, true},
    {"Oddzial:",
     [](Ustawienia& u, const QString&, const QString& w) {
         u.oddzial = w;
         return true;
     },
     [](const Ustawienia& u) { return u'"' + u.oddzial.trimmed() + u'"'; }, true},
};

} // namespace

bool jestTak(const QString& tekst) {
    return tekst.trimmed().compare(QStringLiteral("TAK"), Qt::CaseInsensitive) == 0;
}

bool adresZHaslem(const QString& adres) {
    static const QRegularExpression wAdresie(
        QStringLiteral("^[a-z][a-z0-9+.-]*://[^/?#@]*:[^/?#@]*@"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression parametr(QStringLiteral("(^|[\\s?&])password\\s*="),
                                             QRegularExpression::CaseInsensitiveOption);
    return wAdresie.match(adres).hasMatch() || parametr.match(adres).hasMatch();
}

QString sciezkaUstawien(const QString& katalog) {
    return kv::resolveName(katalog, QStringLiteral("KOLVEX.INI"));
}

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

Ustawienia ustawieniaZTekstu(const QString& tekst) {
    Ustawienia u;
    const QStringList pola = polaKonfiguracji(tekst);
    for (qsizetype i = 0; i < pola.size(); ++i) {
        const QString pole = pola[i].trimmed();
        if (pole.isEmpty() || pole.startsWith(u'#'))
            continue;
        const Klucz* klucz =
            std::find_if(std::begin(klucze), std::end(klucze), [&](const Klucz& k) {
                return pole.compare(QLatin1String(k.nazwa), Qt::CaseInsensitive) == 0;
            });
        if (klucz == std::end(klucze))
            continue;
        // A key that is the last field ends the reading.
        if (++i >= pola.size())
            break;
        const QString wartosc = pola[i].trimmed();
        if (!klucz->zastosuj(u, wartosc.toUpper(), wartosc))
            break;
    }
    return u;
}

QByteArray tekstUstawien(const Ustawienia& u) {
    QStringList linie{QStringLiteral("#Plik konfiguracyjny programu Kolvar III")};
    const bool dodatkowe = jestTak(u.wysylanieDoBazy) || !u.adresBazy.trimmed().isEmpty() ||
                           !u.oddzial.trimmed().isEmpty();
    for (const Klucz& k : klucze) {
        if (k.dodatkowy && !dodatkowe)
            continue;
        linie << QString() << QString::fromLatin1(k.nazwa) << k.zapisz(u);
    }
    QByteArray tresc;
    for (const QString& linia : std::as_const(linie))
        tresc += kv::toAnsi(linia) + "\r\n";
    return tresc;
}

OdczytUstawien wczytajUstawienia(const QString& katalog, Ustawienia& u) {
    u = Ustawienia{};
    QByteArray tresc;
    // A FIFO or a device in the file's place would block the program for good.
    const kv::FileResult odczyt =
        kv::readRegularFile(sciezkaUstawien(katalog), tresc, najwiecejBajtow);
    if (odczyt.error == kv::FileResult::notRegular)
        return OdczytUstawien::NieJestPlikiem;
    if (odczyt.ok())
        u = ustawieniaZTekstu(kv::fromAnsi(tresc));
    return OdczytUstawien::Wczytane;
}

kv::FileResult zapiszUstawienia(const QString& katalog, const Ustawienia& u) {
    return kv::writeFileAtomically(sciezkaUstawien(katalog), tekstUstawien(u));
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
