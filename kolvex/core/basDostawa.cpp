#include "basDostawa.h"

#include "kolvex.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace dostawa {

namespace {

constexpr qint64 rozmiarBloku = 6000;
// The target's last bytes before a readout that the journal keeps a checksum
// of: enough to tell another file put in its place.
constexpr qint64 koncowkaCelu = 1 << 16;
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
    qint64 dlugoscCelu = -1;  // -1: there was no target
    QByteArray sumaKoncaCelu; // of the target's last bytes before (up to koncowkaCelu)
    QString tymczasowy;       // KOLVTEMP.$$$
    qint64 pominiete = 0;     // the archive (and an appended target) get the rest from here
    qint64 dopisane = -1;     // this many bytes (-1: not known)
    QByteArray sumaDopisanych;
    QString kopia;
    QString nowyCel; // replace mode: the new target beside the old one
    QString archiwum;
    qint64 zalegle = 0; // delivered by an earlier readout, erase still pending
    QByteArray sumaZalegla;
    qint64 dostarczone = 0; // once this delivery is complete
    QByteArray suma;
};

QString nazwaTymczasowegoDziennika() {
    return QStringLiteral("KOLVJRN.$$$");
}

QString kodujSciezke(const QString& s) {
    return QString::fromLatin1(QUrl::toPercentEncoding(s, "/"));
}

QString dekodujSciezke(const QString& s) {
    return QUrl::fromPercentEncoding(s.toLatin1());
}

QStringList doWierszy(const Dziennik& d) {
    return {
        QStringLiteral("STAN=") + d.stan,
        QStringLiteral("DOPISYWANIE=") +
            (d.dopisywanie ? QStringLiteral("TAK") : QStringLiteral("NIE")),
        QStringLiteral("CEL=") + kodujSciezke(d.cel),
        QStringLiteral("DLUGOSC_CELU=") + QString::number(d.dlugoscCelu),
        QStringLiteral("SUMA_KONCA_CELU=") + QString::fromLatin1(d.sumaKoncaCelu),
        QStringLiteral("TYMCZASOWY=") + kodujSciezke(d.tymczasowy),
        QStringLiteral("POMINIETE=") + QString::number(d.pominiete),
        QStringLiteral("DOPISANE=") + QString::number(d.dopisane),
        QStringLiteral("SUMA_DOPISANYCH=") + QString::fromLatin1(d.sumaDopisanych),
        QStringLiteral("KOPIA=") + kodujSciezke(d.kopia),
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
        const qsizetype rowna = wiersz.indexOf(u'=');
        if (rowna > 0)
            w.insert(wiersz.left(rowna), wiersz.mid(rowna + 1));
    }
    bool ok1 = false, ok2 = false, ok3 = false;
    d.stan = w.value(QStringLiteral("STAN"));
    d.dopisywanie = w.value(QStringLiteral("DOPISYWANIE")) == u"TAK";
    d.cel = dekodujSciezke(w.value(QStringLiteral("CEL")));
    d.dlugoscCelu = w.value(QStringLiteral("DLUGOSC_CELU")).toLongLong(&ok1);
    d.sumaKoncaCelu = w.value(QStringLiteral("SUMA_KONCA_CELU")).toLatin1();
    d.tymczasowy = dekodujSciezke(w.value(QStringLiteral("TYMCZASOWY")));
    d.pominiete = w.value(QStringLiteral("POMINIETE")).toLongLong();
    // A journal without the length of what was appended proves nothing of it.
    bool okDopisane = false;
    d.dopisane = w.value(QStringLiteral("DOPISANE")).toLongLong(&okDopisane);
    if (!okDopisane)
        d.dopisane = -1;
    d.sumaDopisanych = w.value(QStringLiteral("SUMA_DOPISANYCH")).toLatin1();
    d.kopia = dekodujSciezke(w.value(QStringLiteral("KOPIA")));
    d.nowyCel = dekodujSciezke(w.value(QStringLiteral("NOWY_CEL")));
    d.archiwum = dekodujSciezke(w.value(QStringLiteral("ARCHIWUM")));
    d.zalegle = w.value(QStringLiteral("ZALEGLE")).toLongLong(&ok2);
    d.sumaZalegla = w.value(QStringLiteral("SUMA_ZALEGLYCH")).toLatin1();
    d.dostarczone = w.value(QStringLiteral("DOSTARCZONE")).toLongLong(&ok3);
    d.suma = w.value(QStringLiteral("SUMA")).toLatin1();
    return ok1 && ok2 && ok3 && (d.stan == stanWToku || d.stan == stanDostarczone) &&
           !d.cel.isEmpty();
}

