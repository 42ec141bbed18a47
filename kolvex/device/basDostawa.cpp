/*
 * Makes delivering a device readout into the target file and the archive recoverable after a
 * crash, through a journal, KOLVEX.JRN, in the working folder. zacznij writes a "DOSTAWA" journal
 * that names every file the delivery may touch; zrobKopie can back up the target; dostarcz copies
 * the temporary readout into the target (appended, or as a new file beside it) and into a new
 * archive, flushes them, and switches the journal to "DOSTARCZONE" before the rename. odtworz
 * reads the journal back and either undoes an unfinished delivery or finishes a pending rename,
 * and juzDostarczone compares a SHA-256 of the readout's first bytes with the journal, so bytes
 * already delivered are skipped. punkt marks each step so a test can stop the process there.
 */
#include "basDostawa.h"

#include "basUtrwalanie.h"
#include "kolvex.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dostawa {

namespace {

// Bytes copied per step; the cancel is also checked at most once per block.
constexpr qint64 rozmiarBloku = 6000;
// The journal's two states; zWierszy refuses any other value.
const QString stanWToku = QStringLiteral("DOSTAWA");
const QString stanDostarczone = QStringLiteral("DOSTARCZONE");

// What the journal holds. In state "DOSTAWA" everything names what the
// delivery touches; in state "DOSTARCZONE" the files are complete, `nowyCel`
// may still wait for its rename, and `dostarczone`/`suma` describe the
// device's first bytes that are in the files.
struct Dziennik {
    QString stan;
    bool dopisywanie = false;
    QString cel;
    qint64 dlugoscCelu = -1; // -1: there was no target
    // The backup being written, with ".$$$" added; odtworz removes it when a delivery is undone.
    QString kopiaTymczasowa;
    QString nowyCel; // replace mode: the new target beside the old one
    QString archiwum;
    qint64 zalegle = 0; // delivered by an earlier readout, erase still pending
    // Hex SHA-256 of the first zalegle bytes of that earlier readout.
    QByteArray sumaZalegla;
    qint64 dostarczone = 0; // once this delivery is complete
    // Hex SHA-256 of the first dostarczone bytes of the temporary readout file.
    QByteArray suma;
};

// The journal is written under this name first and then renamed over KOLVEX.JRN.
QString nazwaTymczasowegoDziennika() {
    return QStringLiteral("KOLVJRN.$$$");
}

// "/" stays as it is, while "=", line breaks and characters outside Latin-1 are escaped, so a path
// survives a key=value line: "a b=c" becomes "a%20b%3Dc".
QString kodujSciezke(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s, "/"));
}

QString dekodujSciezke(const QString& s) {
    return QUrl::fromPercentEncoding(s.toLatin1());
}

// KONIEC must stay the last line; zWierszy refuses a journal that does not end with it.
QStringList doWierszy(const Dziennik& d) {
    return {
        QStringLiteral("STAN=") + d.stan,
        QStringLiteral("DOPISYWANIE=") +
            (d.dopisywanie ? QStringLiteral("TAK") : QStringLiteral("NIE")),
        QStringLiteral("CEL=") + kodujSciezke(d.cel),
        QStringLiteral("DLUGOSC_CELU=") + QString::number(d.dlugoscCelu),
        QStringLiteral("KOPIA_TYMCZASOWA=") + kodujSciezke(d.kopiaTymczasowa),
        QStringLiteral("NOWY_CEL=") + kodujSciezke(d.nowyCel),
        QStringLiteral("ARCHIWUM=") + kodujSciezke(d.archiwum),
        QStringLiteral("ZALEGLE=") + QString::number(d.zalegle),
        QStringLiteral("SUMA_ZALEGLYCH=") + QString::fromLatin1(d.sumaZalegla),
        QStringLiteral("DOSTARCZONE=") + QString::number(d.dostarczone),
        QStringLiteral("SUMA=") + QString::fromLatin1(d.suma),
        QStringLiteral("KONIEC"),
    };
}

