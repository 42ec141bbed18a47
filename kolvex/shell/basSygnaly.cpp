/*
 * Turns SIGTERM and SIGINT into a stop of the running command. The handler only records the signal
 * number and, off Windows, writes one byte to a non-blocking pipe. Once the application exists,
 * obsluzSygnaly puts a socket notifier on the pipe's read end; it drains the pipe and calls
 * zatrzymaj on the windows' thread. zatrzymanieZadane lets polling code serve a signal the
 * notifier has not yet delivered, and on Windows, where no pipe exists, it is the only route.
 * basZmienne.zatrzymanie makes zatrzymaj act once.
 */
#include "basSygnaly.h"

#include "basOkna.h"
#include "basPrezenter.h"
#include "basZmienne.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Written by the handler and read on the main thread, so it is a volatile sig_atomic_t. Zero means
// no signal has come.
volatile std::sig_atomic_t otrzymanySygnal = 0;
#ifndef Q_OS_WIN
// Self-pipe: [0] is read by the notifier and [1] is written by the handler. Both stay -1 until
// przechwycSygnaly creates it.
int potokSygnalow[2] = {-1, -1};

extern "C" void naSygnal(int numer) {
    otrzymanySygnal = numer;
    const char bajt = 1;
    // The result is ignored: if the non-blocking pipe is full, it already holds bytes that will
    // wake the notifier.
    [[maybe_unused]] const ssize_t n = ::write(potokSygnalow[1], &bajt, 1);
}
#else
extern "C" void naSygnal(int numer) {
    otrzymanySygnal = numer;
}
#endif

// The stop, on the windows' thread: the readout's cancel answer is given, and
// no window waits for a person any more.
void zatrzymaj() {
    // The notifier and a poll may both get here; only the first call acts.
    if (basZmienne.zatrzymanie)
        return;
    basZmienne.zatrzymanie = 1;
    basZmienne.odpowiedzPytania = QStringLiteral("TAK");
    kodWyniku = 3;
    // From here on, windows take their no-screen path, so none waits for a person.
    basZmienne.bezEkranu = 1;
    // Any number other than SIGINT is reported as SIGTERM, the only other signal caught.
    wypiszBezEkranu(otrzymanySygnal == SIGINT
                        ? QStringLiteral("Przerwanie (SIGINT): polecenie zostaje przerwane.")
                        : QStringLiteral("Zakończenie (SIGTERM): polecenie zostaje przerwane."));
    // A dialog open now is answered by its safe button (Esc).
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
}

} // namespace

void przechwycSygnaly() {
#ifndef Q_OS_WIN
    // The pipe is created only once. If it fails, no handler is installed and both signals keep
    // their default action.
    if (potokSygnalow[0] < 0 && ::pipe2(potokSygnalow, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction akcja {};
    akcja.sa_handler = naSygnal;
    sigemptyset(&akcja.sa_mask);
    // The second signal is not caught: whoever insists ends the process.
    akcja.sa_flags = SA_RESETHAND | SA_RESTART;
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
    // EINTR.
    sigaction(SIGTERM, &akcja, nullptr);
    sigaction(SIGINT, &akcja, nullptr);
#else
    // There is no pipe here, so only zatrzymanieZadane serves the signal.
    std::signal(SIGTERM, naSygnal);
    std::signal(SIGINT, naSygnal);
#endif
}

void obsluzSygnaly() {
#ifndef Q_OS_WIN
    // Without a pipe there is nothing to watch.
    if (potokSygnalow[0] < 0)
        return;
    auto* powiadomienie = new QSocketNotifier(potokSygnalow[0], QSocketNotifier::Read);
    zarejestrujObiekt(powiadomienie);
    QObject::connect(powiadomienie, &QSocketNotifier::activated, powiadomienie, [] {
        char bajty[16];
        // The pipe is drained fully, so several signals give one stop and old bytes do not fire
        // the notifier again.
        while (::read(potokSygnalow[0], bajty, sizeof bajty) > 0) {
        }
        zatrzymaj();
    });
#endif
}

bool zatrzymanieZadane() {
    // Serves a signal whose byte has not yet been read, for example while a long loop keeps the
    // event loop from running.
    if (otrzymanySygnal != 0 && !basZmienne.zatrzymanie)
        zatrzymaj();
    return basZmienne.zatrzymanie != 0;
}
