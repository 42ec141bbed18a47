#pragma once
// The one way the programs write a file: a new file beside it, every write and
// the flush to the disk checked, then renamed over the old one. Whatever fails,
// and wherever the process stops, the file is either the old one or the new
// one, never cut short; the caller gets the error to show.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

namespace kv {

struct FileResult {
    // errno of the first failure (0: done); notRegular when the path names a
    // folder, a FIFO, a device or another file that is not a plain file.
    static constexpr int notRegular = -1;
    static constexpr int tooLarge = -2;
    int error = 0;

    bool ok() const { return error == 0; }
    // No room left: the disk, the user's quota or the file size limit.
    bool diskFull() const;
    // The system's words for the error, for a log or standard error.
    QString text() const;
};

// A file written in one step. Writes go straight to the system (nothing is
// buffered, so a full disk shows at the write that meets it); after the first
// failed write every further write fails too and commit() answers it. A
// symlink is followed: the file it points to is replaced and the link stays.
// An existing file keeps its permissions; a new one in the user's data folder
// is made 0600, elsewhere as the umask says. Destroyed without commit(), the new
// file is removed and the old one stays.
class AtomicFile final : public QIODevice {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile() override;

    // WriteOnly only: the file is always made anew.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }

    // Flushes the new file to the disk, renames it over the old one and
    // flushes the folder. After a failure nothing of the new file is left.
    FileResult commit();
    // Drops the new file; the old one stays.
    void discard();

    FileResult result() const { return wynik; }
    // Where the file ends up (a symlink followed).
    QString target() const { return cel; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    QString sciezka;
    QString cel;
    QString tymczasowy;
    int fd = -1;
    FileResult wynik;
};

// The whole of `data` written as AtomicFile writes it.
FileResult writeFileAtomically(const QString& path, const QByteArray& data);

// Reads a plain file whole. A folder, FIFO or device is refused (notRegular)
// without opening it for long, so a FIFO in a settings file's place cannot
// block; a file over maxSize is refused (tooLarge). A missing file gives ENOENT.
FileResult readRegularFile(const QString& path, QByteArray& data, qint64 maxSize = 64 << 20);

// Flushing a file that was written in place (a readout's target, its journal)
// before the device is erased: a closed file may still sit in the system's
// cache. A flush can take a while on a busy disk: while a wait handler is set,
// each flush runs on a thread of its own and the caller calls the handler every
// few milliseconds until it is done. Answers the handler set before; an empty
// one makes flushes block again.
std::function<void()> setWaitHandler(std::function<void()> handler);
// Runs `work` as the flushes do (on a thread of its own while a wait handler is
// set); `work` must touch no window.
bool runWithoutBlocking(const std::function<bool()>& work);
// Flushes a file's data to the disk; false when it cannot be opened or flushed.
bool syncFile(const QString& path);
// Flushes a folder's entries; true where a folder cannot be flushed on its own.
bool syncFolder(const QString& path);
// Renames `from` over `to` in one step: `to` is the old or the new file, never missing.
bool replaceFile(const QString& from, const QString& to);

} // namespace kv
