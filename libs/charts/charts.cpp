#include "charts.h"

#include "kvfile.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>

namespace charts {

namespace {

const QLocale& polish() {
    static const QLocale l(QLocale::Polish, QLocale::Poland);
    return l;
}

// dd-mm-yyyy or mm-yyyy as the report shows them; invalid: no date.
// Read by hand: a chart of every day of many years reads thousands of keys at
// each recompute of the summary.
QDate keyDate(Grouping by, const QString& key) {
    const auto number = [&](qsizetype from, qsizetype n) {
        int v = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            const char16_t c = key.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    if (by == Grouping::Day)
        return key.size() == 10 && key.at(2) == u'-' && key.at(5) == u'-'
                   ? QDate(number(6, 4), number(3, 2), number(0, 2))
                   : QDate();
    return key.size() == 7 && key.at(2) == u'-' ? QDate(number(3, 4), number(0, 2), 1) : QDate();
}

// Noon of a day in local time, in ms since the epoch. The offset from UTC is
// asked once a month (twice where it changes within the month): the time
// zone's rules are slow to ask for each of thousands of days.
class Noons {
public:
    std::int64_t of(QDate d) {
        const QDate first(d.year(), d.month(), 1);
        if (first != month) {
            month = first;
            const int a = QDateTime(first, QTime(12, 0)).offsetFromUtc();
            const int b =
                QDateTime(first.addDays(first.daysInMonth() - 1), QTime(12, 0)).offsetFromUtc();
            offset = a == b ? a : kMixed;
        }
        if (offset == kMixed)
            return QDateTime(d, QTime(12, 0)).toMSecsSinceEpoch();
        const std::int64_t days = d.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
        return (days * 86400 + 12 * 3600 - offset) * 1000;
    }

private:
    static constexpr int kMixed = 1 << 30;
    QDate month;
    int offset = 0;
};

QString titleOf(Grouping by, bool money) {
    const QString what = money ? QStringLiteral("Koszt [zł]") : QStringLiteral("Połączenia");
    switch (by) {
    case Grouping::Extension:
        return what + QStringLiteral(" według numeru wewnętrznego");
    case Grouping::Line:
        return what + QStringLiteral(" według linii");
    case Grouping::Day:
        return what + QStringLiteral(" według dnia");
    case Grouping::Month:
        return what + QStringLiteral(" według miesiąca");
    case Grouping::WeekHour:
        return what + QStringLiteral(" według godziny tygodnia");
    case Grouping::Site:
        return what + QStringLiteral(" według oddziału");
    }
    return what;
}

QString keyLabel(const QString& key) {
    return key.isEmpty() ? QStringLiteral("(brak)") : key;
}

bool bars(Grouping by) {
    return by != Grouping::Day && by != Grouping::Month;
}

const char* const kDays[7] = {"pn", "wt", "śr", "cz", "pt", "sb", "nd"};

} // namespace

Series series(Grouping by, const std::vector<Row>& rows) {
    Series s;
    s.by = by;
    s.money = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.cost > 0; });
    s.title = titleOf(by, s.money);
    const auto value = [&](const Row& r) {
        return s.money ? static_cast<double>(r.cost) / 100.0 : static_cast<double>(r.calls);
    };
    if (bars(by)) {
        // Who costs most comes first, whatever the table's order (ties keep it).
        std::vector<const Row*> order;
        for (const Row& r : rows)
            order.push_back(&r);
        std::stable_sort(order.begin(), order.end(),
                         [&](const Row* a, const Row* b) { return value(*a) > value(*b); });
        const std::size_t shown =
            order.size() > kMaxBars ? static_cast<std::size_t>(kMaxBars - 1) : order.size();
        for (std::size_t i = 0; i < shown; ++i) {
            s.labels << keyLabel(order[i]->key);
            s.values.push_back(value(*order[i]));
        }
        if (shown < order.size()) {
            double rest = 0;
            for (std::size_t i = shown; i < order.size(); ++i)
                rest += value(*order[i]);
            // Short, so that an upright label at the window's size keeps its count.
            s.labels << QStringLiteral("inne (%1)").arg(order.size() - shown);
            s.values.push_back(rest);
        }
        return s;
    }
    // Over time: in calendar order whatever the table's order; calls without
    // a date are on no day.
    std::vector<std::pair<QDate, const Row*>> dated;
    for (const Row& r : rows) {
        const QDate d = keyDate(by, r.key);
        if (d.isValid())
            dated.emplace_back(d, &r);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Noons noons;
    s.labels.reserve(static_cast<qsizetype>(dated.size()));
    s.values.reserve(dated.size());
    s.times.reserve(dated.size());
    for (const auto& [d, r] : dated) {
        s.labels << r->key;
        s.values.push_back(value(*r));
        // Noon, local time as the axis shows it: no daylight-saving hour moves a day.
        s.times.push_back(noons.of(d));
    }
    return s;
}

QChart* makeChart(const Series& s) {
    auto* chart = new QChart;
    chart->setLocale(polish());
    chart->setLocalizeNumbers(true);
    chart->setTitle(s.title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* values = new QValueAxis;
    values->setLabelFormat(s.money ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
    values->setMin(0);
    const double top = s.values.empty() ? 0 : *std::max_element(s.values.begin(), s.values.end());
    values->setMax(top > 0 ? top * 1.05 : 1);
    values->applyNiceNumbers();
    if (bars(s.by)) {
        auto* set = new QBarSet(s.money ? QStringLiteral("Koszt") : QStringLiteral("Połączenia"));
        for (const double v : s.values)
            *set << v;
        auto* bars = new QBarSeries;
        bars->append(set);
        chart->addSeries(bars);
        auto* keys = new QBarCategoryAxis;
        keys->append(s.labels);
        // Many keys: upright and a point smaller, so that the bars keep the
        // height of the plot rather than the labels (slanted ones the chart
        // cuts down to dots).
        if (s.labels.size() > 10) {
            keys->setLabelsAngle(-90);
            QFont small = keys->labelsFont();
            small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
            keys->setLabelsFont(small);
        }
        chart->addAxis(keys, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        bars->attachAxis(keys);
        bars->attachAxis(values);
        return chart;
    }
    auto* line = new QLineSeries;
    // All points at once: one change of the series, not one per day.
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(s.values.size()));
    for (std::size_t i = 0; i < s.values.size(); ++i)
        points.append(QPointF(static_cast<qreal>(s.times[i]), s.values[i]));
    line->replace(points);
    chart->addSeries(line);
    // Each label is a key of the table, standing at its own point: a date axis
    // would spread its ticks evenly and name the day or month the tick falls on
    // (a 30-day step from 1 January names January twice and skips February).
    auto* time = new QCategoryAxis;
    time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    if (!s.times.empty()) {
        const std::size_t n = s.times.size();
        const std::size_t shown = std::min<std::size_t>(
            n, static_cast<std::size_t>(s.by == Grouping::Day ? kMaxDayLabels : kMaxMonthLabels));
        const auto at = [&](std::size_t i) { return static_cast<qreal>(s.times[i]); };
        // Room at the ends for half of a label standing at the first and last
        // point: half a day or month, or a share of a long span.
        const qreal margin = std::max((s.by == Grouping::Day ? 12.0 : 15.0 * 24) * 3600 * 1000,
                                      (at(n - 1) - at(0)) * 0.06);
        time->setRange(at(0) - margin, at(n - 1) + margin);
        time->setStartValue(at(0) - margin);
        std::size_t last = n;
        for (std::size_t k = 0; k < shown; ++k) {
            const std::size_t i = shown == 1 ? 0 : k * (n - 1) / (shown - 1);
            if (i == last)
                continue;
            time->append(s.labels[static_cast<qsizetype>(i)], at(i));
            last = i;
        }
    }
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    line->attachAxis(time);
    line->attachAxis(values);
    return chart;
}

namespace {

// White for none, the darkest blue for the busiest hour.
QColor heatColour(std::int64_t n, std::int64_t most) {
    if (n <= 0 || most <= 0)
        return Qt::white;
    const int shade = static_cast<int>(220 * n / most);
    return QColor(235 - shade, 240 - shade * 3 / 4, 255 - shade / 4);
}

} // namespace

HeatLayout heatLayout(const QPainter& p, const QRectF& area) {
    // Gaps in parts of a text line, not in dots: on a page of 1200 dots an inch
    // a few dots are no gap at all.
    const QFontMetricsF fm(p.font(), p.device());
    const qreal line = fm.height();
    const qreal gap = line * 0.4;
    HeatLayout l;
    l.title = QRectF(area.left(), area.top(), area.width(), line);
    const qreal days = fm.horizontalAdvance(QStringLiteral("śr")) + gap * 2;
    l.hours = QRectF(area.left() + days, l.title.bottom() + gap / 2, area.width() - days, line);
    // Below the map: the colour scale with its numbers under it and its unit beside it.
    const qreal scaleHeight = line * 0.8;
    const qreal below = gap + scaleHeight + gap / 2 + line;
    l.map = QRectF(l.hours.left(), l.hours.bottom() + gap / 2, l.hours.width(),
                   std::max<qreal>(0, area.bottom() - below - l.hours.bottom() - gap / 2));
    const QString unit = QStringLiteral("połączeń");
    const qreal unitWidth = fm.horizontalAdvance(unit) + gap;
    const qreal scaleWidth =
        std::max<qreal>(0, std::min(l.map.width() / 2, l.map.width() - unitWidth - gap));
    l.scale = QRectF(l.map.left(), l.map.bottom() + gap, scaleWidth, scaleHeight);
    l.numbers = QRectF(l.scale.left(), l.scale.bottom() + gap / 2, l.scale.width(), line);
    l.unit = QRectF(l.scale.right() + gap, l.scale.center().y() - line / 2, unitWidth, line);
    return l;
}

void paintHeat(QPainter& p, const QRectF& area, const Heat& heat) {
    std::int64_t most = 0;
    for (const auto& day : heat)
        for (const std::int64_t n : day)
            most = std::max(most, n);
    const HeatLayout l = heatLayout(p, area);
    const qreal w = l.map.width() / 24, h = l.map.height() / 7;
    // Each cell reaches a little under its right and lower neighbours, which
    // paint over it: cells that only touch leave light seams where a viewer
    // smooths their edges.
    const auto cell = [](qreal from, qreal size, int i, int last) {
        return std::pair<qreal, qreal>(from + i * size, size * (i < last ? 1.25 : 1.0));
    };
    p.save();
    p.setPen(Qt::black);
    p.drawText(l.title, Qt::AlignHCenter,
               QStringLiteral("Połączenia według dnia tygodnia i godziny"));
    for (int hour = 0; hour < 24; hour += 2)
        p.drawText(QRectF(l.hours.left() + hour * w, l.hours.top(), w * 2, l.hours.height()),
                   Qt::AlignLeft, QString::number(hour));
    for (int d = 0; d < 7; ++d) {
        const auto [y, height] = cell(l.map.top(), h, d, 6);
        p.drawText(QRectF(area.left(), l.map.top() + d * h, l.map.left() - area.left() - 4, h),
                   Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(kDays[d]));
        for (int hour = 0; hour < 24; ++hour) {
            const auto [x, width] = cell(l.map.left(), w, hour, 23);
            p.fillRect(QRectF(x, y, width, height),
                       heatColour(heat[static_cast<std::size_t>(d)][static_cast<std::size_t>(hour)],
                                  most));
        }
    }

    // Its edge, so that a week of few calls still shows where the map lies.
    p.setPen(Qt::lightGray);
    p.drawRect(l.map);
    p.setPen(Qt::black);

    // The scale: from 0 (white) to the busiest hour's count, in the map's colours.
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        const std::int64_t n = i == 0 ? 0 : std::max<std::int64_t>(most * i / (steps - 1), 1);
        const auto [x, width] = cell(l.scale.left(), l.scale.width() / steps, i, steps - 1);
        p.fillRect(QRectF(x, l.scale.top(), width, l.scale.height()), heatColour(n, most));
    }
    p.setPen(Qt::gray);
    p.drawRect(l.scale);
    p.setPen(Qt::black);
    p.drawText(l.numbers, Qt::AlignLeft, QStringLiteral("0"));
    p.drawText(l.numbers, Qt::AlignRight, polish().toString(static_cast<qlonglong>(most)));
    p.drawText(l.unit, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("połączeń"));
    p.restore();
}

namespace {

// Draws into an SVG or PNG in memory, then writes it as every file is written.
template <class Paint>
bool saveDrawing(const QString& path, Format format, QSize size, QString* error, Paint paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == Format::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Zestawienie"));
        QPainter p(&svg);
        paint(p);
    } else {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
        }
        image.save(&buffer, "PNG");
    }
    const kv::FileResult r = kv::writeFileAtomically(path, bytes);
    if (!r.ok() && error)
        *error = r.text();
    return r.ok();
}

} // namespace

void paintChart(QPainter& p, const QRectF& area, const Series& s, QSizeF layout) {
    QGraphicsScene scene;
    QChart* chart = makeChart(s);
    scene.addItem(chart); // the scene owns it
    chart->setGeometry(QRectF(QPointF(0, 0), layout));
    scene.setSceneRect(chart->geometry());
    scene.render(&p, area, scene.sceneRect());
}

bool save(const Series& s, const QString& path, Format format, QSize size, QString* error) {
    return saveDrawing(path, format, size, error, [&](QPainter& p) {
        paintChart(p, QRectF(QPointF(0, 0), QSizeF(size)), s, QSizeF(size));
    });
}

bool saveHeat(const Heat& heat, const QString& path, Format format, QSize size, QString* error) {
    return saveDrawing(path, format, size, error, [&](QPainter& p) {
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        paintHeat(p, QRectF(QPointF(8, 8), QSizeF(size) - QSizeF(16, 16)), heat);
    });
}

} // namespace charts
