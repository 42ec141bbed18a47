// Printing to an ASCII file and to a port in text mode: the bytes, the questions,
// the failures, and what the print takes from the list while it runs.
#include "Raport.h"
#include "Wydruk.h"
#include "druk_fixture.h"
#include "frmOpcje_Drukarki.h"
#include "frmProgress.h"
#include "kvtext.h"
#include "modal.h"
#include "pelnydysk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QByteArray CRLF("\r\n");
const QByteArray inicjacja("\x1b\x40\x1b\x30\x1b\x50\x1b\x70\x30\x1b\x0f\x1b\x0a", 13);

QByteArray wydruk(const QList<QByteArray>& linie) {
    QByteArray b = CRLF + CRLF;
    for (const QByteArray& l : linie)
        b += l + CRLF;
    return b + CRLF + kv::toAnsi(tekstStopki()) + CRLF;
}

QString pytanie(int linii) {
    return QStringLiteral("Liczba linii do wydruku : %1\rLiczba stron wydruku   : 0\r"
                          "Czy kontynuować?")
        .arg(linii);
}

// A pseudo-terminal: the test reads what the viewer writes to its other end.
struct Terminal {
    int glowny = -1;
    QString nazwa;
    Terminal() {
        glowny = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(glowny);
        unlockpt(glowny);
        nazwa = QString::fromLocal8Bit(ptsname(glowny));
        fcntl(glowny, F_SETFL, O_NONBLOCK);
    }
    ~Terminal() { close(glowny); }
    QByteArray czytaj() {
        QByteArray b;
        char buf[4096];
        ssize_t n;
        while ((n = read(glowny, buf, sizeof buf)) > 0)
            b.append(buf, n);
        return b;
    }
};

// The stand-in engine's made-up lines "linia 0000000"...; none marked.
void sztuczneLinie(int32_t liczba) {
    FAKE_SetLines(liczba);
    int32_t n = 0;
    ASSERT_EQ(Raport::Filter(X.uchwytRaportu, QString(), &n), 0);
    X.liczbaLinii = n;
    X.zaznaczenia = QVector<bool>(n, false);
}

} // namespace

using Ascii = DrukTest;

