// Start-up, closing, the About window, F1 and the device manager button of the main window.
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Platforma.h"
#include "frmAbout.h"
#include "frmFiltr.h"
#include "frmPliki.h"
#include "modal.h"
#include "vidora_fixture.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <csignal>

using Start = VidoraTest;

TEST_F(Start, EngineThatCannotBeOpenedEndsTheProgram) {
    for (bool brakBiblioteki : {false, true}) {
        SCOPED_TRACE(brakBiblioteki);
        if (brakBiblioteki)
            X.bibliotekaRaportu = katalog.filePath(QStringLiteral("libbrak.so"));
        else
            FAKE_FailOpen(1);
        auto k = odpowiedz();
        EXPECT_EQ(uruchom(), nullptr);
        EXPECT_EQ(k->tekst, QStringLiteral("Błąd dll."));
        EXPECT_EQ(k->tytul, QStringLiteral("Vidora"));
        EXPECT_EQ(k->ikona, QMessageBox::NoIcon);
        EXPECT_TRUE(wywolania(QStringLiteral("C")).isEmpty());
    }
}

TEST_F(Start, WithoutDataEverythingButTheReadoutButtonsWaits) {
    dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"));
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    EXPECT_EQ(X.katalogProgramu, folder() + u'/');
    ASSERT_EQ(X.listaOdczytow.size(), 1);
    EXPECT_EQ(X.listaOdczytow[0].opis, QStringLiteral("01-05-2026 08:00:00"));

    QStringList oczekiwane = QPrinterInfo::availablePrinterNames();
    oczekiwane << QStringLiteral("Drukuj w trybie tekstowym, bezpośrednio do portu")
               << QStringLiteral("Drukuj do pliku ASCII");
    QStringList wpisy;
    for (int i = 0; i < okno->cboDrukarka->count(); ++i)
        wpisy << okno->cboDrukarka->itemText(i);
    EXPECT_EQ(wpisy, oczekiwane);
    EXPECT_EQ(okno->cboDrukarka->currentIndex(), 0);

    for (const char* nazwa :
         {"cmdDrukuj", "Lista", "txtFiltr", "cmdFiltr", "cmdFiltr2", "HScroll", "VScroll"}) {
        auto* w = okno->findChild<QWidget*>(QString::fromLatin1(nazwa));
        ASSERT_TRUE(w) << nazwa;
        EXPECT_FALSE(w->isEnabled()) << nazwa;
    }
    for (const char* nazwa : {"cmdOdczytaj", "cmdKolvar", "cmdAbout", "cmdZamknij", "cboDrukarka"})
        EXPECT_TRUE(okno->findChild<QWidget*>(QString::fromLatin1(nazwa))->isEnabled()) << nazwa;
    EXPECT_EQ(okno->Lista->VScroll->maximum(), 0);
    EXPECT_EQ(okno->Lista->HScroll->maximum(), 0);
    EXPECT_EQ(okno->cmdAbout->text(), QString(QChar(0xA9)));
    EXPECT_EQ(okno->cmdAbout->font().pointSize(), 12);
    EXPECT_FALSE(okno->txtFiltr->Heading().isEmpty());

    // The enabling rule follows the data state at each activation.
    X.daneWczytane = true;
    okno->Form_Activate();
    EXPECT_TRUE(okno->Lista->isEnabled() && okno->txtFiltr->isEnabled() &&
                okno->cmdDrukuj->isEnabled() && okno->Lista->VScroll->isEnabled());
}