enum class StanDziennika { Brak, Jest, Uszkodzony, NieJestPlikiem };

StanDziennika czytajDziennik(const QString& katalog, Dziennik& d) {
    const QString sciezka = sciezkaDziennika(katalog);
    const QFileInfo info(sciezka);
    if (!info.exists() && !info.isSymLink())
        return StanDziennika::Brak;
    // The journal is only ever a plain file of ours: anything else (a FIFO
    // would block the read for ever) is refused, and left as it is.
    if (info.isSymLink())
        return StanDziennika::NieJestPlikiem;
    QByteArray tresc;
    const kv::FileResult wynik = kv::readRegularFile(sciezka, tresc, 1 << 20);
    if (wynik.error == ENOENT)
        return StanDziennika::Brak;
    if (wynik.error == kv::FileResult::notRegular)
        return StanDziennika::NieJestPlikiem;
    if (!wynik.ok())
        return StanDziennika::Uszkodzony;
    return zWierszy(kv::splitLines(kv::fromAnsi(tresc)), d) ? StanDziennika::Jest
                                                            : StanDziennika::Uszkodzony;
}

bool wczytaj(const QString& katalog, Dziennik& d) {
    return czytajDziennik(katalog, d) == StanDziennika::Jest;
}

QString folderPliku(const QString& sciezka) {
    return QFileInfo(sciezka).absolutePath();
}

void zapamietaj(kv::FileResult* blad, const kv::FileResult& wynik) {
    if (blad && blad->ok())
        *blad = wynik;
}

kv::FileResult bladZErrno() {
    kv::FileResult w;
    w.error = errno != 0 ? errno : EIO;
    return w;
}

// Removes a file of the readout. What is not a regular file is not ours: it
// stays, and the step that needs the name reports it.
bool usun(const QString& sciezka, const char* nazwaPunktu) {
    if (sciezka.isEmpty() || !QFileInfo(sciezka).isFile())
        return true;
    punkt(nazwaPunktu);
    return QFile::remove(sciezka);
}

// What kv::AtomicFile leaves beside a file when the process dies before its
// commit: "." + the file's name + "." + a random tail.
bool usunResztkiZapisu(const QString& sciezka, const char* nazwaPunktu) {
    if (sciezka.isEmpty())
        return true;
    const QFileInfo plik(sciezka);
    const QDir folder = plik.absoluteDir();
    if (!folder.exists())
        return true;
    const QString przedrostek = QLatin1Char('.') + plik.fileName() + QLatin1Char('.');
    static const QRegularExpression ogon(QStringLiteral("^[0-9a-z.]+$"));
    bool dobrze = true;
    const QStringList nazwy = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nazwa : nazwy) {
        if (nazwa.startsWith(przedrostek) && ogon.match(nazwa.mid(przedrostek.size())).hasMatch())
            dobrze = usun(folder.filePath(nazwa), nazwaPunktu) && dobrze;
    }
    return dobrze;
}

bool utrwalFolder(const QString& folder) {
    punkt("folder: fsync");
    return kv::syncFolder(folder);
}

// Runs a commit (its flush may take a while) with the windows served.
kv::FileResult zatwierdz(kv::AtomicFile& plik, const char* nazwaPunktu) {
    punkt(nazwaPunktu);
    kv::FileResult wynik;
    kv::runWithoutBlocking([&] {
        wynik = plik.commit();
        return wynik.ok();
    });
    return wynik;
}

// Replaces the journal as a whole, through the one checked atomic write.
bool zapiszDziennik(const QString& katalog, const Dziennik& d, kv::FileResult* blad = nullptr) {
    const QByteArray tresc = kv::toAnsi(doWierszy(d).join(QStringLiteral("\r\n")) + "\r\n");
    kv::AtomicFile plik(sciezkaDziennika(katalog));
    punkt("dziennik: utworzenie");
    if (!plik.open(QIODevice::WriteOnly)) {
        zapamietaj(blad, plik.result());
        return false;
    }
    punkt("dziennik: zapis");
    plik.write(tresc);
    const kv::FileResult wynik = zatwierdz(plik, "dziennik: zatwierdzenie");
    zapamietaj(blad, wynik);
    return wynik.ok();
}

