// Erase, free memory and device settings against kolvar-sim.
#include "test_urzadzenie.h"

#include "basIloscPamieci.h"
#include "basLiniaKomend.h"
#include "basOdczytKolvara.h"
#include "basUstawieniaKolvara.h"
#include "diaUstawieniaKolvara.h"
#include "diaWolnaPamiec.h"
#include "frmMenuGlowne.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class Operacje : public UrzadzenieTest {
protected:
    void SetUp() override {
        UrzadzenieTest::SetUp();
        uruchomSym();
        ASSERT_TRUE(sim->fill(QByteArray(800, 'e')));
    }
};

TEST_F(Operacje, EraseWarnsWordForWordAndErasesOnlyAfterTwoActions) {
    // The expected warning is compared character for character. It keeps the double space before
    // "zapisanych" and a run of exactly 42 spaces between the two sentences, so any change in
    // spacing in the dialog fails this check.
    const QString ostrzezenie =
        QStringLiteral(
            "Potwierdzenie kasowania danych z Kolvara spowoduje utratę wszystkich danych "
            "zapisanych w "
            "pamięci bufora. Wykasowane dane nie mogą zostać odzyskane! Przed kasowaniem danych "
            "zalecane jest odczytanie danych  zapisanych w Kolvarze do pliku.") +
        QString(42, u' ') + QStringLiteral("Czy chcesz wykasować dane zapisane w pamięci Kolvara?");
    // Enter (the default "&Anuluj"), Esc, and "Tak" then "Nie" never erase.
    for (int sposob = 0; sposob < 3; ++sposob) {
        SCOPED_TRACE(sposob);
        // Maps the dialog's class name to the button the harness answers it with; cmdAnuluj keeps
        // the first three runs from erasing.
        dialogi->przyciski[QStringLiteral("diaOkienkoDecyzyjne")] = QStringLiteral("cmdAnuluj");
        bool kontynuujWlaczony = true;
        // Runs on the open dialog before the harness presses its button. Each run first checks the
        // wording and that cmdKontynuuj starts disabled.
        dialogi->przedNacisnieciem = [&](QWidget* d) {
            auto& okno = static_cast<diaOkienkoDecyzyjne&>(*d);
            EXPECT_EQ(okno.lblOstrzezenie->text(), ostrzezenie);
            EXPECT_EQ(okno.optTak->text(), QStringLiteral("&Tak - chcę wykasować dane z Kolvara"));
            EXPECT_FALSE(okno.cmdKontynuuj->isEnabled());
            // Only run 2 toggles the radio buttons: Tak enables cmdKontynuuj, Nie disables it
            // again. The click on the disabled button is there to show it has no effect.
            if (sposob == 2) {
                okno.optTak->click();
                EXPECT_TRUE(okno.cmdKontynuuj->isEnabled());
                okno.optNie->click();
                kontynuujWlaczony = okno.cmdKontynuuj->isEnabled();
                okno.cmdKontynuuj->click(); // disabled: does nothing
            }
            // Run 1 sends Escape and the others send Return to the dialog itself, so the default
            // button and the close key are both exercised.
            QTest::keyClick(d, sposob == 1 ? Qt::Key_Escape : Qt::Key_Return);
        };
        skasujPamiec();
        if (sposob == 2) {
            EXPECT_FALSE(kontynuujWlaczony);
        }
        // All three ways must leave the 100 cells filled by SetUp.
        EXPECT_EQ(sim->settings().used, 100u);
    }
    // Selecting Tak and answering with cmdKontynuuj is the only path expected to erase. The
    // recorded texts are then the dialog's name followed by the prefixed success message.
    dialogi->przedNacisnieciem = [](QWidget* d) {
        static_cast<diaOkienkoDecyzyjne*>(d)->optTak->click();
    };
    dialogi->przyciski[QStringLiteral("diaOkienkoDecyzyjne")] = QStringLiteral("cmdKontynuuj");
    dialogi->teksty.clear();
    skasujPamiec();
    EXPECT_EQ(sim->settings().used, 0u);
    EXPECT_EQ(dialogi->teksty,
              (QStringList{QStringLiteral("diaOkienkoDecyzyjne"),
                           QStringLiteral("I:Kasowanie pamięci Kolvara zakończone sukcesem.")}));

    // Now empty: said so, no question at all, and the result file written.
    dialogi->teksty.clear();
    // Removing the result file first means rsl() can only see what this empty-device run writes.
    QFile::remove(wRoboczym(QStringLiteral("kolvex.rsl")));
    skasujPamiec();
    // The message's leading spaces are part of the expected text.
    EXPECT_EQ(dialogi->teksty, QStringList{QStringLiteral("I:              Kolvar pusty.")});
    EXPECT_EQ(rsl(), QStringLiteral("00 - operacja zakończona poprawnie\r\n"));
}

