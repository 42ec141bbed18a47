// Page refill of the grid (1,000 and 1,000,000 report lines), marking a range of
// 1,000,000 lines with a Shift click, the scan of an archive of 10,000
// readouts, and the CSV export and the summary window (the window with its chart and
// busy-hours map, and its data alone) over 1,000,000 call records through the real
// engine. Run: build/bench/vidora/bench_vidora
#include "Archiwum.h"
#include "Eksport.h"
#include "Lista.h"
#include "Raport.h"
#include "XZmienne.h"
#include "callgen.h"
#include "fakevorlib.h"
#include "frmRoot.h"
#include "frmZestawienie.h"
#include "wymyslone.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// A viewer of 800 x 600 showing a file of the stand-in engine's made-up lines,
// as many as the benchmark's argument says.
bool uruchom(frmRoot& okno, const QTemporaryDir& katalog, const benchmark::State& state) {
    if (!zaladujWymyslone(okno, katalog, static_cast<int>(state.range(0))))
        return false;
    okno.resize(800, 600);
    okno.show();
    return true;
}

// Refill at pages spread over the whole report, with the stand-in engine's made-up lines.
void BM_PageRefill(benchmark::State& state) {
    QTemporaryDir katalog;
    frmRoot okno;
    if (!uruchom(okno, katalog, state)) {
        state.SkipWithError("start-up failed");
        return;
    }
    const int M = okno.Lista->VScroll->maximum();
    int64_t strony = 0;
    int v = 0;
    const int64_t przed = FAKE_LineCalls();
    for (auto _ : state) {
        okno.Lista->pokazStrone(v, 0, X.liczbaLinii);
        v = (v + 7919) % (M + 1);
        ++strony;
    }
    state.counters["rows_R"] = okno.Lista->liczbaWierszy();
    state.counters["engine_calls_per_refill"] =
        static_cast<double>(FAKE_LineCalls() - przed) / static_cast<double>(strony);
}
BENCHMARK(BM_PageRefill)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A click on the first line, the report scrolled to its end, then a Shift click on
// the last line: every line from the first to the last is marked and the page
// refilled. Timed: the Shift click's press and release, as a real mouse gives them.
void BM_ShiftClickMarksMillion(benchmark::State& state) {
    QTemporaryDir katalog;
    frmRoot okno;
    if (!uruchom(okno, katalog, state)) {
        state.SkipWithError("start-up failed");
        return;
    }
    ::Lista* lista = okno.Lista;
    QWidget* pole = lista->viewport();
    const auto punkt = [&](int r) {
        return QPoint(40, lista->rowViewportPosition(r) + lista->rowHeight(r) / 2);
    };
    QTest::mouseClick(pole, Qt::LeftButton, Qt::NoModifier, punkt(0));
    lista->VScroll->setValue(lista->VScroll->maximum());
    const int ostatni = X.liczbaLinii - 1 - lista->VScroll->value();
    for (auto _ : state) {
        state.PauseTiming();
        X.zaznaczenia.fill(false);
        state.ResumeTiming();
        QTest::mousePress(pole, Qt::LeftButton, Qt::ShiftModifier, punkt(ostatni));
        QTest::mouseRelease(pole, Qt::LeftButton, Qt::ShiftModifier, punkt(ostatni));
    }
    const auto zaznaczone = std::count(X.zaznaczenia.begin(), X.zaznaczenia.end(), true);
    if (zaznaczone != state.range(0))
        state.SkipWithError("not every line marked");
    state.counters["lines_marked"] = static_cast<double>(zaznaczone);
}
BENCHMARK(BM_ShiftClickMarksMillion)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Scan and sort of 10,000 readouts in 100 day folders, with the real engine's date keys.
void BM_ScanArchive(benchmark::State& state) {
    QTemporaryDir katalog;
    X = XZmienne{};
    X.katalogProgramu = katalog.path() + u'/';
    if (!Raport::zaladuj(QStringLiteral(REAL_VORLIB))) {
        state.SkipWithError("engine not loaded");
        return;
    }
    // Days made newest first, times in a scrambled order, so that the sort has work to do.
    for (int d = 99; d >= 0; --d) {
        const QString dzien =
            katalog.filePath(QStringLiteral("KOLVEX.ARC/") +
                             QDate(2020, 1, 1).addDays(d * 3).toString(QStringLiteral("yyyyMMdd")));
        QDir().mkpath(dzien);
        for (int i = 0; i < 100; ++i) {
            const int s = (i * 7919) % 86400;
            QFile(dzien + QStringLiteral("/%1%2%3.DAT")
                              .arg(s / 3600, 2, 10, QChar(u'0'))
                              .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                              .arg(s % 60, 2, 10, QChar(u'0')))
                .open(QIODevice::WriteOnly);
        }
    }
    for (auto _ : state) {
        QVector<Odczyt> lista;
        benchmark::DoNotOptimize(przegladajArchiwum(lista));
        if (lista.size() != 10000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ScanArchive)->Unit(benchmark::kMillisecond);

// The viewer started on a readout of 1,000,000 KX-TDA calls with costs in the real
// engine, all of them shown; false (the benchmark skipped) when that fails.
bool milionRozmow(benchmark::State& state, frmRoot& okno, const QTemporaryDir& katalog) {
    callgen::Options o;
    o.tdaLayout = callgen::TdaLayout::Cost80;
    o.pageLines = 0;
    o.extras = false;
    o.bytes = 70 * 1000 * 1000; // a little over 1,000,000 records
    QFile odczyt(katalog.filePath(QStringLiteral("a.DAT")));
    if (!odczyt.open(QIODevice::WriteOnly) ||
        odczyt.write(QByteArray::fromStdString(callgen::generate(o))) <= 0) {
        state.SkipWithError("readout not written");
        return false;
    }
    odczyt.close();
    X = XZmienne{};
    X.katalogStartowy = katalog.path();
    X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
    X.czasPowitania = 0;
    if (okno.Form_Load(odczyt.fileName()) && X.liczbaLinii >= 1000000)
        return true;
    state.SkipWithError("start-up failed");
    return false;
}

// "Eksport", "Plik CSV" of the million calls, all of them (none marked), from the
// real engine to a file.
void BM_ExportCsvMillion(benchmark::State& state) {
    QTemporaryDir katalog;
    frmRoot okno;
    if (!milionRozmow(state, okno, katalog))
        return;
    const QString csv = katalog.filePath(QStringLiteral("a.csv"));
    for (auto _ : state) {
        if (!zapiszCsv(csv))
            state.SkipWithError("export failed");
    }
    state.counters["lines"] = X.liczbaLinii;
    state.counters["MB"] = static_cast<double>(QFileInfo(csv).size()) / 1e6;
}
BENCHMARK(BM_ExportCsvMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The summary window over the million calls: what each show or change of grouping
// costs, from the engine's groups to the filled table. Argument: VRL_BY_*.
void BM_Zestawienie(benchmark::State& state) {
    QTemporaryDir katalog;
    frmRoot okno;
    if (!milionRozmow(state, okno, katalog))
        return;
    frmZestawienie* z = okno.oknoZestawienia();
    z->cboPodzial->setCurrentIndex(static_cast<int>(state.range(0)));
    for (auto _ : state)
        z->przelicz();
    int64_t polaczenia = 0;
    for (const WierszZestawienia& w : z->wiersze())
        polaczenia += w.polaczenia;
    state.counters["calls"] = static_cast<double>(polaczenia);
    state.counters["groups"] = static_cast<double>(z->wiersze().size());
}
BENCHMARK(BM_Zestawienie)
    ->ArgName("by")
    ->Arg(VRL_BY_EXTENSION)
    ->Arg(VRL_BY_DAY)
    ->Unit(benchmark::kMillisecond);

// As BM_Zestawienie with the window on the screen: the recompute and the
// drawing of the window at its first size (the visible rows, the chart, the
// busy hours), as a user waits for them. Argument: VRL_BY_*.
void BM_ZestawienieNaEkranie(benchmark::State& state) {
    QTemporaryDir katalog;
    frmRoot okno;
    if (!milionRozmow(state, okno, katalog))
        return;
    frmZestawienie* z = okno.oknoZestawienia();
    z->cboPodzial->setCurrentIndex(static_cast<int>(state.range(0)));
    z->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        z->przelicz();
        // The chart lays itself out and the scene asks for its drawing in events.
        QCoreApplication::processEvents();
        z->repaint();
    }
    z->hide();
    state.counters["groups"] = static_cast<double>(z->wiersze().size());
}
BENCHMARK(BM_ZestawienieNaEkranie)
    ->ArgName("by")
    ->Arg(VRL_BY_EXTENSION)
    ->Arg(VRL_BY_DAY)
    ->Unit(benchmark::kMillisecond);

// What one recompute of the summary window is made of, without the drawing:
// the groups from the engine in the order shown, the chart's series and the
// busy hours (a second grouping by the engine). Argument: VRL_BY_*.
void BM_ZestawienieDane(benchmark::State& state) {
    QTemporaryDir katalog;
    frmRoot okno;
    if (!milionRozmow(state, okno, katalog))
        return;
    const auto podzial = static_cast<int32_t>(state.range(0));
    QVector<WierszZestawienia> grupy;
    charts::Heat godziny{};
    std::size_t slupki = 0;
    // Where the time goes, in ms per recompute: the groups, the busy hours, the
    // order and the series.
    double msGrupy = 0, msGodziny = 0, msSeria = 0;
    QElapsedTimer zegar;
    for (auto _ : state) {
        zegar.start();
        if (policzZestawienie(podzial, grupy) != 0) {
            state.SkipWithError("engine failed");
            return;
        }
        msGrupy += static_cast<double>(zegar.nsecsElapsed()) / 1e6;
        zegar.start();
        if (policzGodziny(godziny) != 0) {
            state.SkipWithError("engine failed");
            return;
        }
        msGodziny += static_cast<double>(zegar.nsecsElapsed()) / 1e6;
        zegar.start();
        sortujZestawienie(grupy, kolPolaczenia, false);
        const charts::Series seria = seriaZestawienia(podzial, grupy);
        msSeria += static_cast<double>(zegar.nsecsElapsed()) / 1e6;
        slupki = seria.values.size();
        benchmark::DoNotOptimize(godziny);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms_groups"] = msGrupy / n;
    state.counters["ms_hours"] = msGodziny / n;
    state.counters["ms_series"] = msSeria / n;
    state.counters["lines"] = X.liczbaLinii;
    state.counters["groups"] = static_cast<double>(grupy.size());
    state.counters["points"] = static_cast<double>(slupki);
}
BENCHMARK(BM_ZestawienieDane)
    ->ArgName("by")
    ->Arg(VRL_BY_EXTENSION)
    ->Arg(VRL_BY_DAY)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