bool usunDziennik(const QString& katalog) {
    const QString sciezka = sciezkaDziennika(katalog);
    if (!QFileInfo::exists(sciezka))
        return true;
    punkt("dziennik: usunięcie");
    return QFile::remove(sciezka) && utrwalFolder(katalog);
}

// SHA-256 of `dlugosc` bytes of a file from `od` on; empty when the file is
// shorter. Read as a flush is waited for: a whole device memory takes a while.
QByteArray sumaZakresu(const QString& sciezka, qint64 od, qint64 dlugosc) {
    QByteArray suma;
    if (od < 0 || dlugosc < 0)
        return suma;
    if (dlugosc == 0)
        return QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex();
    kv::runWithoutBlocking([&] {
        QFile plik(sciezka);
        if (!QFileInfo(sciezka).isFile() || !plik.open(QIODevice::ReadOnly) ||
            plik.size() < od + dlugosc || !plik.seek(od))
            return false;
        QCryptographicHash h(QCryptographicHash::Sha256);
        qint64 zostalo = dlugosc;
        while (zostalo > 0) {
            const QByteArray blok = plik.read(std::min<qint64>(zostalo, 1 << 16));
            if (blok.isEmpty())
                return false;
            h.addData(blok);
            zostalo -= blok.size();
        }
        suma = h.result().toHex();
        return true;
    });
    return suma;
}

QByteArray sumaPoczatku(const QString& sciezka, qint64 dlugosc) {
    return sumaZakresu(sciezka, 0, dlugosc);
}

// Checksum of the target's last bytes before `dlugosc`.
QByteArray sumaKonca(const QString& sciezka, qint64 dlugosc) {
    const qint64 ile = std::min(std::max<qint64>(dlugosc, 0), koncowkaCelu);
    return sumaZakresu(sciezka, std::max<qint64>(dlugosc, 0) - ile, ile);
}

// The same `dlugosc` bytes in both files at the given offsets.
bool teSameBajty(const QString& a, qint64 odA, const QString& b, qint64 odB, qint64 dlugosc) {
    return kv::runWithoutBlocking([&] {
        QFile fa(a), fb(b);
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) ||
            fa.size() < odA + dlugosc || fb.size() < odB + dlugosc || !fa.seek(odA) ||
            !fb.seek(odB))
            return false;
        for (qint64 zostalo = dlugosc; zostalo > 0;) {
            const qint64 ile = std::min<qint64>(zostalo, 1 << 16);
            const QByteArray ba = fa.read(ile);
            if (ba.size() != ile || ba != fb.read(ile))
                return false;
            zostalo -= ile;
        }
        return true;
    });
}

enum class StanCelu { BezZmian, ZDopisanymi, Zmieniony };

// An appended target after an unfinished delivery. Its bytes after the old
// length are the readout's own only when they are, byte for byte, the start
// of what the delivery appends (the temporary file, checked against the
// journal's checksum, or all of it checked against the checksum alone), and
// the old content still ends as it did.
StanCelu stanDopisanegoCelu(const Dziennik& d) {
    const qint64 poczatek = std::max<qint64>(d.dlugoscCelu, 0);
    const qint64 rozmiar = QFileInfo(d.cel).size();
    if (rozmiar < poczatek || sumaKonca(d.cel, poczatek) != d.sumaKoncaCelu)
        return StanCelu::Zmieniony;
    if (rozmiar == poczatek)
        return StanCelu::BezZmian;
    const qint64 dopisane = rozmiar - poczatek;
    if (d.dopisane < dopisane || d.sumaDopisanych.isEmpty())
        return StanCelu::Zmieniony;
    if (!d.tymczasowy.isEmpty() &&
        sumaZakresu(d.tymczasowy, d.pominiete, d.dopisane) == d.sumaDopisanych)
        return teSameBajty(d.cel, poczatek, d.tymczasowy, d.pominiete, dopisane)
                   ? StanCelu::ZDopisanymi
                   : StanCelu::Zmieniony;
    return dopisane == d.dopisane && sumaZakresu(d.cel, poczatek, dopisane) == d.sumaDopisanych
               ? StanCelu::ZDopisanymi
               : StanCelu::Zmieniony;
}

int procentKopii(qint64 calosc, qint64 pozostalo) {
    return calosc == 0 ? 100 : 100 - static_cast<int>(pozostalo * 100 / calosc);
}

