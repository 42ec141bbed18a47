// The summary window over the real report engine and generated readouts: its
// groups against sums worked out here from the report lines, its order, its
// print to an ASCII file and its CSV beside what vrl-report writes.
#include "OrvEditBox.h"
#include "Raport.h"
#include "WidokGodzin.h"
#include "Wydruk.h"
#include "callgen.h"
#include "dialogi.h"
#include "frmZestawienie.h"
#include "kvtext.h"
#include "modal.h"
#include "pelnydysk.h"
#include "reportcsv.h"
#include "vidora_fixture.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineSeries>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <map>

namespace {

struct Suma {
    int64_t polaczenia = 0, czas = 0, dzwonienie = 0, koszt = 0, bezKosztu = 0;
    bool operator==(const Suma&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Suma& s) {
    return os << "{calls " << s.polaczenia << " talk " << s.czas << " ring " << s.dzwonienie
              << " cost " << s.koszt << " noCost " << s.bezKosztu << "}";
}

Suma zWiersza(const WierszZestawienia& w) {
    return {w.polaczenia, w.czas, w.dzwonienie, w.koszt, w.bezKosztu};
}

// Seconds of "hh:mm:ss" or "mm:ss"; a field without a time is 0.
int64_t sekundy(const QString& pole) {
    static const QRegularExpression czas(QStringLiteral("^(\\d\\d:)?\\d\\d:\\d\\d$"));
    const QString t = pole.trimmed();
    if (!czas.match(t).hasMatch())
        return 0;
    int64_t v = 0;
    for (const QString& czesc : t.split(u':'))
        v = v * 60 + czesc.toInt();
    return v;
}

// The report's columns by their headings.
struct Kolumny {
    std::map<QString, std::pair<int, int>> miejsca; // heading: position, width
    QString pole(const QString& linia, const QString& naglowek) const {
        const auto [od, szerokosc] = miejsca.at(naglowek);
        return linia.mid(od, szerokosc).trimmed();
    }
};

Kolumny kolumnyRaportu() {
    QByteArray naglowek;
    EXPECT_EQ(Raport::GetReportLine(X.uchwytRaportu, naglowek, VRL_HEADING_LINE), 0);
    Kolumny k;
    for (const reportcsv::Column& c : reportcsv::columnsOf(naglowek.toStdString()))
        k.miejsca[kv::fromAnsi(QByteArray::fromStdString(c.heading))] = {c.position, c.width};
    return k;
}

// The groups of the filter result summed here, line by line, keyed as the report shows them.
std::map<QByteArray, Suma> policzRecznie(int32_t podzial) {
    const Kolumny k = kolumnyRaportu();
    std::map<QByteArray, Suma> grupy;
    for (int32_t i = 0; i < X.liczbaLinii; ++i) {
        QByteArray surowa;
        if (Raport::GetReportLine(X.uchwytRaportu, surowa, i) != 0)
            break;
        const QString l = kv::fromAnsi(surowa);
        // A call record has its date and its time of day where the layout puts them (a
        // date the exchange did not give shows as **-**-****; an unanswered call has no
        // talk time).
        const QString dzien = k.pole(l, QStringLiteral("Data"));
        const QString godzina = k.pole(l, QStringLiteral("Godz."));
        if (dzien.size() != 10 || dzien[2] != u'-' || dzien[5] != u'-' || godzina.size() < 5 ||
            godzina[2] != u':')
            continue;
        const QString klucz[] = {k.pole(l, QStringLiteral("Wewn.")),
                                 k.pole(l, QStringLiteral("Linia")), dzien, dzien.mid(3)};
        Suma& s = grupy[kv::toAnsi(klucz[podzial])];
        ++s.polaczenia;
        s.czas += sekundy(k.pole(l, QStringLiteral("Czas")));
        s.dzwonienie += sekundy(k.pole(l, QStringLiteral("Dzw.")));
        static const QRegularExpression kwota(QStringLiteral("^(\\d+),(\\d\\d)$"));
        const auto m = kwota.match(k.pole(l, QStringLiteral("Koszt")));
        if (m.hasMatch())
            s.koszt += m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong();
        else
            ++s.bezKosztu;
    }
    return grupy;
}

QString komorka(const frmZestawienie& z, int wiersz, int kolumna) {
    const QModelIndex k = z.lstZestawienie->model()->index(wiersz, kolumna);
    return k.isValid() ? k.data().toString() : QStringLiteral("<brak>");
}

int wierszy(const frmZestawienie& z) {
    return z.lstZestawienie->model()->rowCount();
}

QString naglowek(const frmZestawienie& z, int kolumna) {
    return z.lstZestawienie->model()->headerData(kolumna, Qt::Horizontal).toString();
}

// A click on a column's heading, as the mouse gives it.
void kliknijNaglowek(frmZestawienie& z, int kolumna) {
    QHeaderView* h = z.lstZestawienie->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(kolumna) + h->sectionSize(kolumna) / 2,
                   h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

// dd-mm-yyyy as yyyymmdd, for comparing days.
QString wgCzasu(const QByteArray& dzien) {
    return QString::fromLatin1(dzien.mid(6) + dzien.mid(3, 2) + dzien.left(2));
}

// KX-TDA lines: date, time, extension, trunk, number, duration, cost. Extension 99
// has two calls with costs, 100 one long call, 1001 one call without a cost.
const QByteArray znaneRozmowy("Date     Time   Ext  CO Dial Number\r\n"
                              "31/12/25 10:00AM 99   01 5551234 00:01'05 0.50\r\n"
                              "02/01/26 10:00AM 1001 01 5551234 00:00'30\r\n"
                              "05/01/26 11:00AM 100  02 5551234 10:00'00 1.50\r\n"
                              "03/01/26 09:00AM 99   02 5551234 00:00'05 0.02\r\n");

QByteArray tresc(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
}

} // namespace

class Zestawienie : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
    }
    // The viewer on one readout, the generated one unless a test gives its bytes.
    void start(const QByteArray& dane = {}) {
        QByteArray odczyt = dane;
        if (odczyt.isEmpty()) {
            callgen::Options o;
            o.lastDate = 20260302; // the calls end on the archive day they are put in
            o.format = callgen::Format::Mixed;
            o.bytes = 60 * 1024;
            o.seed = 5;
            odczyt = QByteArray::fromStdString(callgen::generate(o));
        }
        plik = dodajOdczyt(QStringLiteral("20260302"), QStringLiteral("080000.DAT"), odczyt);
        okno = uruchom(plik);
        ASSERT_TRUE(okno);
        ASSERT_TRUE(okno->cmdZestawienie->isEnabled());
    }
    // The window as the button leaves it, shown without waiting in its own loop.
    frmZestawienie& zestawienie() {
        frmZestawienie* z = okno->oknoZestawienia();
        z->show();
        return *z;
    }
    void filtr(int kolumna, const QString& tekst) {
        okno->txtFiltr->setText(QString(kolumna, u' ') + tekst);
    }
    // The summary saved as CSV through its Save As dialog, into a new file.
    QByteArray eksport(frmZestawienie& z, const QString& cel) {
        Dialogi d;
        d.zapiszJako(cel);
        d.przycisk(QStringLiteral("OK"));
        z.cmdEksportCsv->click();
        EXPECT_TRUE(d.wszystkie());
        EXPECT_EQ(d.teksty.value(0), QStringLiteral("Zapisano plik ") + cel);
        return tresc(cel);
    }
    // What vrl-report writes for the same readout.
    QByteArray vrlReport(const QStringList& argumenty) {
        QProcess p;
        p.start(QStringLiteral(VRL_REPORT), argumenty + QStringList{plik});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }

