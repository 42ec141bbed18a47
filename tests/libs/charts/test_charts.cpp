#include "charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <time.h>

using charts::Grouping;
using charts::Row;

namespace {

std::vector<Row> extensions(int n, bool priced) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QString::number(100 + i), 10 + i, priced ? 150 * (i + 1) : 0});
    return rows;
}

// TZ for the life of the object, as the process had it afterwards.
class Strefa {
public:
    explicit Strefa(const char* tz) : przedtem(qgetenv("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~Strefa() {
        if (przedtem.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", przedtem);
        tzset();
    }

private:
    QByteArray przedtem;
};

} // namespace

TEST(Series, BarsBiggestFirstAndPricedWhenAnyCallHasACost) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool money;
        QStringList labels;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"priced, ties in the table's order",
         {{"101", 3, 1250}, {"", 2, 0}, {"103", 1, 99}, {"104", 9, 1250}},
         true,
         {"101", "104", "103", "(brak)"},
         {12.50, 12.50, 0.99, 0.0}},
        {"no cost: calls", {{"7", 3, 0}, {"2", 5, 0}}, false, {"2", "7"}, {5, 3}},
        {"nothing", {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const charts::Series s = charts::series(Grouping::Extension, c.rows);
        EXPECT_EQ(s.money, c.money);
        EXPECT_EQ(s.labels, c.labels);
        ASSERT_EQ(s.values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_DOUBLE_EQ(s.values[i], c.values[i]);
    }
}

TEST(Series, BarsBeyondWhatReadsBecomeOneForTheRest) {
    // Costs rise with the key: the last keys cost most and lead.
    const auto rows = extensions(charts::kMaxBars + 5, true);
    const charts::Series s = charts::series(Grouping::Line, rows);
    ASSERT_EQ(s.values.size(), static_cast<std::size_t>(charts::kMaxBars));
    EXPECT_EQ(s.labels.first(), rows.back().key);
    EXPECT_EQ(s.labels.last(), QStringLiteral("inne (6)"));
    double rest = 0, all = 0, shown = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        all += static_cast<double>(rows[i].cost) / 100;
        if (i < 6)
            rest += static_cast<double>(rows[i].cost) / 100;
    }
    for (const double v : s.values)
        shown += v;
    EXPECT_DOUBLE_EQ(s.values.back(), rest);
    EXPECT_DOUBLE_EQ(shown, all); // nothing lost, nothing twice
}

TEST(Series, LinesRunInCalendarOrderWhateverTheTablesOrder) {
    // Sorted by cost, as a user may have sorted the table; a call without a date.
    const std::vector<Row> days{
        {"02-01-2026", 4, 900}, {"", 1, 50}, {"31-12-2025", 2, 300}, {"01-01-2026", 1, 0}};
    const charts::Series s = charts::series(Grouping::Day, days);
    EXPECT_EQ(s.labels, QStringList({"31-12-2025", "01-01-2026", "02-01-2026"}));
    EXPECT_EQ(s.values, std::vector<double>({3.0, 0.0, 9.0}));
    ASSERT_EQ(s.times.size(), 3u);
    EXPECT_LT(s.times[0], s.times[1]);
    EXPECT_EQ(s.times[2] - s.times[1], 86400000);

    const charts::Series m =
        charts::series(Grouping::Month, {{"02-2026", 5, 0}, {"12-2025", 7, 0}});
    EXPECT_FALSE(m.money);
    EXPECT_EQ(m.labels, QStringList({"12-2025", "02-2026"}));
    EXPECT_EQ(m.values, std::vector<double>({7, 5}));
}

