// Readout into files against kolvar-sim: transfer, backup, archive, delivery,
// erase, and what remains after each way of failing.
#include "test_urzadzenie.h"

#include "basOdczytKolvara.h"
#include "frmMenuGlowne.h"
#include "pelnydysk.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds n bytes where byte i is (i*7 + ziarno + i/251) & 0xff. For example, with ziarno 0, i=1
// gives 7 and i=251 gives 1758 & 0xff = 222. The i/251 term keeps the bytes from repeating every
// 256 positions. A different ziarno gives different content, so an old target and a new readout
// can be told apart.
QByteArray wzor(qsizetype n, char ziarno = 0) {
    // Qt::Uninitialized skips the zero fill, because the loop writes every byte.
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 7 + ziarno + i / 251) & 0xff);
    return b;
}

// The texts are compared exactly as the dialog recorder stores them, including the leading kind
// letter. The quiet-flag test shows that "I:" texts are suppressed while "B:" texts still appear.
const QString pusty = QStringLiteral("I:              Kolvar pusty.");
// The one message expected after a readout that also erased the device.
const QString sukces =
    QStringLiteral("I:Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem.");

} // namespace

// Fixture for the readout tests. Every test runs against a freshly started simulator.
class Odczyt : public UrzadzenieTest {
protected:
    void SetUp() override {
        UrzadzenieTest::SetUp();
        // The simulator is started only after the base fixture's own SetUp has run.
        uruchomSym();
    }