// The injected "erase" fault must surface as the last recorded message and result code 5. The
// device must keep its 100 cells.
TEST_F(Operacje, EraseThatFailsShowsItsErrorAndCode5) {
    ASSERT_TRUE(sim->fault(QStringLiteral("erase")));
    dialogi->przedNacisnieciem = [](QWidget* d) {
        static_cast<diaOkienkoDecyzyjne*>(d)->optTak->click();
    };
    dialogi->przyciski[QStringLiteral("diaOkienkoDecyzyjne")] = QStringLiteral("cmdKontynuuj");
    skasujPamiec();
    EXPECT_EQ(
        dialogi->teksty.last(),
        QStringLiteral("B:Błąd podcza kasowania pamięci Kolvara. Błąd kasowania pamięci bufora!"));
    EXPECT_EQ(kodWyniku, 5);
    EXPECT_EQ(sim->settings().used, 100u);
}

// Calls obliczWolnaPamiec directly, without a simulator, and reads its results from basZmienne.
// With 262144 cells of 8 bytes (2048 kB) the size is 2 MB. A single used cell already shows 99
// rather than 100, and zero total cells yields "0" and 0 MB.
TEST(WolnaPamiec, PercentMegabytesAndVersionFollowTheirRoundingRules) {
    struct {
        int32_t zajete, calkowite;
        const char* procent;
        int32_t mb;
    } przypadki[] = {
        {0, 262144, "100", 2},
        {1, 262144, "99", 2},
        {131072, 262144, "50", 2},
        {262144, 262144, "0", 2},
        {7, 8, "12", 0},                // 12.5 to the even 12
        {0, 0, "0", 0},                 // no cells: no division
        {0, 1536 * 128 + 64, "100", 2}, // 1536 kB: 1.5 MB to the even 2
        {0, 2560 * 128 + 64, "100", 2}, // 2.5 MB to the even 2
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.calkowite);
        obliczWolnaPamiec(p.zajete, p.calkowite);
        EXPECT_EQ(basZmienne.procentWolnejTekst, QString::fromLatin1(p.procent));
        EXPECT_EQ(basZmienne.pamiecMb, p.mb);
    }
    // tekstWersji pads the second number to two digits behind a fixed "3.": (0, 5) gives "3.0.05".
    EXPECT_EQ(tekstWersji(0, 5), QStringLiteral("3.0.05"));
    EXPECT_EQ(tekstWersji(1, 12), QStringLiteral("3.1.12"));
}

