/*
 * Reads the grouped totals of the open report (X.uchwytRaportu) through Raport::Group and
 * Raport::GetGroup into summary rows and a busy-hours map. The rows then feed the totals row,
 * sorting, cell texts, a fixed-width text listing, CSV and chart series. kolejnosc records the
 * engine's order: it is the default sort and the tie-break, and the totals row gets a value past
 * every group. Cell texts and headings depend on the totals, because the share column is by cost
 * when the total cost is positive and by calls otherwise.
 */
#include "Zestawienie.h"

#include "Raport.h"
#include "XZmienne.h"
#include "kvtext.h"
#include "reportcsv.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The engine's hour of the week "d hh" (d 1 = Monday) as vrl-report shows it: "pn 08:00".
QByteArray godzinaTygodnia(const QByteArray& klucz) {
    static const char* const dni[7] = {"pn", "wt", "\x9Cr", "cz", "pt", "sb", "nd"};
    // Keys of any other form, including the empty key, are returned unchanged.
    if (klucz.size() != 4 || klucz[0] < '1' || klucz[0] > '7')
        return klucz;
    // For example, "1 08" gives "pn" + " 08" + ":00", which is "pn 08:00".
    return dni[klucz[0] - '1'] + klucz.mid(1) + ":00";
}

} // namespace

uint8_t policzZestawienie(int32_t podzial, QVector<WierszZestawienia>& wiersze) {
    // Cleared first, and cleared again on a GetGroup failure, so a failed call never leaves
    // partial or old rows.
    wiersze.clear();
    int32_t grup = 0;
    uint8_t wynik = Raport::Group(X.uchwytRaportu, podzial, &grup);
    if (wynik != VRL_OK)
        return wynik;
    wiersze.reserve(grup);
    for (int32_t g = 0; g < grup; ++g) {
        WierszZestawienia w;
        VRL_Totals sumy{};
        wynik = Raport::GetGroup(X.uchwytRaportu, g, w.klucz, sumy);
        if (wynik != VRL_OK) {
            wiersze.clear();
            return wynik;
        }
        if (podzial == VRL_BY_WEEKHOUR)
            w.klucz = godzinaTygodnia(w.klucz);
        // The engine's index, used later to restore the order and to break ties in sorting.
        w.kolejnosc = g;
        w.polaczenia = sumy.calls;
        w.czas = sumy.talkSeconds;
        w.dzwonienie = sumy.ringSeconds;
        w.koszt = sumy.cost;
        w.bezKosztu = sumy.noCost;
        wiersze.push_back(w);
    }
    return 0;
}

uint8_t policzGodziny(charts::Heat& godziny) {
    // Reset first, so an hour with no group stays zero.
    godziny = charts::Heat{};
    int32_t grup = 0;
    uint8_t wynik = Raport::Group(X.uchwytRaportu, VRL_BY_WEEKHOUR, &grup);
    for (int32_t g = 0; wynik == VRL_OK && g < grup; ++g) {
        QByteArray klucz;
        VRL_Totals sumy{};
        wynik = Raport::GetGroup(X.uchwytRaportu, g, klucz, sumy);
        // "d hh", d 1 = Monday; calls without a date or time (empty key) are in no hour.
        if (wynik == VRL_OK && klucz.size() == 4 && klucz[1] == ' ') {
            // For example, "3 14" gives dzien 2 and godzina 14.
            const int dzien = klucz[0] - '1', godzina = klucz.mid(2).toInt();
            if (dzien >= 0 && dzien < 7 && godzina >= 0 && godzina < 24)
                godziny[static_cast<std::size_t>(dzien)][static_cast<std::size_t>(godzina)] =
                    sumy.calls;
        }
    }
    // A failure part-way through leaves an all-zero map rather than a partly filled one.
    if (wynik != VRL_OK)
        godziny = charts::Heat{};
    return wynik;
}

charts::Series seriaZestawienia(int32_t podzial, const QVector<WierszZestawienia>& wiersze) {
    std::vector<charts::Row> rows;
    rows.reserve(static_cast<std::size_t>(wiersze.size()));
    for (const WierszZestawienia& w : wiersze)
        rows.push_back({kv::fromAnsi(w.klucz), w.polaczenia, w.koszt});
    return charts::series(static_cast<charts::Grouping>(podzial), rows);
}

