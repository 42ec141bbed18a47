// Status reporting, the plain dialogs, the result file and the library binding.
#include "kolvex_test.h"

#include "basLiniaKomend.h"

#include "diaBlad.h"
#include "diaInformacja.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaProgressBar.h"
#include "diaPytanie.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

// One expected outcome of zglosWynik: the status passed in, the message that must follow the
// caller's step in the error dialog, and the result code it must leave behind.
struct Wiersz {
    int status;
    // Kept as UTF-8 bytes and turned into a QString with fromUtf8 only when compared.
    const char* komunikat;
    int kod; // -1: kodWyniku unchanged
};

// Statuses 9, 105 and 255 match no known message; the rows expect a generic message carrying the
// number and result code 8 for each of them.
const Wiersz tabela[] = {
    {1, "Błąd parametrów.", -1},
    {2, "Błąd dostępu do COM'a.", 1},
    {3, "Kolvar nie odpowiada.", 2},
    {4, "Błędna odpowiedz z Kolvara.", 6},
    {5, "Błąd kasowania pamięci bufora!", 5},
    {6, "Biblioteka zajęta.", -1},
    {7, "Biblioteka nie gotowa do użycia.", -1},
    {100, "Brak pliku do przeglądania.", -1},
    {101, "Brak wymaganej biblioteki - KOLVEX.DLL.", 7},
    {102, "Połączenie przerwane", -1},
    {103, "Program przerwany", 3},
    {104, "Błąd parametrów", 6},
    {107, "", -1},
    {108, "Nieprawidłowa wersja biblioteki KOLVEX.DLL", 7},
    {200, "Błąd otwarcia pliku", -1},
    {201, "Błąd podczas tworzenia kopii", -1},
    {202, "Błąd podczas zapisu do pliku!", 4},
    {203, "Błąd zapisu konfiguracji", -1},
    {204, "Błąd otwarcia pliku tymczasowego!", 4},
    {205, "Błąd tworzenia katalogu na kopie danych!", -1},
    {206, "Nierozpoznana przeglądarka!", -1},
    {207, "Kolvar pusty!", -1},
    {208, "Plik docelowy zmieniony po przerwanym odczycie!", 4},
    {9, "Nierozpoznany błąd nr: 9", 8},
    {105, "Nierozpoznany błąd nr: 105", 8},
    {255, "Nierozpoznany błąd nr: 255", 8},
};

} // namespace

using Zglaszanie = KolvexTest;

// Each row is reported with the step text "Krok", so the label must read "Krok. " plus the row's
// message; for status 2 that is "Krok. Błąd dostępu do COM'a." and kodWyniku becomes 1.
TEST_F(Zglaszanie, EveryStatusGivesItsMessageAndResultCode) {
    basZmienne.bezEkranu = 1; // the error dialog answers by itself
    for (const Wiersz& w : tabela) {
        SCOPED_TRACE(w.status);
        kodWyniku = 9; // no code of the table: "unchanged" shows
        // zglosWynik takes a uint8_t, so 255 is the widest status the table can pass; true means a
        // non-zero status was reported.
        EXPECT_TRUE(zglosWynik(static_cast<uint8_t>(w.status), QStringLiteral("Krok")));
        EXPECT_EQ(okno<diaBlad>().lblRodzajBledu->text(),
                  QStringLiteral("Krok. ") + QString::fromUtf8(w.komunikat));
        EXPECT_EQ(kodWyniku, w.kod < 0 ? 9 : w.kod);
    }
}

// Status 0 is success: zglosWynik returns false, no diaBlad is ever created, and kodWyniku keeps
// the value it already held.
TEST_F(Zglaszanie, StatusZeroShowsAndChangesNothing) {
    kodWyniku = 5;
    EXPECT_FALSE(zglosWynik(0, QStringLiteral("Krok")));
    EXPECT_EQ(oknoJesliJest<diaBlad>(), nullptr);
    EXPECT_EQ(kodWyniku, 5);
}