    std::unique_ptr<frmRoot> okno;
    QString plik;
};

// Every grouping, without and with a filter, against the report lines; the
// "Razem" row is the sum of them all.
TEST_F(Zestawienie, GroupsMatchTheReportLines) {
    start();
    for (const QString& kierunek : {QString(), QStringLiteral("WYCH")}) {
        filtr(33, kierunek);
        frmZestawienie& z = zestawienie();
        for (int32_t podzial = VRL_BY_EXTENSION; podzial <= VRL_BY_MONTH; ++podzial) {
            SCOPED_TRACE(
                QStringLiteral("podzial %1 filtr [%2]").arg(podzial).arg(kierunek).toStdString());
            z.cboPodzial->setCurrentIndex(podzial);
            const std::map<QByteArray, Suma> oczekiwane = policzRecznie(podzial);
            ASSERT_GT(oczekiwane.size(), 1u);
            std::map<QByteArray, Suma> pokazane;
            Suma razem;
            for (const WierszZestawienia& w : z.wiersze()) {
                EXPECT_FALSE(pokazane.count(w.klucz)) << w.klucz.toStdString();
                pokazane[w.klucz] = zWiersza(w);
                razem.polaczenia += w.polaczenia;
            }
            for (const auto& [klucz, suma] : oczekiwane)
                EXPECT_EQ(pokazane[klucz], suma) << "[" << klucz.toStdString() << "]";
            EXPECT_EQ(pokazane.size(), oczekiwane.size());
            // The table: the groups, then "Razem" with every call of them.
            const int n = wierszy(z);
            ASSERT_EQ(n, static_cast<int>(oczekiwane.size()) + 1);
            EXPECT_EQ(komorka(z, n - 1, kolKlucz), QStringLiteral("Razem"));
            EXPECT_EQ(komorka(z, n - 1, kolPolaczenia), QString::number(razem.polaczenia));
        }
        z.hide();
    }
}