TEST(Files, ChartsAreWrittenAsSvgOrPngWithPolishText) {
    QTemporaryDir dir;
    const charts::Series s = charts::series(Grouping::Extension, extensions(3, true));
    QString error;
    const QString svg = dir.filePath(QStringLiteral("koszt.svg"));
    ASSERT_TRUE(charts::save(s, svg, charts::Format::Svg, QSize(800, 500), &error))
        << error.toStdString();
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Koszt [zł] według numeru wewnętrznego")));
    EXPECT_TRUE(text.contains(QStringLiteral(">102<")));
    EXPECT_TRUE(text.contains(QStringLiteral(",00<"))); // decimal comma on the axis

    const QString png = dir.filePath(QStringLiteral("dni.png"));
    ASSERT_TRUE(charts::save(charts::series(Grouping::Day, {{"01-01-2026", 1, 0}}), png,
                             charts::Format::Png, QSize(640, 400), &error));
    EXPECT_EQ(QImage(png).size(), QSize(640, 400));

    const QString lost = dir.filePath(QStringLiteral("brak/koszt.svg"));
    EXPECT_FALSE(charts::save(s, lost, charts::Format::Svg, QSize(100, 100), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(lost));
}

TEST(Files, TheBusiestHourIsTheDarkestCellAndAnEmptyOneStaysWhite) {
    charts::Heat heat{};
    heat[0][9] = 40; // Monday 9:00
    heat[4][15] = 10;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("godziny.png"));
    QString error;
    ASSERT_TRUE(charts::saveHeat(heat, png, charts::Format::Png, QSize(24 * 30 + 100, 7 * 30 + 100),
                                 &error));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The darkest pixel lies in Monday's row at 9, right of the day names.
    int darkest = 255 * 3;
    QPoint at;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() != c.blue() && c.red() + c.green() + c.blue() < darkest) {
                darkest = c.red() + c.green() + c.blue();
                at = QPoint(x, y);
            }
        }
    EXPECT_GT(at.x(), image.width() * 9 / 24 - 10);
    EXPECT_LT(at.x(), image.width() * 11 / 24 + 10);
    EXPECT_LT(at.y(), image.height() / 2);
}

// The map's colour scale: from 0 to the busiest hour's count, named.
TEST(Files, TheHeatMapCarriesItsScale) {
    charts::Heat heat{};
    heat[2][11] = 1234;
    heat[6][3] = 5;
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("godziny.svg"));
    QString error;
    ASSERT_TRUE(charts::saveHeat(heat, svg, charts::Format::Svg, QSize(24 * 30 + 100, 7 * 30 + 120),
                                 &error))
        << error.toStdString();
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(">połączeń<"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">1234<")) ||
                text.contains(QStringLiteral(">1 234<")) ||
                text.contains(QStringLiteral(">1\u00a0234<")));
}

// Twenty upright keys at the summary window's size leave the bars much of the height.
TEST(Charts, TwentyKeysLeaveThePlotReadable) {
    std::vector<Row> rows = extensions(40, true);
    const charts::Series s = charts::series(Grouping::Extension, rows);
    ASSERT_EQ(s.labels.size(), charts::kMaxBars);
    QGraphicsScene scene;
    QChart* chart = charts::makeChart(s);
    scene.addItem(chart);
    const QSizeF size(735, 230); // the chart's tab at the window's first size
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    QCoreApplication::processEvents();
    chart->layout()->activate();
    EXPECT_GT(chart->plotArea().height(), size.height() * 0.45) << chart->plotArea().height();
}

// Every day of two years, across the changes to and from summer time: each
// point at the day's local noon, as the axis shows it.
TEST(Series, DaysAtLocalNoonAcrossSummerTime) {
    const Strefa strefa("Europe/Warsaw");
    std::vector<Row> rows;
    const QDate od(2024, 1, 1);
    for (QDate d = od; d.year() < 2026; d = d.addDays(1))
        rows.push_back({d.toString(QStringLiteral("dd-MM-yyyy")), 1, 0});
    rows.push_back({QStringLiteral("**-**-****"), 1, 0});
    const charts::Series s = charts::series(Grouping::Day, rows);
    ASSERT_EQ(s.times.size(), rows.size() - 1);
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        const QDate d = od.addDays(static_cast<qint64>(i));
        ASSERT_EQ(s.times[i], QDateTime(d, QTime(12, 0)).toMSecsSinceEpoch()) << i;
    }
    const charts::Series m = charts::series(Grouping::Month, {{"03-2025", 2, 0}, {"3-2025", 1, 0}});
    ASSERT_EQ(m.times.size(), 1u);
    EXPECT_EQ(m.times[0], QDateTime(QDate(2025, 3, 1), QTime(12, 0)).toMSecsSinceEpoch());
}

