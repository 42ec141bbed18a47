// Printing the marked lines of a large report: to an ASCII file (time, and the
// peak memory the print adds once its dialogs are answered, for two sizes), and to a PDF queue of a
// CUPS daemon of the benchmark's own (time until the job is handed to the queue, and the longest
// the event loop went unserved meanwhile).
//
//   build/bench/printing/bench_printing   [--benchmark_filter=...]
#include "XZmienne.h"
#include "cups.h"
#include "dialogi.h"
#include "fakevorlib.h"
#include "frmRoot.h"
#include "wymyslone.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

// The print system of this process: started before anything asks for printers.
Cups* cups = nullptr;

// A memory figure of this process in kB: VmHWM (peak since the last reset) or VmRSS.
long pamiec(const std::string& pole) {
    std::ifstream status("/proc/self/status");
    std::string linia;
    while (std::getline(status, linia)) {
        if (linia.rfind(pole, 0) == 0)
            return std::stol(linia.substr(pole.size()));
    }
    return -1;
}

void zerujSzczyt() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A viewer with the stand-in engine's linie made-up lines, all of them marked.
std::unique_ptr<frmRoot> przegladarka(const QTemporaryDir& katalog, int linie) {
    auto okno = std::make_unique<frmRoot>();
    if (!zaladujWymyslone(*okno, katalog, linie))
        return nullptr;
    okno->show();
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, true);
    return okno;
}

void BM_AsciiZaznaczone(benchmark::State& state) {
    const int linie = static_cast<int>(state.range(0));
    QTemporaryDir katalog;
    auto okno = przegladarka(katalog, linie);
    if (!okno) {
        state.SkipWithError("start-up failed");
        return;
    }
    okno->cboDrukarka->setCurrentIndex(okno->cboDrukarka->count() - 1);
    const QString wynik = katalog.filePath(QStringLiteral("Raport.txt"));
    long przyrost = 0;
    qint64 bajty = 0;
    for (auto _ : state) {
        Dialogi d;
        d.zapiszJako(wynik);
        d.przycisk(QStringLiteral("Yes"));
        // Timed from the progress window (the dialogs are answered) to the end.
        QElapsedTimer zegar;
        long przed = 0;
        naPokazanie(QStringLiteral("frmProgress"), [&](QWidget*) {
            zerujSzczyt();
            przed = pamiec("VmRSS:");
            zegar.start();
        });
        okno->cmdDrukuj->click();
        state.SetIterationTime(zegar.elapsed() / 1000.0);
        przyrost = std::max(przyrost, pamiec("VmHWM:") - przed);
        bajty = QFile(wynik).size();
        if (!d.wszystkie() || X.liczbaLinii != linie)
            state.SkipWithError("the print did not run as asked");
    }
    state.counters["lines"] = linie;
    state.counters["file_bytes"] = static_cast<double>(bajty);
    state.counters["peak_rss_added_kB"] = static_cast<double>(przyrost);
}
BENCHMARK(BM_AsciiZaznaczone)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_KolejkaPdf(benchmark::State& state) {
    const int linie = static_cast<int>(state.range(0));
    if (!cups->brak().isEmpty()) {
        state.SkipWithError(cups->brak().toStdString().c_str());
        return;
    }
    QTemporaryDir katalog;
    auto okno = przegladarka(katalog, linie);
    if (!okno) {
        state.SkipWithError("start-up failed");
        return;
    }
    const int indeks = okno->cboDrukarka->findText(Cups::kolejka);
    if (indeks < 0) {
        state.SkipWithError("the queue is not listed");
        return;
    }
    okno->cboDrukarka->setCurrentIndex(indeks);
    double najdluzsza = 0;
    double zamkniecie = 0;
    int numer = 0;
    QStringList pdfy;
    for (auto _ : state) {
        X.nazwaDokumentu = QStringLiteral("vidorabench_%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(++numer);
        Dialogi d;
        d.przycisk(QStringLiteral("Yes"));
        // A 1 ms timer: the gap between its ticks is how long the windows stood still.
        QElapsedTimer zegar;
        qint64 ostatni = -1;
        qint64 przerwa = 0;
        QTimer tik;
        QObject::connect(&tik, &QTimer::timeout, [&] {
            const qint64 teraz = zegar.elapsed();
            if (ostatni >= 0)
                przerwa = std::max(przerwa, teraz - ostatni);
            ostatni = teraz;
        });
        zegar.start();
        tik.start(1);
        okno->cmdDrukuj->click();
        // drukujRaport returns once the document is ended, that is handed to the queue.
        const qint64 oddane = zegar.elapsed();
        tik.stop();
        // The gap that ends the print (the document ended and handed over) counts too.
        const qint64 koniec = oddane - std::max<qint64>(ostatni, 0);
        najdluzsza = std::max(najdluzsza, static_cast<double>(std::max(przerwa, koniec)));
        zamkniecie = std::max(zamkniecie, static_cast<double>(koniec));
        state.SetIterationTime(oddane / 1000.0);
        const QString pdf = cups->czekaj(X.nazwaDokumentu).pdf;
        if (pdf.isEmpty())
            state.SkipWithError("no PDF came out of the queue");
        pdfy << pdf;
    }
    for (const QString& p : pdfy)
        QFile::remove(p);
    state.counters["lines"] = linie;
    state.counters["longest_stall_ms"] = najdluzsza;
    state.counters["closing_gap_ms"] = zamkniecie;
}
BENCHMARK(BM_KolejkaPdf)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Cups druk;
    cups = &druk;
    druk.uruchom();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    druk.zatrzymaj();
    return 0;
}
