#include "chart.h"

#include "charts.h"

#include <QApplication>

namespace vrlreport {

bool writeChart(int by, const std::vector<reportcsv::GroupRow>& rows, const std::string& path,
                bool svg, std::string& error) {
    // Run from cron there is no display: the chart is drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (no runtime folder and the like) would fill a cron mail;
    // what went wrong comes back as the error.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int argc = 1;
    char name[] = "vrl-report";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::vector<charts::Row> chartRows;
    chartRows.reserve(rows.size());
    for (const reportcsv::GroupRow& r : rows) {
        std::string key;
        reportcsv::appendUtf8(key, r.key); // keys are report text, Windows-1250
        chartRows.push_back({QString::fromStdString(key), r.calls, r.cost});
    }
    QString why;
    const bool ok = charts::save(
        charts::series(static_cast<charts::Grouping>(by), chartRows), QString::fromStdString(path),
        svg ? charts::Format::Svg : charts::Format::Png, QSize(1000, 600), &why);
    if (!ok)
        error = why.toStdString();
    return ok;
}

} // namespace vrlreport