// The 8-byte fill replaces SetUp's 800 bytes, leaving one used cell. 1 of 262144 cells gives 99%
// free, 2 MB and version 3.1.12 in the dialog.
TEST_F(Operacje, FreeMemoryDialogShowsTheDevicesFigures) {
    ASSERT_TRUE(sim->fill(QByteArray(8, 'x'))); // one used cell of 262144
    dialogi->przyciski[QStringLiteral("diaWolnaPamiec")] = QStringLiteral("cmdOk");
    okno<frmMenuGlowne>().Ilosc_Click();
    EXPECT_EQ(dialogi->teksty, QStringList{QStringLiteral("diaWolnaPamiec")});
    auto& d = okno<diaWolnaPamiec>();
    EXPECT_EQ(d.Label5->text(), QStringLiteral("Wolne 99% pamięci Kolvara."));
    EXPECT_EQ(d.Label6->text(), QStringLiteral("3.1.12"));
    EXPECT_EQ(d.Label7->text(), QStringLiteral("2 Mb"));
    // The menu's timStay timer must still be running after the dialog is closed.
    EXPECT_TRUE(okno<frmMenuGlowne>().timStay->isActive());

    // A device whose version's second number is 0 never gets the dialog.
    ASSERT_TRUE(sim->setVersion(3, 0, 5));
    dialogi->teksty.clear();
    okno<frmMenuGlowne>().Ilosc_Click();
    EXPECT_TRUE(dialogi->teksty.isEmpty());

    // A device that stops answering: its error, no dialog, and the program goes on.
    ASSERT_TRUE(sim->setVersion(3, 1, 12));
    // The "silent" fault makes the device stop answering. After clearFault the very next click
    // shows the dialog again, so the failure left nothing that blocks a later attempt.
    ASSERT_TRUE(sim->fault(QStringLiteral("silent")));
    okno<frmMenuGlowne>().Ilosc_Click();
    ASSERT_FALSE(dialogi->teksty.isEmpty());
    EXPECT_EQ(
        dialogi->teksty.first(),
        QStringLiteral("B:Błąd podczas kontroli wolnej pamięci bufora. Kolvar nie odpowiada."));
    ASSERT_TRUE(sim->clearFault(QStringLiteral("silent")));
    dialogi->teksty.clear();
    okno<frmMenuGlowne>().Ilosc_Click();
    EXPECT_EQ(dialogi->teksty, QStringList{QStringLiteral("diaWolnaPamiec")});
}

namespace {

// Shorthand for a combo box's visible text, used by the settings checks below.
QString tekst(QComboBox* c) {
    return c->currentText();
}

} // namespace

// The port's device went away and came back at the same path (an adapter
// plugged in again, here a new pseudo-terminal behind the same link): the
// next operation works on the link it has, without saving the settings.
TEST_F(Operacje, ADeviceThatCameBackAtThePortsPathIsUsedAtOnce) {
    // The pseudo-terminal path lives in a temporary directory, so every restart of the simulator
    // reuses the same path.
    QTemporaryDir dir;
    const QByteArray port = QFile::encodeName(dir.filePath(QStringLiteral("ttyKolvar")));
    kvtest::SimOptions opcje;
    opcje.extraArgs = {QStringLiteral("--pty"), QString::fromLocal8Bit(port)};
    // Destroys the running simulator and starts a new one on the same pty path, then points
    // KV3_PORT1 at it. An ASSERT inside this lambda only returns from the lambda, so the test is
    // marked failed but goes on.
    const auto podlacz = [&] {
        sim.reset();
        uruchomSym(opcje);
        qputenv("KV3_PORT1", port);
        ASSERT_TRUE(sim->fill(QByteArray(8, 'x')));
    };
    podlacz();
    dialogi->przyciski[QStringLiteral("diaWolnaPamiec")] = QStringLiteral("cmdOk");
    okno<frmMenuGlowne>().Ilosc_Click();
    ASSERT_EQ(dialogi->teksty, QStringList{QStringLiteral("diaWolnaPamiec")});
    // The handle opened by the first free-memory check must survive each reconnect unchanged,
    // showing the link was reused rather than reopened.
    const int32_t uchwyt = basZmienne.uchwytPolaczenia;
    ASSERT_NE(uchwyt, 0);

    for (const char* operacja : {"free memory", "readout"}) {
        SCOPED_TRACE(operacja);
        podlacz();
        dialogi->teksty.clear();
        // The first letter selects the branch: "free memory" opens the dialog, "readout" reads the
        // memory.
        if (operacja[0] == 'f') {
            okno<frmMenuGlowne>().Ilosc_Click();
            EXPECT_EQ(dialogi->teksty, QStringList{QStringLiteral("diaWolnaPamiec")});
        } else {
            // On failure the recorded texts are joined with '|' into the assertion message. A
            // successful readout is expected to leave the simulator's used count at 0.
            EXPECT_EQ(odczytajPamiec(), Skutek::Dobrze) << dialogi->teksty.join(u'|').toStdString();
            EXPECT_EQ(sim->settings().used, 0u);
        }
        EXPECT_EQ(basZmienne.uchwytPolaczenia, uchwyt);
    }
}