// answerNextModal names the button to press on the next modal window and a check to run before
// pressing it, so the label is read while the dialog is still open.
TEST_F(Zglaszanie, ErrorDialogShowsCallerTextAndWaitsForOk) {
    QString pokazany;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("diaBlad"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Błąd..."));
        pokazany = w->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
    });
    zglosWynik(2, QStringLiteral("Błąd podczas łączenia się z buforem"));
    EXPECT_EQ(pokazany,
              QStringLiteral("Błąd podczas łączenia się z buforem. Błąd dostępu do COM'a."));
    EXPECT_EQ(kodWyniku, 1);
    EXPECT_FALSE(okno<diaBlad>().isVisible());
}

// Each key is queued for the next dialog in turn and must end its modal loop the way OK does,
// leaving the dialog hidden.
TEST_F(Zglaszanie, EnterAndEscCloseTheErrorDialog) {
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape}) {
        klawiszWNastepnym(k);
        EXPECT_TRUE(zglosWynik(1, QStringLiteral("Krok")));
        EXPECT_FALSE(okno<diaBlad>().isVisible());
    }
}

// The check runs inside the error dialog, so it sees whether the progress window was already
// hidden when the error appeared; afterwards postepWidoczny is 0 and the bar stands at 100.
TEST_F(Zglaszanie, ProgressDialogClosesBeforeTheError) {
    pokazPostep(QStringLiteral("Odczyt"));
    ASSERT_TRUE(okno<diaProgressBar>().isVisible());
    bool postepWidocznyPrzyBledzie = true;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget*) {
        postepWidocznyPrzyBledzie = okno<diaProgressBar>().isVisible();
    });
    zglosWynik(3, QStringLiteral("Krok"));
    EXPECT_FALSE(postepWidocznyPrzyBledzie);
    EXPECT_EQ(basZmienne.postepWidoczny, 0);
    EXPECT_EQ(okno<diaProgressBar>().ProgressBar->value(), 100);
}

// The byte count grows during a readout: the window must not grow with it.
TEST_F(Zglaszanie, ProgressWindowKeepsItsWidthAsTheCountGrows) {
    pokazPostep(QStringLiteral("Odczyt danych z Kolvara"));
    auto& postep = okno<diaProgressBar>();
    // Sets the byte label, lets Qt handle the pending layout events, then reads the width; without
    // processEvents the new text might not yet affect the window size.
    const auto szerokoscZ = [&](const QString& tekst) {
        postep.lblBajty->setText(tekst);
        QCoreApplication::processEvents();
        return postep.width();
    };
    const int poczatek = szerokoscZ(QStringLiteral("Odczytano 0 bajtów"));
    EXPECT_EQ(szerokoscZ(QStringLiteral("Odczytano 12 345 678 z 16 777 216 bajtów, pozostało ok. "
                                        "291 min 12 s")),
              poczatek);
    ukryjPostep();
}

// With bezEkranu set, each dialog answers in the way that keeps data: the error is reported, the
// information closes, the decision stays unconfirmed even with optTak checked, and the question
// answers NIE over a preset TAK.
TEST_F(Zglaszanie, WithoutDisplayDialogsAnswerByThemselves) {
    basZmienne.bezEkranu = 1;
    EXPECT_TRUE(zglosWynik(3, QStringLiteral("Krok")));
    pokazInformacje(QStringLiteral("Kolvar pusty."));
    EXPECT_FALSE(okno<diaInformacja>().isVisible());

    auto& d = okno<diaOkienkoDecyzyjne>();
    d.przygotuj(QStringLiteral("Uwaga"), QStringLiteral("&Tak"));
    d.optTak->setChecked(true);
    d.pokazModalnie();
    EXPECT_EQ(basZmienne.decyzjaPotwierdzona, 0);

    basZmienne.odpowiedzPytania = QStringLiteral("TAK");
    okno<diaPytanie>().pokaz();
    EXPECT_EQ(basZmienne.odpowiedzPytania, QStringLiteral("NIE"));
}