// The chart under the table shows the table's rows, whatever the grouping and
// the filter: bars by value, days in calendar order; the busy-hours map holds
// every call of the filter result that has a date.
TEST_F(Zestawienie, ChartsFollowTheTable) {
    start();
    for (const QString& kierunek : {QString(), QStringLiteral("WYCH")}) {
        filtr(33, kierunek);
        frmZestawienie& z = zestawienie();
        for (int32_t podzial = VRL_BY_EXTENSION; podzial <= VRL_BY_MONTH; ++podzial) {
            SCOPED_TRACE(
                QStringLiteral("podzial %1 filtr [%2]").arg(podzial).arg(kierunek).toStdString());
            z.cboPodzial->setCurrentIndex(podzial);
            const bool koszt = std::any_of(z.wiersze().begin(), z.wiersze().end(),
                                           [](const WierszZestawienia& w) { return w.koszt > 0; });
            // What the table says, as the chart should read it.
            std::vector<std::pair<QString, double>> wiersze;
            for (const WierszZestawienia& w : z.wiersze()) {
                const double v =
                    koszt ? static_cast<double>(w.koszt) / 100 : static_cast<double>(w.polaczenia);
                wiersze.emplace_back(tekstKlucza(w.klucz), v);
            }
            QChart* wykres = z.wykZestawienie->chart();
            ASSERT_EQ(wykres->series().size(), 1);
            if (podzial == VRL_BY_EXTENSION || podzial == VRL_BY_LINE) {
                auto* slupki = qobject_cast<QBarSeries*>(wykres->series().at(0));
                ASSERT_TRUE(slupki);
                const QBarSet* zbior = slupki->barSets().at(0);
                std::stable_sort(wiersze.begin(), wiersze.end(),
                                 [](const auto& a, const auto& b) { return a.second > b.second; });
                const auto* klucze =
                    qobject_cast<QBarCategoryAxis*>(wykres->axes(Qt::Horizontal).at(0));
                ASSERT_TRUE(klucze);
                const qsizetype pokazane =
                    std::min<qsizetype>(zbior->count(), charts::kMaxBars - 1);
                for (qsizetype i = 0; i < pokazane && i < static_cast<qsizetype>(wiersze.size());
                     ++i) {
                    EXPECT_EQ(klucze->at(i), wiersze[static_cast<std::size_t>(i)].first);
                    EXPECT_DOUBLE_EQ(zbior->at(i), wiersze[static_cast<std::size_t>(i)].second);
                }
                double suma = 0, wszystko = 0;
                for (qsizetype i = 0; i < zbior->count(); ++i)
                    suma += zbior->at(i);
                for (const auto& w : wiersze)
                    wszystko += w.second;
                EXPECT_NEAR(suma, wszystko, 0.001); // nothing lost in "inne"
            } else {
                auto* linia = qobject_cast<QLineSeries*>(wykres->series().at(0));
                ASSERT_TRUE(linia);
                // The engine's key order is calendar order; "(brak)" and a clock
                // change's "**-**-****" are on no day.
                std::vector<double> wartosci;
                for (const WierszZestawienia& w : [&] {
                         QVector<WierszZestawienia> r = z.wiersze();
                         std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
                             return a.kolejnosc < b.kolejnosc;
                         });
                         return r;
                     }())
                    if (!w.klucz.isEmpty() && w.klucz.at(0) != '*')
                        wartosci.push_back(koszt ? static_cast<double>(w.koszt) / 100
                                                 : static_cast<double>(w.polaczenia));
                ASSERT_EQ(static_cast<std::size_t>(linia->count()), wartosci.size());
                for (int i = 0; i < linia->count(); ++i) {
                    EXPECT_DOUBLE_EQ(linia->at(i).y(), wartosci[static_cast<std::size_t>(i)]);
                    if (i > 0) {
                        EXPECT_LT(linia->at(i - 1).x(), linia->at(i).x());
                    }
                }
            }
        }
        // Busy hours: every dated call once.
        int64_t wGodzinach = 0, zData = 0;
        for (const auto& dzien : z.wykGodziny->dane())
            for (const int64_t n : dzien)
                wGodzinach += n;
        z.cboPodzial->setCurrentIndex(VRL_BY_DAY);
        for (const WierszZestawienia& w : z.wiersze())
            if (!w.klucz.isEmpty() && w.klucz.at(0) != '*')
                zData += w.polaczenia;
        EXPECT_GT(wGodzinach, 0);
        EXPECT_EQ(wGodzinach, zData);
        z.hide();
    }
}