WierszZestawienia razemZestawienia(const QVector<WierszZestawienia>& wiersze) {
    WierszZestawienia r;
    r.klucz = "Razem";
    // Set to the row count, so the totals row falls after every group's kolejnosc.
    r.kolejnosc = static_cast<int32_t>(wiersze.size());
    for (const WierszZestawienia& w : wiersze) {
        r.polaczenia += w.polaczenia;
        r.czas += w.czas;
        r.dzwonienie += w.dzwonienie;
        r.koszt += w.koszt;
        r.bezKosztu += w.bezKosztu;
    }
    return r;
}

bool udzialKosztu(const WierszZestawienia& razem) {
    // Decides the share's base: cost when any cost was summed, otherwise the number of calls.
    return razem.koszt > 0;
}

namespace {

int64_t podstawaUdzialu(const WierszZestawienia& w, bool koszt) {
    return koszt ? w.koszt : w.polaczenia;
}

bool maKoszt(const WierszZestawienia& w) {
    // A row has a cost when at least one of its calls is not counted among the calls without cost.
    return w.polaczenia > w.bezKosztu;
}

} // namespace

int64_t udzialPromile(const WierszZestawienia& w, const WierszZestawienia& razem) {
    const bool koszt = udzialKosztu(razem);
    const int64_t calosc = podstawaUdzialu(razem, koszt);
    if (calosc <= 0)
        return 0;
    // Per mille rounded to the nearest: for 1 of 3 calls, (1000 + 1) / 3 = 333, which is shown as
    // "33,3".
    return (podstawaUdzialu(w, koszt) * 1000 + calosc / 2) / calosc;
}

void sortujZestawienie(QVector<WierszZestawienia>& wiersze, int kolumna, bool rosnaco) {
    // The share's total is common to all rows: its order is that of its base.
    const bool poKoszcie = udzialKosztu(razemZestawienia(wiersze));
    const auto klucz = [&](const WierszZestawienia& w) -> std::tuple<int64_t, int64_t> {
        switch (kolumna) {
        case kolPolaczenia:
            return {w.polaczenia, 0};
        case kolCzas:
            return {w.czas, 0};
        case kolDzwonienie:
            return {w.dzwonienie, 0};
        case kolKoszt:
            // Rows with no cost (an empty cell) sort apart from costed rows whatever their sum;
            // descending puts costed rows first, ordered by cost.
            return {maKoszt(w) ? 1 : 0, w.koszt};
        case kolBezKosztu:
            return {w.bezKosztu, 0};
        case kolUdzial:
            return {podstawaUdzialu(w, poKoszcie), 0};
        default:
            return {w.kolejnosc, 0};
        }
    };
    // On equal keys the engine order wins in both directions, so ties never reverse when the
    // direction flips.
    std::stable_sort(wiersze.begin(), wiersze.end(),
                     [&](const WierszZestawienia& a, const WierszZestawienia& b) {
                         const auto ka = klucz(a);
                         const auto kb = klucz(b);
                         if (ka == kb)
                             return a.kolejnosc < b.kolejnosc;
                         return rosnaco ? ka < kb : kb < ka;
                     });
}

QStringList naglowkiZestawienia(int32_t podzial, const WierszZestawienia& razem) {
    return {
        kv::fromAnsi(QByteArray::fromStdString(std::string(reportcsv::groupKeyHeading(podzial)))),
        QStringLiteral("Połączenia"), QStringLiteral("Czas rozmów"), QStringLiteral("Dzwonienie"),
        // Sums that may hold costs computed from the tariff carry its mark.
        X.taryfaWUzyciu.isEmpty() ? QStringLiteral("Koszt")
                                  : QStringLiteral("Koszt ") + QChar(VRL_COST_MARK),
        QStringLiteral("Bez kosztu"),
        udzialKosztu(razem) ? QStringLiteral("% kosztu") : QStringLiteral("% połączeń")};
}