// With naWierzchu set, shown dialogs carry the stay-on-top hint; ustawNaWierzchu sets or clears
// that hint on any widget and returns 1 or 0 for the state it set.
TEST_F(Zglaszanie, TopmostWhenUnattendedCommandRuns) {
    basZmienne.naWierzchu = 1;
    kvtest::answerNextModal(QStringLiteral("OKButton"), [](QWidget* w) {
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    });
    pokazInformacje(QStringLiteral("Informacja"));

    QWidget w;
    EXPECT_EQ(ustawNaWierzchu(&w, true), 1);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(ustawNaWierzchu(&w, false), 0);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

using Pytanie = KolvexTest;

// A button sets odpowiedzPytania and hides the dialog; closing by the window box hides it but
// keeps whatever answer was there before.
TEST_F(Pytanie, TakStopsTheReadoutNieGoesOnCloseBoxKeepsTheAnswer) {
    auto& p = okno<diaPytanie>();
    p.pokaz();
    p.cmdTak->click();
    EXPECT_EQ(basZmienne.odpowiedzPytania, QStringLiteral("TAK"));
    // The answer reaches the readout as the windows' decision; its 03 comes
    // with the readout's outcome, not from the dialog.
    EXPECT_TRUE(prezenter().przerwac());
    // Stays 0 because the dialog records no cancel code itself.
    EXPECT_EQ(kodWyniku, 0);
    EXPECT_FALSE(p.isVisible());

    p.pokaz();
    p.cmdNie->click();
    EXPECT_EQ(basZmienne.odpowiedzPytania, QStringLiteral("NIE"));
    EXPECT_FALSE(prezenter().przerwac());

    basZmienne.odpowiedzPytania = QStringLiteral("TAK");
    p.pokaz();
    p.close();
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(basZmienne.odpowiedzPytania, QStringLiteral("TAK"));
}

// Przerwij on the progress window only opens the question, and not as a modal dialog, so the
// progress window stays visible until the readout hides it.
TEST_F(Pytanie, CancelButtonOfProgressAsksWithoutStopping) {
    pokazPostep(QStringLiteral("Odczyt"));
    okno<diaProgressBar>().cmdPrzerwij->click();
    auto& p = okno<diaPytanie>();
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.isModal());
    EXPECT_EQ(p.lblKomunikat->text(), QStringLiteral("Chcesz przerwać odczyt z bufora?"));
    EXPECT_TRUE(okno<diaProgressBar>().isVisible());
    ukryjPostep();
    EXPECT_EQ(basZmienne.postepWidoczny, 0);
}

using Decyzja = KolvexTest;

// przygotuj starts on optNie with Kontynuuj disabled, and Kontynuuj follows optTak; only optTak
// followed by Kontynuuj confirms, while Enter and Escape leave decyzjaPotwierdzona at 0.
TEST_F(Decyzja, ConfirmingTakesTakThenKontynuuj) {
    auto& d = okno<diaOkienkoDecyzyjne>();
    d.przygotuj(QStringLiteral("Uwaga"), QStringLiteral("&Tak - chcę wykasować dane z Kolvara"));
    EXPECT_TRUE(d.optNie->isChecked());
    EXPECT_FALSE(d.cmdKontynuuj->isEnabled());
    d.optTak->setChecked(true);
    EXPECT_TRUE(d.cmdKontynuuj->isEnabled());
    d.optNie->setChecked(true);
    EXPECT_FALSE(d.cmdKontynuuj->isEnabled());

    // Enter presses Anuluj, whatever option is chosen.
    d.optTak->setChecked(true);
    klawiszWNastepnym(Qt::Key_Return);
    d.pokazModalnie();
    EXPECT_FALSE(d.potwierdzone());

    d.przygotuj(QStringLiteral("Uwaga"), QStringLiteral("&Tak"));
    klawiszWNastepnym(Qt::Key_Escape);
    d.pokazModalnie();
    EXPECT_EQ(basZmienne.decyzjaPotwierdzona, 0);

    d.przygotuj(QStringLiteral("Uwaga"), QStringLiteral("&Tak"));
    // The option is checked inside the running modal loop because przygotuj has just put the
    // choice back on optNie.
    kvtest::answerNextModal(QStringLiteral("cmdKontynuuj"), [](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("optTak"))->setChecked(true);
    });
    d.pokazModalnie();
    EXPECT_TRUE(d.potwierdzone());
    EXPECT_EQ(basZmienne.decyzjaPotwierdzona, 1);
    EXPECT_FALSE(d.isVisible());
}