TEST_F(Ascii, TwoLinesTrimmedBetweenTheHeadAndTheFooter) {
    auto okno = start({"  pierwsza  ", "druga \xb3\xf3"
                                       "d\x9f"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    const QString plik = folder() + QStringLiteral("/wynik.txt");
    Dialogi d;
    d.zapiszJako(plik);
    d.przycisk(QStringLiteral("Yes"));
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty, QStringList{pytanie(2)});
    EXPECT_EQ(d.tytuly, QStringList{QStringLiteral("Vidora")});
    EXPECT_EQ(tresc(plik), wydruk({"pierwsza", "druga \xb3\xf3"
                                               "d\x9f"}));
    EXPECT_EQ(X.plikRaportu, plik);
    EXPECT_FALSE(X.drukowanie);
    EXPECT_FALSE(frmProgress::okno(okno.get())->isVisible());
}

TEST_F(Ascii, MarkedLinesOnlyAndNoMarkMeansAll) {
    struct Przypadek {
        QVector<bool> znaki;
        QList<QByteArray> oczekiwane;
    };
    const QList<Przypadek> przypadki = {
        {{}, {"a", "b", "c", "d"}},
        {{false, false, false, false}, {"a", "b", "c", "d"}},
        {{false, true, false, true}, {"b", "d"}},
        // Marks beyond the line count are no lines.
        {{true, false, false, false, true, true}, {"a"}},
    };
    auto okno = start({"a", "b", "c", "d"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    int i = 0;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(i);
        const QString plik = folder() + QStringLiteral("/r%1.txt").arg(i++);
        X.zaznaczenia = p.znaki;
        EXPECT_EQ(doPliku(*okno, plik), QStringList{pytanie(p.oczekiwane.size())});
        EXPECT_EQ(tresc(plik), wydruk(p.oczekiwane));
    }
}

TEST_F(Ascii, AnExistingFileIsReplacedOnlyAfterYes) {
    auto okno = start({"nowa"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    const QString plik = folder() + QStringLiteral("/Raport.txt");
    zapisz(plik, "stare\r\n");
    doPliku(*okno, plik, QStringLiteral("No"));
    EXPECT_EQ(tresc(plik), QByteArray("stare\r\n"));
    // Cancelled Save As: no question, nothing written.
    EXPECT_TRUE(doPliku(*okno, QString()).isEmpty());
    EXPECT_EQ(tresc(plik), QByteArray("stare\r\n"));
    doPliku(*okno, plik);
    EXPECT_EQ(tresc(plik), wydruk({"nowa"}));
}

TEST_F(Ascii, AFullDiskIsReportedAndKeepsTheOldFile) {
    QList<QByteArray> linie;
    for (int i = 0; i < 3000; ++i)
        linie << QByteArray("linia raportu numer ") + QByteArray::number(i);
    auto okno = start(linie);
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    const QString plik = folder() + QStringLiteral("/Raport.txt");
    zapisz(plik, "stare\r\n");
    QStringList teksty;
    {
        PelnyDysk pelny(20000);
        teksty = doPliku(*okno, plik, QStringLiteral("Yes"), 1);
    }
    ASSERT_EQ(teksty.size(), 2);
    EXPECT_TRUE(teksty[1].startsWith(QStringLiteral("Dysk jest pełny"))) << teksty[1].toStdString();
    EXPECT_EQ(tresc(plik), QByteArray("stare\r\n"));
    // No half-written file is left beside it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Raport.txt")});
}

// Save As opens in the folder the user saved in last, with the proposed name.
TEST_F(Ascii, SaveAsOpensWhereTheLastFileWent) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    const QString inny = folder() + QStringLiteral("/inny");
    ASSERT_TRUE(QDir().mkpath(inny));
    doPliku(*okno, inny + QStringLiteral("/pierwszy.txt"));
    ASSERT_TRUE(QFile::exists(inny + QStringLiteral("/pierwszy.txt")));
    QString katalogDialogu;
    QString nazwa;
    Dialogi d;
    d.dalej([&](QWidget* w) {
        auto* plik = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(plik);
        katalogDialogu = plik->directory().absolutePath();
        nazwa = plik->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        plik->reject();
    });
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_EQ(katalogDialogu, QDir(inny).absolutePath());
    EXPECT_EQ(nazwa, QStringLiteral("Raport.txt"));
}

TEST_F(Ascii, AFileThatCannotBeCreatedIsReported) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    const QString plik = folder() + QStringLiteral("/brak/Raport.txt");
    const QStringList teksty = doPliku(*okno, plik, QStringLiteral("Yes"), 1);
    ASSERT_EQ(teksty.size(), 2);
    EXPECT_EQ(teksty[1], QStringLiteral("Nie odnaleziono pliku ") + plik + QChar(13));
    EXPECT_FALSE(QFile::exists(plik));
}

using Port = DrukTest;

TEST_F(Port, InnyOnATerminalGetsTheInitialisationAndTheLinesTrimmed) {
    Terminal t;
    auto okno = start({"   z odstepami   ", "druga"});
    ASSERT_TRUE(okno);
    cel(*okno, PORT);
    Dialogi d;
    d.port(3, QStringLiteral("  ") + t.nazwa + QStringLiteral("  "), QStringLiteral("cmdDrukuj"));
    d.przycisk(QStringLiteral("Yes"));
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty, QStringList{pytanie(2)});
    EXPECT_EQ(X.portDrukarki, t.nazwa);
    QByteArray odebrane;
    // The terminal passes the bytes as they are: no CR added before LF.
    kvtest::waitFor([&] {
        odebrane += t.czytaj();
        return odebrane.size() >= (inicjacja + wydruk({"z odstepami", "druga"})).size();
    });
    EXPECT_EQ(odebrane, inicjacja + wydruk({"z odstepami", "druga"}));

    // The next print offers "Inny" with the text as typed, blanks included.
    Dialogi d2;
    d2.port(-1, QString(), QStringLiteral("cmdAnuluj"));
    okno->cmdDrukuj->click();
    EXPECT_EQ(d2.opcjaPortu, 3);
    EXPECT_EQ(d2.tekstPortu, QStringLiteral("  ") + t.nazwa + QStringLiteral("  "));
    EXPECT_TRUE(d2.teksty.isEmpty());
}

TEST_F(Port, ANameTypedInIsUsedTrimmedAsAFile) {
    const QString przedtem = QDir::currentPath();
    QDir::setCurrent(folder());
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, PORT);
    // "Inny" is used as typed, even when it reads like a port of the options.
    for (const QString& wpisany : {QStringLiteral("  COM2  "), QStringLiteral("lpt1")}) {
        SCOPED_TRACE(wpisany.toStdString());
        Dialogi d;
        d.port(3, wpisany, QStringLiteral("cmdDrukuj"));
        d.przycisk(QStringLiteral("No"));
        okno->cmdDrukuj->click();
        EXPECT_EQ(X.portDrukarki, wpisany.trimmed());
        // Answered No: the port has had its initialisation only.
        EXPECT_EQ(tresc(folder() + u'/' + wpisany.trimmed()), inicjacja);
    }
    QDir::setCurrent(przedtem);
}