bool zWierszy(const QStringList& wiersze, Dziennik& d) {
    // The last line shows the journal was written whole.
    if (wiersze.isEmpty() || wiersze.last() != u"KONIEC")
        return false;
    QHash<QString, QString> w;
    for (const QString& wiersz : wiersze) {
        // Split at the first "=": lines without one (KONIEC) or starting with one are skipped, and
        // a repeated key keeps its later value, because insert replaces.
        const qsizetype rowna = wiersz.indexOf(u'=');
        if (rowna > 0)
            w.insert(wiersz.left(rowna), wiersz.mid(rowna + 1));
    }
    bool ok1 = false, ok2 = false, ok3 = false;
    d.stan = w.value(QStringLiteral("STAN"));
    d.dopisywanie = w.value(QStringLiteral("DOPISYWANIE")) == u"TAK";
    d.cel = dekodujSciezke(w.value(QStringLiteral("CEL")));
    // An absent or empty number fails to parse and makes the whole journal unreadable.
    d.dlugoscCelu = w.value(QStringLiteral("DLUGOSC_CELU")).toLongLong(&ok1);
    d.kopiaTymczasowa = dekodujSciezke(w.value(QStringLiteral("KOPIA_TYMCZASOWA")));
    d.nowyCel = dekodujSciezke(w.value(QStringLiteral("NOWY_CEL")));
    d.archiwum = dekodujSciezke(w.value(QStringLiteral("ARCHIWUM")));
    d.zalegle = w.value(QStringLiteral("ZALEGLE")).toLongLong(&ok2);
    d.sumaZalegla = w.value(QStringLiteral("SUMA_ZALEGLYCH")).toLatin1();
    d.dostarczone = w.value(QStringLiteral("DOSTARCZONE")).toLongLong(&ok3);
    d.suma = w.value(QStringLiteral("SUMA")).toLatin1();
    // A journal in an unknown state or without a target also counts as unreadable.
    return ok1 && ok2 && ok3 && (d.stan == stanWToku || d.stan == stanDostarczone) &&
           !d.cel.isEmpty();
}

bool wczytaj(const QString& katalog, Dziennik& d) {
    QStringList wiersze;
    // A missing journal answers false without an attempt to read it.
    return QFileInfo::exists(sciezkaDziennika(katalog)) &&
           kv::readTextLines(sciezkaDziennika(katalog), wiersze) && zWierszy(wiersze, d);
}

QString folderPliku(const QString& sciezka) {
    return QFileInfo(sciezka).absolutePath();
}

// Removes a file of the readout. What is not a regular file is not ours: it
// stays, and the step that needs the name reports it.
bool usun(const QString& sciezka, const char* nazwaPunktu) {
    // An empty path or a missing file counts as already removed and answers true.
    if (sciezka.isEmpty() || !QFileInfo(sciezka).isFile())
        return true;
    punkt(nazwaPunktu);
    return QFile::remove(sciezka);
}

bool utrwalFolder(const QString& folder) {
    punkt("folder: fsync");
    return utrwalKatalog(folder);
}

// Replaces the journal as a whole: written beside it, flushed, renamed.
bool zapiszDziennik(const QString& katalog, const Dziennik& d) {
    const QString tymczasowy = kv::joinPath(katalog, nazwaTymczasowegoDziennika());
    QFile plik(tymczasowy);
    // Lines joined with CR LF and ended by one, then encoded by kv::toAnsi.
    const QByteArray tresc = kv::toAnsi(doWierszy(d).join(QStringLiteral("\r\n")) + "\r\n");
    punkt("dziennik: zapis");
    // A short write counts as a failure, and the old journal stays in place.
    if (!plik.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        plik.write(tresc) != tresc.size())
        return false;
    plik.close();
    punkt("dziennik: fsync");
    if (!utrwalPlik(tymczasowy))
        return false;
    punkt("dziennik: zmiana nazwy");
    // The folder is flushed after the rename, so the replacement itself is on disk.
    return zamienPlik(tymczasowy, sciezkaDziennika(katalog)) && utrwalFolder(katalog);
}