// The time axis names each day or month once, at its own point, in every zone:
// January to April read 01, 02, 03, 04, also where summer time starts on a
// month's first day or a leap day lies between.
TEST(Charts, EachDayOrMonthIsNamedOnceAtItsPoint) {
    struct Case {
        const char* name;
        const char* tz;
        Grouping by;
        QStringList keys;
    };
    const Case cases[] = {
        {"months, Warsaw",
         "Europe/Warsaw",
         Grouping::Month,
         {"01-2025", "02-2025", "03-2025", "04-2025"}},
        {"months, New York",
         "America/New_York",
         Grouping::Month,
         {"01-2025", "02-2025", "03-2025", "04-2025"}},
        {"months, UTC", "UTC", Grouping::Month, {"01-2025", "02-2025", "03-2025", "04-2025"}},
        // Summer time starts at midnight between 31 March and 1 April.
        {"summer time on the month's first day",
         "XST-1XDT,J91/0,J274/0",
         Grouping::Month,
         {"02-2025", "03-2025", "04-2025", "05-2025"}},
        {"days over the change",
         "XST-1XDT,J91/0,J274/0",
         Grouping::Day,
         {"30-03-2025", "31-03-2025", "01-04-2025", "02-04-2025"}},
        {"days over Warsaw's change",
         "Europe/Warsaw",
         Grouping::Day,
         {"29-03-2025", "30-03-2025", "31-03-2025", "01-04-2025"}},
        {"leap day",
         "America/Sao_Paulo",
         Grouping::Day,
         {"27-02-2024", "28-02-2024", "29-02-2024", "01-03-2024", "02-03-2024"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Strefa strefa(c.tz);
        std::vector<Row> rows;
        for (const QString& k : c.keys)
            rows.push_back({k, 3, 0});
        const charts::Series s = charts::series(c.by, rows);
        // In the file drawn: each key once, no other.
        QTemporaryDir dir;
        const QString svg = dir.filePath(QStringLiteral("czas.svg"));
        QString error;
        ASSERT_TRUE(charts::save(s, svg, charts::Format::Svg, QSize(800, 500), &error));
        QFile f(svg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const QString& k : c.keys)
            EXPECT_EQ(text.count(u'>' + k + u'<'), 1) << k.toStdString();
        const QRegularExpression data(QStringLiteral(">[0-9]{2}-([0-9]{2}-)?[0-9]{4}<"));
        EXPECT_EQ(text.count(data), c.keys.size());

        QGraphicsScene scene;
        QChart* chart = charts::makeChart(s);
        scene.addItem(chart);
        auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        ASSERT_NE(axis, nullptr);
        // Each at its own point.
        EXPECT_EQ(axis->categoriesLabels(), c.keys);
        for (qsizetype i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(axis->endValue(c.keys[i]), static_cast<qreal>(s.times[std::size_t(i)]));
    }
}

// The map on a printed page (A4 portrait and landscape at 300 dots an inch, the
// print font): its parts stand apart, their text fits, and a map where every
// hour had calls has no white seam between its cells.
TEST(Files, TheHeatMapsPartsStandApartOnAPage) {
    struct Case {
        const char* name;
        QSize size; // the page's lower part, where the summary draws the map
    };
    const Case cases[] = {{"portrait", QSize(2400, 1300)}, {"landscape", QSize(3400, 850)}};
    charts::Heat heat{};
    for (auto& day : heat)
        day.fill(5);
    heat[3][17] = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage page(c.size, QImage::Format_RGB32);
        page.setDotsPerMeterX(11811); // 300 dots an inch
        page.setDotsPerMeterY(11811);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        const QRectF area(QPointF(0, 0), QSizeF(c.size));
        const charts::HeatLayout l = charts::heatLayout(p, area);
        charts::paintHeat(p, area, heat);
        p.end();

        const QFontMetricsF fm(QFont(QStringLiteral("DejaVu Sans Mono"), 9), &page);
        for (const QRectF& r : {l.title, l.hours, l.map, l.scale, l.numbers, l.unit})
            EXPECT_TRUE(area.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(r))
                << r.left() << ' ' << r.top() << ' ' << r.right() << ' ' << r.bottom();
        EXPECT_LT(l.title.bottom(), l.hours.top());
        EXPECT_LT(l.hours.bottom(), l.map.top());
        EXPECT_LT(l.map.bottom() + fm.height() / 4, l.scale.top()); // a clear gap
        EXPECT_LT(l.scale.bottom(), l.numbers.top());
        EXPECT_LT(l.scale.right(), l.unit.left());
        EXPECT_LT(l.map.bottom(), l.unit.top());
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("połączeń")), l.unit.width());
        EXPECT_LE(fm.height(), l.unit.height());
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("12 345")), l.numbers.width());
        EXPECT_GT(l.map.height(), 7 * fm.height()); // the map keeps most of the room

        int white = 0;
        const QRect inside = l.map.toAlignedRect().adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                white += page.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        EXPECT_EQ(white, 0);
    }
}
