#pragma once
// The summary's charts, drawn once for the viewer's window and for
// vrl-report's files: what a group row becomes on a chart, and the drawing.

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QChart;
class QPainter;

namespace charts {

// In the engine's order of groupings; a site only from a database.
enum class Grouping { Extension, Line, Day, Month, WeekHour, Site };

// One row of the summary: its key as the report shows it (an empty key:
// calls without one), its calls and their cost in grosze.
struct Row {
    QString key;
    std::int64_t calls = 0;
    std::int64_t cost = 0;
};

// What the chart shows: bars per extension, line or site, the biggest first;
// a line per day or month in time order. Cost in zł when any call has one, else the number of
// calls.
struct Series {
    Grouping by = Grouping::Extension;
    bool money = false;
    QString title;
    QStringList labels;
    std::vector<double> values;
    std::vector<std::int64_t>
        times; // noon of the day or month's first day, ms since the epoch (lines only)
};

// More bars than this do not read at the window's size: the rest become one
// bar, "inne (N)".
inline constexpr int kMaxBars = 20;

// A line over time names at most this many of its days or months, each at its
// point: more would not fit beside each other at the window's size.
inline constexpr int kMaxDayLabels = 7;
inline constexpr int kMaxMonthLabels = 12;

Series series(Grouping by, const std::vector<Row>& rows);

// Calls per day of week (0 = Monday) and hour.
using Heat = std::array<std::array<std::int64_t, 24>, 7>;

// A new chart of the series (the caller owns it), Polish labels and numbers.
QChart* makeChart(const Series& s);
// The chart laid out at `layout` pixels (what its fonts are made for) and
// drawn scaled into area, on any device (a page, a PDF).
void paintChart(QPainter& p, const QRectF& area, const Series& s, QSizeF layout);
// The busy-hours map: days down, hours across, darker for more calls, with its
// colour scale from 0 to the busiest hour's count.
void paintHeat(QPainter& p, const QRectF& area, const Heat& heat);
// Where paintHeat puts its parts in area, for the painter's font on its device.
struct HeatLayout {
    QRectF title, hours, map, scale, numbers, unit;
};
HeatLayout heatLayout(const QPainter& p, const QRectF& area);

enum class Format { Svg, Png };

// Writes the chart to an SVG or PNG file of the given size, as every file of
// ours is written; false with the reason when it cannot.
bool save(const Series& s, const QString& path, Format format, QSize size, QString* error);
bool saveHeat(const Heat& heat, const QString& path, Format format, QSize size, QString* error);

} // namespace charts