// Device speed 0 shows as AUTO for speed and parity, with word length fixed at "8 bit" and
// disabled. setCurrentText alone does not emit activated, so the signal is emitted by hand to run
// the dialog's reaction. From the menu button, choosing 2400 gives parity EVEN.
TEST_F(Operacje, DeviceInAutoRestoresEvenFromTheButtonAndNoneFromSetup) {
    ASSERT_TRUE(sim->set(QStringLiteral("speed"), 0));
    dialogi->przyciski[QStringLiteral("diaUstawieniaKolvara")] = QStringLiteral("cmdIgnoruj");
    QString parzystosc;
    dialogi->przedNacisnieciem = [&](QWidget* w) {
        auto& d = static_cast<diaUstawieniaKolvara&>(*w);
        EXPECT_EQ(tekst(d.cboTransmisja), QStringLiteral("AUTO"));
        EXPECT_EQ(tekst(d.cboParzystosc), QStringLiteral("AUTO"));
        EXPECT_EQ(tekst(d.cboSlowo), QStringLiteral("8 bit"));
        EXPECT_FALSE(d.cboSlowo->isEnabled());
        d.cboTransmisja->setCurrentText(QStringLiteral("2400"));
        Q_EMIT d.cboTransmisja->activated(d.cboTransmisja->currentIndex());
        parzystosc = tekst(d.cboParzystosc);
        EXPECT_TRUE(d.cboSlowo->isEnabled());
    };
    okno<frmMenuGlowne>().Ustawienia_t_Click();
    EXPECT_EQ(parzystosc, QStringLiteral("EVEN"));

    parzystosc.clear();
    // The connection is closed and its handle zeroed so the "setup" command line opens its own
    // link. The same callback then records parity NONE, and the result file reports success.
    zamknijPolaczenie();
    basZmienne.uchwytPolaczenia = 0;
    basZmienne.liniaKomend = QStringLiteral("setup");
    EXPECT_TRUE(wykonajLinieKomend());
    EXPECT_EQ(parzystosc, QStringLiteral("NONE"));
    EXPECT_EQ(rsl(), QStringLiteral("00 - operacja zakończona poprawnie\r\n"));
}

// timAlarm formats and checks the alarm text while the dialog is open, so each entry waits up to
// 2000 ms. Only 80, "97 %" and 10 enable sending; bare numbers in range gain " %". Values 5, 100
// and "abc" stay as typed with sending disabled.
TEST_F(Operacje, AlarmCheckFormatsTheTextAndGuardsSending) {
    dialogi->przyciski[QStringLiteral("diaUstawieniaKolvara")] = QStringLiteral("cmdIgnoruj");
    dialogi->przedNacisnieciem = [](QWidget* w) {
        auto& d = static_cast<diaUstawieniaKolvara&>(*w);
        EXPECT_TRUE(d.timAlarm->isActive());
        const struct {
            const char* wpisane;
            bool wyslij;
            const char* potem;
        } wpisy[] = {{"80", true, "80 %"},   {"5", false, "5"},     {"100", false, "100"},
                     {"97 %", true, "97 %"}, {"abc", false, "abc"}, {"10", true, "10 %"}};
        for (const auto& w : wpisy) {
            SCOPED_TRACE(w.wpisane);
            d.cboAlarm->setCurrentText(QString::fromLatin1(w.wpisane));
            EXPECT_TRUE(kvtest::waitFor(
                [&] {
                    return d.cmdWyslij->isEnabled() == w.wyslij &&
                           d.cboAlarm->currentText() == QString::fromLatin1(w.potem);
                },
                2000));
        }
    };
    okno<frmMenuGlowne>().Ustawienia_t_Click();
    // The alarm timer must be stopped once the dialog has closed.
    EXPECT_FALSE(okno<diaUstawieniaKolvara>().timAlarm->isActive());
}