// A readout with known calls: the cells as shown, a group without any cost and
// the share of the cost.
TEST_F(Zestawienie, CellsOfKnownCalls) {
    start(znaneRozmowy);
    frmZestawienie& z = zestawienie();
    ASSERT_EQ(wierszy(z), 4);
    const QStringList oczekiwane[] = {
        {"99", "2", "0:01:10", "0:00:00", "0,52", "0", "25,7"},
        {"100", "1", "10:00:00", "0:00:00", "1,50", "0", "74,3"},
        {"1001", "1", "0:00:30", "0:00:00", "", "1", "0,0"},
        {"Razem", "4", "10:01:40", "0:00:00", "2,02", "1", "100,0"},
    };
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < liczbaKolumn; ++k)
            EXPECT_EQ(komorka(z, r, k), oczekiwane[r].at(k)) << r << " " << k;
    EXPECT_EQ(naglowek(z, kolKlucz), QStringLiteral("Wewn."));
    EXPECT_EQ(naglowek(z, kolUdzial), QStringLiteral("% kosztu"));
    // By month: across the turn of the year, in time order.
    z.cboPodzial->setCurrentIndex(VRL_BY_MONTH);
    ASSERT_EQ(wierszy(z), 3);
    EXPECT_EQ(komorka(z, 0, kolKlucz), QStringLiteral("12-2025"));
    EXPECT_EQ(komorka(z, 1, kolKlucz), QStringLiteral("01-2026"));
    EXPECT_EQ(naglowek(z, kolKlucz), QStringLiteral("Miesiąc"));
    // Without any cost the share is of the calls.
    filtr(20, QStringLiteral("1001"));
    z.hide();
    frmZestawienie& bezKosztu = zestawienie();
    EXPECT_EQ(naglowek(bezKosztu, kolUdzial), QStringLiteral("% połączeń"));
}

