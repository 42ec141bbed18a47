#pragma once
// The file side of a readout, without any window: the journal of a delivery,
// its recovery after a crash or a power cut, the backup copy and the delivery
// into the target and the archive file. Every call record read from the
// device lands in the files exactly once, whatever moment the process dies at.
//
// A readout's files, each step on the disk before the next one starts:
//   1. the transfer fills KOLVTEMP.$$$;
//   2. zacznij(): the journal "in progress" names what the delivery will touch
//      (the target's length before and a checksum of its last bytes, the
//      length and checksum of what is appended, the archive file, the
//      temporaries);
//   3. zrobKopie(): the backup, written whole through kv::AtomicFile;
//   4. dostarcz(): the archive file, and the target (appended to, or a new one
//      written whole beside the old); then the journal "delivered" (how many
//      of the device's first bytes are in the files, and their checksum); a
//      new target is then renamed over the old one;
//   5. KOLVTEMP.$$$ is removed, the device erased, zakoncz() drops the journal.
//
// odtworz() runs first at every readout and at the program's start: it undoes
// a journal "in progress" and finishes a pending rename. An appended target is
// cut back only when the bytes after its old length are provably the
// readout's own; a target changed otherwise stays as it is, and so does the
// journal, so no readout erases the device until someone has looked at it. A
// journal "delivered" means the erase may not have happened: juzDostarczone()
// compares the device's first bytes with it, so only the bytes stored after
// them are delivered again.
//
// Kill points for the tests: KOLVEX_AWARIA=n ends the process with SIGKILL at
// the n-th file operation of the run; KOLVEX_AWARIA_LOG=file lists the points
// passed, one a line.

#include "kvfile.h"

#include <QString>
#include <functional>

namespace dostawa {

// Name of the journal file in the working folder.
QString nazwaDziennika();
QString sciezkaDziennika(const QString& katalog);

// A point where a test may end the process (see above).
void punkt(const char* nazwa);

struct Plan {
    QString katalog;    // working folder
    QString tymczasowy; // KOLVTEMP.$$$ with the whole device memory
    QString cel;        // target file, full path
    QString kopia;      // its backup copy
    QString archiwum;   // new archive file
    bool dopisywanie = false;
    bool kasowanie = true; // the device is erased afterwards (not NOKILL)
    qint64 pominiete = 0;  // first bytes of the temporary file already delivered earlier
};

enum class Wynik { Dobrze, Blad, Przerwane };

// Progress of a copy in percent; answers false when the user cancelled.
using Postep = std::function<bool(int)>;

// Why a recovery left the files as they were.
enum class Przeszkoda {
    Brak,
    BladPliku,              // a file operation failed; the journal stays for the next attempt
    CelZmieniony,           // the target holds more than (or other than) the readout wrote
    DziennikNieJestPlikiem, // KOLVEX.JRN is a FIFO, a folder, a device or a link
};

struct Odtworzenie {
    Przeszkoda przeszkoda = Przeszkoda::Brak;
    QString cel; // the target concerned (CelZmieniony)
};

// Undoes an unfinished delivery and finishes a delivered one's rename; removes
// every temporary of a readout. False when the files could not be put right
// (the journal then stays, and `wynik` says why).
bool odtworz(const QString& katalog, Odtworzenie* wynik = nullptr);

// After a transfer into `tymczasowy`: the number of its first bytes that a
// readout whose erase did not happen has delivered already (0 when none): only
// while its target and archive file still hold them whole. A journal that no
// longer matches the device or the files is dropped. With `kasowanie` false
// (NOKILL) the journal is kept and 0 answered: such a readout delivers all.
qint64 juzDostarczone(const QString& katalog, const QString& tymczasowy, bool kasowanie);

// The device is empty: an erase pending in the journal has happened.
void urzadzeniePuste(const QString& katalog);

// The file a target name stands for: where a symlink points (empty when it
// points nowhere), the name itself otherwise.
QString plikCelu(const QString& cel);

// Writes the journal "in progress" for the plan. False on a file error, which
// goes to `blad`.
bool zacznij(const Plan& plan, kv::FileResult* blad = nullptr);

// Copies the target to its backup (written whole, then put in place); an
// empty target leaves no backup.
Wynik zrobKopie(const Plan& plan, const Postep& postep, kv::FileResult* blad = nullptr);

// Delivers the temporary file (from `pominiete` on) to the target and the
// archive file and records it in the journal. On Blad or Przerwane the caller
// undoes it with odtworz(). The first file error goes to `blad`.
Wynik dostarcz(const Plan& plan, const Postep& postep, kv::FileResult* blad = nullptr);

// The readout is complete (device erased, or kept by NOKILL): drops the journal.
bool zakoncz(const QString& katalog);

// A program or a library: the executable bit, ELF content, or a "*.so" name.
bool plikWykonywalny(const QString& sciezka);

// A target the readout must never write: a file of the program itself (its
// settings, result, journal and temporaries in the working folder; the
// programs and libraries of the program folder), under any other name that
// leads to the same file (a symlink or a hard link), a program of any kind
// (ELF), or anything that exists and is not a regular file (a FIFO would
// hang). A symlink is judged by where it points, and must not lead nowhere,
// to a program or library, to a system type (.EXE, .DLL, .INI, ...) or into
// the system's folders.
bool celNiedozwolony(const QString& katalog, const QString& katalogProgramu, const QString& cel);

} // namespace dostawa