TEST_F(Start, CommandLineFileIsShownAtOnce) {
    // Blanks in the path are part of it; letters outside ASCII reach the file as named.
    const QString plik =
        dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("odczyt źródłowy.DAT"),
                    "pierwsza\r\ndruga\r\ntrzecia\r\n");
    auto okno = uruchom(plik);
    ASSERT_TRUE(okno);
    EXPECT_TRUE(X.trybLiniiKomend);
    EXPECT_TRUE(X.daneWczytane);
    EXPECT_EQ(wywolania(QStringLiteral("I")), QStringList(QStringLiteral("I 0 ") + plik));
    // The empty filter line reaches the engine as 256 blanks.
    EXPECT_EQ(wywolania(QStringLiteral("F")),
              QStringList(QStringLiteral("F ") + QString(256, u' ')));
    EXPECT_TRUE(X.odczytyWybrane.isEmpty());
    EXPECT_FALSE(okno->cmdOdczytaj->isVisible());
    EXPECT_FALSE(okno->cmdKolvar->isVisible());
    EXPECT_EQ(okno->Lista->item(0, 0)->text(), QStringLiteral("pierwsza"));
    EXPECT_EQ(okno->Lista->item(2, 0)->text(), QStringLiteral("trzecia"));
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 3"));
    EXPECT_TRUE(okno->Lista->isEnabled());

    // "&Filtry" and the About button close the gap, after every resize.
    for (QSize rozmiar : {QSize(700, 500), QSize(400, 300), QSize(900, 700)}) {
        okno->resize(rozmiar);
        const int prawa = okno->cmdDrukuj->x() + okno->cmdDrukuj->width();
        EXPECT_EQ(okno->cmdFiltr2->x(), prawa + 4);
        EXPECT_EQ(okno->cmdAbout->x(), prawa + okno->cmdFiltr2->width() + 8);
        EXPECT_EQ(okno->cmdFiltr2->y(), okno->cmdDrukuj->y());
        EXPECT_EQ(okno->cmdAbout->y(), okno->cmdDrukuj->y());
    }
}

// Each Alt letter acts on one control: pressed once, it runs that control's action.
TEST_F(Start, EachAltLetterActsOnOneControl) {
    dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"), "pierwsza\r\ndruga\r\n");
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));

    // No two controls of the window share a letter.
    QMap<QChar, QString> litery;
    for (QAbstractButton* b : okno->findChildren<QAbstractButton*>()) {
        const qsizetype i = b->text().indexOf(u'&');
        if (i < 0 || i + 1 >= b->text().size())
            continue;
        const QChar litera = b->text().at(i + 1).toUpper();
        EXPECT_FALSE(litery.contains(litera))
            << b->objectName().toStdString() << " and " << litery.value(litera).toStdString();
        litery.insert(litera, b->objectName());
    }

    // As the keyboard gives it, to the main window (which the window system
    // activates again once a dialog closes; the offscreen platform does not).
    auto alt = [&](Qt::Key k) {
        okno->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
        QTest::keyClick(QGuiApplication::focusWindow(), k, Qt::AltModifier);
    };
    // Alt+A: "Dane" opens the readouts dialog (loaded here by hand).
    bool pliki = false;
    kvtest::answerNextModal(QStringLiteral("cmdOk"), [&](QWidget* w) {
        pliki = w->objectName() == QLatin1String("frmPliki");
        auto* dostepne = w->findChild<QTreeWidget*>(QStringLiteral("lstOdczyty"));
        ASSERT_TRUE(dostepne && dostepne->topLevelItemCount() == 1);
        dostepne->topLevelItem(0)->setSelected(true);
        kvtest::pressButton(w, QStringLiteral("cmdPrzenies(0)"));
    });
    // A button pressed by its letter clicks a moment later, as it shows the press.
    alt(Qt::Key_A);
    kvtest::waitFor([&] { return pliki && okno->Lista->item(0, 0); }, 3000);
    ASSERT_TRUE(pliki) << QGuiApplication::focusWindow()->objectName().toStdString();
    EXPECT_TRUE(X.daneWczytane);
    ASSERT_TRUE(okno->Lista->item(0, 0));
    EXPECT_EQ(okno->Lista->item(0, 0)->text(), QStringLiteral("pierwsza"));

    // Alt+F shows the named filters, Alt+I hides them again.
    EXPECT_FALSE(okno->oknoFiltrow()->isVisible());
    alt(Qt::Key_F);
    EXPECT_TRUE(kvtest::waitFor([&] { return okno->oknoFiltrow()->isVisible(); }, 3000));
    alt(Qt::Key_I);
    EXPECT_TRUE(kvtest::waitFor([&] { return !okno->oknoFiltrow()->isVisible(); }, 3000));

    // Alt+D prints: to an ASCII file, so Save As comes first (cancelled here).
    okno->cboDrukarka->setCurrentIndex(okno->cboDrukarka->count() - 1);
    QString zapis;
    kvtest::answerNextModal(QStringLiteral("Cancel"), [&](QWidget* w) { zapis = w->objectName(); });
    alt(Qt::Key_D);
    kvtest::waitFor([&] { return !zapis.isEmpty(); }, 3000);
    EXPECT_EQ(zapis, QStringLiteral("Plik"));
}