TEST_F(Port, TheFirstPrintWithoutChoosingGoesToLpt1) {
    if (QFile::exists(QStringLiteral("/dev/lp0")))
        GTEST_SKIP() << "a parallel port is there";
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, PORT);
    Dialogi d;
    d.port(-1, QString(), QStringLiteral("cmdDrukuj"));
    d.przycisk(QStringLiteral("OK"));
    okno->cmdDrukuj->click();
    EXPECT_EQ(d.opcjaPortu, 0);
    EXPECT_EQ(d.tekstPortu, QStringLiteral("LPT4"));
    EXPECT_EQ(X.portDrukarki, QStringLiteral("lpt1"));
    EXPECT_EQ(d.teksty, QStringList{QStringLiteral("Błąd zapisu do urządzenia :lpt1")});
    // A missing port is not made into a file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/lp0")));
}

TEST_F(Port, CancelCloseBoxAndEscEndThePrintBeforeAnythingIsOpened) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, PORT);
    const QString plik = folder() + QStringLiteral("/port");
    for (const QString& jak :
         {QStringLiteral("cmdAnuluj"), QStringLiteral("zamknij"), QStringLiteral("Esc")}) {
        SCOPED_TRACE(jak.toStdString());
        Dialogi d;
        d.port(3, plik, jak);
        okno->cmdDrukuj->click();
        EXPECT_TRUE(d.wszystkie());
        EXPECT_EQ(frmOpcje_Drukarki::okno(okno.get())->result(), QDialog::Rejected);
        EXPECT_TRUE(d.teksty.isEmpty());
        EXPECT_FALSE(QFile::exists(plik));
        EXPECT_FALSE(frmOpcje_Drukarki::okno(okno.get())->isVisible());
    }
}

