#pragma once
// The summary window: the filter result grouped by extension, line, day or month,
// with calls, talk and ring time, cost and share per group and the "Razem" row;
// sortable by any column, printed through the report's print targets (on a
// printer with its charts on a page of their own) and saved as CSV or PDF. Under the table, the
// groups as a chart and the busy hours as a map. Made on first use and only hidden afterwards;
// recomputed at every show and at every change of the grouping. Modal, so the filter cannot change
// under it.

#include "Zestawienie.h"

#include <QDialog>
#include <functional>

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QRectF;
class QPushButton;
class QTabWidget;
class QTableView;
class ModelZestawienia;
class WidokGodzin;

class frmZestawienie : public QDialog {
public:
    // drukarki: the main window's printer list, whose entries and choice this
    // window shares.
    frmZestawienie(QComboBox* drukarki, QWidget* rodzic);

    // Reads the groups from the engine again and shows them in the chosen order.
    void przelicz();
    // Orders the rows as a click on the column's heading would.
    void sortuj(int kolumna, Qt::SortOrder kierunek);
    // The rows in the order shown, without "Razem".
    const QVector<WierszZestawienia>& wiersze() const { return grupy; }
    // The grouping chosen (VRL_BY_*).
    int32_t podzial() const;

    void cmdDrukuj_Click();
    void cmdEksportCsv_Click();
    void cmdEksportPdf_Click();
    // Another tariff file, chosen by the user; the readouts are loaded again with it.
    void cmdTaryfa_Click();
    // Prices with the file chosen (empty: none) and shows the new costs.
    void zmienTaryfe(const QString& sciezka, bool kazde);

    // Runs after the engine's readouts were loaded again: the main window filters anew.
    std::function<void()> poZmianieTaryfy;

    QLabel* lblPodzial;
    QComboBox* cboPodzial;
    QTableView* lstZestawienie;
    QComboBox* cboDrukarka;
    QPushButton* cmdDrukuj;
    QPushButton* cmdEksportCsv;
    QPushButton* cmdEksportPdf;
    QPushButton* cmdZamknij;
    QLabel* lblTaryfa;
    QPushButton* cmdTaryfa;
    QPushButton* cmdBezTaryfy;
    QCheckBox* chkTaryfaKazde;
    QTabWidget* tabWykresy;
    QChartView* wykZestawienie;
    WidokGodzin* wykGodziny;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // szerokosci: new rows, so the columns are fitted to them again.
    void pokazWiersze(bool szerokosci);
    void pokazWykresy();
    void pokazTaryfe();
    QString tytul() const;
    QList<QByteArray> linieWydruku() const;
    // The summary's pictures on a page: the chart above, the busy hours below.
    void rysujWykresy(QPainter& p, const QRectF& obszar) const;

    QComboBox* drukarki;
    ModelZestawienia* model;
    QVector<WierszZestawienia> grupy;
    int kolumnaSortu = kolKlucz;
    Qt::SortOrder kierunekSortu = Qt::AscendingOrder;
};
