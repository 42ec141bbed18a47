/*
 * Writes raw bytes to a printer port without letting it block the program. On Unix the port is a
 * descriptor opened non-blocking; zapisz alternates write and a short poll, calling czekaj between
 * tries, until every byte has gone or limitMs has passed without progress. Elsewhere it is a plain
 * unbuffered QFile. otworz closes any earlier port first, and the destructor closes the last one.
 */
#include "Port.h"

#include <QDeadlineTimer>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

QString Port::urzadzenie(int numer) {
#if defined(Q_OS_WIN)
    return QStringLiteral("LPT%1").arg(numer);
#else
    // Port numbers count from 1 and device numbers from 0: LPT1 becomes /dev/lp0.
    return QStringLiteral("/dev/lp%1").arg(numer - 1);
#endif
}

#if defined(Q_OS_UNIX)

bool Port::otworz(const QString& sciezka, bool utworz) {
    zamknij();
    const QByteArray nazwa = QFile::encodeName(sciezka);
    if (nazwa.isEmpty())
        return false;
    // O_NONBLOCK keeps open and write from hanging on a printer that is off.
    int flagi = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (utworz)
        flagi |= O_CREAT | O_TRUNC;
    fd = ::open(nazwa.constData(), flagi, 0666);
    if (fd < 0)
        return false;
    // A serial printer gets the bytes as they are, without line-end translation.
    termios t;
    if (isatty(fd) && tcgetattr(fd, &t) == 0) {
        t.c_oflag &= ~tcflag_t(OPOST);
        tcsetattr(fd, TCSANOW, &t);
    }
    return true;
}

bool Port::zapisz(const QByteArray& dane, int limitMs, const std::function<bool()>& czekaj) {
    if (fd < 0)
        return false;
    const char* p = dane.constData();
    qsizetype zostalo = dane.size();
    QDeadlineTimer termin(limitMs);
    while (zostalo > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(zostalo));
        if (n > 0) {
            p += n;
            zostalo -= n;
            // The limit restarts after every byte taken, so limitMs measures a stall, not the
            // whole print.
            termin.setRemainingTime(limitMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (termin.hasExpired())
            return false;
        pollfd pf{fd, POLLOUT, 0};
        // Waiting at most 20 ms lets czekaj keep the window responsive during a stall.
        const int czas = static_cast<int>(std::min<qint64>(20, termin.remainingTime()));
        if (::poll(&pf, 1, czas) < 0 && errno != EINTR)
            return false;
        if (czekaj && !czekaj())
            return false;
    }
    return true;
}

void Port::zamknij() {
    if (fd >= 0)
        ::close(fd);
    // fd at -1 marks a closed port, so zamknij may run more than once.
    fd = -1;
}

#else

// Elsewhere the port is an ordinary file of the system, written as it comes.
bool Port::otworz(const QString& sciezka, bool) {
    zamknij();
    plik = new QFile(sciezka);
    if (plik->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    zamknij();
    return false;
}

bool Port::zapisz(const QByteArray& dane, int, const std::function<bool()>&) {
    return plik && plik->write(dane) == dane.size();
}

void Port::zamknij() {
    delete plik;
    plik = nullptr;
}

#endif