// Passes the percent on when it changed; false when the user cancelled.
class Procent {
public:
    explicit Procent(const Postep& postep) : postep_(postep) {}
    bool pokaz(qint64 calosc, qint64 pozostalo) {
        const int procent = procentKopii(calosc, pozostalo);
        if (procent == ostatni_)
            return true;
        ostatni_ = procent;
        return !postep_ || postep_(procent);
    }

private:
    const Postep& postep_;
    int ostatni_ = -1;
};

bool zapiszBlok(QIODevice& plik, const QByteArray& blok, const char* nazwaPunktu) {
    punkt(nazwaPunktu);
    return plik.write(blok) == blok.size();
}

// The target of an appending delivery: opened as it is (it exists), every
// write and the flush checked, the first error kept. Not an AtomicFile: the
// old content stays where it is, and the journal undoes the appended bytes.
class Dopisywanie {
public:
    ~Dopisywanie() { zamknij(); }

    bool otworz(const QString& sciezka) {
        const QByteArray nazwa = QFile::encodeName(sciezka);
#ifdef Q_OS_WIN
        fd_ = _open(nazwa.constData(), _O_WRONLY | _O_APPEND | _O_BINARY);
#else
        do {
            fd_ = ::open(nazwa.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
#endif
        if (fd_ < 0)
            wynik_ = bladZErrno();
        return fd_ >= 0;
    }

    bool zapisz(const QByteArray& blok, const char* nazwaPunktu) {
        punkt(nazwaPunktu);
        if (fd_ < 0 || !wynik_.ok())
            return false;
        for (qint64 zapisane = 0; zapisane < blok.size();) {
            const qint64 reszta = blok.size() - zapisane;
#ifdef Q_OS_WIN
            const int n = _write(fd_, blok.constData() + zapisane, static_cast<unsigned>(reszta));
#else
            ssize_t n;
            do {
                n = ::write(fd_, blok.constData() + zapisane, static_cast<size_t>(reszta));
            } while (n < 0 && errno == EINTR);
#endif
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC; // no progress and no error: no room
                wynik_ = bladZErrno();
                return false;
            }
            zapisane += n;
        }
        return true;
    }

    // On the disk before the journal says "delivered".
    bool utrwal(const char* nazwaPunktu) {
        punkt(nazwaPunktu);
        if (fd_ < 0 || !wynik_.ok())
            return false;
        kv::runWithoutBlocking([&] {
#ifdef Q_OS_WIN
            const int w = _commit(fd_);
#else
            int w;
            do {
                w = ::fsync(fd_);
            } while (w != 0 && errno == EINTR);
#endif
            if (w != 0)
                wynik_ = bladZErrno();
            return w == 0;
        });
        return wynik_.ok();
    }

    bool zamknij() {
        if (fd_ < 0)
            return wynik_.ok();
#ifdef Q_OS_WIN
        const int w = _close(fd_);
#else
        const int w = ::close(fd_);
#endif
        fd_ = -1;
        if (w != 0 && wynik_.ok())
            wynik_ = bladZErrno();
        return wynik_.ok();
    }

    const kv::FileResult& wynik() const {
        return wynik_;
    }

private:
    int fd_ = -1;
    kv::FileResult wynik_;
};

} // namespace

QString nazwaDziennika() {
    return QStringLiteral("KOLVEX.JRN");
}

QString sciezkaDziennika(const QString& katalog) {
    return kv::joinPath(katalog, nazwaDziennika());
}

void punkt(const char* nazwa) {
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
    if (licznik == koniecNa) {
#ifdef Q_OS_WIN
        TerminateProcess(GetCurrentProcess(), 9);
#else
        std::raise(SIGKILL);
#endif
    }
}