TEST_F(Port, AFailingOrBlockedPortIsReportedAndTheWindowStaysAlive) {
    QList<QByteArray> linie;
    for (int i = 0; i < 20000; ++i)
        linie << QByteArray("linia do drukarki numer ") + QByteArray::number(i);
    auto okno = start(linie);
    ASSERT_TRUE(okno);
    cel(*okno, PORT);
    X.czasPortu = 300;
    Terminal zablokowany;
    struct Przypadek {
        QString port;
        bool pytanie; // /dev/full refuses already the initialisation, before the question
    };
    for (const Przypadek& p :
         {Przypadek{QStringLiteral("/dev/full"), false}, Przypadek{zablokowany.nazwa, true}}) {
        SCOPED_TRACE(p.port.toStdString());
        int tiki = 0;
        QTimer zywe;
        QObject::connect(&zywe, &QTimer::timeout, [&] { ++tiki; });
        Dialogi d;
        d.port(3, p.port, QStringLiteral("cmdDrukuj"));
        if (p.pytanie)
            d.przycisk(QStringLiteral("Yes"));
        d.przycisk(QStringLiteral("OK"));
        naPokazanie(QStringLiteral("frmProgress"), [&](QWidget*) { zywe.start(10); });
        okno->cmdDrukuj->click();
        EXPECT_TRUE(d.wszystkie());
        ASSERT_FALSE(d.teksty.isEmpty());
        EXPECT_EQ(d.teksty.constLast(), QStringLiteral("Błąd zapisu do urządzenia :") + p.port);
        EXPECT_FALSE(X.drukowanie);
        // While the port was blocked the windows kept working.
        if (p.pytanie) {
            EXPECT_GT(tiki, 3);
        }
    }
}

TEST_F(Port, CancelIsNoticedWhileThePortTakesNothing) {
    auto okno = start({"a", "b", "c"});
    ASSERT_TRUE(okno);
    cel(*okno, PORT);
    // A pipe whose reader takes nothing and which is full already: the progress
    // window still answers, long before the port's time limit.
    X.czasPortu = 600000;
    const QString rura = folder() + QStringLiteral("/rura");
    ASSERT_EQ(mkfifo(QFile::encodeName(rura).constData(), 0600), 0);
    const int czytelnik = open(QFile::encodeName(rura).constData(), O_RDONLY | O_NONBLOCK);
    const int pisarz = open(QFile::encodeName(rura).constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(czytelnik, 0);
    ASSERT_GE(pisarz, 0);
    const QByteArray blok(4096, 'x');
    while (write(pisarz, blok.constData(), blok.size()) > 0) {
    }
    Dialogi d;
    d.port(3, rura, QStringLiteral("cmdDrukuj"));
    naPokazanie(QStringLiteral("frmProgress"), [](QWidget* postep) {
        postep->findChild<QPushButton*>(QStringLiteral("cmdAnuluj"))->click();
    });
    QElapsedTimer zegar;
    zegar.start();
    okno->cmdDrukuj->click();
    EXPECT_LT(zegar.elapsed(), 300000);
    EXPECT_TRUE(d.wszystkie());
    // The initialisation did not go through: the print ends there, with no message.
    EXPECT_TRUE(d.teksty.isEmpty());
    EXPECT_TRUE(X.przerwanieWydruku);
    EXPECT_FALSE(X.drukowanie);
    close(pisarz);
    close(czytelnik);
}

using Druk = DrukTest;

TEST_F(Druk, EngineErrorsEndTheLinesButNotTheFooter) {
    auto okno = start({"a", "b"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    {
        // A fault of the engine on a line: its message, then the footer.
        FAKE_FailLine(1, VRL_ERR_DISK);
        const QString plik = folder() + QStringLiteral("/r0.txt");
        const QStringList teksty = doPliku(*okno, plik, QStringLiteral("Yes"), 1);
        FAKE_FailLine(0, 0);
        ASSERT_EQ(teksty.size(), 2);
        EXPECT_EQ(teksty[1], QStringLiteral("Błąd operacji dyskowych.") + QChar(13));
        EXPECT_EQ(tresc(plik), wydruk({"a"}));
    }
    {
        // More lines than the engine has: past its end it answers a status
        // without a message; the lines end there, the footer follows.
        X.liczbaLinii = 4;
        const QString plik = folder() + QStringLiteral("/r1.txt");
        const QStringList teksty = doPliku(*okno, plik);
        EXPECT_EQ(teksty, QStringList{pytanie(4)});
        EXPECT_EQ(tresc(plik), wydruk({"a", "b"}));
    }
    {
        // A status without a message of its own still ends the lines.
        const int32_t uchwyt = X.uchwytRaportu;
        X.uchwytRaportu = 99;
        const QString plik = folder() + QStringLiteral("/r2.txt");
        const QStringList teksty = doPliku(*okno, plik);
        X.uchwytRaportu = uchwyt;
        EXPECT_EQ(teksty, QStringList{pytanie(4)});
        EXPECT_EQ(tresc(plik), wydruk({}));
    }
}

TEST_F(Druk, AFilterThatMatchedNothingPrintsNothing) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    // The list counts one line when the filter matched none.
    X.liczbaLinii = 1;
    FAKE_SetLines(0);
    int32_t liczba = 0;
    ASSERT_EQ(Raport::Filter(X.uchwytRaportu, QStringLiteral("nic"), &liczba), 0);
    Dialogi d;
    d.przycisk(QStringLiteral("OK"));
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty, QStringList{QStringLiteral("Brak linii do wydruku.")});
}

TEST_F(Druk, FewMarkedLinesStillFillTheBar) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    sztuczneLinie(100000);
    X.zaznaczenia[5] = X.zaznaczenia[50001] = X.zaznaczenia[99999] = true;
    EXPECT_EQ(doPliku(*okno, folder() + QStringLiteral("/r.txt")), QStringList{pytanie(3)});
    EXPECT_EQ(frmProgress::okno(okno.get())->prgBar->value(), 100);
    EXPECT_EQ(tresc(folder() + QStringLiteral("/r.txt")),
              wydruk({"linia 0000005", "linia 0050001", "linia 0099999"}));
}

