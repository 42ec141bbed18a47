#pragma once
// The summary's table as a model: the groups in the order shown and "Razem"
// last, in bold. Texts are made when the view asks for them, so a recompute
// over thousands of groups costs no object per cell.

#include "Zestawienie.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStringList>
#include <array>

class QFontMetricsF;

class ModelZestawienia : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // New rows and headings (a recompute); gruba: the font of "Razem".
    void ustaw(const QVector<WierszZestawienia>& wiersze, const QStringList& naglowki,
               const QFont& gruba);
    // The same rows in another order: rows, headings and the selection's place stay.
    void przestaw(const QVector<WierszZestawienia>& wiersze);

    // The widest text of every column in pixels, "Razem" in its bold font.
    std::array<int, liczbaKolumn> szerokosci(const QFontMetricsF& zwykla,
                                             const QFontMetricsF& gruba) const;

    int rowCount(const QModelIndex& rodzic = {}) const override;
    int columnCount(const QModelIndex& rodzic = {}) const override;
    QVariant data(const QModelIndex& indeks, int rola = Qt::DisplayRole) const override;
    QVariant headerData(int sekcja, Qt::Orientation kierunek,
                        int rola = Qt::DisplayRole) const override;

private:
    const WierszZestawienia& wiersz(int r) const;

    QVector<WierszZestawienia> grupy;
    WierszZestawienia razem;
    QStringList naglowki;
    QFont gruba;
};