// Clicks on the headings: numbers largest first, again smallest first; days in
// time order and back; "Razem" stays last.
TEST_F(Zestawienie, SortsByNumbersAndByDays) {
    start();
    frmZestawienie& z = zestawienie();
    z.cboPodzial->setCurrentIndex(VRL_BY_DAY);
    const int grup = static_cast<int>(z.wiersze().size());
    ASSERT_GT(grup, 3);

    kliknijNaglowek(z, kolKoszt);
    auto koszt = [](const WierszZestawienia& w) {
        return w.polaczenia > w.bezKosztu ? w.koszt : -1;
    };
    for (int i = 1; i < grup; ++i)
        EXPECT_GE(koszt(z.wiersze().at(i - 1)), koszt(z.wiersze().at(i))) << i;
    EXPECT_EQ(komorka(z, grup, kolKlucz), QStringLiteral("Razem"));
    EXPECT_EQ(komorka(z, 0, kolKlucz), tekstKlucza(z.wiersze().at(0).klucz));
    kliknijNaglowek(z, kolPolaczenia);
    kliknijNaglowek(z, kolPolaczenia);
    for (int i = 1; i < grup; ++i)
        EXPECT_LE(z.wiersze().at(i - 1).polaczenia, z.wiersze().at(i).polaczenia) << i;

    kliknijNaglowek(z, kolKlucz);
    for (int i = 1; i < grup; ++i)
        EXPECT_LT(wgCzasu(z.wiersze().at(i - 1).klucz), wgCzasu(z.wiersze().at(i).klucz)) << i;
    kliknijNaglowek(z, kolKlucz);
    for (int i = 1; i < grup; ++i)
        EXPECT_GT(wgCzasu(z.wiersze().at(i - 1).klucz), wgCzasu(z.wiersze().at(i).klucz)) << i;
    EXPECT_EQ(komorka(z, grup, kolKlucz), QStringLiteral("Razem"));
    // The order stays for the next grouping.
    z.cboPodzial->setCurrentIndex(VRL_BY_MONTH);
    ASSERT_GT(z.wiersze().size(), 1);
    EXPECT_GT(wgCzasu("01-" + z.wiersze().first().klucz),
              wgCzasu("01-" + z.wiersze().last().klucz));
}

// To an ASCII file: the report's frame (two empty lines, the footer) around the
// summary in aligned columns, in the order shown.
TEST_F(Zestawienie, PrintsToAnAsciiFile) {
    start(znaneRozmowy);
    frmZestawienie& z = zestawienie();
    kliknijNaglowek(z, kolCzas);
    okno->cboDrukarka->setCurrentIndex(okno->cboDrukarka->count() - 1);
    z.hide();
    frmZestawienie& druk = zestawienie();
    // The window offers the main window's choice.
    EXPECT_EQ(druk.cboDrukarka->currentText(), QStringLiteral("Drukuj do pliku ASCII"));
    const QString cel = katalog.filePath(QStringLiteral("Zestawienie.txt"));
    Dialogi d;
    d.zapiszJako(cel);
    d.przycisk(QStringLiteral("Yes"));
    druk.cmdDrukuj->click();
    ASSERT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty.value(0), QStringLiteral("Liczba linii do wydruku : 9\rLiczba stron "
                                                "wydruku   : 0\rCzy kontynuować?"));
    const QByteArray oczekiwany =
        kv::toAnsi(QStringLiteral("\r\n\r\n"
                                  "Zestawienie według numeru wewnętrznego\r\n"
                                  "\r\n"
                                  "Wewn.  Połączenia  Czas rozmów  Dzwonienie  Koszt  Bez kosztu  "
                                  "% kosztu\r\n"
                                  "------------------------------------------------------------"
                                  "-----------\r\n"
                                  "100             1     10:00:00     0:00:00   1,50           0  "
                                  "    74,3\r\n"
                                  "99              2      0:01:10     0:00:00   0,52           0  "
                                  "    25,7\r\n"
                                  "1001            1      0:00:30     0:00:00                  1  "
                                  "     0,0\r\n"
                                  "------------------------------------------------------------"
                                  "-----------\r\n"
                                  "Razem           4     10:01:40     0:00:00   2,02           1  "
                                  "   100,0\r\n"
                                  "\r\n") +
                   tekstStopki() + QStringLiteral("\r\n"));
    EXPECT_EQ(tresc(cel), oczekiwany) << kv::fromAnsi(tresc(cel)).toStdString();
}

