#include "kvlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kv {

FolderLock::FolderLock(const QString& folder, const QString& fileName)
    : sciezka(QDir(folder).filePath(fileName)) {
#ifdef Q_OS_WIN
    HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(sciezka.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        blad = static_cast<int>(GetLastError());
        return;
    }
    OVERLAPPED o{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
        CloseHandle(h);
        stan = State::Busy;
        return;
    }
    uchwyt = h;
    stan = State::Held;
#else
    const QByteArray nazwa = QFile::encodeName(sciezka);
    // O_NONBLOCK: a FIFO in the lock's place must not hang the start.
    // O_CLOEXEC: a program started from here (the viewer) must not keep the lock.
    constexpr int flagi = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    do {
        fd = ::open(nazwa.constData(), O_RDWR | O_CREAT | flagi, 0666);
    } while (fd < 0 && errno == EINTR);
    // Another user's lock file may be read-only for us; a lock needs no writing.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
        do {
            fd = ::open(nazwa.constData(), O_RDONLY | flagi);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        blad = errno;
        return;
    }
    int w;
    do {
        w = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (w != 0 && errno == EINTR);
    if (w != 0) {
        blad = errno;
        ::close(fd);
        fd = -1;
        stan = blad == EWOULDBLOCK ? State::Busy : State::Unavailable;
        return;
    }
    stan = State::Held;
#endif
}

FolderLock::~FolderLock() {
#ifdef Q_OS_WIN
    if (uchwyt)
        CloseHandle(static_cast<HANDLE>(uchwyt));
#else
    if (fd >= 0)
        ::close(fd);
#endif
}

} // namespace kv