bool usunDziennik(const QString& katalog) {
    const QString sciezka = sciezkaDziennika(katalog);
    // A missing journal counts as removed.
    if (!QFileInfo::exists(sciezka))
        return true;
    punkt("dziennik: usunięcie");
    return QFile::remove(sciezka) && utrwalFolder(katalog);
}

// Read as a flush is waited for: a whole device memory takes a while.
QByteArray sumaPoczatku(const QString& sciezka, qint64 dlugosc) {
    QByteArray suma;
    bezZatrzymania([&] {
        QFile plik(sciezka);
        // A file shorter than dlugosc, or a read that stops early, leaves the sum empty.
        if (!plik.open(QIODevice::ReadOnly) || plik.size() < dlugosc)
            return false;
        QCryptographicHash h(QCryptographicHash::Sha256);
        qint64 zostalo = dlugosc;
        while (zostalo > 0) {
            // At most 64 KiB per read, whatever the length asked for.
            const QByteArray blok = plik.read(std::min<qint64>(zostalo, 1 << 16));
            if (blok.isEmpty())
                return false;
            h.addData(blok);
            zostalo -= blok.size();
        }
        // Hex, so the sum can be written as one Latin-1 line of the journal.
        suma = h.result().toHex();
        return true;
    });
    return suma;
}

int procentKopii(qint64 calosc, qint64 pozostalo) {
    // The percent done: calosc 12000 with pozostalo 3000 gives 100 - 25 = 75; an empty copy counts
    // as 100.
    return calosc == 0 ? 100 : 100 - static_cast<int>(pozostalo * 100 / calosc);
}

// Passes the percent on when it changed; false when the user cancelled.
class Procent {
public:
    explicit Procent(const Postep& postep) : postep_(postep) {}
    bool pokaz(qint64 calosc, qint64 pozostalo) {
        const int procent = procentKopii(calosc, pozostalo);
        // Only a changed percent reaches the callback, so it is called at most 101 times per copy.
        if (procent == ostatni_)
            return true;
        ostatni_ = procent;
        // With an empty callback the copy is never cancelled.
        return !postep_ || postep_(procent);
    }

private:
    // Held by reference: a Procent must not outlive the callback it was given.
    const Postep& postep_;
    int ostatni_ = -1;
};

bool zapiszBlok(QFile& plik, const QByteArray& blok, const char* nazwaPunktu) {
    // The checkpoint comes before the write, so a test can stop the process just before the block
    // reaches the file.
    punkt(nazwaPunktu);
    return plik.write(blok) == blok.size();
}

bool utrwal(const QString& sciezka, const char* nazwaPunktu) {
    punkt(nazwaPunktu);
    return utrwalPlik(sciezka);
}

} // namespace

QString nazwaDziennika() {
    return QStringLiteral("KOLVEX.JRN");
}

QString sciezkaDziennika(const QString& katalog) {
    return kv::joinPath(katalog, nazwaDziennika());
}

// With neither variable set it returns at once, and nothing is counted.
void punkt(const char* nazwa) {
    // Both variables are read once per process; a value set later has no effect.
    static const qint64 koniecNa = qEnvironmentVariable("KOLVEX_AWARIA").toLongLong();
    static const QString dziennikPunktow = qEnvironmentVariable("KOLVEX_AWARIA_LOG");
    static qint64 licznik = 0;
    if (koniecNa <= 0 && dziennikPunktow.isEmpty())
        return;
    ++licznik;
    if (!dziennikPunktow.isEmpty()) {
        QFile log(dziennikPunktow);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(QByteArray::number(licznik) + ' ' + nazwa + '\n');
    }
    // KOLVEX_AWARIA=3 ends the process at the third checkpoint, with no cleanup, as a crash at
    // that step would.
    if (licznik == koniecNa) {
#ifdef Q_OS_WIN
        TerminateProcess(GetCurrentProcess(), 9);
#else
        std::raise(SIGKILL);
#endif
    }
}