using PlikWyniku = KolvexTest;

// The old two-line file is replaced, not appended to, by one CR LF line in ANSI bytes; the
// expected literals are split because a hex escape would otherwise take the following hex letter
// into itself.
TEST_F(PlikWyniku, ReplacesTheOldFileWithOneAnsiLine) {
    zapisz(wRoboczym("kolvex.rsl"), "stara linia\r\ndruga linia\r\n");
    zapiszWynik(0);
    EXPECT_EQ(czytaj(wRoboczym("kolvex.rsl")), QByteArray("00 - operacja zako\xf1"
                                                          "czona poprawnie\r\n"));
    zapiszWynik(1);
    EXPECT_EQ(czytaj(wRoboczym("kolvex.rsl")), QByteArray("01 - b\xb3\xb9"
                                                          "d \"COM\"\r\n"));
}

// liniaWyniku gives the Unicode text for codes 0 to 8: two digits, " - " and the meaning; the file
// holds this text in ANSI bytes with CR LF added.
TEST_F(PlikWyniku, EveryCodeHasItsLine) {
    const char* const linie[] = {"00 - operacja zakończona poprawnie",
                                 "01 - błąd \"COM\"",
                                 "02 - Kolvar nie odpowiada",
                                 "03 - operacja anulowana przez użytkownika",
                                 "04 - błąd przenoszenia danych",
                                 "05 - błąd kasowania pamięci",
                                 "06 - błąd parametrów",
                                 "07 - błąd biblioteki kolvex.dll",
                                 "08 - błąd wewnętrzny"};
    for (uint8_t kod = 0; kod <= 8; ++kod)
        EXPECT_EQ(liniaWyniku(kod), QString::fromUtf8(linie[kod]));
}

// A folder named kolvex.rsl and a missing working folder both make the write fail; zapiszWynik
// must stay silent and open no error dialog in either case.
TEST_F(PlikWyniku, UnwritableFolderIsNotAnError) {
    // A folder where the file cannot be made (also for root, who ignores modes).
    ASSERT_TRUE(QDir(robocze.path()).mkdir(QStringLiteral("kolvex.rsl")));
    zapiszWynik(2);
    basZmienne.katalogRoboczy = wRoboczym("brak/folderu");
    zapiszWynik(2);
    EXPECT_EQ(oknoJesliJest<diaBlad>(), nullptr);
}

// A disk without room, for real: no empty file, and no older result that
// would speak for this run; standard error says why.
TEST_F(PlikWyniku, FullDiskLeavesNeitherAnEmptyNorAStaleResult) {
    // Gives the working folder a disk that zapelnij fills later; gotowy tells whether it could be
    // set up, and blad says why not.
    PelnyTmpfs dysk(robocze.path());
    ASSERT_TRUE(dysk.gotowy()) << dysk.blad().toStdString();
    zapisz(wRoboczym("kolvex.rsl"), "00 - operacja zako\xf1"
                                    "czona poprawnie\r\n");
    ASSERT_TRUE(dysk.zapelnij());
    testing::internal::CaptureStderr();
    // On the full disk the write of code 4 fails and returns false; the older success line is
    // removed rather than left standing for this run, and standard error names the file and the
    // line meant for it.
    EXPECT_FALSE(zapiszWynik(4));
    const QString stderrTekst = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(QFile::exists(wRoboczym("kolvex.rsl")));
    EXPECT_TRUE(stderrTekst.contains(QStringLiteral("Nie można zapisać pliku wyniku ") +
                                     wRoboczym("kolvex.rsl") +
                                     QStringLiteral(" (04 - błąd przenoszenia danych)")))
        << stderrTekst.toStdString();
    // Nothing of the attempt stays behind.
    EXPECT_EQ(QDir(robocze.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"zapelnienie"}));
}

