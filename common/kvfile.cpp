/*
 * Writes files by creating a hidden sibling beside the target, writing it unbuffered, flushing it,
 * renaming it over the target and then flushing the folder. The per-platform helpers in the
 * anonymous namespace make the system calls that AtomicFile, syncFile, syncFolder and replaceFile
 * build on. AtomicFile must be opened WriteOnly before any write. The first error is kept in wynik
 * and makes every later write fail, and commit() or discard() (the destructor runs discard) ends
 * the temporary file. The flushes go through runWithoutBlocking, which moves the work to another
 * thread while the one process-wide wait handler is set.
 */
#include "kvfile.h"
#include "kvfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>
#include <future>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kv {

namespace {

// Converts a path to the local 8-bit file name encoding that the system calls take;
// QFile::decodeName turns it back.
QByteArray nazwa(const QString& sciezka) {
    return QFile::encodeName(sciezka);
}

#ifdef Q_OS_WIN
// Tries pattern + process id + '.' + attempt number for attempts 0 to 99, creating each
// exclusively. It returns on success or on any error other than EEXIST, and returns -1 once all
// 100 names are taken. The mode argument is ignored here. Example: pattern "/d/.a.txt." and
// process 42 try "/d/.a.txt.42.0" first.
int otworzNowy(const QByteArray& wzor, QByteArray& nazwaPliku, int) {
    for (int proba = 0; proba < 100; ++proba) {
        nazwaPliku =
            wzor + QByteArray::number(GetCurrentProcessId()) + '.' + QByteArray::number(proba);
        const int fd = _open(nazwaPliku.constData(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
// Each call writes at most 1 << 30 bytes so the count fits the unsigned length _write takes;
// writeData loops over the rest.
int zapiszCzesc(int fd, const char* dane, qint64 ile) {
    return _write(fd, dane, static_cast<unsigned>(qMin<qint64>(ile, 1 << 30)));
}
int utrwal(int fd) {
    return _commit(fd);
}
int zamknij(int fd) {
    return _close(fd);
}
// MOVEFILE_REPLACE_EXISTING lets the move overwrite the target, and MOVEFILE_WRITE_THROUGH returns
// only once the move has reached the disk.
bool zamien(const QByteArray& z, const QString& na) {
    const QString zs = QFile::decodeName(z);
    return MoveFileExW(reinterpret_cast<const wchar_t*>(zs.utf16()),
                       reinterpret_cast<const wchar_t*>(na.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
// Always 0, so commit() never reports a folder flush error on this platform.
int utrwalKatalog(const QString&) {
    return 0;
} // NTFS journals names with the data
#else
// Appends a random 64-bit number in base 36 and creates the file exclusively with the caller's
// mode, which the umask still reduces. It makes up to 100 tries and returns the descriptor, or -1
// with errno from the last open.
int otworzNowy(const QByteArray& wzor, QByteArray& nazwaPliku, int tryb) {
    // Not mkstemp: its 0600 would ignore the umask a new file is made with.
    for (int proba = 0; proba < 100; ++proba) {
        nazwaPliku = wzor + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(nazwaPliku.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              static_cast<mode_t>(tryb));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
// Retries only a write that a signal interrupted before any byte went out. A short count is
// returned as it is, and writeData continues from there.
ssize_t zapiszCzesc(int fd, const char* dane, qint64 ile) {
    ssize_t n;
    do {
        n = ::write(fd, dane, static_cast<size_t>(qMin<qint64>(ile, 1 << 30)));
    } while (n < 0 && errno == EINTR);
    return n;
}
int utrwal(int fd) {
    int w;
    do {
        w = ::fsync(fd);
    } while (w != 0 && errno == EINTR);
    return w;
}
int zamknij(int fd) {
    return ::close(fd);
}
bool zamien(const QByteArray& z, const QString& na) {
    return std::rename(z.constData(), nazwa(na).constData()) == 0;
}
// Opens the folder itself and fsyncs it so that the rename's new entry reaches the disk. Returns 0
// or an errno value; when the folder cannot be opened, the value is the open's errno.
int utrwalKatalog(const QString& katalog) {
    const int fd = ::open(nazwa(katalog).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int w = utrwal(fd) == 0 ? 0 : errno;
    ::close(fd);
    // A file system that cannot flush a folder on its own (some network
    // mounts) keeps the names with the data.
    // ENOTSUP and EOPNOTSUPP are one value on Linux, two elsewhere.
    // NOLINTNEXTLINE(misc-redundant-expression)
    return (w == EINVAL || w == ENOTSUP || w == EOPNOTSUPP) ? 0 : w;
}
#endif

// The file a path ends in, through any chain of symlinks; the path itself when
// it does not exist yet (or a link points nowhere: the link is then replaced).
QString gdziePisac(const QString& sciezka) {
    const QFileInfo info(sciezka);
    if (!info.isSymLink())
        return sciezka;
    // Resolves the whole chain at once to an absolute path free of links; for example, a -> b ->
    // /x/c gives /x/c.
    const QString docelowy = info.canonicalFilePath();
    return docelowy.isEmpty() ? sciezka : docelowy;
}

// Readouts, the settings and the database hold dialled numbers and names: a new
// file in the user's data folder (or below it) is its owner's alone. Elsewhere,
// as in a portable folder shared on purpose, the umask decides.
bool wDanychUzytkownika(const QString& katalog) {
    // Both sides are canonicalized so that a symlinked home still compares equal. The added '/'
    // stops a sibling folder whose name merely starts like the data folder's from counting as
    // inside it. A data folder that does not exist gives false, and the umask then decides.
    const QString dane = QFileInfo(userDataFolder()).canonicalFilePath();
    const QString tu = QFileInfo(katalog).canonicalFilePath();
    return !dane.isEmpty() && (tu == dane || tu.startsWith(dane + QLatin1Char('/')));
}

// One process-wide handler, empty until setWaitHandler stores one.
std::function<void()>& obslugaCzekania() {
    static std::function<void()> obsluga;
    return obsluga;
}

} // namespace

// Swaps in the new handler and returns the old one in one step, so a caller can put it back later.
std::function<void()> setWaitHandler(std::function<void()> handler) {
    return std::exchange(obslugaCzekania(), std::move(handler));
}

// Copies the handler first, so a later setWaitHandler does not change this wait. With no handler
// the work runs on the calling thread. Otherwise it runs on a new thread while the caller calls
// the handler about every 10 ms, then takes the result; get() rethrows any exception from work.
bool runWithoutBlocking(const std::function<bool()>& work) {
    const std::function<void()> obsluga = obslugaCzekania();
    if (!obsluga)
        return work();
    std::future<bool> wynik = std::async(std::launch::async, work);
    while (wynik.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        obsluga();
    return wynik.get();
}

// The work captures path by reference, which holds because runWithoutBlocking returns only after
// the work has finished. On POSIX the open is retried when a signal interrupts it.
bool syncFile(const QString& path) {
    return runWithoutBlocking([&] {
#ifdef Q_OS_WIN
        const int fd = _open(nazwa(path).constData(), _O_RDWR | _O_BINARY);
#else
        int fd;
        do {
            fd = ::open(nazwa(path).constData(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
#endif
        if (fd < 0)
            return false;
        const bool dobrze = utrwal(fd) == 0;
        zamknij(fd);
        return dobrze;
    });
}

// Also true where utrwalKatalog maps an unsupported folder flush to 0.
bool syncFolder(const QString& path) {
    return runWithoutBlocking([&] { return utrwalKatalog(path) == 0; });
}

// Only renames; neither the file nor the folder is flushed here.
bool replaceFile(const QString& from, const QString& to) {
    return zamien(nazwa(from), to);
}

// EDQUOT is not defined everywhere, hence the guard. EFBIG counts as full because it means the
// file size limit was reached.
bool FileResult::diskFull() const {
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC || error == EFBIG;
}

// The two negative codes are this module's own and have no strerror text; every other value goes
// through strerror in the local encoding.
QString FileResult::text() const {
    if (error == notRegular)
        return QStringLiteral("not a regular file");
    if (error == tooLarge)
        return QStringLiteral("file too large");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The symlink is resolved once here, so target(), the permission copy and the rename all use that
// path.
AtomicFile::AtomicFile(const QString& path) : sciezka(path), cel(gdziePisac(path)) {}

AtomicFile::~AtomicFile() {
    discard();
}

// Refuses a second open and any mode that reads. wynik is reset so that a reopened object starts
// clean. The temporary file sits in the target's own folder, named '.' + file name + '.' + suffix,
// so the rename stays within one file system; for example, /d/a.txt gives /d/.a.txt. followed by
// the suffix.
bool AtomicFile::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly))
        return false;
    wynik = {};
    const QFileInfo stary(cel);
    if (stary.exists() && !stary.isFile()) {
        wynik.error = FileResult::notRegular;
        return false;
    }
    const QFileInfo info(cel);
    const QByteArray wzor = nazwa(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                                  info.fileName() + QLatin1Char('.'));
    QByteArray plik;
    fd = otworzNowy(wzor, plik, wDanychUzytkownika(info.absolutePath()) ? 0600 : 0666);
    if (fd < 0) {
        wynik.error = errno;
        return false;
    }
    // Kept decoded so that commit() and discard() can rename or remove it; a non-empty value means
    // a temporary file exists.
    tymczasowy = QFile::decodeName(plik);
#ifndef Q_OS_WIN
    // An existing file keeps its permissions, as an edit in place would.
    struct stat st {};
    // Copies all permission bits, including setuid, setgid and sticky (07777), from the old file.
    // A failed stat or fchmod leaves the creation mode.
    if (::stat(nazwa(cel).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
#endif
    // Unbuffered sends every write() straight to writeData, so a full disk shows at that write.
    return QIODevice::open(mode | Unbuffered);
}

// Loops until all len bytes are out, since one call may take fewer. Once wynik holds an error,
// every call fails at once, so no later data lands after a gap.
qint64 AtomicFile::writeData(const char* data, qint64 len) {
    if (fd < 0 || !wynik.ok())
        return -1;
    qint64 zapisane = 0;
    while (zapisane < len) {
        const auto n = zapiszCzesc(fd, data + zapisane, len - zapisane);
        if (n < 0) {
            wynik.error = errno;
            return -1;
        }
        if (n == 0) { // no progress and no error: treat as no room
            wynik.error = ENOSPC;
            return -1;
        }
        zapisane += n;
    }
    return len;
}

// The order is fsync, then close, then rename, so the name is only switched to data already on the
// disk, and only the first error is kept. With no open descriptor it reports EBADF, unless an
// earlier error is already stored.
FileResult AtomicFile::commit() {
    if (fd < 0) {
        if (wynik.ok())
            wynik.error = EBADF;
        return wynik;
    }
    if (wynik.ok() && utrwal(fd) != 0)
        wynik.error = errno;
    if (zamknij(fd) != 0 && wynik.ok())
        wynik.error = errno;
    fd = -1;
    QIODevice::close();
    if (wynik.ok() && !zamien(nazwa(tymczasowy), cel))
        wynik.error = errno;
    // Any failure up to and including the rename removes the temporary file and leaves the target
    // as it was.
    if (!wynik.ok()) {
        QFile::remove(tymczasowy);
        tymczasowy.clear();
        return wynik;
    }
    tymczasowy.clear();
    // A failed folder flush after a successful rename is still reported, although the new file is
    // already in place.
    if (const int w = utrwalKatalog(QFileInfo(cel).absolutePath()))
        wynik.error = w;
    return wynik;
}

// After commit() it finds fd at -1 and tymczasowy empty, so running it from the destructor then
// does nothing more.
void AtomicFile::discard() {
    if (fd >= 0) {
        zamknij(fd);
        fd = -1;
    }
    if (!tymczasowy.isEmpty()) {
        QFile::remove(tymczasowy);
        tymczasowy.clear();
    }
    if (isOpen())
        QIODevice::close();
}

// The write's result is not checked, because a failed write leaves its error in wynik and commit()
// returns it.
FileResult writeFileAtomically(const QString& path, const QByteArray& data) {
    AtomicFile plik(path);
    if (!plik.open(QIODevice::WriteOnly))
        return plik.result();
    plik.write(data);
    return plik.commit();
}

// data is cleared at the start and again on any error, so the caller never gets part of a file.
FileResult readRegularFile(const QString& path, QByteArray& data, qint64 maxSize) {
    data.clear();
    FileResult wynik;
#ifdef Q_OS_WIN
    // Here the type and size come from QFileInfo and QFile; any open failure is reported as EACCES
    // and a read failure as EIO.
    const QFileInfo info(path);
    if (!info.exists()) {
        wynik.error = ENOENT;
        return wynik;
    }
    if (!info.isFile()) {
        wynik.error = FileResult::notRegular;
        return wynik;
    }
    QFile plik(path);
    if (!plik.open(QIODevice::ReadOnly)) {
        wynik.error = EACCES;
        return wynik;
    }
    if (plik.size() > maxSize) {
        wynik.error = FileResult::tooLarge;
        return wynik;
    }
    data = plik.readAll();
    if (plik.error() != QFileDevice::NoError)
        wynik.error = EIO;
    return wynik;
#else
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    const int fd = ::open(nazwa(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        wynik.error = errno;
        return wynik;
    }
    // fstat on the open descriptor checks the file actually opened, not whatever the name points
    // to afterwards.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        wynik.error = errno;
    else if (!S_ISREG(st.st_mode))
        wynik.error = FileResult::notRegular;
    else if (st.st_size > maxSize)
        wynik.error = FileResult::tooLarge;
    else {
        // Starts at the size fstat reports but keeps reading past it, growing by 64 KiB up to
        // maxSize + 1, since the file may grow after fstat. Reaching maxSize + 1 bytes is how an
        // oversize file is caught. Example: maxSize 100, st_size 10, 200 bytes actually present:
        // the buffer grows from 10 to 101, the read stops at 101 and tooLarge is set.
        data.resize(static_cast<qsizetype>(st.st_size));
        qint64 przeczytane = 0;
        for (;;) {
            if (przeczytane == data.size()) {
                if (data.size() >= maxSize + 1)
                    break;
                data.resize(qMin<qint64>(maxSize + 1, data.size() + 65536));
            }
            ssize_t n;
            do {
                n = ::read(fd, data.data() + przeczytane,
                           static_cast<size_t>(data.size() - przeczytane));
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                wynik.error = errno;
                break;
            }
            if (n == 0)
                break;
            przeczytane += n;
        }
        if (wynik.ok() && przeczytane > maxSize)
            wynik.error = FileResult::tooLarge;
        // Shrinks the buffer to the bytes actually read, for example when the file got shorter
        // after fstat.
        data.truncate(static_cast<qsizetype>(przeczytane));
    }
    ::close(fd);
    if (!wynik.ok())
        data.clear();
    return wynik;
#endif
}

} // namespace kv
