// The main window, start-up and ending, the About window, the viewer start and F1.
#include "kolvex_test.h"

#include "DiaKoniec.h"
#include "basKonfiguracjaSave.h"
#include "basWysylka.h"
#include "basZmienne.h"
#include "diaBlad.h"
#include "diaInformacja.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"
#include "diaUstawieniaProgramu.h"
#include "frmAbout.h"
#include "frmMenuGlowne.h"
#include "kvinstance.h"
#include "kvtext.h"
#include "simfixture.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <csignal>

namespace {

// Makes the current directory a folder of the test's for as long as it lives.
struct BiezacyKatalog {
    // Member initializers run before the constructor body, so this captures the folder that was
    // current before the switch, and the destructor goes back to it.
    QString poprzedni = QDir::currentPath();
    explicit BiezacyKatalog(const QString& k) { QDir::setCurrent(k); }
    ~BiezacyKatalog() { QDir::setCurrent(poprzedni); }
};

// An executable shell script.
void skrypt(const QString& sciezka, const QByteArray& tresc) {
    QFile f(sciezka);
    // A fatal assertion in a void helper returns from the helper only, not from the test. A failed
    // open leaves no script, and the caller carries on without it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The "#!/bin/sh" line is added here, so callers pass only the body. The script then runs
    // under sh whatever its name is.
    f.write("#!/bin/sh\n" + tresc);
    f.close();
    // The owner needs the execute bit, or QProcess cannot start the file directly as a program.
    QFile::setPermissions(sciezka, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs an action that is expected to raise one error dialog. It returns that dialog's
// lblRodzajBledu text and presses cmdOK. The text stays empty if no dialog came.
QString bladPo(const std::function<void()>& dzialanie) {
    QString tekst;
    // The answer is registered before the action runs. The dialog is modal, so the action does not
    // return until something closes it.
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        tekst = w->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
    });
    dzialanie();
    return tekst;
}

// Runs the action; an error dialog that comes meanwhile is answered, so the
// test cannot hang on it, and its text is returned (empty: none came).
QString bledyPodczas(const std::function<void()>& dzialanie) {
    // One action may raise several error dialogs. Each text is kept, and they are joined one per
    // line.
    QStringList teksty;
    QTimer straz;
    // The timer keeps firing inside the nested event loop of whatever modal dialog the action
    // opens. That is how the check runs while dzialanie() is still blocked.
    QObject::connect(&straz, &QTimer::timeout, [&] {
        // Only diaBlad is answered. Other modal windows, such as the progress window, are left to
        // the action.
        if (auto* blad = dynamic_cast<diaBlad*>(QApplication::activeModalWidget())) {
            teksty << blad->lblRodzajBledu->text();
            blad->cmdOK->click();
        }
    });
    straz.start(20);
    dzialanie();
    straz.stop();
    return teksty.join(u'\n');
}

} // namespace

using MenuGlowne = KolvexTest;

// Start-up through uruchom() shows the main window. The library has no call counted under
// "wszystkie", and timStay is configured but not running.
TEST_F(MenuGlowne, StartsWithoutDeviceCallsAndTheTimerOff) {
    falszywaBiblioteka();
    // The working folder is taken from the current directory at start-up. The check on
    // basZmienne.katalogRoboczy below compares against robocze for that reason.
    BiezacyKatalog katalog(robocze.path());
    ASSERT_TRUE(frmMenuGlowne::uruchom());
    auto& glowne = okno<frmMenuGlowne>();
    EXPECT_TRUE(glowne.isVisible());
    EXPECT_EQ(glowne.windowTitle(), QStringLiteral("Kolvar"));
    EXPECT_FALSE(glowne.timStay->isActive());
    EXPECT_EQ(glowne.timStay->interval(), 10000);
    EXPECT_EQ(licznik("wszystkie"), 0);
    EXPECT_EQ(QDir(basZmienne.katalogRoboczy), QDir(robocze.path()));
    // With no KOLVEX.INI naming another viewer, programPrzegladarki keeps this default.
    EXPECT_EQ(basZmienne.programPrzegladarki, QStringLiteral("vidora.exe"));
    EXPECT_EQ(glowne.Koniec->text(), QStringLiteral("&Zakończenie programu"));
    EXPECT_EQ(glowne.Odczyt->toolTip(), QStringLiteral("Przeniesienie danych z Kolvara do pliku"));
    // The style holds this picture only at 16 pixels: it is shown enlarged, not tiny.
    EXPECT_EQ(glowne.findChild<QLabel*>(QStringLiteral("Picture1"))->pixmap().width(), 64);
}

