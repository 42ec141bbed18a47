/*
 * Parses and keeps VIDORA.INI values by key type. liczba reads a leading whole number;
 * wartoscKlucza turns a raw value into its kept form for each TypKlucza, or rejects it.
 * UstawieniaINI stores one string per key, starting from the table's defaults. Its text and number
 * setters go through wartoscKlucza, and so does a valid rectangle; an invalid rectangle empties
 * the key.
 */
#include "UstawieniaINI.h"

#include "vorlib.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

// The leading whole number of tekst (blanks before it allowed); none when there is none.
std::optional<int> liczba(const QString& tekst) {
    const QString t = tekst.trimmed();
    qsizetype i = 0;
    const bool minus = i < t.size() && t.at(i) == u'-';
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    const qsizetype cyfry = i;
    long long n = 0;
    // Reading stops once n reaches 1000000, which keeps the result within int: "12345678" gives
    // 1234567.
    for (; i < t.size() && t.at(i).isDigit() && n < 1000000; ++i)
        n = n * 10 + t.at(i).digitValue();
    // No digit after the optional sign, as in "-" or "abc", gives none; text after the digits is
    // ignored, so "12ab" gives 12.
    if (i == cyfry)
        return std::nullopt;
    return static_cast<int>(minus ? -n : n);
}

} // namespace

const OpisKlucza& opisKlucza(KluczINI k) {
    // Indexing by the enum's value needs kluczeINI to list the keys in KluczINI's order.
    return kluczeINI[static_cast<std::size_t>(k)];
}

const OpisKlucza* opisKlucza(const QString& nazwaWNawiasach) {
    for (const OpisKlucza& o : kluczeINI)
        if (nazwaWNawiasach == u'[' + QLatin1StringView(o.nazwa) + u']')
            return &o;
    return nullptr;
}

std::optional<QString> wartoscKlucza(TypKlucza typ, const QString& surowa,
                                     const QString& domyslna) {
    switch (typ) {
    case TypKlucza::Indeks:
        // Only three characters are parsed, then the sign is dropped and the value capped: "-300"
        // reads "-30" and gives 30, and "999" gives 255.
        if (const auto n = liczba(surowa.left(3)))
            return QString::number(std::min(std::abs(*n), 255));
        return std::nullopt;
    case TypKlucza::Port:
        // Any value above 3 is kept as "0": "7" gives "0".
        if (const auto n = liczba(surowa); n && *n >= 0)
            return QString::number(*n > 3 ? 0 : *n);
        return std::nullopt;
    case TypKlucza::Tekst:
        return surowa;
    case TypKlucza::Czcionka:
        return surowa.trimmed().isEmpty() ? domyslna : surowa;
    case TypKlucza::Adres:
    case TypKlucza::Sciezka:
        return surowa.trimmed();
    case TypKlucza::Flaga:
        if (const auto n = liczba(surowa))
            return QString::number(*n != 0 ? 1 : 0);
        return std::nullopt;
    case TypKlucza::Maska:
        // Beyond the engine's most is all it hides, never none.
        if (const auto n = liczba(surowa))
            return QString::number(std::clamp(*n, 0, VRL_MOST_HIDDEN));
        return std::nullopt;
    case TypKlucza::Okno: {
        // Exactly four numbers are needed, with width and height from 1 to 100000; left and top
        // may be negative. "10 20 30" is rejected.
        const QStringList liczby = surowa.split(u' ', Qt::SkipEmptyParts);
        int v[4] = {};
        bool ok = liczby.size() == 4;
        for (int i = 0; ok && i < 4; ++i)
            v[i] = liczby[i].toInt(&ok);
        if (!ok || v[2] <= 0 || v[3] <= 0 || v[2] > 100000 || v[3] > 100000)
            return std::nullopt;
        return QStringLiteral("%1 %2 %3 %4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    }
    }
    // Reached only for a typ outside the listed enumerators.
    return std::nullopt;
}

UstawieniaINI::UstawieniaINI() {
    for (const OpisKlucza& o : kluczeINI)
        wartosci[indeks(o.klucz)] = QString::fromLatin1(o.domyslna);
}

QRect UstawieniaINI::prostokat(KluczINI k) const {
    const QStringList v = tekst(k).split(u' ', Qt::SkipEmptyParts);
    if (v.size() != 4)
        return {};
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

void UstawieniaINI::ustaw(KluczINI k, const QString& wartosc) {
    const OpisKlucza& o = opisKlucza(k);
    // The table's default is passed so that a blank Czcionka value falls back to it.
    if (const auto w = wartoscKlucza(o.typ, wartosc, QString::fromLatin1(o.domyslna)))
        wartosci[indeks(k)] = *w;
}

void UstawieniaINI::ustaw(KluczINI k, const QRect& r) {
    // This goes straight to the key, because wartoscKlucza would reject empty text for Okno; a
    // valid rectangle is checked like a file value, so a width above 100000 is dropped.
    if (!r.isValid())
        wartosci[indeks(k)].clear();
    else
        ustaw(k,
              QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
}