TEST_F(Operacje, SendingOrderAndAFailingBaudThatDoesNotStopTheRest) {
    ASSERT_TRUE(sim->set(QStringLiteral("speed"), 6));
    ASSERT_TRUE(sim->set(QStringLiteral("parity"), 0));
    dialogi->przyciski[QStringLiteral("diaUstawieniaKolvara")] = QStringLiteral("cmdWyslij");
    bool wstrzyknij = true;
    dialogi->przedNacisnieciem = [this, &wstrzyknij](QWidget* w) {
        auto& d = static_cast<diaUstawieniaKolvara&>(*w);
        d.wybierzPredkosc(QStringLiteral("2400"));
        d.wybierzParzystosc(QStringLiteral("ODD"));
        diaUstawieniaKolvara::ustawTekst(d.cboSlowo, QStringLiteral("7 bit"));
        d.cboAlarm->setCurrentText(QStringLiteral("75 %"));
        // Waits for the alarm check to enable cmdWyslij before the fault is injected.
        kvtest::waitFor([&] { return d.cmdWyslij->isEnabled(); });
        // The device stops answering for the first setting only.
        if (wstrzyknij)
            sim->fault(QStringLiteral("silent"));
    };
    // przyBledzie clears the fault when the first error is shown, so only the first setting sent
    // (BAUD) meets a silent device.
    dialogi->przyBledzie = [this] { sim->clearFault(QStringLiteral("silent")); };
    okno<frmMenuGlowne>().Ustawienia_t_Click();
    // Two entries are expected; the second is the configuration error. Parity ODD, 7-bit words and
    // 75% still arrive, while speed stays at its initial 6.
    ASSERT_EQ(dialogi->teksty.size(), 2) << dialogi->teksty.join(u'|').toStdString();
    EXPECT_EQ(dialogi->teksty.at(1),
              QStringLiteral("B:Błąd podczas konfiguracji Kolvara. Kolvar nie odpowiada."));
    const kvtest::SimSettings s = sim->settings();
    EXPECT_EQ(s.speed, 6); // BAUD failed
    EXPECT_EQ(s.parity, 3);
    EXPECT_EQ(s.word7, 1);
    EXPECT_EQ(s.alarm, 75);

    // All four reach the device, then the success message.
    dialogi->przyBledzie = {};
    wstrzyknij = false;
    dialogi->teksty.clear();
    okno<frmMenuGlowne>().Ustawienia_t_Click();
    EXPECT_EQ(dialogi->teksty.last(), QStringLiteral("I:Konfiguracja wysłana poprawnie."));
    // Without the fault all four settings arrive and 2400 lands as speed 4.
    EXPECT_EQ(sim->settings().speed, 4);
}

// The close box of the two device windows acts as their closing button.
TEST_F(Operacje, CloseBoxClosesTheFreeMemoryAndDeviceSettingsWindows) {
    // Both windows come from okno<>, and close() on each must hide it.
    auto& wolna = okno<diaWolnaPamiec>();
    auto& ustawienia = okno<diaUstawieniaKolvara>();
    for (QWidget* w : std::initializer_list<QWidget*>{&wolna, &ustawienia}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        ASSERT_TRUE(w->isVisible());
        w->close();
        EXPECT_FALSE(w->isVisible());
    }
}

// Typing a threshold: the " %" stays after the number, typing goes on in the
// number; only 10-99 can be sent.
TEST_F(Operacje, AlarmThresholdIsTypedAsANumberBeforeThePercentSign) {
    // Each key is followed by a direct emission of timAlarm's timeout, which runs the check
    // synchronously between keystrokes instead of waiting for the timer. "150" gets its " %" but
    // is not sendable, and a single digit such as "5" gets no suffix.
    auto& d = okno<diaUstawieniaKolvara>();
    d.show();
    QLineEdit* pole = d.cboAlarm->lineEdit();
    const struct {
        const char* wpisane;
        const char* widac;
        bool wyslij;
    } przypadki[] = {{"150", "150 %", false}, {"80", "80 %", true}, {"5", "5", false}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.wpisane);
        pole->clear();
        for (const char* z = p.wpisane; *z; ++z) {
            QTest::keyClick(pole, *z);
            // A tick of the 5 ms check between two keys, as when a person types.
            ASSERT_TRUE(QMetaObject::invokeMethod(d.timAlarm, "timeout", Qt::DirectConnection));
        }
        EXPECT_EQ(pole->text(), QString::fromUtf8(p.widac));
        EXPECT_EQ(d.cmdWyslij->isEnabled(), p.wyslij);
    }
    d.hide();
}