TEST_F(Start, CommandLineFileTheEngineRefuses) {
    auto k = odpowiedz();
    EXPECT_EQ(uruchom(folder() + QStringLiteral("/brak.DAT")), nullptr);
    EXPECT_EQ(k->tekst, QStringLiteral("Błąd pliku."));
    EXPECT_EQ(k->tytul, QStringLiteral("Vidora"));
    EXPECT_EQ(k->ikona, QMessageBox::NoIcon);
    // The engine is closed on the way out.
    EXPECT_EQ(wywolania(QStringLiteral("C")), QStringList(QStringLiteral("C 7")));
}

TEST_F(Start, ClosingAsksFirst) {
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    auto nie = odpowiedz(QStringLiteral("No"));
    okno->cmdZamknij->click();
    EXPECT_EQ(nie->tekst, QStringLiteral("Czy zamknąć aplikację?"));
    EXPECT_EQ(nie->ikona, QMessageBox::Question);
    EXPECT_EQ(nie->tytul, QStringLiteral("Vidora"));
    EXPECT_TRUE(okno->isVisible());
    EXPECT_FALSE(okno->zakonczony());
    EXPECT_TRUE(wywolania(QStringLiteral("C")).isEmpty());

    auto tak = odpowiedz(QStringLiteral("Yes"));
    okno->close();
    EXPECT_TRUE(tak->byl);
    EXPECT_FALSE(okno->isVisible());
    EXPECT_TRUE(okno->zakonczony());
    okno.reset();
    EXPECT_EQ(wywolania(QStringLiteral("C")), QStringList(QStringLiteral("C 7")));
}

TEST_F(Start, UnloadedWithoutTheQuestionStillClosesTheEngine) {
    uruchom().reset();
    EXPECT_EQ(wywolania(QStringLiteral("C")), QStringList(QStringLiteral("C 7")));
}

TEST_F(Start, AboutShowsBothVersions) {
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    QString tytul, program, biblioteka;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        tytul = w->windowTitle();
        program = w->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        biblioteka = w->findChild<QLabel*>(QStringLiteral("lblBiblioteka"))->text();
    });
    okno->cmdAbout->click();
    EXPECT_EQ(tytul, QStringLiteral("Informacje o programie Vidora"));
    EXPECT_EQ(program, QStringLiteral("Program wersja 1.00"));
    EXPECT_EQ(biblioteka, QStringLiteral("Biblioteka raportu wersja 2.5"));

    // Real facts only: the toolkit's version and the help page, no made-up contacts.
    Przegladarka przegladarka;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &przegladarka, "otworz");
    const QString strona = zrobStronePomocy();
    QStringList teksty;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->isHidden())
                teksty << l->text();
        QLabel* www = w->findChild<QLabel*>(QStringLiteral("labWWW"));
        QTest::mouseClick(www, Qt::LeftButton);
    });
    okno->cmdAbout->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QString wszystko = teksty.join(u'\n');
    EXPECT_TRUE(wszystko.contains(QString::fromLatin1(qVersion()))) << wszystko.toStdString();
    EXPECT_FALSE(wszystko.contains(QStringLiteral("example"))) << wszystko.toStdString();
    EXPECT_FALSE(wszystko.contains(QStringLiteral("Przykładowa"))) << wszystko.toStdString();
    EXPECT_EQ(przegladarka.otwarte, QList<QUrl>({QUrl::fromLocalFile(strona)}));
}

