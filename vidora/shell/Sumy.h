#pragma once
// The totals line of the main window: lines, talk time and cost of the filter
// result and of the marked lines, as the report engine sums them.

#include "vorlib.h"

#include <QString>
#include <cstdint>

// Seconds as h:mm:ss; the hours go on past 24.
QString tekstCzasu(int64_t sekundy);
// Grosze as zlotys with a decimal comma and two decimals, thousands apart.
QString tekstKwoty(int64_t grosze);
// The line: the filter result's totals, then the marked lines' when any is marked.
QString tekstSum(const VRL_Totals& wynik, const VRL_Totals& zaznaczone);