    // A stand-in viewer that leaves its argument in the file it answers.
    QString przegladarkaZastepcza() {
        // The script writes its first argument into the marker file. A test then waits for the
        // marker to learn whether the viewer ran and on which path.
        const QString znacznik = wRoboczym(QStringLiteral("viewer.txt"));
        const QString skrypt = wRoboczym(QStringLiteral("viewer.sh"));
        zapisz(skrypt, QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(znacznik).toUtf8());
        // Owner read, write and execute, so the readout can run the script as a program.
        QFile::setPermissions(skrypt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Makes the readout launch this script instead of a real viewer.
        basZmienne.przegladarka = skrypt;
        return znacznik;
    }
};

// The sizes sit exactly on and one byte past 6000 and 12000, plus one much larger size. Any
// difference in how the last partial piece is handled would show as a mismatch.
TEST_F(Odczyt, FullReadoutOfEveryBlockSizeLandsInTargetAndArchive) {
    for (qsizetype rozmiar : {6000, 6001, 12000, 12001, 100000}) {
        SCOPED_TRACE(rozmiar);
        ASSERT_TRUE(sim->fill(wzor(rozmiar)));
        // Compares against what the simulator reports it holds, not against the pattern that was
        // passed in.
        const QByteArray pamiec = sim->memory();
        ASSERT_FALSE(pamiec.isEmpty());
        // A snapshot of the archives before the readout, so the one new archive file can be
        // isolated afterwards.
        const QStringList przed = archiwa();
        dialogi->teksty.clear();
        odczytajPamiec();
        // Exactly one dialog, and it is the success text; any extra warning fails the test.
        EXPECT_EQ(dialogi->teksty, QStringList{sukces});
        EXPECT_EQ(czytaj(cel()), pamiec);
        QStringList nowe = archiwa();
        for (const QString& a : przed)
            nowe.removeAll(a);
        // Each readout must add exactly one archive file.
        ASSERT_EQ(nowe.size(), 1);
        EXPECT_EQ(czytaj(nowe.first()), pamiec);
        // The archive name is six digits followed by .DAT, checked with an anchored regular
        // expression.
        EXPECT_TRUE(QFileInfo(nowe.first())
                        .fileName()
                        .contains(QRegularExpression(QStringLiteral("^\\d{6}\\.DAT$"))));
        // A successful readout leaves no temporary file behind.
        EXPECT_FALSE(QFileInfo::exists(tymczasowy()));
        // used 0 means the device memory was erased after delivery.
        EXPECT_EQ(sim->settings().used, 0u);
        // The link speed is set back to 9600 once the readout ends.
        EXPECT_EQ(sim->settings().baud, 9600);
        EXPECT_EQ(kodWyniku, 0);
    }
    // One day folder for all of them, each readout a file of its own.
    const QStringList dni =
        QDir(wRoboczym(QStringLiteral("KOLVEX.ARC"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // All five readouts of the loop land in one dated folder under KOLVEX.ARC.
    ASSERT_EQ(dni.size(), 1);
    // The folder name is today's date in yyyyMMdd form.
    EXPECT_EQ(dni.first(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // Five archives in all: one per size in the loop.
    EXPECT_EQ(archiwa().size(), 5);
}

TEST_F(Odczyt, AppendKeepsTheOldTargetAndReplaceOverwritesIt) {
    // "TAK" appends to the existing target and "NIE" replaces it. The first letter chooses the
    // expected content at the assertion below.
    for (const char* tryb : {"TAK", "NIE"}) {
        SCOPED_TRACE(tryb);
        // Seed 3 for the old target and seed 5 for the device, so the two never match by chance.
        const QByteArray stary = wzor(7000, 3);
        zapisz(cel(), stary);
        ASSERT_TRUE(sim->fill(wzor(9000, 5)));
        const QByteArray pamiec = sim->memory();
        basZmienne.dopisywanie = QString::fromLatin1(tryb);
        basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
        odczytajPamiec();
        // Append mode gives old + new; replace mode gives only the new readout.
        EXPECT_EQ(czytaj(cel()), tryb[0] == 'T' ? stary + pamiec : pamiec);
        // In both modes the backup holds the target as it was before delivery.
        EXPECT_EQ(czytaj(kopia()), stary);
        // The archive holds only the readout, never the appended old content.
        EXPECT_EQ(czytaj(archiwa().last()), pamiec);
    }
}

TEST_F(Odczyt, NokillKeepsTheDeviceMemory) {
    ASSERT_TRUE(sim->fill(wzor(5000)));
    const QByteArray pamiec = sim->memory();
    // With bezKasowania set, the success message changes and the device keeps its data.
    basZmienne.bezKasowania = 1;
    odczytajPamiec();
    EXPECT_EQ(dialogi->teksty,
              QStringList{QStringLiteral("I:Odczyt danych z Kolvara zakończony sukcesem.")});
    EXPECT_EQ(czytaj(cel()), pamiec);
    EXPECT_EQ(sim->memory(), pamiec);
    // The erase counter stays 0, so no erase command reached the simulator.
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
}

// A device that knows no erase of what was read is kept whole, and says why;
// the next readout delivers only the records stored after the first.
TEST_F(Odczyt, OlderDeviceIsKeptAndTheNextReadoutDeliversOnlyNewRecords) {
    ASSERT_TRUE(sim->fill(wzor(5000)));
    // In this simulator mode, erasing only what was read is not available.
    ASSERT_TRUE(sim->set(QStringLiteral("protocol"), 1));
    const QByteArray pamiec = sim->memory();
    basZmienne.dopisywanie = QStringLiteral("TAK");
    // The outcome still counts as Dobrze and the result code is 0, even though a "B:" message is
    // shown.
    EXPECT_EQ(odczytajPamiec(), Skutek::Dobrze);
    EXPECT_EQ(dialogi->teksty,
              QStringList{QStringLiteral(
                  "B:Odczyt danych z Kolvara zakończony, pamięć Kolvara nie została skasowana. "
                  "Kolvar nie zna kasowania samych odczytanych danych (starsza wersja "
                  "urządzenia); dane pozostały w Kolvarze.")});
    EXPECT_EQ(czytaj(cel()), pamiec);
    EXPECT_EQ(sim->memory(), pamiec);
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
    EXPECT_EQ(kodWyniku, 0);

    // One new record is stored after the first readout.
    ASSERT_TRUE(sim->append("new record\r\n"));
    dialogi->teksty.clear();
    EXPECT_EQ(odczytajPamiec(), Skutek::Dobrze);
    QByteArray wszystko = czytaj(cel());
    // Zero bytes are stripped from both sides before comparing. The test then checks only that the
    // appended target is the first readout followed by the new record once, with no repeat of the
    // old records.
    wszystko.replace('\0', QByteArray());
    EXPECT_EQ(wszystko, QByteArray(pamiec).replace('\0', QByteArray()) + "new record\r\n");
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
}

TEST_F(Odczyt, QuietFlagShowsNoInformationButErrorsStill) {
    ASSERT_TRUE(sim->fill(wzor(5000)));
    basZmienne.bezKomunikatow = 1;
    // The first readout is silent and erases the device, so the second one meets an empty device.
    odczytajPamiec();
    EXPECT_TRUE(dialogi->teksty.isEmpty()) << dialogi->teksty.join(u'|').toStdString();
    EXPECT_EQ(sim->settings().used, 0u);

    odczytajPamiec(); // now empty: no "pusty" either
    EXPECT_TRUE(dialogi->teksty.isEmpty());

    ASSERT_TRUE(sim->fill(wzor(5000)));
    // An erase fault must still produce exactly one error dialog, even in quiet mode.
    ASSERT_TRUE(sim->fault(QStringLiteral("erase")));
    odczytajPamiec();
    ASSERT_EQ(dialogi->teksty.size(), 1);
    EXPECT_TRUE(
        dialogi->teksty.first().startsWith(QStringLiteral("B:Błąd podczas kasowania pamięci. ")));
}

TEST_F(Odczyt, EmptyDeviceIsRefusedAndLeavesTheResultFile) {
    // The device is emptied first, so the readout returns Skutek::Pusty.
    ASSERT_TRUE(sim->erase());
    EXPECT_EQ(odczytajPamiec(), Skutek::Pusty);
    EXPECT_EQ(dialogi->teksty, QStringList{pusty});
    // The result file still records code 00, ending in CRLF.
    EXPECT_EQ(rsl(), QStringLiteral("00 - operacja zakończona poprawnie\r\n"));
    EXPECT_FALSE(QFileInfo::exists(tymczasowy()));
    EXPECT_FALSE(QFileInfo::exists(cel()));
    // Neither a temporary file nor a target is created, and no erase is sent.
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
}

TEST_F(Odczyt, ViewerStartsAfterACompleteReadoutOnly) {
    const QString znacznik = przegladarkaZastepcza();
    basZmienne.automatycznyPrzeglad = QStringLiteral("tak");

    // First pass: the erase fails, so the readout is incomplete.
    ASSERT_TRUE(sim->fill(wzor(3000)));
    ASSERT_TRUE(sim->fault(QStringLiteral("erase")));
    odczytajPamiec();
    // Whatever the target holds, if anything, must be a leading part of the pattern. An empty file
    // also satisfies this.
    EXPECT_EQ(czytaj(cel()), wzor(3000).left(czytaj(cel()).size()));
    // The marker must not appear within the short bound given to waitFor: no viewer after a failed
    // readout.
    EXPECT_FALSE(kvtest::waitFor([&] { return QFileInfo::exists(znacznik); }, 300));

    // Second pass, with the fault cleared: a complete readout that must start the viewer.
    ASSERT_TRUE(sim->clearFault(QStringLiteral("erase")));
    odczytajPamiec();
    ASSERT_TRUE(kvtest::waitFor([&] { return QFileInfo::exists(znacznik); }));
    EXPECT_TRUE(kvtest::waitFor([&] {
        // trimmed() drops the newline that echo adds. The viewer must receive the absolute target
        // path.
        return czytaj(znacznik).trimmed() == QFileInfo(cel()).absoluteFilePath().toUtf8();
    }));
}

namespace {

// Watches the readout's progress dialog: once the given stage shows, runs
// `akcja` (a press of "&Przerwij", a fault injected) one time.
class PodczasEtapu {
public:
    // The QTimer starts with interval 0, so the check runs on every pass of the event loop. It
    // only fires while the readout keeps the loop turning. The object must be built before the
    // readout starts and must live until it ends. A procent of 0 fires as soon as the stage label
    // shows; the default 1 waits for the first percent.
    PodczasEtapu(const QString& etap, std::function<void()> akcja, int procent = 1)
        : etap_(etap), akcja_(std::move(akcja)) {
        // The connection belongs to timer_, so destroying the watcher stops the polling. After
        // zrobione is set, the timer keeps ticking but never runs the action again.
        QObject::connect(&timer_, &QTimer::timeout, [this, procent] {
            // May return null while no progress dialog exists, hence the null check.
            auto* postep = oknoJesliJest<diaProgressBar>();
            if (!zrobione && postep && postep->isVisible() &&
                postep->lblProgressBar->text() == etap_ &&
                postep->ProgressBar->value() >= procent) {
                zrobione = true;
                akcja_();
            }
        });
        timer_.start(0);
    }
    // Public so that tests can assert the action really ran during the readout.
    bool zrobione = false;

private:
    QTimer timer_;
    QString etap_;
    std::function<void()> akcja_;
};

// Progress-label texts for the transfer and backup stages; they must match exactly.
const QString transfer = QStringLiteral("Odczyt danych z Kolvara");
const QString kopiaZapasowa = QStringLiteral("Kopia zapasowa");

} // namespace

TEST_F(Odczyt, CancelDuringTransferYesStopsAndNoGoesOn) {
    // 400000 bytes makes the transfer last long enough for the watcher to catch it.
    ASSERT_TRUE(sim->fill(wzor(400000)));
    const QByteArray pamiec = sim->memory();
    // odpowiedz[3] is 'T' for "cmdTak" and 'N' for "cmdNie", which selects the expected outcome
    // below.
    for (const char* odpowiedz : {"cmdTak", "cmdNie"}) {
        SCOPED_TRACE(odpowiedz);
        dialogi->teksty.clear();
        kodWyniku = 0;
        // Without erase, the device keeps its data, so the second pass reads the same memory.
        basZmienne.bezKasowania = 1;
        PodczasEtapu przerwij(transfer, [&] {
            // Beside the percent: the bytes read of all the device holds.
            const QString bajty = okno<diaProgressBar>().lblBajty->text();
            EXPECT_TRUE(bajty.startsWith(QStringLiteral("Odczytano ")) &&
                        bajty.contains(QStringLiteral(" z ")) &&
                        bajty.contains(QStringLiteral("bajtów")))
                << bajty.toStdString();
            okno<diaProgressBar>().cmdPrzerwij->click();
            // A failed ASSERT inside the lambda only returns from the lambda. The readout
            // continues.
            ASSERT_TRUE(okno<diaPytanie>().isVisible());
            EXPECT_EQ(okno<diaPytanie>().lblKomunikat->text(),
                      QStringLiteral("Chcesz przerwać odczyt z bufora?"));
            kvtest::pressButton(&okno<diaPytanie>(), QString::fromLatin1(odpowiedz));
        });
        odczytajPamiec();
        ASSERT_TRUE(przerwij.zrobione);
        EXPECT_EQ(sim->memory(), pamiec);
        // "Tak" stops the readout: result code 3, and no temporary file, target or archive left
        // behind.
        if (odpowiedz[3] == 'T') {
            EXPECT_EQ(dialogi->teksty, QStringList{QStringLiteral(
                                           "I:Przenoszenie danych przerwane przez użytkownika.")});
            EXPECT_EQ(kodWyniku, 3);
            EXPECT_FALSE(QFileInfo::exists(tymczasowy()));
            EXPECT_FALSE(QFileInfo::exists(cel()));
            EXPECT_TRUE(archiwa().isEmpty());
        } else {
            // "Nie" resumes the readout, and it completes with code 0 and the full target.
            EXPECT_EQ(kodWyniku, 0);
            EXPECT_EQ(czytaj(cel()), pamiec);
        }
    }
}

// Each way of ending early, made for real, and what it leaves behind.
class OdczytAwarie : public Odczyt {
protected:
    // Armed only by cases that act during the backup stage; the loop reads it to tell those cases
    // apart.
    std::unique_ptr<PodczasEtapu> wKopii;
    // Set while the disk-full condition is in force. The loop resets it after the first readout so
    // the retry has space.
    std::unique_ptr<PelnyDysk> pelnyDysk;
    // Seed 1 content for an earlier target, which disk-full cases must leave untouched.
    const QByteArray staryCel = wzor(3000, 1);

    // An earlier target; the disk fills up once the delivery begins.
    void dyskPelnyPrzyDostawie() {
        zapisz(cel(), staryCel);
        // At 0 percent, the watcher acts as soon as the backup stage label appears.
        wKopii = std::make_unique<PodczasEtapu>(
            kopiaZapasowa, [this] { pelnyDysk = std::make_unique<PelnyDysk>(30000); }, 0);
    }
};

struct Awaria {
    const char* nazwa;
    std::function<void()> przygotuj; // before the readout
    // nullptr means nothing is injected during the transfer.
    const char* faultPodczas;        // injected once the transfer shows this percent
    // The percent the transfer must show before faultPodczas is injected.
    int procent;
    const char* blad; // the error dialog's text
    // Expected result code.
    int kod;
    // Whether the temporary file must remain and hold the whole device memory.
    bool tymczasowyZostaje;
    bool plikiKompletne; // target and archive hold the readout
};

TEST_F(OdczytAwarie, EveryWayOfEndingEarlyLeavesWhatItShould) {
    const Awaria awarie[] = {
        {"device silent mid-transfer",
         {},
         "silent",
         1,
         "B:Błąd podczas przenoszenia danych z bufora. Kolvar nie odpowiada.",
         2,
         false,
         false},
        {"speed not restored",
         {},
         "silent",
         100,
         "B:Błąd podczas finalizacji odczytu. Kolvar nie odpowiada.",
         2,
         true,
         false},
        {"archive folder cannot be made",
         [this] { zapisz(wRoboczym(QStringLiteral("KOLVEX.ARC")), "plik"); }, nullptr, 0,
         "B:. Błąd tworzenia katalogu na kopie danych!", 4, false, false},
        {"target cannot be opened",
         [this] { QDir(robocze.path()).mkdir(QStringLiteral("KOLVEX.DAT")); }, nullptr, 0,
         "B:Odczyt Kolvara", 4, false, false},
        {"disk full during the transfer",
         [this] {
             // The disk is full before the readout starts. The old target is written first so it
             // can be checked afterwards.
             zapisz(cel(), staryCel);
             pelnyDysk = std::make_unique<PelnyDysk>(30000);
         },
         nullptr, 0,
         "B:Błąd podczas przenoszenia danych z bufora - dysk jest pełny. Błąd podczas zapisu do "
         "pliku!",
         4, false, false},
        {"disk full during an appending delivery",
         [this] {
             basZmienne.dopisywanie = QStringLiteral("TAK");
             dyskPelnyPrzyDostawie();
         },
         nullptr, 0, "B:Zapis danych do plików - dysk jest pełny. Błąd podczas zapisu do pliku!", 4,
         false, false},
        {"disk full during a replacing delivery", [this] { dyskPelnyPrzyDostawie(); }, nullptr, 0,
         "B:Zapis danych do plików - dysk jest pełny. Błąd podczas zapisu do pliku!", 4, false,
         false},
        // Any other error of the delivery keeps the words for a name that fails.
        {"archive folder gone before the delivery",
         [this] {
             zapisz(cel(), staryCel);
             // The archive folder is removed once the backup starts, so the delivery fails on its
             // archive file.
             wKopii = std::make_unique<PodczasEtapu>(
                 kopiaZapasowa,
                 [this] { QDir(wRoboczym(QStringLiteral("KOLVEX.ARC"))).removeRecursively(); }, 0);
         },
         nullptr, 0, "B:Plik o podanej nazwie nie może zostać stworzony. Błędna nazwa pliku.. ", 4,
         false, false},
        {"journal is a FIFO",
         [this] {
             // A FIFO takes the journal's name; mkfifo must return 0 or the case is meaningless.
             ASSERT_EQ(
                 ::mkfifo(QFile::encodeName(wRoboczym(QStringLiteral("KOLVEX.JRN"))).constData(),
                          0600),
                 0);
         },
         nullptr, 0, "B:Odczyt Kolvara - dziennik odczytu ", 4, false, false},
        {"target is not a regular file",
         [this] { QFile::link(QStringLiteral("/dev/full"), cel()); }, nullptr, 0,
         "B:Odczyt Kolvara", 4, false, false},
        {"erase fails", [this] { sim->fault(QStringLiteral("erase")); }, nullptr, 0,
         "B:Błąd podczas kasowania pamięci. Błąd kasowania pamięci bufora!", 5, false, true},
    };
    for (const Awaria& a : awarie) {
        SCOPED_TRACE(a.nazwa);
        // Clears any fault left over from the previous case before filling.
        ASSERT_TRUE(sim->command(QStringLiteral("fault none")));
        ASSERT_TRUE(sim->fill(wzor(60000)));
        const QByteArray pamiec = sim->memory();
        // Each case starts on a fresh link.
        zamknijPolaczenie();
        // Resets all settings to their defaults, then sets only the folders and the speed index.
        basZmienne = BasZmienne{};
        basZmienne.katalogRoboczy = robocze.path();
        basZmienne.katalogProgramu = QStringLiteral(KV_BIN_DIR);
        basZmienne.indeksPredkosci = 4;
        // Wiping and recreating the working folder clears the archives, temporary file and target
        // left by the previous case.
        QDir(robocze.path()).removeRecursively();
        QDir().mkpath(robocze.path());
        if (a.przygotuj)
            a.przygotuj();
        dialogi->teksty.clear();
        // Kept until the end of the iteration so the watcher stays active for the whole readout.
        std::unique_ptr<PodczasEtapu> wstrzyknij;
        if (a.faultPodczas)
            wstrzyknij = std::make_unique<PodczasEtapu>(
                transfer, [&] { sim->fault(QString::fromLatin1(a.faultPodczas)); }, a.procent);

        odczytajPamiec();
        // Read before the resets below; these flags steer the later checks.
        const bool dyskPelny = pelnyDysk != nullptr;
        const bool wDostawie = wKopii != nullptr; // failed after the backup
        // Releasing the disk-full condition here lets the retry at the end of the iteration write
        // normally.
        pelnyDysk.reset();
        wKopii.reset();
        ASSERT_FALSE(dialogi->teksty.isEmpty());
        EXPECT_TRUE(dialogi->teksty.first().startsWith(QString::fromUtf8(a.blad)))
            << dialogi->teksty.join(u'|').toStdString();
        // Exactly one dialog, so a failure must not add a second message.
        EXPECT_EQ(dialogi->teksty.size(), 1) << dialogi->teksty.join(u'|').toStdString();
        if (a.kod >= 0) {
            EXPECT_EQ(kodWyniku, a.kod);
        }
        const bool fifo = QString::fromUtf8(a.nazwa).contains(QStringLiteral("FIFO"));
        // Only prepared failures with code 4 before the backup qualify here: the archive folder,
        // an unopenable target, or a target linked to /dev/full. Disk-full, delivery-stage and
        // FIFO cases are excluded.
        if (a.przygotuj && a.kod == 4 && !dyskPelny && !wDostawie && !fifo) {
            // A failed backup leaves its code in the result file at once.
            EXPECT_EQ(rsl(), QStringLiteral("04 - błąd przenoszenia danych\r\n"));
        }
        if (fifo) {
            EXPECT_TRUE(dialogi->teksty.first().endsWith(
                QStringLiteral(" nie jest zwykłym plikiem. Błąd otwarcia pliku")));
            // Not ours to remove: it stays, and nothing was read.
            EXPECT_TRUE(QFileInfo::exists(wRoboczym(QStringLiteral("KOLVEX.JRN"))));
            // The FIFO is removed so the retry can create a real journal.
            QFile::remove(wRoboczym(QStringLiteral("KOLVEX.JRN")));
        }
        // Faults are cleared first so the memory can be read back reliably.
        ASSERT_TRUE(sim->command(QStringLiteral("fault none")));
        EXPECT_EQ(sim->memory(), pamiec);
        // Only the "speed not restored" case keeps the temporary file, and it must hold everything
        // read.
        EXPECT_EQ(QFileInfo::exists(tymczasowy()), a.tymczasowyZostaje);
        if (a.tymczasowyZostaje) {
            EXPECT_EQ(czytaj(tymczasowy()), pamiec);
        }
        // Only the erase-failure case has completed both target and archive.
        if (a.plikiKompletne) {
            EXPECT_EQ(czytaj(cel()), pamiec);
            ASSERT_EQ(archiwa().size(), 1);
            EXPECT_EQ(czytaj(archiwa().first()), pamiec);
        } else {
            EXPECT_TRUE(archiwa().isEmpty()) << archiwa().join(u'|').toStdString();
            // (/dev/full reads as endless zeros: only a regular file is read back)
            if (QFileInfo(cel()).isFile()) {
                EXPECT_NE(czytaj(cel()), pamiec);
            }
        }
        // Appended or replaced, the earlier target is as it was.
        if (dyskPelny) {
            EXPECT_EQ(czytaj(cel()), staryCel);
            EXPECT_FALSE(QFileInfo::exists(cel() + QStringLiteral(".$$$")));
        }
        // The program stays usable: the next readout on the same link works.
        // A delivery whose erase failed is not delivered again.
        dialogi->teksty.clear();
        // The erase-failure case keeps its delivered target. Every other case drops the partial
        // one.
        if (!a.plikiKompletne)
            QFile::remove(cel());
        // Removes the folder or plain file that a case put at these names. Each call does nothing
        // when the name is absent.
        QDir(robocze.path()).rmdir(QStringLiteral("KOLVEX.DAT"));
        QFile::remove(wRoboczym(QStringLiteral("KOLVEX.ARC")));
        basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
        basZmienne.dopisywanie = QStringLiteral("NIE");
        // The retry on the same link must succeed fully and leave the device erased.
        odczytajPamiec();
        EXPECT_EQ(dialogi->teksty, QStringList{sukces});
        EXPECT_EQ(czytaj(cel()), pamiec);
        ASSERT_EQ(archiwa().size(), 1);
        EXPECT_EQ(czytaj(archiwa().first()), pamiec);
        EXPECT_EQ(sim->settings().used, 0u);
    }
}

// Whatever goes wrong, and whenever, the calls are somewhere: either the
// device still holds every record, or the target and the archive hold them all.
TEST_F(Odczyt, NoCallRecordIsEverLost) {
    struct Przypadek {
        const char* nazwa;
        std::function<void()> przygotuj;
        const char* faultPodczas; // injected during the transfer; nullptr: none
        int procent;
    };
    // Returns a setup action that injects fault f before the readout begins.
    const auto fault = [this](const char* f) {
        return [this, f] { sim->fault(QString::fromLatin1(f)); };
    };
    const Przypadek przypadki[] = {
        {"silent from the start", fault("silent"), nullptr, 0},
        {"silent mid-transfer", {}, "silent", 30},
        {"silent after the last byte", {}, "silent", 100},
        {"corrupt answers", fault("corrupt 0.3"), nullptr, 0},
        {"corrupt mid-transfer", {}, "corrupt 0.5", 40},
        {"garbage from the start", fault("garbage"), nullptr, 0},
        {"garbage mid-transfer", {}, "garbage", 50},
        {"line dropped", fault("drop 25000"), nullptr, 0},
        {"erase fails", fault("erase"), nullptr, 0},
        {"not ready", fault("notready"), nullptr, 0},
        {"speed never takes", fault("baud"), nullptr, 0},
        {"speed change fails mid-transfer", {}, "baud", 60},
        {"archive folder cannot be made",
         [this] { zapisz(wRoboczym(QStringLiteral("KOLVEX.ARC")), "plik"); }, nullptr, 0},
        {"target cannot be opened",
         [this] { QDir(robocze.path()).mkdir(QStringLiteral("KOLVEX.DAT")); }, nullptr, 0},
        {"disk full", [this] { QFile::link(QStringLiteral("/dev/full"), cel()); }, nullptr, 0},
        {"cancelled", {}, nullptr, 0},
    };
    // Set once for the whole loop. Cancellation is then driven through odpowiedzPytania instead of
    // button presses.
    basZmienne.bezEkranu = 1; // every dialog answers as its safe button would
    for (const Przypadek& p : przypadki) {
        // Every case runs in both replace and append modes.
        for (const char* tryb : {"NIE", "TAK"}) {
            SCOPED_TRACE(std::string(p.nazwa) + " " + tryb);
            ASSERT_TRUE(sim->command(QStringLiteral("fault none")));
            ASSERT_TRUE(sim->fill(wzor(60000, 9)));
            const QByteArray pamiec = sim->memory();
            zamknijPolaczenie();
            // Resets the stored connection handle together with the closed link.
            basZmienne.uchwytPolaczenia = 0;
            basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
            basZmienne.dopisywanie = QString::fromLatin1(tryb);
            QDir(robocze.path()).removeRecursively();
            QDir().mkpath(robocze.path());
            const QByteArray stary = wzor(3000, 1);
            const QString nazwa = QString::fromLatin1(p.nazwa);
            // Cases named "target…" or "disk…" put a directory or link at the target path, so no
            // old target file is written for them.
            const bool mialStary = !nazwa.startsWith(QStringLiteral("target")) &&
                                   !nazwa.startsWith(QStringLiteral("disk"));
            if (mialStary)
                zapisz(cel(), stary);
            if (p.przygotuj)
                p.przygotuj();
            std::unique_ptr<PodczasEtapu> wstrzyknij;
            if (p.faultPodczas)
                wstrzyknij = std::make_unique<PodczasEtapu>(
                    transfer, [&] { sim->fault(QString::fromLatin1(p.faultPodczas)); }, p.procent);
            // The answer is set only once the transfer shows. The cancel is therefore answered
            // mid-transfer, not at the start.
            if (nazwa == u"cancelled") //: "&Tak" to the question
                wstrzyknij = std::make_unique<PodczasEtapu>(
                    transfer, [] { basZmienne.odpowiedzPytania = QStringLiteral("TAK"); });

            odczytajPamiec();

            ASSERT_TRUE(sim->command(QStringLiteral("fault none")));
            // The invariant: either the device still holds everything, or the files do.
            const bool wUrzadzeniu = sim->memory() == pamiec;
            bool wPlikach = false;
            if (QFileInfo(cel()).isFile() && !archiwa().isEmpty()) {
                const QByteArray docelowy = czytaj(cel());
                // The files count only if the last archive equals the memory, and the target
                // equals it (replace) or ends with it (append).
                wPlikach = czytaj(archiwa().last()) == pamiec &&
                           (tryb[0] == 'T' ? docelowy.endsWith(pamiec) : docelowy == pamiec);
            }
            EXPECT_TRUE(wUrzadzeniu || wPlikach);
            // A readout that failed leaves nothing half-done in the archive.
            if (!wPlikach) {
                // A readout that is not complete in the files leaves no archive at all.
                EXPECT_TRUE(archiwa().isEmpty()) << archiwa().join(u'|').toStdString();
            }
            // An appended target never keeps a partial readout.
            if (QFileInfo(cel()).isFile() && tryb[0] == 'T' && !wPlikach && mialStary) {
                EXPECT_EQ(czytaj(cel()), stary);
            }
        }
    }
}

// Real clicks on the main window while a real readout runs: a second readout
// (a double click), the erase, the program settings and the window's close
// start nothing under it; F1 and the cancel question stay usable.
TEST_F(Odczyt, OneOperationAtATimeWhileAReadoutRuns) {
    ASSERT_TRUE(sim->fill(wzor(400000)));
    const QByteArray pamiec = sim->memory();
    // A real main window, shown, receives the clicks.
    auto& glowne = okno<frmMenuGlowne>();
    glowne.show();
    // If the settings or decision dialogs open, they answer "cmdAnuluj".
    dialogi->przyciski.insert(QStringLiteral("diaUstawieniaProgramu"), QStringLiteral("cmdAnuluj"));
    dialogi->przyciski.insert(QStringLiteral("diaOkienkoDecyzyjne"), QStringLiteral("cmdAnuluj"));
    bool wylaczone = false;
    PodczasEtapu klikniecia(
        transfer,
        [&] {
            // A double click plus repeated clicks on every operation. None may start a second
            // operation.
            QTest::mouseDClick(glowne.Odczyt, Qt::LeftButton);
            QTest::mouseClick(glowne.Odczyt, Qt::LeftButton);
            QTest::mouseClick(glowne.Kasowanie, Qt::LeftButton);
            QTest::mouseClick(glowne.Ustawienia_p, Qt::LeftButton);
            QTest::mouseClick(glowne.Ustawienia_t, Qt::LeftButton);
            QTest::mouseClick(glowne.Ilosc, Qt::LeftButton);
            // A click queued before the buttons went off is ignored as well.
            glowne.Odczyt_Click();
            wylaczone = !glowne.Odczyt->isEnabled() && !glowne.Kasowanie->isEnabled() &&
                        !glowne.Ustawienia_p->isEnabled() && !glowne.Koniec->isEnabled();
            // F1 still opens the help.
            QTest::keyClick(&okno<diaProgressBar>(), Qt::Key_F1);
            // Closing the window asks the cancel question; "Nie" lets the readout finish.
            glowne.close();
            EXPECT_TRUE(okno<diaPytanie>().isVisible());
            kvtest::pressButton(&okno<diaPytanie>(), QStringLiteral("cmdNie"));
            EXPECT_TRUE(glowne.isVisible());
        },
        5);
    // The readout runs inside this click's handler, so the assertions below see its finished
    // state.
    QTest::mouseClick(glowne.Odczyt, Qt::LeftButton);
    ASSERT_TRUE(klikniecia.zrobione);
    EXPECT_TRUE(wylaczone);
    EXPECT_EQ(dialogi->teksty, QStringList{sukces});
    EXPECT_EQ(czytaj(cel()), pamiec);
    ASSERT_EQ(archiwa().size(), 1);
    EXPECT_EQ(czytaj(archiwa().first()), pamiec);
    // Exactly one erase proves that none of the extra clicks ran another operation.
    EXPECT_EQ(sim->stat(QStringLiteral("erases")), 1);
    // F1 opened the help through url.
    EXPECT_FALSE(url.otwarte.isEmpty());
    // The close asked for meanwhile is carried out once the readout has ended.
    EXPECT_FALSE(glowne.isVisible());
    // The buttons are enabled again once the readout finishes.
    EXPECT_TRUE(glowne.Odczyt->isEnabled());
}

// "&Tak" to the cancel question during the backup or the delivery stops the
// readout there: the delivery is undone, the device is not erased, 03.
TEST_F(Odczyt, CancelDuringBackupOrDeliveryUndoesItAndKeepsTheDevice) {
    const QByteArray stary = wzor(7000, 2);
    // Each stage is tried in both append and replace modes.
    for (const QString& etap : {kopiaZapasowa, QStringLiteral("Zapis danych do plików")}) {
        for (const char* tryb : {"TAK", "NIE"}) {
            SCOPED_TRACE(etap.toStdString() + " " + tryb);
            ASSERT_TRUE(sim->fill(wzor(60000, 4)));
            const QByteArray pamiec = sim->memory();
            zapisz(cel(), stary);
            // Starts each pass without the previous pass's backup.
            QFile::remove(kopia());
            basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
            basZmienne.dopisywanie = QString::fromLatin1(tryb);
            kodWyniku = 0;
            dialogi->teksty.clear();
            // Cancels at the first percent of the chosen stage.
            PodczasEtapu przerwij(etap, [] {
                okno<diaProgressBar>().cmdPrzerwij->click();
                kvtest::pressButton(&okno<diaPytanie>(), QStringLiteral("cmdTak"));
            });
            odczytajPamiec();
            ASSERT_TRUE(przerwij.zrobione);
            EXPECT_EQ(dialogi->teksty, QStringList{QStringLiteral(
                                           "I:Przenoszenie danych przerwane przez użytkownika.")});
            EXPECT_EQ(kodWyniku, 3);
            EXPECT_EQ(sim->memory(), pamiec);
            EXPECT_EQ(sim->stat(QStringLiteral("erases")), 0);
            // The target is restored to its old content even if the delivery had started.
            EXPECT_EQ(czytaj(cel()), stary);
            EXPECT_TRUE(archiwa().isEmpty()) << archiwa().join(u'|').toStdString();
            EXPECT_FALSE(QFileInfo::exists(tymczasowy()));
            // The journal and both .$$$ working files are gone as well.
            EXPECT_FALSE(QFileInfo::exists(wRoboczym(QStringLiteral("KOLVEX.JRN"))));
            EXPECT_FALSE(QFileInfo::exists(cel() + QStringLiteral(".$$$")));
            EXPECT_FALSE(QFileInfo::exists(kopia() + QStringLiteral(".$$$")));
        }
    }
}

// Only the file name's letter case is folded: the working folder and the
// folders of the configured name are used exactly as given.
TEST_F(Odczyt, FoldersOfTheTargetKeepTheirLetterCase) {
    const QByteArray obcy = wzor(500, 8);
    // Two folders whose names differ only in letter case both exist, and the upper-case one holds
    // foreign data.
    QDir(robocze.path()).mkdir(QStringLiteral("dane"));
    QDir(robocze.path()).mkdir(QStringLiteral("DANE"));
    zapisz(wRoboczym(QStringLiteral("DANE/KOLVEX.DAT")), obcy);
    ASSERT_TRUE(sim->fill(wzor(5000, 3)));
    QByteArray pamiec = sim->memory();
    basZmienne.plikDocelowy = QStringLiteral("dane/KOLVEX.DAT");
    odczytajPamiec();
    EXPECT_EQ(dialogi->teksty, QStringList{sukces});
    EXPECT_EQ(czytaj(wRoboczym(QStringLiteral("dane/KOLVEX.DAT"))), pamiec);
    // The upper-case folder's file is untouched, and no backup appears there.
    EXPECT_EQ(czytaj(wRoboczym(QStringLiteral("DANE/KOLVEX.DAT"))), obcy);
    EXPECT_FALSE(QFileInfo::exists(wRoboczym(QStringLiteral("DANE/kolvex.bak"))));

    // A working folder whose name changes in upper case.
    const QString strasse = wRoboczym(QStringLiteral("Straße"));
    ASSERT_TRUE(QDir().mkpath(strasse));
    basZmienne.katalogRoboczy = strasse;
    basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
    ASSERT_TRUE(sim->fill(wzor(5000, 5)));
    pamiec = sim->memory();
    dialogi->teksty.clear();
    odczytajPamiec();
    EXPECT_EQ(dialogi->teksty, QStringList{sukces});
    EXPECT_EQ(czytaj(QDir(strasse).filePath(QStringLiteral("KOLVEX.DAT"))), pamiec);
}

// The target the viewer is started on is the file delivered, whatever the
// letter case of its existing name.
TEST_F(Odczyt, ViewerGetsTheFileActuallyDelivered) {
    const QString znacznik = przegladarkaZastepcza();
    basZmienne.automatycznyPrzeglad = QStringLiteral("TAK");
    basZmienne.dopisywanie = QStringLiteral("TAK");
    // An existing lower-case file. The configured name is upper case.
    const QString maly = wRoboczym(QStringLiteral("kolvex.dat"));
    zapisz(maly, "stare;");
    ASSERT_TRUE(sim->fill(wzor(3000)));
    const QByteArray pamiec = sim->memory();
    odczytajPamiec();
    EXPECT_EQ(dialogi->teksty, QStringList{sukces});
    // The readout is appended to the existing lower-case file.
    EXPECT_EQ(czytaj(maly), QByteArray("stare;") + pamiec);
    // No separate upper-case file is created.
    EXPECT_FALSE(QFileInfo::exists(cel()));
    ASSERT_TRUE(kvtest::waitFor([&] { return QFileInfo::exists(znacznik); }));
    EXPECT_TRUE(kvtest::waitFor(
        [&] { return czytaj(znacznik).trimmed() == QFileInfo(maly).absoluteFilePath().toUtf8(); }));
}

// Targets a readout refuses: the program's own files, programs, and what is
// not a regular file (a FIFO would hang the delivery for ever).
TEST_F(Odczyt, OwnFilesProgramsAndNonRegularFilesAreRefusedAsTarget) {
    const QString fifo = wRoboczym(QStringLiteral("rura"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A copy of the simulator binary stands as a program file in the working folder.
    QFile::copy(QStringLiteral(KV_BIN_DIR "/kolvar-sim"), wRoboczym(QStringLiteral("program")));
    zapisz(wRoboczym(QStringLiteral("KOLVEX.INI")), "");
    // The settings under another name: a hard link is the same file.
    ASSERT_EQ(::link(QFile::encodeName(wRoboczym(QStringLiteral("KOLVEX.INI"))).constData(),
                     QFile::encodeName(wRoboczym(QStringLiteral("INNA.DAT"))).constData()),
              0);
    ASSERT_TRUE(sim->fill(wzor(4000)));
    const QByteArray pamiec = sim->memory();
    // The last two entries are absolute paths, which QDir::filePath leaves unchanged.
    for (const char* nazwa :
         {"KOLVEX.INI", "kolvex.rsl", "KOLVTEMP.$$$", "KOLVEX.JRN", "rura", "program", "INNA.DAT",
          KV_BIN_DIR "/kolvex", KV_BIN_DIR "/libkolvex.so"}) {
        SCOPED_TRACE(nazwa);
        const QString sciezka = QDir(robocze.path()).filePath(QString::fromUtf8(nazwa));
        // Records the content before the readout, for regular files only.
        const QByteArray przed = QFileInfo(sciezka).isFile() ? czytaj(sciezka) : QByteArray();
        basZmienne.plikDocelowy = QString::fromUtf8(nazwa);
        kodWyniku = 0;
        dialogi->teksty.clear();
        odczytajPamiec();
        ASSERT_EQ(dialogi->teksty.size(), 1);
        EXPECT_TRUE(dialogi->teksty.first().startsWith(
            QStringLiteral("B:Odczyt Kolvara - niedozwolony plik docelowy")))
            << dialogi->teksty.first().toStdString();
        // Every refused target gives code 4, keeps the device memory and creates no archive.
        EXPECT_EQ(kodWyniku, 4);
        EXPECT_EQ(sim->memory(), pamiec);
        if (QFileInfo(sciezka).isFile()) {
            EXPECT_EQ(czytaj(sciezka), przed);
        }
        EXPECT_TRUE(archiwa().isEmpty());
    }
}

// A symlinked target is written where it points, and stays a link; a link
// into a program or a system type is refused like the file itself.
TEST_F(Odczyt, SymlinkedTargetIsWrittenWhereItPointsAndKeptALink) {
    // The real data file lives outside the working folder, reached only through the link.
    QTemporaryDir inny;
    ASSERT_TRUE(inny.isValid());
    const QString dane = inny.filePath(QStringLiteral("DANE.DAT"));
    ASSERT_TRUE(QFile::link(dane, cel()));
    const QByteArray stary = wzor(2500, 6);
    for (const char* tryb : {"TAK", "NIE"}) {
        SCOPED_TRACE(tryb);
        // The old content is rewritten before each mode.
        zapisz(dane, stary);
        ASSERT_TRUE(sim->fill(wzor(9000, 7)));
        const QByteArray pamiec = sim->memory();
        basZmienne.dopisywanie = QString::fromLatin1(tryb);
        basZmienne.plikDocelowy = QStringLiteral("KOLVEX.DAT");
        dialogi->teksty.clear();
        odczytajPamiec();
        EXPECT_EQ(dialogi->teksty, QStringList{sukces});
        // The link itself is not replaced by a regular file.
        EXPECT_TRUE(QFileInfo(cel()).isSymLink());
        EXPECT_EQ(QFileInfo(cel()).symLinkTarget(), dane);
        EXPECT_EQ(czytaj(dane), tryb[0] == 'T' ? stary + pamiec : pamiec);
        // The backup holds the old content of the file the link points to.
        EXPECT_EQ(czytaj(kopia()), stary);
        // No temporary or backup file appears beside the linked file, hidden ones included.
        EXPECT_EQ(QDir(inny.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("DANE.DAT")});
    }

    const QString skrypt = inny.filePath(QStringLiteral("skrypt"));
    zapisz(skrypt, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(skrypt, QFile::permissions(skrypt) | QFileDevice::ExeOwner);
    const QString ustawienia = inny.filePath(QStringLiteral("USTAW.INI"));
    zapisz(ustawienia, "x=1\r\n");
    ASSERT_TRUE(sim->fill(wzor(3000, 8)));
    const QByteArray pamiec = sim->memory();
    for (const QString& dokad : {skrypt, ustawienia}) {
        SCOPED_TRACE(dokad.toStdString());
        const QByteArray przed = czytaj(dokad);
        // The target link is pointed at the script, then at the settings file.
        QFile::remove(cel());
        ASSERT_TRUE(QFile::link(dokad, cel()));
        basZmienne.dopisywanie = QStringLiteral("TAK");
        kodWyniku = 0;
        dialogi->teksty.clear();
        odczytajPamiec();
        ASSERT_EQ(dialogi->teksty.size(), 1);
        EXPECT_TRUE(dialogi->teksty.first().startsWith(
            QStringLiteral("B:Odczyt Kolvara - niedozwolony plik docelowy")))
            << dialogi->teksty.first().toStdString();
        EXPECT_EQ(kodWyniku, 4);
        // Neither file the link points to is modified.
        EXPECT_EQ(czytaj(dokad), przed);
        EXPECT_EQ(sim->memory(), pamiec);
    }
}

// The keep-alive must not talk to the device while the transfer's thread
// does; it is back on once the link is free.
TEST_F(Odczyt, KeepAliveIsOffDuringTheTransfer) {
    auto& glowne = okno<frmMenuGlowne>();
    // The keep-alive timer is running before the readout starts.
    glowne.timStay->start(); // as after an earlier operation
    ASSERT_TRUE(sim->fill(wzor(200000)));
    bool sprawdzone = false;
    bool wlaczony = true;
    PodczasEtapu wTrakcie(transfer, [&] {
        sprawdzone = true;
        // Sampled while the transfer stage is showing.
        wlaczony = glowne.timStay->isActive();
    });
    odczytajPamiec();
    ASSERT_TRUE(sprawdzone);
    EXPECT_FALSE(wlaczony);
    EXPECT_EQ(dialogi->teksty, QStringList{sukces});
    // The keep-alive is running again after the readout.
    EXPECT_TRUE(glowne.timStay->isActive());
}