TEST_F(Start, F1OpensTheHelpPage) {
    Przegladarka przegladarka;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &przegladarka, "otworz");
    auto okno = uruchom();
    ASSERT_TRUE(okno);

    // Missing page: nothing.
    QTest::keyRelease(okno->cmdDrukuj, Qt::Key_F1);
    EXPECT_TRUE(przegladarka.otwarte.isEmpty());

    const QString strona = zrobStronePomocy();
    const QUrl oczekiwany = QUrl::fromLocalFile(strona);

    okno->cmdDrukuj->setFocus();
    QTest::keyRelease(okno->cmdDrukuj, Qt::Key_F1);
    EXPECT_EQ(przegladarka.otwarte, QList<QUrl>({oczekiwany}));
    // Pressed, not released, on the filter button and the vertical bar.
    QTest::keyPress(okno->cmdFiltr, Qt::Key_F1);
    QTest::keyPress(okno->Lista->VScroll, Qt::Key_F1);
    EXPECT_EQ(przegladarka.otwarte.size(), 3);
    // The filter line and the horizontal bar do not answer.
    X.daneWczytane = true;
    okno->Form_Activate();
    okno->txtFiltr->setFocus();
    QTest::keyRelease(okno->txtFiltr, Qt::Key_F1);
    okno->Lista->HScroll->setFocus();
    QTest::keyRelease(okno->Lista->HScroll, Qt::Key_F1);
    EXPECT_EQ(przegladarka.otwarte.size(), 3);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The shipped engine beside the program: a readout in an exchange's print format.
TEST_F(Start, ShippedEngineShowsAReadoutUnderItsHeadings) {
    X.bibliotekaRaportu = QStringLiteral(KV_BIN_DIR "/libvorlib.so");
    const QString plik = dodajOdczyt(
        QStringLiteral("20260105"), QStringLiteral("101500 ł.DAT"),
        "-----\r\n05/01/26 10:34   101   01  0221234567                     00:02'15\r\n");
    auto okno = uruchom(plik);
    ASSERT_TRUE(okno);
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 1"));
    const QString wiersz = okno->Lista->item(0, 0)->text();
    EXPECT_TRUE(wiersz.startsWith(QStringLiteral("05-01-2026"))) << wiersz.toStdString();
    EXPECT_TRUE(wiersz.contains(QStringLiteral("0221234567")));
    EXPECT_FALSE(okno->txtFiltr->Heading().trimmed().isEmpty());
    okno->txtFiltr->setText(QStringLiteral("zzzz"));
    EXPECT_EQ(okno->windowTitle(), QStringLiteral("Vidora -  liczba linii : 0"));
}

// At its first show the window is centred on its screen and wide enough for a
// whole report line of the shipped engine, as far as the screen allows; it
// cannot be made so small that a button is hidden.
TEST_F(Start, FirstShowCentredAndWideEnoughForTheReport) {
    X.bibliotekaRaportu = QStringLiteral(KV_BIN_DIR "/libvorlib.so");
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    const QRect ekran = okno->screen()->availableGeometry();
    EXPECT_LE(std::abs(okno->frameGeometry().center().x() - ekran.center().x()), 1);
    EXPECT_LE(std::abs(okno->frameGeometry().center().y() - ekran.center().y()), 1);
    const int znaki = static_cast<int>(okno->txtFiltr->Heading().trimmed().size());
    ASSERT_GT(znaki, 60);
    EXPECT_GE(okno->txtFiltr->VisibleChars(),
              std::min(znaki, (ekran.width() - 40) / okno->txtFiltr->CharWidth()));
    EXPECT_LE(okno->frameGeometry().width(), ekran.width());
    EXPECT_GE(okno->minimumWidth(),
              okno->cmdAbout->x() + okno->cmdAbout->width() + okno->cmdZamknij->width());
}