// Brings the working folder back to a state the journal explains. The answer is false when any
// removal, truncation, rename or flush failed; the journal is then left for the next call.
bool odtworz(const QString& katalog) {
    bool dobrze = true;
    Dziennik d;
    if (wczytaj(katalog, d)) {
        if (d.stan == stanWToku) {
            // Undo: nothing of this delivery may stay, the device still holds it all.
            dobrze = usun(d.kopiaTymczasowa, "odtworzenie: kopia") &&
                     usun(d.nowyCel, "odtworzenie: nowy cel") &&
                     usun(d.archiwum, "odtworzenie: archiwum");
            const QFileInfo cel(d.cel);
            if (dobrze && cel.isFile()) {
                // There was no target before: one that is appended to, or is empty, was made by
                // this delivery and is removed.
                if (d.dlugoscCelu < 0 && (d.dopisywanie || cel.size() == 0)) {
                    dobrze = usun(d.cel, "odtworzenie: cel");
                } else if (d.dopisywanie && cel.size() > d.dlugoscCelu) {
                    punkt("odtworzenie: skrócenie celu");
                    dobrze = QFile::resize(d.cel, d.dlugoscCelu) &&
                             utrwal(d.cel, "odtworzenie: fsync celu");
                }
            }
            // The archive's folder is flushed only when it exists.
            if (dobrze && !d.archiwum.isEmpty() && QFileInfo(folderPliku(d.archiwum)).isDir())
                dobrze = utrwalFolder(folderPliku(d.archiwum));
            if (dobrze)
                dobrze = utrwalFolder(folderPliku(d.cel));
            if (dobrze) {
                // The earlier delivered readout still waits for its erase, so its count and sum
                // are kept in a fresh "DOSTARCZONE" journal instead of being dropped.
                if (d.zalegle > 0) {
                    // An earlier delivery still waits for its erase.
                    Dziennik wczesniej;
                    wczesniej.stan = stanDostarczone;
                    wczesniej.dopisywanie = d.dopisywanie;
                    wczesniej.cel = d.cel;
                    wczesniej.dostarczone = d.zalegle;
                    wczesniej.suma = d.sumaZalegla;
                    dobrze = zapiszDziennik(katalog, wczesniej);
                } else {
                    dobrze = usunDziennik(katalog);
                }
            }
        } else if (!d.nowyCel.isEmpty() && QFileInfo(d.nowyCel).isFile()) {
            // Delivered: a new target that waits for its rename goes into place.
            punkt("odtworzenie: zmiana nazwy celu");
            dobrze = zamienPlik(d.nowyCel, d.cel) && utrwalFolder(folderPliku(d.cel));
            // With a count above 0 the journal stays, so juzDostarczone can still skip those
            // bytes.
            if (dobrze && d.dostarczone == 0)
                dobrze = usunDziennik(katalog);
        } else if (d.dostarczone == 0) {
            dobrze = usunDziennik(katalog);
        }
    } else if (QFileInfo::exists(sciezkaDziennika(katalog))) {
        // Journals are replaced whole by a rename: an unreadable one is not ours to act on.
        dobrze = usunDziennik(katalog);
    }
    // The temporary journal and KOLVTEMP.$$$ are removed in every case, also after a failed step.
    const QString tymczasowyDziennik = kv::joinPath(katalog, nazwaTymczasowegoDziennika());
    return usun(tymczasowyDziennik, "odtworzenie: dziennik tymczasowy") &&
           usun(kv::resolveName(katalog, QStringLiteral("KOLVTEMP.$$$")),
                "odtworzenie: plik tymczasowy") &&
           dobrze;
}

