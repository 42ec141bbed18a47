#pragma once
// An exclusive lock on a file in a folder, held for as long as the object
// lives (and by nobody once the process is gone, however it ended). The
// device manager holds one on its working folder: whatever the user, the
// temporary folder or the display, only one copy reads, recovers or writes there.

#include <QString>

namespace kv {

class FolderLock {
public:
    enum class State {
        Held,       // this object holds the lock
        Busy,       // another process holds it
        Unavailable // the lock file cannot be made or opened (error() says why)
    };

    // Tries once, without waiting; the lock file is made when missing.
    FolderLock(const QString& folder, const QString& fileName);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return stan; }
    int error() const { return blad; }
    QString path() const { return sciezka; }

private:
    QString sciezka;
    State stan = State::Unavailable;
    int blad = 0;
#ifdef Q_OS_WIN
    void* uchwyt = nullptr;
#else
    int fd = -1;
#endif
};

} // namespace kv
