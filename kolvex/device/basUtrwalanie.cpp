/*
 * Forces a file's or a directory's written data onto the disk: on Windows through FlushFileBuffers
 * on a handle opened for writing, elsewhere through fsync on a descriptor opened read-only. Each
 * function answers false when the path cannot be opened or the flush fails.
 */
#include "basUtrwalanie.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
bool utrwalSciezke(const QString& sciezka, int flagi) {
    const QByteArray nazwa = QFile::encodeName(sciezka);
    int fd;
    // open and fsync are retried while a signal interrupts them (EINTR); any other error ends with
    // false.
    do {
        fd = ::open(nazwa.constData(), flagi | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    int wynik;
    do {
        wynik = ::fsync(fd);
    } while (wynik != 0 && errno == EINTR);
    // The fsync result is kept before close, and close's own result does not change the answer.
    const bool dobrze = wynik == 0;
    ::close(fd);
    return dobrze;
}
#endif

} // namespace

bool utrwalPlik(const QString& sciezka) {
#ifdef Q_OS_WIN
    // FlushFileBuffers needs write access, and OPEN_EXISTING makes a missing file fail rather than
    // be created.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(sciezka.utf16()), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool dobrze = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return dobrze;
#else
    return utrwalSciezke(sciezka, O_RDONLY);
#endif
}

bool utrwalKatalog(const QString& sciezka) {
#ifdef Q_OS_WIN
    Q_UNUSED(sciezka);
    return true; // NTFS journals the names with the data flush
#else
    // O_DIRECTORY makes open fail on a non-directory; syncing the directory stores its name
    // entries.
    return utrwalSciezke(sciezka, O_RDONLY | O_DIRECTORY);
#endif
}