// Answers how many of the readout's first bytes were already delivered: 30000 recorded bytes whose
// hash matches the first 30000 bytes of the new readout give 30000. Without kasowanie, or with no
// delivered record, it answers 0 and leaves the journal as it is.
qint64 juzDostarczone(const QString& katalog, const QString& tymczasowy, bool kasowanie) {
    Dziennik d;
    if (!wczytaj(katalog, d) || d.stan != stanDostarczone || d.dostarczone <= 0 || !kasowanie)
        return 0;
    if (sumaPoczatku(tymczasowy, d.dostarczone) == d.suma)
        return d.dostarczone;
    // The device was erased since (and may hold new calls): nothing of it was delivered.
    usunDziennik(katalog);
    return 0;
}

// Only a "DOSTARCZONE" journal is dropped; one left "DOSTAWA" stays for odtworz.
void urzadzeniePuste(const QString& katalog) {
    Dziennik d;
    if (wczytaj(katalog, d) && d.stan == stanDostarczone)
        usunDziennik(katalog);
}

// Writes the "DOSTAWA" journal before any file is touched; false when the sum cannot be read or
// the journal cannot be written.
bool zacznij(const Plan& plan) {
    Dziennik d;
    Dziennik wczesniej;
    if (wczytaj(plan.katalog, wczesniej) && wczesniej.stan == stanDostarczone) {
        d.zalegle = wczesniej.dostarczone;
        d.sumaZalegla = wczesniej.suma;
    }
    d.stan = stanWToku;
    d.dopisywanie = plan.dopisywanie;
    d.cel = plan.cel;
    const QFileInfo cel(plan.cel);
    // -1 lets odtworz tell a target that this delivery created from one that was there before.
    d.dlugoscCelu = cel.exists() ? cel.size() : -1;
    d.kopiaTymczasowa = plan.kopia + QStringLiteral(".$$$");
    // Only replace mode writes a new target beside the old one; in append mode nowyCel stays
    // empty.
    if (!plan.dopisywanie)
        d.nowyCel = plan.cel + QStringLiteral(".$$$");
    d.archiwum = plan.archiwum;
    // With an erase planned, the whole temporary readout is recorded as delivered once complete;
    // without one, an earlier pending count carries over, so it is still skipped next time.
    if (plan.kasowanie) {
        d.dostarczone = QFileInfo(plan.tymczasowy).size();
        d.suma = sumaPoczatku(plan.tymczasowy, d.dostarczone);
        // An unreadable temporary readout stops the delivery before any journal is written.
        if (d.suma.isEmpty())
            return false;
    } else {
        d.dostarczone = d.zalegle;
        d.suma = d.sumaZalegla;
    }
    return zapiszDziennik(plan.katalog, d);
}