// Within one process, the first call for a folder finds no other copy and takes the folder for
// itself, so a second call for the same folder sees a copy running. A different folder gets a
// different server name and is free.
TEST_F(MenuGlowne, SecondCopyInTheSameFolderIsRefused) {
    EXPECT_FALSE(innaKopiaDziala(robocze.path()));
    EXPECT_TRUE(innaKopiaDziala(robocze.path()));
    EXPECT_FALSE(innaKopiaDziala(program.path()));
    EXPECT_NE(nazwaSerweraInstancji(robocze.path()), nazwaSerweraInstancji(program.path()));
}

// The working folder is the lock. While one copy reads the device there, a
// second start in the same folder ends without touching it: a windowed one
// silently (before it could even find that it has no display), a command with
// 01 - also under another temporary folder, where the first copy's local
// socket cannot be seen. Had a second copy run its start-up recovery, the
// first one's temporary file would be gone and its readout lost.
TEST(DrugaKopia, SecondStartInTheSameFolderLeavesTheRunningReadoutAlone) {
    // realRate keeps the simulated device at its real transmission speed. The 100000-byte readout
    // then lasts long enough for all four second starts to be tried during it.
    kvtest::SimOptions opcje;
    opcje.realRate = true;
    kvtest::SimFixture sim(opcje);
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    // The memory filled here is the image that KOLVEX.DAT must equal byte for byte at the end.
    ASSERT_TRUE(sim.fill(QByteArray(100000, 'b')));
    const QByteArray pamiec = sim.memory();
    QTemporaryDir robocze, tmpPierwszego, tmpInny;
    const QDir katalog(robocze.path());
    {
        // Only the speed is written. Every other setting of the first copy keeps its default.
        QFile ini(katalog.filePath(QStringLiteral("KOLVEX.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("Predkosc transmisji:\r\n115200\r\n");
    }
    // Every display variable is dropped, so a windowed copy that got past the lock would complain
    // of no display. TMPDIR gives each copy its own temporary folder, or the shared one.
    const auto srodowisko = [](const QString& tmp) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* zmienna : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(zmienna));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        return env;
    };
    const QString exe = QStringLiteral(KV_BIN_DIR "/kolvex");
    QProcess pierwszy;
    pierwszy.setProcessEnvironment(srodowisko(tmpPierwszego.path()));
    pierwszy.setWorkingDirectory(robocze.path());
    pierwszy.start(exe, {QStringLiteral("READ")});
    ASSERT_TRUE(pierwszy.waitForStarted());
    // The second copies are tried only after more than 2000 bytes have arrived, so they meet the
    // first copy in the middle of its readout.
    ASSERT_TRUE(
        kvtest::waitFor([&] { return sim.stat(QStringLiteral("readout_bytes")) > 2000; }, 30000))
        << "the first copy did not begin its readout within 30 s: "
        << pierwszy.readAllStandardError().toStdString();

    // Another user (nobody) may work in this folder too.
    const auto wszyscy = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                         QFile::WriteOther | QFile::ExeOther;
    // Both folders are opened to every user. This lets the copy run as uid 65534 use the working
    // folder and the other temporary folder.
    ASSERT_TRUE(QFile::setPermissions(robocze.path(), wszyscy));
    ASSERT_TRUE(QFile::setPermissions(tmpInny.path(), wszyscy));
    struct Druga {
        const char* opis;
        QStringList argumenty;
        QString tmp;
        bool innyUzytkownik;
        int kod;
        const char* naStderr;
    };
    // Windowed copies must end with code 0 and print nothing. READ copies must end with code 1 and
    // report "już działa" on standard error.
    const Druga drugie[] = {
        {"windowed, same temporary folder", {}, tmpPierwszego.path(), false, 0, ""},
        {"windowed, another temporary folder", {}, tmpInny.path(), false, 0, ""},
        {"READ, another temporary folder",
         {QStringLiteral("READ")},
         tmpInny.path(),
         false,
         1,
         "już działa"},
        {"READ, another user", {QStringLiteral("READ")}, tmpInny.path(), true, 1, "już działa"},
    };
    for (const Druga& d : drugie) {
        SCOPED_TRACE(d.opis);
        QProcess druga;
        druga.setProcessEnvironment(srodowisko(d.tmp));
        druga.setWorkingDirectory(robocze.path());
        // The program folder is not the other user's to write, so without the
        // option that user's copy would work in a data folder of its own.
        if (d.innyUzytkownik)
            druga.start(QStringLiteral("setpriv"),
                        QStringList{QStringLiteral("--reuid=65534"),
                                    QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups"), exe,
                                    QStringLiteral("--folder"), robocze.path()} +
                            d.argumenty);
        else
            druga.start(exe, d.argumenty);
        // A second copy that waited on the lock instead of ending fails here after 15 s.
        ASSERT_TRUE(druga.waitForFinished(15000)) << "the second copy did not end within 15 s";
        EXPECT_EQ(druga.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(druga.exitCode(), d.kod);
        EXPECT_TRUE(druga.readAllStandardOutput().isEmpty());
        const QString bledy = QString::fromLocal8Bit(druga.readAllStandardError());
        EXPECT_TRUE(bledy.contains(QString::fromUtf8(d.naStderr))) << bledy.toStdString();
        // A copy let through would have started and found no display.
        EXPECT_FALSE(bledy.contains(QStringLiteral("Brak ekranu"))) << bledy.toStdString();
    }
    // If the first copy had already finished, the cases proved nothing about a running readout, so
    // the test stops rather than passing.
    ASSERT_EQ(pierwszy.state(), QProcess::Running)
        << "the readout ended before the second copies were tried; make it longer";
    ASSERT_TRUE(pierwszy.waitForFinished(120000)) << "the readout did not end within 120 s";
    EXPECT_EQ(pierwszy.exitCode(), 0) << pierwszy.readAllStandardError().toStdString();
    QFile cel(katalog.filePath(QStringLiteral("KOLVEX.DAT")));
    ASSERT_TRUE(cel.open(QIODevice::ReadOnly));
    // Byte equality with the device memory shows that no second copy removed or truncated the
    // first copy's files while it was reading.
    EXPECT_TRUE(cel.readAll() == pamiec) << "the readout's target is not the device's memory";
    EXPECT_EQ(sim.settings().used, 0u);
}

// Koniec asks the "Pytanie..." question, and so does Esc. "Nie" keeps the window with no Close
// counted. "Tak" hides it with one Disconnect and one Close. The window's own close() asks
// nothing.
TEST_F(MenuGlowne, CloseBoxEndsWithoutAskingKoniecAsks) {
    falszywaBiblioteka();
    auto& glowne = okno<frmMenuGlowne>();
    glowne.show();

    kvtest::answerNextModal(QStringLiteral("cmdNie"), [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Pytanie..."));
    });
    glowne.Koniec->click();
    EXPECT_TRUE(glowne.isVisible());
    EXPECT_EQ(licznik("Close"), 0);

    // Esc is the window's cancel button.
    kvtest::answerNextModal(QStringLiteral("cmdNie"));
    QTest::keyClick(&glowne, Qt::Key_Escape);
    // If Esc had not opened the question, the registered "Nie" answer would still be pending and
    // this would fail.
    EXPECT_TRUE(kvtest::allModalsAnswered());

    kvtest::answerNextModal(QStringLiteral("cmdTak"));
    glowne.Koniec->click();
    EXPECT_FALSE(glowne.isVisible());
    EXPECT_EQ(licznik("Disconnect"), 1);
    EXPECT_EQ(licznik("Close"), 1);

    glowne.show();
    // DiaKoniec is hidden first, so the check after close() proves that close() did not show it.
    okno<DiaKoniec>().hide();
    glowne.close();
    EXPECT_FALSE(glowne.isVisible());
    EXPECT_FALSE(okno<DiaKoniec>().isVisible());
    // Close rises from 1 to 2, so ending through the close box also closes the library link.
    EXPECT_EQ(licznik("Close"), 2);
}

// A close box that does nothing only puzzles: on the end question it is "Nie".
TEST_F(MenuGlowne, CloseBoxOfTheEndQuestionAnswersNie) {
    falszywaBiblioteka();
    auto& glowne = okno<frmMenuGlowne>();
    glowne.show();
    // The 5 s limit is measured from here. The question must give way to its close box long before
    // that.
    QElapsedTimer zegar;
    zegar.start();
    bool bezSkutku = false;
    QTimer zamykanie;
    // Every 50 ms the active modal window is closed through close(), as a close box would do.
    // After 5 s cmdNie is pressed so the test cannot hang, and bezSkutku records the failure.
    QObject::connect(&zamykanie, &QTimer::timeout, [&] {
        QWidget* pytanie = QApplication::activeModalWidget();
        if (!pytanie)
            return;
        if (zegar.elapsed() > 5000) {
            bezSkutku = true;
            kvtest::pressButton(pytanie, QStringLiteral("cmdNie"));
            return;
        }
        pytanie->close();
    });
    zamykanie.start(50);
    glowne.Koniec->click();
    zamykanie.stop();
    EXPECT_FALSE(bezSkutku) << "the close box left the question open for 5 s";
    EXPECT_TRUE(glowne.isVisible());
    // DiaKoniec stays hidden and Close stays at 0, so closing the question acted as "Nie", not as
    // "Tak".
    EXPECT_FALSE(okno<DiaKoniec>().isVisible());
    EXPECT_EQ(licznik("Close"), 0);
}

// While pokazPostep is in force, minimizing the main window hides the progress window and
// restoring brings it back. After ukryjPostep, restoring does not bring it back.
TEST_F(MenuGlowne, ProgressFollowsTheMainWindowWhileShown) {
    auto& glowne = okno<frmMenuGlowne>();
    glowne.show();
    pokazPostep(QStringLiteral("Odczyt"));
    glowne.showMinimized();
    EXPECT_FALSE(okno<diaProgressBar>().isVisible());
    glowne.showNormal();
    EXPECT_TRUE(okno<diaProgressBar>().isVisible());
    ukryjPostep();
    glowne.showMinimized();
    glowne.showNormal();
    EXPECT_FALSE(okno<diaProgressBar>().isVisible());
}

TEST_F(MenuGlowne, KeepAliveCallsStayWithTheHandle) {
    falszywaBiblioteka();
    auto& glowne = okno<frmMenuGlowne>();
    // A 1 ms interval makes timStay fire at once. Two "Stay" calls show that it keeps firing, not
    // just once.
    glowne.timStay->setInterval(1);
    glowne.timStay->start();
    EXPECT_TRUE(kvtest::waitFor([&] { return licznik("Stay") >= 2; }));
}

TEST_F(MenuGlowne, AboutShowsTheLibraryVersion) {
    // The high byte becomes the middle number and the low byte becomes two decimal digits. So
    // 0x0105 gives 1 and 05, that is "3.1.05", and 0x020A gives 2 and 10, that is "3.2.10".
    EXPECT_EQ(frmAbout::tekstWersji(0x0000), QStringLiteral("Moduł komunikacyjny wersja 3.0.00"));
    EXPECT_EQ(frmAbout::tekstWersji(0x0105), QStringLiteral("Moduł komunikacyjny wersja 3.1.05"));
    EXPECT_EQ(frmAbout::tekstWersji(0x020A), QStringLiteral("Moduł komunikacyjny wersja 3.2.10"));

    falszywaBiblioteka();
    auto& glowne = okno<frmMenuGlowne>();
    glowne.O_Programie->click();
    // oknoJesliJest gives null when the window does not exist, unlike okno. The check after cmdOK
    // relies on that.
    auto* about = oknoJesliJest<frmAbout>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // Not modal, so click() returns while the About window is still open.
    EXPECT_FALSE(about->isModal());
    EXPECT_TRUE(about->Timer1->isActive());
    EXPECT_EQ(about->lblTitle->text(), QStringLiteral("Program wersja 3.2.00"));
    EXPECT_EQ(about->lblVersion->text(), QStringLiteral("Moduł komunikacyjny wersja 3.1.05"));
    // Opening About stores the library's version in basZmienne. Under falszywaBiblioteka that
    // version is 0x0105.
    EXPECT_EQ(basZmienne.wersjaBiblioteki, 0x0105);
    about->cmdOK->click();
    // cmdOK leaves the window to deferred deletion. Delivering the posted DeferredDelete events
    // here removes it before the null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(oknoJesliJest<frmAbout>(), nullptr);
}

TEST_F(MenuGlowne, AboutWorksWithoutTheLibrary) {
    // Without falszywaBiblioteka, no library version is read, and the line shows version 0x0000 as
    // "3.0.00".
    okno<frmMenuGlowne>().O_Programie->click();
    EXPECT_EQ(okno<frmAbout>().lblVersion->text(),
              QStringLiteral("Moduł komunikacyjny wersja 3.0.00"));
}

using Przegladarka = KolvexTest;

TEST_F(Przegladarka, MissingTargetIsReportedAndNothingStarts) {
    // The working folder holds no KOLVEX.DAT, so Przeglad reports the missing file instead of
    // starting anything.
    auto& glowne = okno<frmMenuGlowne>();
    EXPECT_EQ(bladPo([&] { glowne.Przeglad->click(); }),
              QStringLiteral("Błąd podczas otwierania pliku. Brak pliku do przeglądania."));
}

TEST_F(Przegladarka, UnknownViewerIsReported) {
    zapisz(wRoboczym("KOLVEX.DAT"), "dane");
    // The unknown name is refused, yet it is still stored in programPrzegladarki exactly as
    // KOLVEX.INI gives it.
    zapisz(wRoboczym("KOLVEX.INI"), "Domyslna przegladarka:\r\nnie-ma-takiej.exe\r\n");
    EXPECT_EQ(bladPo([] { okno<frmMenuGlowne>().Przeglad->click(); }),
              QStringLiteral("Błąd podczas otwierania pliku. Nierozpoznana przeglądarka!"));
    EXPECT_EQ(basZmienne.programPrzegladarki, QStringLiteral("nie-ma-takiej.exe"));
}

// A stand-in named as our viewer that records its arguments and never shows a
// window: started with the full path as one argument, then reported as not found.
TEST_F(Przegladarka, ViewerBesideTheProgramGetsTheFullPathAsOneArgument) {
    // A working folder with spaces, the target in other letter case than configured.
    const QString katalog = wRoboczym("dane z kolvara");
    ASSERT_TRUE(QDir().mkpath(katalog));
    basZmienne.katalogRoboczy = katalog;
    // The wait for the viewer's window is cut to 300, because this script never shows one.
    basZmienne.czasNaOknoPrzegladarki = 300;
    zapisz(QDir(katalog).filePath("kolvex.dat"), "dane");
    // "*.exe" is not taken as a viewer name, so programPrzegladarki stays "vidora.exe" and the
    // script beside the program is started.
    zapisz(QDir(katalog).filePath("KOLVEX.INI"), "Domyslna przegladarka:\r\n*.exe\r\n");
    const QString wynik = QDir(program.path()).filePath("argumenty");
    // The script writes its argument count and its first argument into "argumenty", in the program
    // folder beside itself.
    skrypt(QDir(program.path()).filePath("vidora"),
           "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/argumenty\"\n");

    // The script runs, but it never reports a window, so after the wait the viewer counts as not
    // recognized.
    EXPECT_EQ(bladPo([] { okno<frmMenuGlowne>().Przeglad->click(); }),
              QStringLiteral("Błąd podczas otwierania pliku. Nierozpoznana przeglądarka!"));
    EXPECT_EQ(basZmienne.programPrzegladarki, QStringLiteral("vidora.exe"));
    // The script writes the file on its own time. Waiting for the closing newline avoids reading
    // it half-written.
    ASSERT_TRUE(kvtest::waitFor([&] { return czytaj(wynik).endsWith('\n'); }));
    // The count is 1 and the path has spaces in one piece, with the file name in the case found on
    // disk, not the configured KOLVEX.DAT.
    EXPECT_EQ(QString::fromUtf8(czytaj(wynik)),
              QStringLiteral("1\n") + QDir(katalog).filePath("kolvex.dat") + u'\n');
}

// A viewer of the user's own cannot be asked for its window: starting it is enough.
TEST_F(Przegladarka, ForeignViewerCountsAsStartedOnceItRuns) {
    basZmienne.czasNaOknoPrzegladarki = 300;
    zapisz(wRoboczym("KOLVEX.DAT"), "dane");
    const QString wynik = wRoboczym("uruchomiona");
    const QString obca = QDir(program.path()).filePath("moja-przegladarka");
    // The script creates "uruchomiona" in the folder of its first argument, which is the working
    // folder holding KOLVEX.DAT.
    skrypt(obca, "touch \"$(dirname \"$1\")/uruchomiona\"\n");
    zapisz(wRoboczym("KOLVEX.INI"), "Domyslna przegladarka:\r\n" + obca.toUtf8() + "\r\n");

    // An empty result means no error dialog came at all. A viewer other than the known one is not
    // waited for.
    EXPECT_EQ(bledyPodczas([] { okno<frmMenuGlowne>().Przeglad->click(); }), QString());
    EXPECT_TRUE(kvtest::waitFor([&] { return QFileInfo::exists(wynik); }))
        << "the viewer did not run within 10 s";
}

// The real viewer, started on a real target, shows its window and says so in time.
TEST_F(Przegladarka, RealViewerAnswersThatItsWindowIsShown) {
    // katalogProgramu points at the build's bin folder, so the actual viewer binary is the one
    // started.
    basZmienne.katalogProgramu = QStringLiteral(KV_BIN_DIR);
    zapisz(wRoboczym("KOLVEX.DAT"), "dane\r\n");

    EXPECT_EQ(bledyPodczas([] { okno<frmMenuGlowne>().Przeglad->click(); }), QString());
    ASSERT_GT(basZmienne.pidPrzegladarki, 0);
    ::kill(static_cast<pid_t>(basZmienne.pidPrzegladarki), SIGKILL);
    QLocalServer::removeServer(kv::vidoraServerName(basZmienne.pidPrzegladarki));
}

TEST_F(Przegladarka, TargetOutsideTheWorkingFolderIsNotBrowsed) {
    // A KOLVEX.DAT exists, but in the program folder. Pointing plikDocelowy there still gives
    // "Brak pliku", because only the working folder is browsed.
    const QString inny = QDir(program.path()).filePath("KOLVEX.DAT");
    zapisz(inny, "dane");
    basZmienne.plikDocelowy = inny;
    EXPECT_EQ(bladPo([] { uruchomPrzegladarke(); }),
              QStringLiteral("Błąd podczas otwierania pliku. Brak pliku do przeglądania."));
}

using Pomoc = KolvexTest;

// On every window, F1 released on the window itself or on any listed control, with no modifier,
// Shift or Ctrl, must open exactly the one page HTML/OBSLUGA.HTM from the program folder.
TEST_F(Pomoc, F1OpensTheHelpPageOnEveryListedControl) {
    QDir(program.path()).mkpath(QStringLiteral("HTML"));
    zapisz(QDir(program.path()).filePath(QStringLiteral("HTML/OBSLUGA.HTM")), "<html></html>");
    wczytajKonfiguracje();
    struct Okno {
        QWidget* okno;
        QStringList kontrolki;
    };
    const Okno okna[] = {
        {&okno<frmMenuGlowne>(),
         {"Odczyt", "Ilosc", "Kasowanie", "Przeglad", "Ustawienia_t", "Ustawienia_p", "O_Programie",
          "Koniec"}},
        {&okno<DiaKoniec>(), {"cmdTak", "cmdNie"}},
        {&okno<frmAbout>(), {"cmdOK"}},
        {&okno<diaBlad>(), {"cmdOK"}},
        {&okno<diaInformacja>(), {"OKButton"}},
        {&okno<diaPytanie>(), {"cmdTak", "cmdNie"}},
        {&okno<diaProgressBar>(), {"cmdPrzerwij"}},
        {&okno<diaOkienkoDecyzyjne>(), {"optTak", "optNie", "cmdKontynuuj", "cmdAnuluj"}},
        {&okno<diaUstawieniaProgramu>(),
         {"cboPorty", "cmbPredkoscTransmisji", "txtNazwaZbioru", "filPlikDocelowy", "optTak",
          "txtPrzeglad", "cmdOpen", "chkAutomat", "cmdZapisz", "cmdIgnoruj"}},
    };
    const QUrl strona = QUrl::fromLocalFile(QDir(program.path()).filePath("HTML/OBSLUGA.HTM"));
    for (const Okno& o : okna) {
        QList<QWidget*> cele{o.okno};
        for (const QString& nazwa : o.kontrolki) {
            // The controls are looked up by object name at any depth. A renamed control fails here
            // with its name instead of being skipped.
            auto* w = o.okno->findChild<QWidget*>(nazwa);
            ASSERT_NE(w, nullptr) << nazwa.toStdString();
            cele << w;
        }
        for (QWidget* w : cele) {
            for (Qt::KeyboardModifiers m :
                 {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
                // Cleared before each key, so a page opened twice by one key shows up as a list of
                // two.
                url.otwarte.clear();
                QKeyEvent puszczony(QEvent::KeyRelease, Qt::Key_F1, m);
                QCoreApplication::sendEvent(w, &puszczony);
                EXPECT_EQ(url.otwarte, QList<QUrl>{strona})
                    << o.okno->objectName().toStdString() << "/" << w->objectName().toStdString();
            }
        }
    }
    url.otwarte.clear();
    // Another key released on a listed control opens nothing.
    QKeyEvent f2(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(okno<frmMenuGlowne>().Odczyt, &f2);
    EXPECT_TRUE(url.otwarte.isEmpty());
}

TEST_F(Pomoc, OptNieOfTheSettingsHasNoHelp) {
    wczytajKonfiguracje();
    QWidget* optNie = okno<diaUstawieniaProgramu>().findChild<QWidget*>(QStringLiteral("optNie"));
    ASSERT_NE(optNie, nullptr);
    QKeyEvent puszczony(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    // optNie is left out of the list above. F1 on it opens no page.
    QCoreApplication::sendEvent(optNie, &puszczony);
    EXPECT_TRUE(url.otwarte.isEmpty());
}

// Without the page, or without a program to show it, F1 does nothing that can
// be seen: its result is ignored.
TEST_F(Pomoc, F1WithoutThePageOrAViewerShowsNothing) {
    // The visible top-level windows before and after are compared, so an error dialog raised by a
    // failed help call would show up as a difference.
    const auto widoczne = [] {
        QList<QWidget*> w;
        for (QWidget* o : QApplication::topLevelWidgets())
            if (o->isVisible())
                w << o;
        return w;
    };
    const QList<QWidget*> przed = widoczne();
    // The page does not exist yet, so nothing is opened.
    otworzPomoc();
    EXPECT_TRUE(url.otwarte.isEmpty());
    EXPECT_EQ(widoczne(), przed);

    QDir(program.path()).mkpath(QStringLiteral("HTML"));
    zapisz(QDir(program.path()).filePath(QStringLiteral("HTML/OBSLUGA.HTM")), "<html></html>");
    // With the test's handler for file URLs removed, the request no longer lands in url.otwarte.
    // Whatever the platform does with it, no window of the program may appear.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    otworzPomoc();
    // Lets any queued dialog appear before the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(widoczne(), przed);
}

// Sending to the database shows the progress window with its cancel while
// kolvar-sync runs, the windows served meanwhile; "&Przerwij" and "&Tak" end
// it, the readout's code stands, and the log says why.
TEST_F(KolvexTest, SendingToTheDatabaseRunsWithProgressAndACancel) {
    const QString znacznik = QDir(robocze.path()).filePath(QStringLiteral("sync.pid"));
    const QString skrypt = QDir(program.path()).filePath(QStringLiteral("kolvar-sync"));
    // The script writes its own process id to sync.pid, then exec keeps that id for sleep. The id
    // read at the end is therefore the process that must be gone.
    zapisz(skrypt,
           QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n").arg(znacznik).toUtf8());
    QFile::setPermissions(skrypt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    basZmienne.wysylanieDoBazy = QStringLiteral("TAK");
    basZmienne.adresBazy = QStringLiteral("dbname=kolvar");
    basZmienne.bezKomunikatow = 1; // the failure on standard error, not in a dialog
    // Starting from 0 lets the later check show that cancelling the sending left the readout's
    // code untouched.
    kodWyniku = 0;

    bool widoczny = false;
    QString pytanie;
    // A zero-delay single shot runs inside the event loop that wyslijDoBazy keeps while it waits.
    // That is how the test acts during the call.
    QTimer::singleShot(0, [&] {
        // Served while kolvar-sync runs: the progress window is up, and its
        // cancel asks about the sending.
        ASSERT_TRUE(kvtest::waitFor([&] { return QFile::exists(znacznik); }, 10000));
        auto* postep = oknoJesliJest<diaProgressBar>();
        // Computed before the null assertion, so a missing progress window still fails the test
        // through widoczny.
        widoczny =
            postep && postep->isVisible() &&
            postep->lblProgressBar->text() == QStringLiteral("Wysyłanie odczytów do bazy danych.");
        ASSERT_NE(postep, nullptr);
        postep->cmdPrzerwij->click();
        auto* okienko = oknoJesliJest<diaPytanie>();
        ASSERT_NE(okienko, nullptr);
        pytanie = okienko->lblKomunikat->text();
        okienko->cmdTak->click();
    });
    EXPECT_EQ(wyslijDoBazy(), Wysylka::Blad);
    EXPECT_TRUE(widoczny);
    EXPECT_EQ(pytanie, QStringLiteral("Chcesz przerwać wysyłanie odczytów do bazy danych?"));
    EXPECT_EQ(kodWyniku, 0);
    EXPECT_FALSE(oknoJesliJest<diaProgressBar>()->isVisible());
    // After the sending, the progress window's question is back at pytanieOdczytu. A later readout
    // cancel will ask about the readout, not the sending.
    EXPECT_EQ(oknoJesliJest<diaProgressBar>()->pytanie, diaProgressBar::pytanieOdczytu);
    const pid_t pid = czytaj(znacznik).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 only checks whether the process exists. A nonzero result means it was ended.
    EXPECT_NE(::kill(pid, 0), 0); // ended, not left running
    // The log is written in the ANSI encoding, so the expected text is converted with kv::toAnsi
    // before the search.
    EXPECT_TRUE(czytaj(QDir(robocze.path()).filePath(QStringLiteral("KOLVSYNC.LOG")))
                    .contains(kv::toAnsi(QStringLiteral("wysyłanie przerwane przez użytkownika"))));
}

// Every push button needs an '&' in its text. The character after it, upper-cased, must differ
// from all the others, and the main window has eight such keys.
TEST_F(MenuGlowne, EveryButtonHasAKeyOfItsOwn) {
    auto& glowne = okno<frmMenuGlowne>();
    QSet<QChar> klawisze;
    for (QPushButton* p : glowne.findChildren<QPushButton*>()) {
        const qsizetype i = p->text().indexOf(u'&');
        ASSERT_GE(i, 0) << p->text().toStdString();
        const QChar klawisz = p->text().at(i + 1).toUpper();
        EXPECT_FALSE(klawisze.contains(klawisz)) << p->text().toStdString();
        klawisze.insert(klawisz);
    }
    EXPECT_EQ(klawisze.size(), 8);
}

TEST_F(MenuGlowne, AboutShowsRealFacts) {
    auto& about = okno<frmAbout>();
    // The label must carry the Qt version the program is actually running with, as qVersion()
    // reports at run time.
    EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("lblQt"))
                    ->text()
                    .contains(QString::fromLatin1(qVersion())));
    EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("lblLicencja"))
                    ->text()
                    .contains(QStringLiteral("MIT")));
    EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("lblPomoc"))
                    ->text()
                    .contains(QStringLiteral("OBSLUGA.HTM")));
    // The licence file must exist in the source tree beside the "MIT" that lblLicencja names.
    EXPECT_TRUE(QFile::exists(QStringLiteral(KV_SOURCE_DIR "/LICENSE")));
}
