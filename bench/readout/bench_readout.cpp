// End-to-end time of a readout of a full memory at 115200 bit/s, the emulator
// sending at the line's real byte rate, against the time the line itself needs;
// and the longest the event loop went unserved during the transfer and in the
// file stages after it (backup, checksum, delivery, flushes, journal).
//
//   build/bench/readout/bench_readout   [--benchmark_filter=...]
#include "basOkna.h"
#include "basOperacje.h"
#include "basPolaczenie.h"
#include "basZmienne.h"
#include "diaProgressBar.h"
#include "kv3.h"
#include "simfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_OdczytPelnejPamieci(benchmark::State& state) {
    const auto komorki = static_cast<quint32>(state.range(0));
    kvtest::SimOptions opcje;
    opcje.cells = komorki;
    opcje.realRate = true;
    opcje.libTimeoutMs = 0;
    kvtest::SimFixture sim(opcje);
    if (!sim.started()) {
        state.SkipWithError("kolvar-sim did not start");
        return;
    }
    sim.fillGenerated(static_cast<qint64>(komorki) * 8);
    const qint64 bajty = sim.memory().size();

    QTemporaryDir robocze;
    double najdluzszaPrzerwa = 0;
    double najdluzszaPrzerwaDanych = 0;
    double najdluzszaPrzerwaPlikow = 0;
    for (auto _ : state) {
        basZmienne = BasZmienne{};
        basZmienne.katalogRoboczy = robocze.path();
        basZmienne.katalogProgramu = QStringLiteral(KV_BIN_DIR);
        basZmienne.bezEkranu = 1;
        basZmienne.bezKomunikatow = 1;
        basZmienne.bezKasowania = 1;
        basZmienne.indeksPredkosci = 4;

        // A 1 ms timer: the gap between its ticks is how long the windows stood still.
        QElapsedTimer zegar;
        qint64 ostatni = -1;
        qint64 przerwa = 0;        // the whole transfer stage, speed changes included
        qint64 przerwaDanych = 0;  // while the data flows (1-99 %)
        qint64 przerwaPlikow = 0;  // from the end of the transfer to the end of the readout
        bool przeniesione = false; // the transfer's progress has been seen
        QTimer tik;
        QObject::connect(&tik, &QTimer::timeout, [&] {
            const qint64 teraz = zegar.elapsed();
            auto* postep = oknoJesliJest<diaProgressBar>();
            const bool wTrakcie = basZmienne.postepWidoczny && postep &&
                                  postep->lblProgressBar->text() == u"Odczyt danych z Kolvara";
            przeniesione = przeniesione || wTrakcie;
            if (ostatni >= 0 && wTrakcie) {
                przerwa = std::max(przerwa, teraz - ostatni);
                if (postep->ProgressBar->value() > 0 && postep->ProgressBar->value() < 100)
                    przerwaDanych = std::max(przerwaDanych, teraz - ostatni);
            } else if (ostatni >= 0 && przeniesione) {
                przerwaPlikow = std::max(przerwaPlikow, teraz - ostatni);
            }
            ostatni = teraz;
        });
        zegar.start();
        tik.start(1);
        const Skutek skutek = odczytajPamiec();
        tik.stop();
        przerwaPlikow = std::max(przerwaPlikow, zegar.elapsed() - ostatni);
        najdluzszaPrzerwa = std::max(najdluzszaPrzerwa, static_cast<double>(przerwa));
        najdluzszaPrzerwaDanych =
            std::max(najdluzszaPrzerwaDanych, static_cast<double>(przerwaDanych));
        najdluzszaPrzerwaPlikow =
            std::max(najdluzszaPrzerwaPlikow, static_cast<double>(przerwaPlikow));
        state.SetIterationTime(zegar.elapsed() / 1000.0);
        zamknijPolaczenie();
        if (skutek != Skutek::Dobrze)
            state.SkipWithError("the readout reported an error");
    }
    const double limit = bajty * 10.0 / 115200.0; // start, 8 data bits, stop
    state.counters["bytes"] = static_cast<double>(bajty);
    state.counters["link_limit_s"] = limit;
    state.counters["longest_stall_ms"] = najdluzszaPrzerwa;
    state.counters["longest_stall_data_ms"] = najdluzszaPrzerwaDanych;
    state.counters["longest_stall_files_ms"] = najdluzszaPrzerwaPlikow;
    state.counters["bytes_per_second"] =
        benchmark::Counter(static_cast<double>(bajty), benchmark::Counter::kIsRate);
    state.SetLabel("end-to-end vs link_limit_s: see Time");
}

} // namespace

// The full 2 MB memory; a 256 kB one for a quicker look.
BENCHMARK(BM_OdczytPelnejPamieci)
    ->Arg(262144)
    ->Arg(32768)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    usunOkna();
    return 0;
}