TEST_F(Druk, DuringAPrintOnlyCancelActs) {
    auto okno = start({"a"});
    ASSERT_TRUE(okno);
    cel(*okno, ASCII);
    sztuczneLinie(3000000);
    const QString plik = folder() + QStringLiteral("/r.txt");
    Dialogi d;
    d.zapiszJako(plik);
    d.przycisk(QStringLiteral("Yes"));
    bool modalne = false;
    naPokazanie(QStringLiteral("frmProgress"), [&](QWidget* postep) {
        // The rest of the program is closed to the user while the print runs.
        modalne = QApplication::activeModalWidget() == postep;
        okno->cmdDrukuj->click();
        okno->close();
        X.liczbaLinii = 3;
        X.zaznaczenia = {true, false, false};
        // Cancel once some lines are out, however slow the machine is.
        auto* czekaj = new QTimer(postep);
        QObject::connect(czekaj, &QTimer::timeout, postep, [postep, czekaj] {
            if (postep->findChild<QProgressBar*>()->value() <=
                postep->findChild<QProgressBar*>()->minimum())
                return;
            czekaj->stop();
            postep->findChild<QPushButton*>(QStringLiteral("cmdAnuluj"))->click();
        });
        czekaj->start(10);
    });
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_TRUE(modalne);
    // One question only: the second "&Drukuj" did nothing; the close was refused.
    EXPECT_EQ(d.teksty, QStringList{pytanie(3000000)});
    EXPECT_TRUE(okno->isVisible());
    EXPECT_FALSE(okno->zakonczony());
    EXPECT_TRUE(wywolania(QStringLiteral("C")).isEmpty());
    // Cancelled: the lines so far, in the order of the list taken at the start, no footer.
    const QList<QByteArray> wiersze = tresc(plik).split('\n');
    ASSERT_GT(wiersze.size(), 10);
    EXPECT_LT(wiersze.size(), 3000000);
    EXPECT_EQ(wiersze[2], QByteArray("linia 0000000\r"));
    EXPECT_EQ(wiersze[5], QByteArray("linia 0000003\r"));
    EXPECT_FALSE(tresc(plik).contains(kv::toAnsi(tekstStopki())));
    EXPECT_FALSE(X.drukowanie);
    EXPECT_FALSE(frmProgress::okno(okno.get())->isVisible());
}