using Biblioteka = KolvexTest;

// Without the library stanBiblioteki stays 101; Open and Get with handle 0 return 0, Connect and
// Get on handle 5 return 101, so the program keeps running, and sprawdzBiblioteke turns the state
// into a report that sets kodWyniku to 7.
TEST_F(Biblioteka, MissingLibraryReports101AndKeepsRunning) {
    EXPECT_EQ(kv3::stanBiblioteki(), 101);
    EXPECT_EQ(kv3::Open(1), 0);
    EXPECT_EQ(kv3::Connect(5), 101);
    EXPECT_EQ(kv3::Get(0, 32), 0);
    EXPECT_EQ(kv3::Get(5, 127), 101);
    QString pokazany;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        pokazany = w->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
    });
    EXPECT_TRUE(zglosWynik(sprawdzBiblioteke(QStringLiteral("Błąd podczas kasowania bufora"))));
    EXPECT_EQ(
        pokazany,
        QStringLiteral("Błąd podczas kasowania bufora. Brak wymaganej biblioteki - KOLVEX.DLL."));
    EXPECT_EQ(kv3::stanBiblioteki(), 101);
    EXPECT_EQ(kodWyniku, 7);
}

// Each command runs with no screen; wykonajLinieKomend still returns true, and both kodWyniku and
// the result file carry code 07.
TEST_F(Biblioteka, EveryCommandEndsIn07WithoutTheLibrary) {
    basZmienne.bezEkranu = 1;
    for (const char* linia : {"READ", "MEM", "SETUP", "CLEAR", "CLEAR FORCE"}) {
        SCOPED_TRACE(linia);
        basZmienne.liniaKomend = QString::fromLatin1(linia);
        ASSERT_TRUE(wykonajLinieKomend());
        EXPECT_EQ(kodWyniku, 7);
        EXPECT_EQ(kv::fromAnsi(czytaj(wRoboczym("kolvex.rsl"))),
                  QStringLiteral("07 - błąd biblioteki kolvex.dll\r\n"));
    }
}

// With a library missing some functions the check reports 108, which the status table also maps to
// code 7.
TEST_F(Biblioteka, LibraryWithoutEveryFunctionIsTheWrongVersion) {
    falszywaBiblioteka(KV_FAKE_PARTIAL);
    basZmienne.bezEkranu = 1;
    EXPECT_TRUE(zglosWynik(sprawdzBiblioteke(QStringLiteral("Krok"))));
    EXPECT_EQ(kv3::stanBiblioteki(), 108);
    EXPECT_EQ(kodWyniku, 7);
}

// With the complete fake library the check passes; zamknijPolaczenie calls Disconnect and Close
// once each even though the handle is 0, and leaves uchwytPolaczenia at 0.
TEST_F(Biblioteka, CompleteLibraryIsUsedAndTheLinkClosedEvenWithHandleZero) {
    falszywaBiblioteka();
    EXPECT_TRUE(sprawdzBiblioteke(QStringLiteral("Krok")).ok());
    EXPECT_EQ(kv3::Open(3), 43);
    EXPECT_EQ(zamknijPolaczenie(), 0);
    EXPECT_EQ(licznik("Disconnect"), 1);
    EXPECT_EQ(licznik("Close"), 1);
    EXPECT_EQ(basZmienne.uchwytPolaczenia, 0);
}