class Kolvar : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        qputenv("KV_TEST_KOLVEX_SERVER", X.serwerKolvara.toUtf8());
    }
    void TearDown() override {
        for (qint64 pid : uruchomione) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            kvtest::waitFor([pid] { return !Platforma::dziala(pid); });
        }
        // A stand-in ended by a signal leaves its socket behind.
        QLocalServer::removeServer(X.serwerKolvara);
        VidoraTest::TearDown();
    }
    void postawKolvar() {
        const QString cel = katalog.filePath(QStringLiteral("kolvex"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KOLVEX_STANDIN), cel));
        QFile::setPermissions(cel, QFile::permissions(cel) | QFileDevice::ExeOwner);
    }
    QStringList dziennik() const {
        QFile f(katalog.filePath(QStringLiteral("standin.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList wpisy(const QString& poczatek) const {
        return dziennik().filter(QRegularExpression(u'^' + poczatek));
    }
    QList<qint64> uruchomione;
};

TEST_F(Kolvar, StartedOnceBroughtToFrontThenStartedAnew) {
    postawKolvar();
    auto okno = uruchom();
    ASSERT_TRUE(okno);

    okno->cmdKolvar->click();
    const qint64 pierwszy = X.zadanieKolvara;
    ASSERT_NE(pierwszy, 0);
    uruchomione << pierwszy;
    ASSERT_TRUE(kvtest::waitFor([&] { return wpisy(QStringLiteral("start")).size() == 1; }));
    // Started without arguments, in the program folder, so that both meet in the archive.
    EXPECT_EQ(
        wpisy(QStringLiteral("start")).first(),
        QStringLiteral("start %1 %2 args=0").arg(pierwszy).arg(QDir(folder()).canonicalPath()));

    // Twice while it runs: brought to the front, no second copy.
    for (int i = 1; i <= 2; ++i) {
        okno->cmdKolvar->click();
        EXPECT_EQ(X.zadanieKolvara, pierwszy);
        ASSERT_TRUE(kvtest::waitFor([&] { return wpisy(QStringLiteral("POKAZ")).size() == i; }));
    }
    EXPECT_EQ(wpisy(QStringLiteral("start")).size(), 1);

    // After it ended, the next press starts a new one.
    ::kill(static_cast<pid_t>(pierwszy), SIGTERM);
    ASSERT_TRUE(kvtest::waitFor([&] { return !Platforma::dziala(pierwszy); }));
    okno->cmdKolvar->click();
    ASSERT_NE(X.zadanieKolvara, 0);
    EXPECT_NE(X.zadanieKolvara, pierwszy);
    uruchomione << X.zadanieKolvara;
    EXPECT_TRUE(kvtest::waitFor([&] { return wpisy(QStringLiteral("start")).size() == 2; }));
}

// The stored id now names another live process (ids are reused): the device
// manager is gone and is started anew.
TEST_F(Kolvar, ReusedProcessIdStartsTheDeviceManager) {
    postawKolvar();
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    X.zadanieKolvara = QCoreApplication::applicationPid();
    okno->cmdKolvar->click();
    ASSERT_NE(X.zadanieKolvara, 0);
    EXPECT_NE(X.zadanieKolvara, QCoreApplication::applicationPid());
    uruchomione << X.zadanieKolvara;
    EXPECT_TRUE(kvtest::waitFor([&] { return wpisy(QStringLiteral("start")).size() == 1; }));
}

TEST_F(Kolvar, MissingProgramIsReported) {
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    auto k = odpowiedz();
    okno->cmdKolvar->click();
    EXPECT_EQ(k->tekst, QStringLiteral("Błąd podczas próby wywołania programu Kolvar."));
    EXPECT_EQ(k->ikona, QMessageBox::Critical);
    EXPECT_EQ(X.zadanieKolvara, 0);
    EXPECT_TRUE(okno->isVisible());
}

// A saved place (the frame's top-left, the window's size) on two screens side by
// side: kept while a person can reach it, else pulled onto the nearest screen.
TEST(MiejsceOkna, KeptWhileReachableElsePulledOntoTheNearestScreen) {
    const QList<QRect> ekrany = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Przypadek {
        const char* nazwa;
        QRect zapisane;
        QRect oczekiwane;
    };
    const Przypadek przypadki[] = {
        {"inside", QRect(300, 200, 700, 450), QRect(300, 200, 700, 450)},
        {"title bar at the top edge", QRect(96, 0, 700, 450), QRect(96, 0, 700, 450)},
        {"across the two screens", QRect(1000, 100, 700, 450), QRect(1000, 100, 700, 450)},
        {"title bar above the screen", QRect(100, -15, 700, 450), QRect(100, 0, 700, 450)},
        {"more than half right of every screen", QRect(2900, 100, 700, 450),
         QRect(3200 - 708, 100, 700, 450)},
        {"below the first screen", QRect(200, 1000, 700, 450), QRect(200, 1024 - 484, 700, 450)},
        {"far away on the left", QRect(-5000, 300, 700, 450), QRect(0, 300, 700, 450)},
        {"larger than the screen", QRect(-50, -50, 1400, 1100), QRect(0, 0, 1272, 990)},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(miejsceOkna(p.zapisane, ekrany), p.oczekiwane);
    }
}

// After loading the keys move through the report, not the printer choice; Tab
// goes as the window reads, left to right and top to bottom.
TEST_F(Start, KeysGoToTheReportAndTabFollowsTheScreen) {
    QByteArray linie;
    for (int i = 0; i < 60; ++i)
        linie += "linia " + QByteArray::number(i) + "\r\n";
    auto okno =
        uruchom(dodajOdczyt(QStringLiteral("20260501"), QStringLiteral("080000.DAT"), linie));
    ASSERT_TRUE(okno);
    okno->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
    EXPECT_EQ(QApplication::focusWidget(), okno->Lista);
    const int drukarka = okno->cboDrukarka->currentIndex();
    for (const int klawisz : {int(Qt::Key_End), int(Qt::Key_Home), int(Qt::Key_PageDown),
                              int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_D)}) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(klawisz));
        EXPECT_EQ(okno->cboDrukarka->currentIndex(), drukarka) << klawisz;
    }
    // The wheel passing over the printer list leaves it.
    QWheelEvent kolko(QPointF(5, 5), okno->cboDrukarka->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(okno->cboDrukarka, &kolko);
    EXPECT_EQ(okno->cboDrukarka->currentIndex(), drukarka);

    okno->txtFiltr->setFocus();
    QStringList kolejnosc{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == okno->txtFiltr)
            break;
        kolejnosc << QApplication::focusWidget()->objectName();
    }
    // "Dane" and "Kolvar" are hidden for a file named on the command line.
    EXPECT_EQ(kolejnosc.join(u' ').toStdString(),
              "txtFiltr cmdFiltr Lista VScroll HScroll cboDrukarka cmdDrukuj cmdFiltr2 cmdAbout "
              "cmdZestawienie cmdZamknij cmdEksport");
}

// Fixed dialogs (Dane, About, the named filters, message boxes) tell the window
// manager which buttons they have: a close button, no minimise or maximise.
TEST_F(Start, FixedDialogsHaveNoMinimiseOrMaximise) {
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    const auto stale = [](Qt::WindowFlags f) {
        return f.testFlag(Qt::CustomizeWindowHint) && f.testFlag(Qt::WindowCloseButtonHint) &&
               !f.testFlag(Qt::WindowMinimizeButtonHint) &&
               !f.testFlag(Qt::WindowMaximizeButtonHint);
    };
    EXPECT_TRUE(stale(frmPliki(okno.get()).windowFlags()));
    EXPECT_TRUE(stale(frmAbout(okno.get()).windowFlags()));
    EXPECT_TRUE(stale(okno->oknoFiltrow()->windowFlags()));
    Qt::WindowFlags skrzynki;
    kvtest::answerNextModal(QStringLiteral("OK"), [&](QWidget* w) { skrzynki = w->windowFlags(); });
    komunikat(QStringLiteral("Błąd pliku."));
    EXPECT_TRUE(stale(skrzynki));
}
