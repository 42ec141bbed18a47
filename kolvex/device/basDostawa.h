#pragma once
// The file side of a readout, without any window: the journal of a delivery,
// its recovery after a crash or a power cut, the backup copy and the delivery
// into the target and the archive file. Every call record read from the
// device lands in the files exactly once, whatever moment the process dies at.
//
// A readout's files, each step on the disk before the next one starts:
//   1. the transfer fills KOLVTEMP.$$$;
//   2. zacznij(): the journal "in progress" names what the delivery will touch
//      (the target's length before, the archive file, the temporaries);
//   3. zrobKopie(): the backup is written beside its place and renamed over it;
//   4. dostarcz(): the archive file, and the target (appended to, or a new one
//      beside the old); then the journal "delivered" (how many of the device's
//      first bytes are in the files, and their checksum); a new target is then
//      renamed over the old one;
//   5. KOLVTEMP.$$$ is removed, the device erased, zakoncz() drops the journal.
//
// odtworz() runs first at every readout and at the program's start: it undoes
// a journal "in progress" and finishes a pending rename. A journal "delivered"
// means the erase may not have happened: juzDostarczone() compares the
// device's first bytes with it, so only the bytes stored after them are
// delivered again.
//
// Kill points for the tests: KOLVEX_AWARIA=n ends the process with SIGKILL at
// the n-th file operation of the run; KOLVEX_AWARIA_LOG=file lists the points
// passed, one a line.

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

// Undoes an unfinished delivery and finishes a delivered one's rename; removes
// every temporary of a readout. False when the files could not be put right
// (the journal then stays for the next attempt).
bool odtworz(const QString& katalog);

// After a transfer into `tymczasowy`: the number of its first bytes that a
// readout whose erase did not happen has delivered already (0 when none). A
// journal that no longer matches the device is dropped. With `kasowanie` false
// (NOKILL) the journal is kept and 0 answered: such a readout delivers all.
qint64 juzDostarczone(const QString& katalog, const QString& tymczasowy, bool kasowanie);

// The device is empty: an erase pending in the journal has happened.
void urzadzeniePuste(const QString& katalog);

// Writes the journal "in progress" for the plan. False on a file error.
bool zacznij(const Plan& plan);

// Copies the target to its backup (written beside it, then renamed into place);
// an empty target leaves no backup.
Wynik zrobKopie(const Plan& plan, const Postep& postep);

// Delivers the temporary file (from `pominiete` on) to the target and the
// archive file and records it in the journal. On Blad or Przerwane the caller
// undoes it with odtworz().
Wynik dostarcz(const Plan& plan, const Postep& postep);

// The readout is complete (device erased, or kept by NOKILL): drops the journal.
bool zakoncz(const QString& katalog);

// A program or a library: the executable bit, ELF content, or a "*.so" name.
bool plikWykonywalny(const QString& sciezka);

// A target the readout must never write: a file of the program itself (its
// settings, result, journal and temporaries in the working folder; the
// programs and libraries of the program folder), a program of any kind (ELF),
// or anything that exists and is not a regular file (a FIFO would hang).
bool celNiedozwolony(const QString& katalog, const QString& katalogProgramu, const QString& cel);

} // namespace dostawa
