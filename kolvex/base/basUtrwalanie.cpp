/*
 * Pushes written files and folder entries to stable storage and renames one file over another in a
 * single step, with separate Windows and POSIX paths. On POSIX each flush goes through
 * bezZatrzymania, which runs it on a thread of its own whenever a waiting routine is set and calls
 * that routine until the flush ends. The routine lives in one function-local static that
 * ustawObslugeCzekania swaps. On Windows the file flush blocks the caller and the folder flush
 * does nothing.
 */
#include "basUtrwalanie.h"

#include <QFile>
#include <chrono>
#include <future>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A function-local static, built on first use, so the setter and bezZatrzymania share the same
// routine.
std::function<void()>& obslugaCzekania() {
    static std::function<void()> obsluga;
    return obsluga;
}

#ifndef Q_OS_WIN
// Errors that mean the file system does not offer fsync here; EOPNOTSUPP is tested on its own only
// where it differs from ENOTSUP.
bool nieUmie(int blad) {
#if EOPNOTSUPP != ENOTSUP
    if (blad == EOPNOTSUPP)
        return true;
#endif
    return blad == EINVAL || blad == ENOTSUP;
}

bool utrwalSciezke(const QString& sciezka, int flagi, bool mozeNieUmiec) {
    const QByteArray nazwa = QFile::encodeName(sciezka);
    int fd;
    // Retried while interrupted by a signal; O_CLOEXEC keeps the descriptor out of programs
    // started through exec.
    do {
        fd = ::open(nazwa.constData(), flagi | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    int wynik;
    do {
        wynik = ::fsync(fd);
    } while (wynik != 0 && errno == EINTR);
    // A folder flush that the file system does not offer is no failure of ours.
    const bool dobrze = wynik == 0 || (mozeNieUmiec && nieUmie(errno));
    ::close(fd);
    return dobrze;
}
#endif

} // namespace

std::function<void()> ustawObslugeCzekania(std::function<void()> obsluga) {
    return std::exchange(obslugaCzekania(), std::move(obsluga));
}

bool bezZatrzymania(const std::function<bool()>& praca) {
    // A copy, so a routine swapped while waiting does not change the one called in this loop.
    const std::function<void()> obsluga = obslugaCzekania();
    if (!obsluga)
        return praca();
    std::future<bool> wynik = std::async(std::launch::async, praca);
    // Polled every 10 ms: a flush of about 35 ms calls the routine three or four times.
    while (wynik.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        obsluga();
    return wynik.get();
}

bool utrwalPlik(const QString& sciezka) {
#ifdef Q_OS_WIN
    // FlushFileBuffers needs write access; OPEN_EXISTING makes a missing file fail instead of
    // being created.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(sciezka.utf16()), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool dobrze = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return dobrze;
#else
    // Capturing by reference holds because bezZatrzymania returns only after the work ends.
    return bezZatrzymania([&] { return utrwalSciezke(sciezka, O_RDONLY, false); });
#endif
}

bool utrwalKatalog(const QString& sciezka) {
#ifdef Q_OS_WIN
    Q_UNUSED(sciezka);
    return true; // NTFS journals the names with the data flush
#else
    return bezZatrzymania([&] { return utrwalSciezke(sciezka, O_RDONLY | O_DIRECTORY, true); });
#endif
}

bool zamienPlik(const QString& z, const QString& na) {
#ifdef Q_OS_WIN
    // Write-through makes the call return only once the move is on the disk.
    return MoveFileExW(reinterpret_cast<const wchar_t*>(z.utf16()),
                       reinterpret_cast<const wchar_t*>(na.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(z).constData(), QFile::encodeName(na).constData()) == 0;
#endif
}