QString tekstKlucza(const QByteArray& klucz) {
    // The empty key, for example calls without a date in an hour grouping, shows as "(brak)".
    return klucz.isEmpty() ? QStringLiteral("(brak)") : kv::fromAnsi(klucz);
}

QString tekstKomorki(const WierszZestawienia& w, int kolumna, const WierszZestawienia& razem) {
    const auto tekst = [](const std::string& s) { return QString::fromStdString(s); };
    switch (kolumna) {
    case kolKlucz:
        return tekstKlucza(w.klucz);
    case kolPolaczenia:
        return QString::number(w.polaczenia);
    case kolCzas:
        return tekst(reportcsv::duration(w.czas));
    case kolDzwonienie:
        return tekst(reportcsv::duration(w.dzwonienie));
    case kolKoszt:
        // No cost is no cost, not 0,00.
        return maKoszt(w) ? tekst(reportcsv::money(w.koszt)) : QString();
    case kolBezKosztu:
        return QString::number(w.bezKosztu);
    case kolUdzial: {
        const int64_t p = udzialPromile(w, razem);
        // One decimal with a comma: p = 1000 gives "100,0" and p = 5 gives "0,5".
        return QStringLiteral("%1,%2").arg(p / 10).arg(p % 10);
    }
    default:
        return QString();
    }
}

QList<QByteArray> linieZestawienia(const QString& tytul, int32_t podzial,
                                   const QVector<WierszZestawienia>& wiersze) {
    // The totals are computed from these rows, so the listing's last line sums exactly the lines
    // above it.
    const WierszZestawienia razem = razemZestawienia(wiersze);
    QList<QStringList> tabela;
    tabela << naglowkiZestawienia(podzial, razem);
    for (const WierszZestawienia& w : wiersze) {
        QStringList komorki;
        for (int k = 0; k < liczbaKolumn; ++k)
            komorki << tekstKomorki(w, k, razem);
        tabela << komorki;
    }
    QStringList suma;
    for (int k = 0; k < liczbaKolumn; ++k)
        suma << tekstKomorki(razem, k, razem);
    tabela << suma;

    // Each column is as wide as its longest text among the heading, the groups and the totals.
    QVector<qsizetype> szerokosc(liczbaKolumn, 0);
    for (const QStringList& wiersz : tabela)
        for (int k = 0; k < liczbaKolumn; ++k)
            szerokosc[k] = std::max(szerokosc[k], wiersz.at(k).size());
    const auto linia = [&](const QStringList& wiersz) {
        QString t = wiersz.at(0).leftJustified(szerokosc[0]);
        for (int k = 1; k < liczbaKolumn; ++k)
            t += QStringLiteral("  ") + wiersz.at(k).rightJustified(szerokosc[k]);
        return kv::toAnsi(t);
    };
    qsizetype cala = 0;
    for (qsizetype s : szerokosc)
        cala += s + 2;
    // Each column adds its width plus a two-space gap, minus the gap after the last: widths 5 and
    // 3 give 12 - 2 = 10, the length of a line.
    const QByteArray kreska(cala - 2, '-');

    QList<QByteArray> linie;
    // The title, an empty line, the heading and a rule come before the groups.
    linie << kv::toAnsi(tytul) << QByteArray() << linia(tabela.first()) << kreska;
    // Prints only the group rows, between the heading (first) and the totals (last).
    for (qsizetype i = 1; i + 1 < tabela.size(); ++i)
        linie << linia(tabela.at(i));
    linie << kreska << linia(tabela.last());
    return linie;
}

std::string csvZestawienia(int32_t podzial, const QVector<WierszZestawienia>& wiersze) {
    std::vector<reportcsv::GroupRow> grupy;
    grupy.reserve(static_cast<std::size_t>(wiersze.size()));
    for (const WierszZestawienia& w : wiersze)
        grupy.push_back({w.klucz.toStdString(), w.polaczenia, w.czas, w.koszt, w.bezKosztu});
    return reportcsv::groupsCsv(reportcsv::groupKeyHeading(podzial), grupy);
}