bool odtworz(const QString& katalog, Odtworzenie* wynik) {
    Odtworzenie o;
    bool dobrze = true;
    // A delivery that stays undone keeps the temporary file: it shows which
    // bytes of the target are the readout's.
    bool zostajeWToku = false;
    Dziennik d;
    const StanDziennika stan = czytajDziennik(katalog, d);
    if (stan == StanDziennika::NieJestPlikiem) {
        o.przeszkoda = Przeszkoda::DziennikNieJestPlikiem;
        if (wynik)
            *wynik = o;
        return false;
    }
    if (stan == StanDziennika::Jest) {
        if (d.stan == stanWToku) {
            // Undo: nothing of this delivery may stay, the device still holds it all.
            dobrze = usunResztkiZapisu(d.kopia, "odtworzenie: kopia") &&
                     usun(d.nowyCel, "odtworzenie: nowy cel") &&
                     usunResztkiZapisu(d.nowyCel, "odtworzenie: nowy cel") &&
                     usun(d.archiwum, "odtworzenie: archiwum") &&
                     usunResztkiZapisu(d.archiwum, "odtworzenie: archiwum");
            const QFileInfo cel(d.cel);
            if (dobrze && cel.isFile()) {
                if (d.dopisywanie) {
                    switch (stanDopisanegoCelu(d)) {
                    case StanCelu::BezZmian:
                        if (d.dlugoscCelu < 0)
                            dobrze = usun(d.cel, "odtworzenie: cel");
                        break;
                    case StanCelu::ZDopisanymi:
                        if (d.dlugoscCelu < 0) {
                            dobrze = usun(d.cel, "odtworzenie: cel");
                        } else {
                            punkt("odtworzenie: skrócenie celu");
                            dobrze = QFile::resize(d.cel, d.dlugoscCelu);
                            punkt("odtworzenie: fsync celu");
                            dobrze = dobrze && kv::syncFile(d.cel);
                        }
                        break;
                    case StanCelu::Zmieniony:
                        // Not provably ours: the target stays as it is, and the
                        // journal with it, so no readout erases the device.
                        o.przeszkoda = Przeszkoda::CelZmieniony;
                        o.cel = d.cel;
                        dobrze = false;
                        break;
                    }
                } else if (d.dlugoscCelu < 0 && cel.size() == 0) {
                    dobrze = usun(d.cel, "odtworzenie: cel");
                }
            }
            if (dobrze && !d.archiwum.isEmpty() && QFileInfo(folderPliku(d.archiwum)).isDir())
                dobrze = utrwalFolder(folderPliku(d.archiwum));
            if (dobrze)
                dobrze = utrwalFolder(folderPliku(d.cel));
            if (dobrze) {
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
            zostajeWToku = !dobrze;
        } else if (!d.nowyCel.isEmpty() && QFileInfo(d.nowyCel).isFile()) {
            // Delivered: a new target that waits for its rename goes into place.
            punkt("odtworzenie: zmiana nazwy celu");
            dobrze = kv::replaceFile(d.nowyCel, d.cel) && utrwalFolder(folderPliku(d.cel));
            if (dobrze && d.dostarczone == 0)
                dobrze = usunDziennik(katalog);
        } else if (d.dostarczone == 0) {
            dobrze = usunDziennik(katalog);
        }
    } else if (stan == StanDziennika::Uszkodzony) {
        // Journals are replaced whole by a rename: an unreadable one is not ours to act on.
        dobrze = usunDziennik(katalog);
    }
    const QString tymczasowy = kv::resolveName(katalog, QStringLiteral("KOLVTEMP.$$$"));
    const bool posprzatane =
        usun(kv::joinPath(katalog, nazwaTymczasowegoDziennika()),
             "odtworzenie: dziennik tymczasowy") &&
        usunResztkiZapisu(sciezkaDziennika(katalog), "odtworzenie: dziennik tymczasowy") &&
        usunResztkiZapisu(tymczasowy, "odtworzenie: plik tymczasowy") &&
        (zostajeWToku || usun(tymczasowy, "odtworzenie: plik tymczasowy"));
    if (!dobrze && o.przeszkoda == Przeszkoda::Brak)
        o.przeszkoda = Przeszkoda::BladPliku;
    if (dobrze && !posprzatane)
        o.przeszkoda = Przeszkoda::BladPliku;
    if (wynik)
        *wynik = o;
    return dobrze && posprzatane;
}

namespace {

// A delivered readout's files still hold what it wrote, byte for byte: the
// archive file whole, the target from where it was written (the device's
// bytes are in `tymczasowy` again).
bool plikiDostawyCale(const Dziennik& d, const QString& tymczasowy) {
    const qint64 dlugosc = d.dostarczone - d.pominiete;
    const QFileInfo archiwum(d.archiwum);
    if (dlugosc < 0 || !archiwum.isFile() || archiwum.size() != dlugosc ||
        !teSameBajty(d.archiwum, 0, tymczasowy, d.pominiete, dlugosc))
        return false;
    // Replaced, the target holds the whole memory; appended, the new part.
    return d.dopisywanie ? teSameBajty(d.cel, std::max<qint64>(d.dlugoscCelu, 0), tymczasowy,
                                       d.pominiete, dlugosc)
                         : teSameBajty(d.cel, 0, tymczasowy, 0, d.dostarczone);
}

} // namespace

qint64 juzDostarczone(const QString& katalog, const QString& tymczasowy, bool kasowanie) {
    Dziennik d;
    if (!wczytaj(katalog, d) || d.stan != stanDostarczone || d.dostarczone <= 0 || !kasowanie)
        return 0;
    // The device was erased since (and may hold new calls), or the files no
    // longer hold the delivery (removed, cut, replaced): it is delivered again
    // rather than erased unkept.
    if (sumaPoczatku(tymczasowy, d.dostarczone) == d.suma && plikiDostawyCale(d, tymczasowy))
        return d.dostarczone;
    usunDziennik(katalog);
    return 0;
}

void urzadzeniePuste(const QString& katalog) {
    Dziennik d;
    if (wczytaj(katalog, d) && d.stan == stanDostarczone)
        usunDziennik(katalog);
}

QString plikCelu(const QString& cel) {
    const QFileInfo info(cel);
    return info.isSymLink() ? info.canonicalFilePath() : cel;
}

bool zacznij(const Plan& plan, kv::FileResult* blad) {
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
    d.dlugoscCelu = cel.exists() ? cel.size() : -1;
    d.sumaKoncaCelu = sumaKonca(plan.cel, d.dlugoscCelu);
    d.tymczasowy = plan.tymczasowy;
    d.kopia = plan.kopia;
    if (!plan.dopisywanie)
        d.nowyCel = plan.cel + QStringLiteral(".$$$");
    d.archiwum = plan.archiwum;
    const qint64 dlugosc = QFileInfo(plan.tymczasowy).size();
    kv::FileResult odczyt;
    odczyt.error = EIO;
    if (d.sumaKoncaCelu.isEmpty()) {
        zapamietaj(blad, odczyt);
        return false;
    }
    // Where the archive file starts (and, appending, what the target gets).
    d.pominiete = std::clamp<qint64>(plan.pominiete, 0, dlugosc);
    if (plan.dopisywanie) {
        // What the target gets: the recovery compares its new bytes with it.
        d.dopisane = dlugosc - d.pominiete;
        d.sumaDopisanych = sumaZakresu(plan.tymczasowy, d.pominiete, d.dopisane);
        if (d.sumaDopisanych.isEmpty()) {
            zapamietaj(blad, odczyt);
            return false;
        }
    }
    if (plan.kasowanie) {
        d.dostarczone = dlugosc;
        d.suma = sumaPoczatku(plan.tymczasowy, d.dostarczone);
        if (d.suma.isEmpty()) {
            zapamietaj(blad, odczyt);
            return false;
        }
    } else {
        d.dostarczone = d.zalegle;
        d.suma = d.sumaZalegla;
    }
    return zapiszDziennik(plan.katalog, d, blad);
}

Wynik zrobKopie(const Plan& plan, const Postep& postep, kv::FileResult* blad) {
    QFile cel(plan.cel);
    if (!cel.open(QIODevice::ReadOnly)) {
        zapamietaj(blad, bladZErrno());
        return Wynik::Blad;
    }
    const qint64 calosc = cel.size();
    if (calosc == 0) {
        // An empty target has no backup; the previous one goes, as it always did.
        return usun(plan.kopia, "kopia: usunięcie") ? Wynik::Dobrze : Wynik::Blad;
    }
    kv::AtomicFile kopia(plan.kopia);
    punkt("kopia: utworzenie");
    if (!kopia.open(QIODevice::WriteOnly)) {
        zapamietaj(blad, kopia.result());
        return Wynik::Blad;
    }
    qint64 skopiowane = 0;
    Procent procent(postep);
    while (skopiowane < calosc) {
        const QByteArray blok = cel.read(std::min(rozmiarBloku, calosc - skopiowane));
        if (blok.isEmpty() || !zapiszBlok(kopia, blok, "kopia: zapis")) {
            zapamietaj(blad, blok.isEmpty() ? bladZErrno() : kopia.result());
            return Wynik::Blad;
        }
        skopiowane += blok.size();
        if (!procent.pokaz(calosc, calosc - skopiowane))
            return Wynik::Przerwane;
    }
    cel.close();
    const kv::FileResult wynik = zatwierdz(kopia, "kopia: zatwierdzenie");
    zapamietaj(blad, wynik);
    return wynik.ok() ? Wynik::Dobrze : Wynik::Blad;
}

Wynik dostarcz(const Plan& plan, const Postep& postep, kv::FileResult* blad) {
    Dziennik d;
    if (!wczytaj(plan.katalog, d) || d.stan != stanWToku) {
        kv::FileResult w;
        w.error = EIO;
        zapamietaj(blad, w);
        return Wynik::Blad;
    }
    QFile zrodlo(plan.tymczasowy);
    if (!zrodlo.open(QIODevice::ReadOnly)) {
        zapamietaj(blad, bladZErrno());
        return Wynik::Blad;
    }
    punkt("archiwum: utworzenie");
    kv::AtomicFile archiwum(plan.archiwum);
    if (!archiwum.open(QIODevice::WriteOnly)) {
        zapamietaj(blad, archiwum.result());
        return Wynik::Blad;
    }
    // Appended to in place, or made whole beside the old one.
    Dopisywanie dopisywany;
    kv::AtomicFile nowy(plan.dopisywanie ? QString() : d.nowyCel);
    punkt("cel: otwarcie");
    if (plan.dopisywanie ? !dopisywany.otworz(plan.cel) : !nowy.open(QIODevice::WriteOnly)) {
        zapamietaj(blad, plan.dopisywanie ? dopisywany.wynik() : nowy.result());
        return Wynik::Blad;
    }
    const auto doCelu = [&](const QByteArray& blok) {
        if (plan.dopisywanie ? dopisywany.zapisz(blok, "cel: zapis")
                             : zapiszBlok(nowy, blok, "cel: zapis"))
            return true;
        zapamietaj(blad, plan.dopisywanie ? dopisywany.wynik() : nowy.result());
        return false;
    };

    const qint64 dlugosc = zrodlo.size();
    const qint64 pominiete = std::clamp<qint64>(plan.pominiete, 0, dlugosc);
    // A replaced target holds the whole device memory, also what was delivered before.
    if (!plan.dopisywanie) {
        for (qint64 skopiowane = 0; skopiowane < pominiete;) {
            const QByteArray blok = zrodlo.read(std::min(rozmiarBloku, pominiete - skopiowane));
            if (blok.isEmpty()) {
                zapamietaj(blad, bladZErrno());
                return Wynik::Blad;
            }
            if (!doCelu(blok))
                return Wynik::Blad;
            skopiowane += blok.size();
        }
    }
    if (!zrodlo.seek(pominiete)) {
        zapamietaj(blad, bladZErrno());
        return Wynik::Blad;
    }
    const qint64 calosc = dlugosc - pominiete;
    qint64 pozostalo = calosc;
    Procent procent(postep);
    while (pozostalo != 0) {
        const QByteArray blok = zrodlo.read(std::min(rozmiarBloku, pozostalo));
        if (blok.isEmpty()) {
            zapamietaj(blad, bladZErrno());
            return Wynik::Blad;
        }
        if (!doCelu(blok))
            return Wynik::Blad;
        if (!zapiszBlok(archiwum, blok, "archiwum: zapis")) {
            zapamietaj(blad, archiwum.result());
            return Wynik::Blad;
        }
        pozostalo -= blok.size();
        if (!procent.pokaz(calosc, pozostalo))
            return Wynik::Przerwane;
    }
    zrodlo.close();
    // Closed is not on the disk: the device is erased after this.
    kv::FileResult wynik =
        plan.dopisywanie
            ? (dopisywany.utrwal("cel: fsync") && dopisywany.zamknij() ? kv::FileResult{}
                                                                       : dopisywany.wynik())
            : zatwierdz(nowy, "cel: zatwierdzenie");
    if (wynik.ok())
        wynik = zatwierdz(archiwum, "archiwum: zatwierdzenie");
    const QString folderArchiwum = folderPliku(plan.archiwum);
    if (wynik.ok() &&
        (!utrwalFolder(folderPliku(folderArchiwum)) || !utrwalFolder(folderPliku(plan.cel))))
        wynik = bladZErrno();
    if (!wynik.ok()) {
        zapamietaj(blad, wynik);
        return Wynik::Blad;
    }

    d.stan = stanDostarczone;
    if (!zapiszDziennik(plan.katalog, d, blad))
        return Wynik::Blad;
    // From here on the delivery stands: a rename that fails is finished by
    // odtworz(), and the device is not erased before it is.
    if (!plan.dopisywanie) {
        punkt("cel: zmiana nazwy");
        if (!kv::replaceFile(d.nowyCel, plan.cel) || !utrwalFolder(folderPliku(plan.cel))) {
            zapamietaj(blad, bladZErrno());
            return Wynik::Blad;
        }
    }
    if (d.dostarczone == 0)
        usunDziennik(plan.katalog);
    return Wynik::Dobrze;
}

bool zakoncz(const QString& katalog) {
    return usunDziennik(katalog);
}

namespace {

bool plikElf(const QString& sciezka) {
    QFile plik(sciezka);
    return QFileInfo(sciezka).isFile() && plik.open(QIODevice::ReadOnly) &&
           plik.read(4) == QByteArray("\x7f"
                                      "ELF",
                                      4);
}

// One file under two names: a symlink to it, or a hard link (the same file
// on the same device).
bool tenSamPlik(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
#else
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#endif
}

// Types the program settings ask about before a readout may write them.
bool typSystemowy(const QString& sciezka) {
    static const QStringList typy{QStringLiteral(".EXE"), QStringLiteral(".DLL"),
                                  QStringLiteral(".TNF"), QStringLiteral(".COM"),
                                  QStringLiteral(".BAT"), QStringLiteral(".CFG"),
                                  QStringLiteral(".INI"), QStringLiteral(".SYS")};
    return typy.contains(sciezka.right(4).toUpper());
}

bool wFolderzeSystemowym(const QString& sciezka) {
#ifdef Q_OS_WIN
    QStringList foldery;
    for (const char* zmienna : {"SystemRoot", "ProgramFiles", "ProgramFiles(x86)"}) {
        const QString f = QDir::fromNativeSeparators(qEnvironmentVariable(zmienna));
        if (!f.isEmpty())
            foldery << f;
    }
    const Qt::CaseSensitivity wielkosc = Qt::CaseInsensitive;
#else
    static const QStringList foldery{
        QStringLiteral("/bin"),   QStringLiteral("/boot"),   QStringLiteral("/dev"),
        QStringLiteral("/etc"),   QStringLiteral("/lib"),    QStringLiteral("/lib32"),
        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/proc"),
        QStringLiteral("/sbin"),  QStringLiteral("/sys"),    QStringLiteral("/usr")};
    const Qt::CaseSensitivity wielkosc = Qt::CaseSensitive;
#endif
    for (const QString& f : foldery) {
        if (sciezka.startsWith(f + QLatin1Char('/'), wielkosc))
            return true;
    }
    return false;
}

// The rules for a path as it is (a symlink followed only by the checks that
// read the file).
bool niedozwolonyWprost(const QString& katalog, const QString& katalogProgramu,
                        const QString& cel) {
    const QFileInfo plik(cel);
    if (plik.exists() && !plik.isFile())
        return true;
    if (plikElf(cel))
        return true;
    static const QStringList wlasneRobocze{
        QStringLiteral("KOLVEX.INI"),   QStringLiteral("kolvex.rsl"),
        QStringLiteral("KOLVTEMP.$$$"), nazwaDziennika(),
        nazwaTymczasowegoDziennika(),   QStringLiteral("KV3PORTS.INI"),
        QStringLiteral("KOLVEX.LCK"),   QStringLiteral("KOLVSYNC.LOG")};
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
            if (plik.fileName().compare(n, Qt::CaseInsensitive) == 0 &&
                QFileInfo(folder) == QFileInfo(gdzie))
                return true;
            if (tenSamPlik(cel, kv::resolveName(gdzie, n)))
                return true;
        }
        return false;
    };
    return wsrod(wlasneRobocze, katalog) || wsrod(wlasneProgramu, katalogProgramu);
}

} // namespace

bool plikWykonywalny(const QString& sciezka) {
    const QFileInfo plik(sciezka);
    static const QRegularExpression biblioteka(QStringLiteral("\\.so(\\.[0-9.]*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return biblioteka.match(plik.fileName()).hasMatch() ||
           (plik.isFile() && (plik.isExecutable() || plikElf(sciezka)));
}

bool celNiedozwolony(const QString& katalog, const QString& katalogProgramu, const QString& cel) {
    if (QFileInfo(cel).isSymLink()) {
        // Judged by where it points. A link that points nowhere would make a
        // file wherever it leads.
        const QString dokad = plikCelu(cel);
        if (dokad.isEmpty() || plikWykonywalny(dokad) || typSystemowy(dokad) ||
            wFolderzeSystemowym(dokad) || niedozwolonyWprost(katalog, katalogProgramu, dokad))
            return true;
    }
    return niedozwolonyWprost(katalog, katalogProgramu, cel);
}

} // namespace dostawa
