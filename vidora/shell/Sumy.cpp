/*
 * Turns the report engine's totals into the Polish text of the totals line. Counts go through the
 * Polish locale's number form. Time and money take their magnitude by unsigned negation, so even
 * the most negative int64 keeps its sign and digits. tekstSum joins the pieces with three spaces.
 */
#include "Sumy.h"

#include <QLocale>

namespace {

QString liczba(int64_t n) {
    return QLocale(QLocale::Polish, QLocale::Poland).toString(static_cast<qlonglong>(n));
}

// Cost, and how many calls the exchange gave none for.
QString koszt(const VRL_Totals& t) {
    QString s = tekstKwoty(t.cost) + QStringLiteral(" zł");
    // The no-cost count shows only when some call had no cost.
    if (t.noCost > 0)
        s += QStringLiteral(" (bez kosztu: ") + liczba(t.noCost) + u')';
    return s;
}

} // namespace

QString tekstCzasu(int64_t sekundy) {
    const bool ujemny = sekundy < 0;
    // Example: -3725 s gives 1 h, 62 % 60 = 2 min and 5 s, so "-1:02:05".
    const uint64_t s = ujemny ? 0 - static_cast<uint64_t>(sekundy) : static_cast<uint64_t>(sekundy);
    return QString::asprintf("%s%llu:%02u:%02u", ujemny ? "-" : "",
                             static_cast<unsigned long long>(s / 3600),
                             static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
}

QString tekstKwoty(int64_t grosze) {
    const bool ujemny = grosze < 0;
    // Example: -12345678 grosze gives "-", then 123456 zlotys in Polish locale form, then ",78";
    // the grosze always have two digits.
    const uint64_t g = ujemny ? 0 - static_cast<uint64_t>(grosze) : static_cast<uint64_t>(grosze);
    return (ujemny ? QStringLiteral("-") : QString()) +
           QLocale(QLocale::Polish, QLocale::Poland).toString(static_cast<qulonglong>(g / 100)) +
           QString::asprintf(",%02u", static_cast<unsigned>(g % 100));
}

QString tekstSum(const VRL_Totals& wynik, const VRL_Totals& zaznaczone) {
    const QString odstep = QStringLiteral("   ");
    QString s = QStringLiteral("Linii: ") + liczba(wynik.lines) + odstep +
                QStringLiteral("Czas: ") + tekstCzasu(wynik.talkSeconds) + odstep +
                QStringLiteral("Koszt: ") + koszt(wynik);
    // The marked part is added only when at least one line is marked.
    if (zaznaczone.lines > 0)
        s += odstep + QStringLiteral("Zaznaczone: ") + liczba(zaznaczone.lines) +
             QStringLiteral(", ") + tekstCzasu(zaznaczone.talkSeconds) + QStringLiteral(", ") +
             koszt(zaznaczone);
    return s;
}
