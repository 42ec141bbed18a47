#include "PlikINI.h"

#include "Obsluga_statusu.h"
#include "XZmienne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"
#include "vorlib.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

const QString domyslnaCzcionka = QStringLiteral("Courier New CE");

QString sciezkaINI() {
    return kv::resolveName(katalogDanych(), QStringLiteral("VIDORA.INI"));
}

// The leading whole number of tekst (blanks before it allowed); false when there is none.
bool liczba(const QString& tekst, int& wynik) {
    const QString t = tekst.trimmed();
    qsizetype i = 0;
    const bool minus = i < t.size() && t.at(i) == u'-';
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    const qsizetype cyfry = i;
    long long n = 0;
    for (; i < t.size() && t.at(i).isDigit() && n < 1000000; ++i)
        n = n * 10 + t.at(i).digitValue();
    if (i == cyfry)
        return false;
    wynik = static_cast<int>(minus ? -n : n);
    return true;
}

// The key of an item: from "[" up to the first "]"; empty when there is no "]".
QString klucz(const QString& element) {
    const qsizetype koniec = element.indexOf(u']');
    return koniec < 0 ? QString() : element.left(koniec + 1);
}

void zastosuj(const QString& element, QVector<WpisUstawien>& wpisy) {
    const QString k = klucz(element);
    if (k.isEmpty())
        return;
    // The value starts after the character that follows "]" ("=" as the program writes it).
    const QString wartosc = element.mid(k.size() + 1);
    int n = 0;
    if (k == QLatin1String("[DRUKARKA]")) {
        if (!liczba(wartosc.left(3), n))
            return;
        wpisy.append({WpisUstawien::Rodzaj::Drukarka, std::abs(n), {}});
    } else if (k == QLatin1String("[LPT]")) {
        if (!liczba(wartosc, n) || n < 0)
            return;
        if (n > 3)
            n = 0;
        wpisy.append({WpisUstawien::Rodzaj::Port, n, {}});
    } else if (k == QLatin1String("[INNY]")) {
        wpisy.append({WpisUstawien::Rodzaj::InnyPort, 0, wartosc});
    } else if (k == QLatin1String("[CZCIONKA]")) {
        X.czcionkaWydruku = wartosc.trimmed().isEmpty() ? domyslnaCzcionka : wartosc;
    } else if (k == QLatin1String("[WWW]")) {
        X.adresStopki = wartosc.trimmed();
    } else if (k == QLatin1String("[MASKA]")) {
        // Beyond the engine's most is all it hides, never none.
        if (liczba(wartosc, n))
            X.ukryteCyfry = std::clamp(n, 0, VRL_MOST_HIDDEN);
    } else if (k == QLatin1String("[TARYFA]")) {
        X.plikTaryfy = wartosc.trimmed();
    } else if (k == QLatin1String("[TARYFA_KAZDE]")) {
        if (liczba(wartosc, n))
            X.taryfaKazde = n != 0;
    } else if (k == QLatin1String("[OKNO]")) {
        // Left, top, width and height, separated by blanks.
        const QStringList liczby = wartosc.split(u' ', Qt::SkipEmptyParts);
        int v[4] = {};
        bool ok = liczby.size() == 4;
        for (int i = 0; ok && i < 4; ++i)
            v[i] = liczby[i].toInt(&ok);
        if (ok && v[2] > 0 && v[3] > 0 && v[2] <= 100000 && v[3] <= 100000)
            X.polozenieOkna = QRect(v[0], v[1], v[2], v[3]);
    }
}

} // namespace

OdczytUstawien wczytajUstawienia() {
    OdczytUstawien u;
    X.czcionkaWydruku = domyslnaCzcionka;
    X.plikTaryfy.clear();
    X.taryfaKazde = false;
    const QString sciezka = sciezkaINI();
    if (!QFileInfo::exists(sciezka))
        return u;
    QByteArray tresc;
    const kv::FileResult wynik = kv::readRegularFile(sciezka, tresc);
    if (!wynik.ok()) {
        pokazStatusPliku(kodPliku(wynik), sciezka, QString(), true);
        u.odczytane = false;
        return u;
    }
    const QStringList linie = kv::splitLines(kv::fromAnsi(tresc));
    for (const QString& linia : linie) {
        // A port name, a font name and the web address are taken whole, commas included; other
        // lines may hold several items separated by commas.
        const QString k = klucz(linia.trimmed());
        const bool cala = k == QLatin1String("[INNY]") || k == QLatin1String("[CZCIONKA]") ||
                          k == QLatin1String("[WWW]") || k == QLatin1String("[TARYFA]");
        const QStringList elementy = cala ? QStringList{linia} : linia.split(u',');
        for (const QString& e : elementy) {
            const QString element = e.trimmed();
            if (element.startsWith(u'['))
                zastosuj(element, u.wpisy);
        }
    }
    return u;
}

void zapiszUstawienia(int drukarka, const QString& innyPort, const QRect& r) {
    const QString okno =
        r.isValid()
            ? QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
            : QString();
    const QStringList linie = {
        QStringLiteral("#PLIK KONFIGURACYJNY PROGRAMU ") + X.nazwaProgramu,
        QStringLiteral("#PROSZĘ NIE MODYFIKOWAĆ"),
        QString(),
        QStringLiteral("#WYBRANA DRUKARKA"),
        QStringLiteral("[DRUKARKA]=") + QString::number(std::clamp(drukarka, 0, 255)),
        QString(),
        QStringLiteral("#WYBRANY PORT LPT"),
        QStringLiteral("[LPT]=") + QString::number(X.wyborPortu),
        QStringLiteral("[INNY]=") + innyPort.trimmed(),
        QString(),
        QStringLiteral("#CZCIONKA WYDRUKU"),
        QStringLiteral("[CZCIONKA]=") + X.czcionkaWydruku,
        QString(),
        QStringLiteral("#ADRES INTERNETOWY W STOPCE WYDRUKU"),
        QStringLiteral("[WWW]=") + X.adresStopki,
        QString(),
        QStringLiteral("#UKRYTE OSTATNIE CYFRY NUMEROW ZEWNETRZNYCH"),
        QStringLiteral("[MASKA]=") + QString::number(X.ukryteCyfry),
        QString(),
        QStringLiteral("#POLOZENIE I ROZMIAR OKNA"),
        QStringLiteral("[OKNO]=") + okno,
        QString(),
        QStringLiteral("#PLIK TARYFY I CZY WYCENIA KAZDE POLACZENIE WYCHODZACE"),
        QStringLiteral("[TARYFA]=") + X.plikTaryfy,
        QStringLiteral("[TARYFA_KAZDE]=") + QString::number(X.taryfaKazde ? 1 : 0),
        QString(),
    };
    QByteArray tresc;
    for (const QString& l : linie)
        tresc += kv::toAnsi(l) + "\r\n";

    // Written beside the old file and renamed over it: a failed write keeps the old one.
    const uint8_t kod = kodPliku(kv::writeFileAtomically(sciezkaINI(), tresc));
    if (kod != 0)
        pokazStatusPliku(kod, QStringLiteral("VIDORA.INI"),
                         QStringLiteral("Utworzenie pliku VIDORA.INI niemożliwe."), true);
}