// The CSV is what vrl-report --totals BY --csv writes for the same readout and
// filter, and a spreadsheet reads it as such.
TEST_F(Zestawienie, CsvAsVrlReport) {
    start();
    const QString kierunek = QString(33, u' ') + QStringLiteral("WYCH");
    filtr(33, QStringLiteral("WYCH"));
    frmZestawienie& z = zestawienie();
    const char* const podzialy[] = {"extension", "line", "day", "month", "weekhour"};
    for (int32_t podzial = VRL_BY_EXTENSION; podzial <= VRL_BY_WEEKHOUR; ++podzial) {
        SCOPED_TRACE(podzialy[podzial]);
        z.cboPodzial->setCurrentIndex(podzial);
        ASSERT_EQ(z.cboPodzial->currentIndex(), podzial);
        const QString cel = katalog.filePath(QStringLiteral("%1.csv").arg(podzial));
        const QByteArray csv = eksport(z, cel);
        EXPECT_EQ(csv,
                  vrlReport({QStringLiteral("--filter"), kierunek, QStringLiteral("--totals"),
                             QString::fromLatin1(podzialy[podzial]), QStringLiteral("--csv")}));
        QProcess p;
        p.start(QStringLiteral(PYTHON3), {QStringLiteral(CSVROWS), cel});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList wiersze =
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(wiersze.size(), z.wiersze().size() + 3); // mark, headings, groups, Razem
        EXPECT_EQ(wiersze.at(0), QStringLiteral("BOM"));
        EXPECT_EQ(wiersze.at(1).split(QChar(0x1f)),
                  (QStringList{naglowkiZestawienia(podzial, {}).at(0), "Połączenia", "Czas",
                               "Koszt", "Bez kosztu"}));
        EXPECT_TRUE(wiersze.last().startsWith(QStringLiteral("Razem")));
    }
}

// Pages of a PDF as pdftotext -layout reads them.
static QStringList stronyPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    QStringList strony = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!strony.isEmpty() && strony.last().trimmed().isEmpty())
        strony.removeLast();
    return strony;
}

// The PDF: the summary's lines as printed, then a page of its pictures: the
// chart with its title and keys, the busy hours with their scale.
TEST_F(Zestawienie, PdfHasTheLinesAndAPageOfCharts) {
    start(znaneRozmowy);
    frmZestawienie& z = zestawienie();
    const QString cel = katalog.filePath(QStringLiteral("Zestawienie.pdf"));
    Dialogi d;
    d.zapiszJako(cel);
    d.przycisk(QStringLiteral("Yes"));
    d.przycisk(QStringLiteral("OK"));
    z.cmdEksportPdf->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty.value(0), QStringLiteral("Liczba linii do wydruku : 9\rLiczba stron "
                                                "wydruku   : 2\rCzy kontynuować?"));
    EXPECT_EQ(d.teksty.value(1), QStringLiteral("Zapisano plik ") + cel);
    const QStringList strony = stronyPdf(cel);
    ASSERT_EQ(strony.size(), 2);
    EXPECT_TRUE(strony[0].contains(QStringLiteral("Zestawienie według numeru wewnętrznego")));
    EXPECT_TRUE(strony[0].contains(QStringLiteral("Razem")));
    EXPECT_TRUE(strony[0].contains(QStringLiteral("Strona 1 z 2")));
    const QString& wykresy = strony[1];
    EXPECT_TRUE(wykresy.contains(QStringLiteral("Koszt [zł] według numeru wewnętrznego")))
        << wykresy.toStdString();
    // The most costly extension's key, and the one without a cost.
    static const QRegularExpression klucz(QStringLiteral("(^|\\s)100(\\s|$)"));
    EXPECT_TRUE(klucz.match(wykresy).hasMatch());
    EXPECT_TRUE(wykresy.contains(QStringLiteral("1001")));
    EXPECT_TRUE(wykresy.contains(QStringLiteral("Połączenia według dnia tygodnia i godziny")));
    EXPECT_TRUE(wykresy.contains(QStringLiteral("połączeń")));
    EXPECT_TRUE(wykresy.contains(QStringLiteral("Strona 2 z 2")));
}

