#pragma once
// The summary of the filter result: the engine's groups by extension, line, day
// or month with their sums (seconds and grosze, as integers), the order the user
// chose, and the summary as lines to print and as CSV.

#include "charts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <string>

struct WierszZestawienia {
    QByteArray klucz;      // Windows-1250, as the report shows it; empty: calls without one
    int32_t kolejnosc = 0; // place in the engine's order of keys (days in time order)
    int64_t polaczenia = 0;
    int64_t czas = 0;       // talk time, seconds
    int64_t dzwonienie = 0; // ring time, seconds
    int64_t koszt = 0;      // grosze, of the calls that have a cost
    int64_t bezKosztu = 0;  // calls whose exchange gave no cost
};

// Columns of the summary, in the order shown.
enum KolumnaZestawienia {
    kolKlucz,
    kolPolaczenia,
    kolCzas,
    kolDzwonienie,
    kolKoszt,
    kolBezKosztu,
    kolUdzial,
    liczbaKolumn
};

// The groups of the current filter result by VRL_BY_* (podzial), in key order;
// answers the engine's status (wiersze empty unless 0).
uint8_t policzZestawienie(int32_t podzial, QVector<WierszZestawienia>& wiersze);
// The busy hours of the current filter result: calls per day of week and hour
// (the engine's VRL_BY_WEEKHOUR); answers the engine's status.
uint8_t policzGodziny(charts::Heat& godziny);
// What the chart of the rows shows, as the table shows them (podzial VRL_BY_*).
charts::Series seriaZestawienia(int32_t podzial, const QVector<WierszZestawienia>& wiersze);

// The sum of the rows: the "Razem" row.
WierszZestawienia razemZestawienia(const QVector<WierszZestawienia>& wiersze);

// The share is of the cost when the total has one, otherwise of the calls.
bool udzialKosztu(const WierszZestawienia& razem);
// The share of a row in tenths of a percent, rounded; 0 for an empty total.
int64_t udzialPromile(const WierszZestawienia& w, const WierszZestawienia& razem);

// Sorts by a column, stably; the key column in the engine's order, a row without
// any cost below every cost.
void sortujZestawienie(QVector<WierszZestawienia>& wiersze, int kolumna, bool rosnaco);

// Column headings; the key's is the report's column heading (podzial VRL_BY_*);
// under a tariff the cost's carries the mark of a computed cost.
QStringList naglowkiZestawienia(int32_t podzial, const WierszZestawienia& razem);
// The text of a cell: durations h:mm:ss, the cost with a decimal comma (empty
// when no call of the row has a cost), the share as 12,3.
QString tekstKomorki(const WierszZestawienia& w, int kolumna, const WierszZestawienia& razem);
// A key as shown: "(brak)" for calls without one.
QString tekstKlucza(const QByteArray& klucz);

// The summary as text lines (Windows-1250) in the given order: a title naming
// the grouping (tytul), the headings, the rows and "Razem", in aligned columns.
QList<QByteArray> linieZestawienia(const QString& tytul, int32_t podzial,
                                   const QVector<WierszZestawienia>& wiersze);
// The summary as CSV, in the format of vrl-report --totals BY --csv, rows in the
// given order.
std::string csvZestawienia(int32_t podzial, const QVector<WierszZestawienia>& wiersze);
