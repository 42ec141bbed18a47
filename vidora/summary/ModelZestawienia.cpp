/*
 * Holds the summary rows plus a "Razem" totals row that is not stored among the groups: rowCount
 * is the group count plus one, and the row whose index equals grupy.size() maps to razem through
 * wiersz. Cell texts come from tekstKomorki when the view asks, with razem as the base of the
 * share column. ustaw resets the whole model and recomputes razem. przestaw only reorders the
 * groups. szerokosci estimates column widths from the same texts.
 */
#include "ModelZestawienia.h"

#include <QFontMetricsF>
#include <QSet>
#include <cmath>

namespace {

// The key column is left-aligned and every number column right-aligned so digits line up; cells
// and headings both use this.
Qt::Alignment wyrownanie(int kolumna) {
    return kolumna == kolKlucz ? Qt::AlignLeft | Qt::AlignVCenter
                               : Qt::AlignRight | Qt::AlignVCenter;
}

} // namespace

void ModelZestawienia::ustaw(const QVector<WierszZestawienia>& wiersze, const QStringList& n,
                             const QFont& g) {
    beginResetModel();
    grupy = wiersze;
    // The totals follow the new rows, so the last row always sums exactly what is shown.
    razem = razemZestawienia(grupy);
    naglowki = n;
    gruba = g;
    endResetModel();
}

void ModelZestawienia::przestaw(const QVector<WierszZestawienia>& wiersze) {
    // As the table of items did: the selection keeps its row number.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // razem is left as it is, since a new order changes no sum.
    grupy = wiersze;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const WierszZestawienia& ModelZestawienia::wiersz(int r) const {
    // Any r at or past the group count gives the totals row; data only asks for r up to
    // grupy.size().
    return r < grupy.size() ? grupy.at(r) : razem;
}

int ModelZestawienia::rowCount(const QModelIndex& rodzic) const {
    // For example, 3 groups give 4 rows, and row 3 is "Razem".
    return rodzic.isValid() ? 0 : static_cast<int>(grupy.size()) + 1;
}

int ModelZestawienia::columnCount(const QModelIndex& rodzic) const {
    return rodzic.isValid() ? 0 : liczbaKolumn;
}

QVariant ModelZestawienia::data(const QModelIndex& indeks, int rola) const {
    // The row may equal grupy.size(), which is the totals row, so only rows past it are rejected.
    if (!indeks.isValid() || indeks.row() > grupy.size() || indeks.column() >= liczbaKolumn)
        return {};
    switch (rola) {
    case Qt::DisplayRole:
        return tekstKomorki(wiersz(indeks.row()), indeks.column(), razem);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(wyrownanie(indeks.column()));
    case Qt::FontRole:
        // Only the totals row gets the bold font; for other rows an empty value leaves the view's
        // own font.
        if (indeks.row() == grupy.size())
            return gruba;
        return {};
    default:
        return {};
    }
}

QVariant ModelZestawienia::headerData(int sekcja, Qt::Orientation kierunek, int rola) const {
    if (kierunek != Qt::Horizontal || sekcja < 0 || sekcja >= liczbaKolumn)
        return QAbstractTableModel::headerData(sekcja, kierunek, rola);
    switch (rola) {
    case Qt::DisplayRole:
        return naglowki.value(sekcja);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(wyrownanie(sekcja));
    case Qt::InitialSortOrderRole:
        // Numbers show the largest first at the first click, keys the first key.
        return sekcja == kolKlucz ? Qt::AscendingOrder : Qt::DescendingOrder;
    default:
        return {};
    }
}

std::array<int, liczbaKolumn> ModelZestawienia::szerokosci(const QFontMetricsF& zwykla,
                                                           const QFontMetricsF& gruba) const {
    // Thousands of texts are a few shapes once every digit is the widest one
    // (12:05:31 and 0:00:07 are 00:00:00 and 0:00:00): measuring the shapes
    // gives at least each text's width for a fraction of the cost.
    QChar najszersza = u'0';
    for (char16_t c = u'1'; c <= u'9'; ++c)
        if (zwykla.horizontalAdvance(QChar(c)) > zwykla.horizontalAdvance(najszersza))
            najszersza = QChar(c);
    std::array<int, liczbaKolumn> wynik{};
    std::array<QSet<QString>, liczbaKolumn> ksztalty;
    for (const WierszZestawienia& w : grupy)
        for (int k = 0; k < liczbaKolumn; ++k) {
            QString t = tekstKomorki(w, k, razem);
            // Texts of the same layout collapse into one set entry, so each distinct shape is
            // measured only once.
            for (QChar& c : t)
                if (c.isDigit())
                    c = najszersza;
            ksztalty[static_cast<std::size_t>(k)].insert(t);
        }
    for (int k = 0; k < liczbaKolumn; ++k) {
        // The width starts from "Razem" measured in bold; the group shapes are measured in the
        // regular font.
        qreal w = gruba.horizontalAdvance(tekstKomorki(razem, k, razem));
        for (const QString& t : ksztalty[static_cast<std::size_t>(k)])
            w = std::max(w, zwykla.horizontalAdvance(t));
        // Rounding up keeps a fractional width from cutting off the last pixel of text.
        wynik[static_cast<std::size_t>(k)] = static_cast<int>(std::ceil(w));
    }
    return wynik;
}
