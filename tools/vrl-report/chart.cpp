#include "chart.h"

#include "charts.h"
#include "vorlib.h"

#include <cstdlib>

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
    const charts::Format format = svg ? charts::Format::Svg : charts::Format::Png;
    if (by == VRL_BY_WEEKHOUR) { // the busy-hours map: keys "d hh", d 1 = Monday
        charts::Heat heat{};
        for (const reportcsv::GroupRow& r : rows) {
            const int d = r.key.size() == 4 ? r.key[0] - '1' : -1;
            const int h = d >= 0 ? std::atoi(r.key.c_str() + 2) : -1;
            if (d >= 0 && d < 7 && h >= 0 && h < 24)
                heat[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)] = r.calls;
        }
        const bool ok =
            charts::saveHeat(heat, QString::fromStdString(path), format, QSize(1000, 600), &why);
        if (!ok)
            error = why.toStdString();
        return ok;
    }
    const bool ok = charts::save(charts::series(static_cast<charts::Grouping>(by), chartRows),
                                 QString::fromStdString(path), format, QSize(1000, 600), &why);
    if (!ok)
        error = why.toStdString();
    return ok;
}

} // namespace vrlreport