// One rule for a group without any cost, in the table and in the CSV: no cost
// is a blank, not 0,00 (and the CSV still reads as vrl-report writes it).
TEST_F(Zestawienie, NoCostIsBlankInTheTableAndInTheCsv) {
    start(znaneRozmowy);
    frmZestawienie& z = zestawienie();
    const QString cel = katalog.filePath(QStringLiteral("znane.csv"));
    eksport(z, cel);
    QProcess p;
    p.start(QStringLiteral(PYTHON3), {QStringLiteral(CSVROWS), cel});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList wiersze =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(wiersze.size(), wierszy(z) + 2);
    for (int r = 0; r < wierszy(z); ++r) {
        const QStringList pola = wiersze.at(r + 2).split(QChar(0x1f));
        ASSERT_EQ(pola.size(), 5) << r;
        EXPECT_EQ(pola.at(0), komorka(z, r, kolKlucz)) << r;
        EXPECT_EQ(pola.at(3), komorka(z, r, kolKoszt)) << r;
    }
    EXPECT_EQ(komorka(z, 2, kolKlucz), QStringLiteral("1001"));
    EXPECT_EQ(komorka(z, 2, kolKoszt), QString());
    EXPECT_EQ(tresc(cel), vrlReport({QStringLiteral("--totals"), QStringLiteral("extension"),
                                     QStringLiteral("--csv")}));
}