// Copies the target to kopia.$$$, flushes it and renames it over the backup, so the old backup
// stays until the new one is complete.
Wynik zrobKopie(const Plan& plan, const Postep& postep) {
    const QString tymczasowa = plan.kopia + QStringLiteral(".$$$");
    QFile cel(plan.cel);
    // A target that cannot be opened, a missing one included, answers Blad.
    if (!cel.open(QIODevice::ReadOnly))
        return Wynik::Blad;
    const qint64 calosc = cel.size();
    if (calosc == 0) {
        // An empty target has no backup; the previous one goes, as it always did.
        return usun(plan.kopia, "kopia: usunięcie") ? Wynik::Dobrze : Wynik::Blad;
    }
    QFile kopia(tymczasowa);
    punkt("kopia: utworzenie");
    if (!kopia.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return Wynik::Blad;
    qint64 skopiowane = 0;
    Procent procent(postep);
    while (skopiowane < calosc) {
        const QByteArray blok = cel.read(std::min(rozmiarBloku, calosc - skopiowane));
        if (blok.isEmpty() || !zapiszBlok(kopia, blok, "kopia: zapis"))
            return Wynik::Blad;
        skopiowane += blok.size();
        // A cancel leaves kopia.$$$ behind; the journal names it, so odtworz removes it.
        if (!procent.pokaz(calosc, calosc - skopiowane))
            return Wynik::Przerwane;
    }
    kopia.close();
    cel.close();
    if (!utrwal(tymczasowa, "kopia: fsync"))
        return Wynik::Blad;
    punkt("kopia: zmiana nazwy");
    // The backup's folder is flushed after the rename, so the new backup's entry is on disk.
    return zamienPlik(tymczasowa, plan.kopia) && utrwalFolder(folderPliku(plan.kopia))
               ? Wynik::Dobrze
               : Wynik::Blad;
}

Wynik dostarcz(const Plan& plan, const Postep& postep) {
    Dziennik d;
    // Needs the "DOSTAWA" journal that zacznij wrote; without it nothing is opened.
    if (!wczytaj(plan.katalog, d) || d.stan != stanWToku)
        return Wynik::Blad;
    // Append mode writes the target itself; replace mode writes the new file beside it, named in
    // the journal.
    const QString celPisany = plan.dopisywanie ? plan.cel : d.nowyCel;

    QFile zrodlo(plan.tymczasowy);
    QFile cel(celPisany);
    QFile archiwum(plan.archiwum);
    if (!zrodlo.open(QIODevice::ReadOnly))
        return Wynik::Blad;
    punkt("archiwum: utworzenie");
    // NewOnly makes the open fail when an archive of that name exists, so an existing archive is
    // never overwritten.
    if (!archiwum.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return Wynik::Blad;
    punkt("cel: otwarcie");
    const QIODevice::OpenMode trybCelu = plan.dopisywanie ? QIODevice::Append : QIODevice::Truncate;
    if (!cel.open(QIODevice::WriteOnly | trybCelu | QIODevice::Unbuffered))
        return Wynik::Blad;

    const qint64 dlugosc = zrodlo.size();
    // The skip is clamped to the readout: 50000 skipped bytes of a 40000-byte readout become
    // 40000.
    const qint64 pominiete = std::clamp<qint64>(plan.pominiete, 0, dlugosc);
    // A replaced target holds the whole device memory, also what was delivered before.
    if (!plan.dopisywanie) {
        // Only the new target gets the skipped prefix; the archive holds just this delivery's new
        // bytes.
        for (qint64 skopiowane = 0; skopiowane < pominiete;) {
            const QByteArray blok = zrodlo.read(std::min(rozmiarBloku, pominiete - skopiowane));
            if (blok.isEmpty() || !zapiszBlok(cel, blok, "cel: zapis"))
                return Wynik::Blad;
            skopiowane += blok.size();
        }
    }
    // In append mode the prefix was not read at all, so the seek is what skips it there.
    if (!zrodlo.seek(pominiete))
        return Wynik::Blad;
    const qint64 calosc = dlugosc - pominiete;
    qint64 pozostalo = calosc;
    Procent procent(postep);
    while (pozostalo != 0) {
        const QByteArray blok = zrodlo.read(std::min(rozmiarBloku, pozostalo));
        if (blok.isEmpty() || !zapiszBlok(cel, blok, "cel: zapis") ||
            !zapiszBlok(archiwum, blok, "archiwum: zapis"))
            return Wynik::Blad;
        pozostalo -= blok.size();
        // The archive's size counts the bytes written so far: with calosc 18000 and 6000 written,
        // 12000 remain and the percent is 34.
        if (!procent.pokaz(calosc, calosc - archiwum.size()))
            return Wynik::Przerwane;
    }
    cel.close();
    archiwum.close();
    zrodlo.close();
    // Closed is not on the disk: the device is erased after this.
    const QString folderArchiwum = folderPliku(plan.archiwum);
    // The archive folder's parent is flushed too, since that is where the archive folder's own
    // entry lies.
    if (!utrwal(celPisany, "cel: fsync") || !utrwal(plan.archiwum, "archiwum: fsync") ||
        !utrwalFolder(folderArchiwum) || !utrwalFolder(folderPliku(folderArchiwum)) ||
        !utrwalFolder(folderPliku(celPisany)))
        return Wynik::Blad;

    // The commit point: d still carries the dostarczone and suma from zacznij, and odtworz no
    // longer undoes anything after this.
    d.stan = stanDostarczone;
    if (!zapiszDziennik(plan.katalog, d))
        return Wynik::Blad;
    // From here on the delivery stands: a rename that fails is finished by
    // odtworz(), and the device is not erased before it is.
    if (!plan.dopisywanie) {
        punkt("cel: zmiana nazwy");
        if (!zamienPlik(d.nowyCel, plan.cel) || !utrwalFolder(folderPliku(plan.cel)))
            return Wynik::Blad;
    }
    // Nothing waits for an erase, so the journal goes at once; a failed removal is ignored here.
    if (d.dostarczone == 0)
        usunDziennik(plan.katalog);
    return Wynik::Dobrze;
}

bool zakoncz(const QString& katalog) {
    // True also when there was no journal.
    return usunDziennik(katalog);
}

namespace {

bool plikElf(const QString& sciezka) {
    QFile plik(sciezka);
    // Only an existing regular file with the four ELF magic bytes counts; a shorter file reads
    // fewer bytes and fails.
    return QFileInfo(sciezka).isFile() && plik.open(QIODevice::ReadOnly) &&
           plik.read(4) == QByteArray("\x7f"
                                      "ELF",
                                      4);
}

bool tenSamPlik(const QFileInfo& a, const QFileInfo& b) {
    // Both must exist, because canonicalFilePath is empty for a missing file; links and different
    // spellings of one file compare equal.
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

} // namespace

bool plikWykonywalny(const QString& sciezka) {
    const QFileInfo plik(sciezka);
    static const QRegularExpression biblioteka(QStringLiteral("\\.so(\\.[0-9.]*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // A name such as "libx.so" or "libx.so.1.2" counts whether or not the file exists; any other
    // name must be an existing regular file that is executable or ELF.
    return biblioteka.match(plik.fileName()).hasMatch() ||
           (plik.isFile() && (plik.isExecutable() || plikElf(sciezka)));
}

// True when cel must not be written: something other than a regular file, an ELF file, or one of
// the program's own working or program files.
bool celNiedozwolony(const QString& katalog, const QString& katalogProgramu, const QString& cel) {
    const QFileInfo plik(cel);
    // An existing folder, device or FIFO is refused.
    if (plik.exists() && !plik.isFile())
        return true;
    if (plikElf(cel))
        return true;
    static const QStringList wlasneRobocze{
        QStringLiteral("KOLVEX.INI"),   QStringLiteral("kolvex.rsl"),
        QStringLiteral("KOLVTEMP.$$$"), nazwaDziennika(),
        nazwaTymczasowegoDziennika(),   QStringLiteral("KV3PORTS.INI")};
    static const QStringList wlasneProgramu{
        QStringLiteral("kolvex"),         QStringLiteral("kolvex.exe"),
        QStringLiteral("vidora"),         QStringLiteral("vidora.exe"),
        QStringLiteral("kolvar-sim"),     QStringLiteral("kolvar-sim.exe"),
        QStringLiteral("libkolvex.so"),   QStringLiteral("kolvex.dll"),
        QStringLiteral("libvorlib.so"),   QStringLiteral("vorlib.dll"),
        QStringLiteral("libvorlib.so.1"), QStringLiteral("libkolvex.so.1")};
    const QString folder = plik.absolutePath();
    const auto wsrod = [&](const QStringList& nazwy, const QString& gdzie) {
        for (const QString& n : nazwy) {
            // A name from the list inside that very folder is refused by name alone, in any letter
            // case, even before the file exists.
            if (plik.fileName().compare(n, Qt::CaseInsensitive) == 0 &&
                QFileInfo(folder) == QFileInfo(gdzie))
                return true;
            // Also refused: any path that reaches an existing listed file through a link or
            // another spelling.
            if (tenSamPlik(plik, QFileInfo(kv::resolveName(gdzie, n))))
                return true;
        }
        return false;
    };
    return wsrod(wlasneRobocze, katalog) || wsrod(wlasneProgramu, katalogProgramu);
}

} // namespace dostawa