// A full disk: the message, and the old file stays whole with nothing beside it.
TEST_F(Zestawienie, CsvOnAFullDiskKeepsTheOldFile) {
    start(znaneRozmowy);
    frmZestawienie& z = zestawienie();
    const QString cel = katalog.filePath(QStringLiteral("stary.csv"));
    {
        QFile f(cel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stary");
    }
    Dialogi d;
    d.zapiszJako(cel);
    d.przycisk(QStringLiteral("OK"));
    // The Save As dialog's own question whether to replace the file comes while
    // the answer above is still being given: answered apart.
    QTimer nadpisz;
    QObject::connect(&nadpisz, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && qobject_cast<QFileDialog*>(box->parentWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    nadpisz.start(20);
    {
        const PelnyDysk pelny(100);
        z.cmdEksportCsv->click();
    }
    EXPECT_TRUE(d.wszystkie());
    ASSERT_EQ(d.teksty.size(), 1);
    EXPECT_TRUE(d.teksty.at(0).startsWith(QStringLiteral("Dysk jest pełny ")))
        << d.teksty.at(0).toStdString();
    EXPECT_EQ(tresc(cel), "stary");
    EXPECT_EQ(
        QDir(katalog.path()).entryList({QStringLiteral("*stary*")}, QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("stary.csv")});
}

// A new grouping keeps the order and its arrow; the share column is never
// cut, however wide the other columns are.
TEST_F(Zestawienie, RegroupingKeepsTheArrowAndTheShareFits) {
    start();
    frmZestawienie& z = zestawienie();
    QHeaderView* h = z.lstZestawienie->horizontalHeader();
    kliknijNaglowek(z, kolCzas);
    ASSERT_EQ(h->sortIndicatorSection(), kolCzas);
    const Qt::SortOrder kierunek = h->sortIndicatorOrder();
    for (int podzial : {VRL_BY_DAY, VRL_BY_LINE, VRL_BY_EXTENSION}) {
        SCOPED_TRACE(podzial);
        z.cboPodzial->setCurrentIndex(podzial);
        EXPECT_TRUE(h->isSortIndicatorShown());
        EXPECT_EQ(h->sortIndicatorSection(), kolCzas);
        EXPECT_EQ(h->sortIndicatorOrder(), kierunek);
        for (int i = 1; i < static_cast<int>(z.wiersze().size()); ++i)
            EXPECT_GE(z.wiersze().at(i - 1).czas, z.wiersze().at(i).czas) << i;
        // Room for the arrow beside the heading, also where the numbers are
        // narrower than the heading (talk times by extension).
        const int strzalka = h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
        const QString tekst = naglowek(z, kolCzas);
        EXPECT_GE(h->sectionSize(kolCzas),
                  h->fontMetrics().horizontalAdvance(tekst) + strzalka +
                      4 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h));
    }
    // Narrower than the columns together: every column keeps its contents' width.
    z.resize(420, z.height());
    for (int podzial : {VRL_BY_EXTENSION, VRL_BY_DAY}) {
        SCOPED_TRACE(podzial);
        z.cboPodzial->setCurrentIndex(podzial);
        z.przelicz();
        QCoreApplication::processEvents();
        for (int k = 0; k < liczbaKolumn; ++k) {
            SCOPED_TRACE(k);
            for (int r = 0; r < wierszy(z); ++r) {
                const QModelIndex c = z.lstZestawienie->model()->index(r, k);
                const QVariant czcionka = c.data(Qt::FontRole);
                const QFont f =
                    czcionka.isValid() ? czcionka.value<QFont>() : z.lstZestawienie->font();
                EXPECT_GT(z.lstZestawienie->columnWidth(k),
                          QFontMetrics(f).horizontalAdvance(c.data().toString()))
                    << r;
            }
            EXPECT_GE(z.lstZestawienie->columnWidth(k), h->sectionSizeHint(k));
        }
    }
}

// The table as it reads: keys left, numbers right, "Razem" in bold; one row
// selected at a time; Ctrl+C copies the current cell as shown.
TEST_F(Zestawienie, TableReadsAndCopiesAsShown) {
    start(znaneRozmowy);
    frmZestawienie& z = zestawienie();
    const QAbstractItemModel* m = z.lstZestawienie->model();
    for (int r = 0; r < wierszy(z); ++r)
        for (int k = 0; k < liczbaKolumn; ++k) {
            const QModelIndex c = m->index(r, k);
            const auto wyrownanie = c.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            EXPECT_EQ(wyrownanie & Qt::AlignHorizontal_Mask,
                      k == kolKlucz ? Qt::AlignLeft : Qt::AlignRight)
                << r << " " << k;
            EXPECT_EQ(c.data(Qt::FontRole).value<QFont>().bold(), r == wierszy(z) - 1)
                << r << " " << k;
        }
    z.activateWindow();
    z.lstZestawienie->setFocus();
    z.lstZestawienie->setCurrentIndex(m->index(0, kolKoszt));
    QTest::keyClick(z.lstZestawienie, Qt::Key_Down);
    QTest::keyClick(z.lstZestawienie, Qt::Key_Down, Qt::ShiftModifier);
    const QModelIndexList wybrane = z.lstZestawienie->selectionModel()->selectedRows();
    ASSERT_EQ(wybrane.size(), 1);
    EXPECT_EQ(wybrane.at(0).row(), 2);
    QApplication::clipboard()->clear();
    QTest::keySequence(z.lstZestawienie, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), komorka(z, 2, kolKoszt));
    QTest::keyClick(z.lstZestawienie, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(z.lstZestawienie->currentIndex().row(), wierszy(z) - 1);
}

// Esc closes the window; F1 opens the help page.
TEST_F(Zestawienie, EscClosesAndF1OpensTheHelp) {
    start();
    zrobStronePomocy();
    Przegladarka przegladarka;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &przegladarka, "otworz");
    frmZestawienie& z = zestawienie();
    z.activateWindow();
    QTest::keyClick(z.lstZestawienie, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(przegladarka.otwarte.size(), 1);
    EXPECT_TRUE(
        przegladarka.otwarte.first().toLocalFile().endsWith(QStringLiteral("HTML/VIDORA.HTM")));
    QTest::keyClick(z.lstZestawienie, Qt::Key_Escape);
    EXPECT_FALSE(z.isVisible());
}

// The button opens the window modally over the filter result; closing it leaves
// the main window as it was.
TEST_F(Zestawienie, ButtonOpensTheWindow) {
    start();
    int grup = -1;
    kvtest::answerNextModal(QStringLiteral("cmdZamknij"), [&grup](QWidget* w) {
        auto* z = dynamic_cast<frmZestawienie*>(w);
        ASSERT_TRUE(z);
        EXPECT_EQ(z->windowTitle(), QStringLiteral("Vidora - zestawienie"));
        grup = static_cast<int>(z->wiersze().size());
    });
    okno->cmdZestawienie->click();
    EXPECT_GT(grup, 1);
    EXPECT_FALSE(okno->oknoZestawienia()->isVisible());
}
