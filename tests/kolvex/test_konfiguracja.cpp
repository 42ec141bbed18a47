// KOLVEX.INI and the program-settings dialog.
#include "kolvex_test.h"
#include "kvtext.h"

#include "basKonfiguracjaSave.h"
#include "basWysylka.h"
#include "diaOkienkoDecyzyjne.h"
#include "diaUstawieniaProgramu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

namespace {

// These are the values a reading must leave when the file sets nothing. Each case below changes
// only the fields its file sets.
struct Ustawienia {
    QString port = QStringLiteral("COM1");
    int numer = 1;
    QString predkosc = QStringLiteral("9600");
    int indeks = 0;
    QString plik = QStringLiteral("KOLVEX.DAT");
    QString dopisywanie = QStringLiteral("NIE");
    QString przegladarka = QStringLiteral("VIDORA.EXE");
    QString automat = QStringLiteral("NIE");
};

// All eight settings are compared every time. A case that sets one field therefore also proves
// that no other field moved.
void sprawdz(const Ustawienia& u) {
    const auto& z = basZmienne;
    EXPECT_EQ(z.nazwaPortu, u.port);
    EXPECT_EQ(z.numerPortu, u.numer);
    EXPECT_EQ(z.predkoscTransmisji, u.predkosc);
    EXPECT_EQ(z.indeksPredkosci, u.indeks);
    EXPECT_EQ(z.plikDocelowy, u.plik);
    EXPECT_EQ(z.dopisywanie, u.dopisywanie);
    EXPECT_EQ(z.przegladarka, u.przegladarka);
    EXPECT_EQ(z.automatycznyPrzeglad, u.automat);
}

// Builds an expected set from the defaults plus one change, so each case lists only its
// differences.
Ustawienia z(std::function<void(Ustawienia&)> zmiana) {
    Ustawienia u;
    zmiana(u);
    return u;
}

struct Przypadek {
    const char* opis;
    QByteArray plik;
    Ustawienia oczekiwane;
};

} // namespace

using Konfiguracja = KolvexTest;

TEST_F(Konfiguracja, WithoutFileTheDialogShowsTheDefaults) {
    // COM7 set beforehand does not survive. Reading with no file puts every setting back to its
    // default.
    basZmienne.nazwaPortu = QStringLiteral("COM7");
    wczytajKonfiguracje();
    sprawdz({});
    auto& d = okno<diaUstawieniaProgramu>();
    EXPECT_EQ(d.cboPorty->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(d.cmbPredkoscTransmisji->currentText(), QStringLiteral("9600"));
    // optNie stands for dopisywanie "NIE".
    EXPECT_TRUE(d.optNie->isChecked());
    EXPECT_EQ(d.txtNazwaZbioru->text(), QStringLiteral("KOLVEX.DAT"));
    EXPECT_FALSE(d.chkAutomat->isChecked());
    EXPECT_EQ(d.txtPrzeglad->text(), QStringLiteral("VIDORA.EXE"));
}

TEST_F(Konfiguracja, ReadingRules) {
    // Each key is a field ending in ':' and its value is the next field. For the port, only the
    // character after "COM" counts, so "COM12" is read as 1. 9600, 19200, 38400, 57600 and 115200
    // get indexes 0 to 4. "COMX" ends the reading, so "a.dat" after it is never read, while 19200
    // before it stays.
    const Przypadek przypadki[] = {
        {"speed alone", "Predkosc transmisji:\r\n38400\r\n",
         z([](auto& u) { u.predkosc = "38400", u.indeks = 2; })},
        {"key in lower case with spaces", "   numer portu:   \r\n  3 \r\n",
         z([](auto& u) { u.port = "COM3", u.numer = 3; })},
        {"only the fourth character counts", "NUMER PORTU:\r\nCOM12\r\n",
         z([](auto& u) { u.port = "COM1", u.numer = 1; })},
        {"port as COM in any case", "Numer portu:\r\ncom6\r\n",
         z([](auto& u) { u.port = "COM6", u.numer = 6; })},
        {"COMX stops the reading",
         "Predkosc transmisji:\r\n19200\r\nNumer portu:\r\nCOMX\r\nNazwa pliku docelowego:\r\n"
         "a.dat\r\n",
         z([](auto& u) { u.predkosc = "19200", u.indeks = 1; })},
        {"ports the dialog cannot show are ignored",
         "Numer portu:\r\nCOM9\r\nPredkosc transmisji:\r\n115200\r\nNumer portu:\r\n0\r\n",
         z([](auto& u) { u.predkosc = "115200", u.indeks = 4; })},
        {"14400 is ignored", "Predkosc transmisji:\r\n57600\r\nPredkosc transmisji:\r\n14400\r\n",
         z([](auto& u) { u.predkosc = "57600", u.indeks = 3; })},
        {"tak", "Dopisywac do pliku:\r\ntak\r\n", z([](auto& u) { u.dopisywanie = "TAK"; })},
        {"T", "Dopisywac do pliku:\r\nT\r\n", z([](auto& u) { u.dopisywanie = "TAK"; })},
        {"Tylko", "Dopisywac do pliku:\r\nTylko\r\n", z([](auto& u) { u.dopisywanie = "TAK"; })},
        {"x is ignored", "Dopisywac do pliku:\r\nx\r\n", z([](auto&) {})},
        {"auto start", "Automatyczne uruchamianie przegladarki:\r\nTak\r\n",
         z([](auto& u) { u.automat = "TAK"; })},
        {"names as written: folders and programs mind the letter case",
         "nazwa PLIKU docelowego:\r\ndane/Kolvex.dat\r\nDomyslna "
         "przegladarka:\r\n/opt/v/vidora\r\n",
         z([](auto& u) { u.plik = "dane/Kolvex.dat", u.przegladarka = "/opt/v/vidora"; })},
        {"a key as the last field ends the reading",
         "Nazwa pliku docelowego:\r\ndane.dat\r\nDomyslna przegladarka:",
         z([](auto& u) { u.plik = "dane.dat"; })},
        {"fields separated by commas", "Numer portu:,COM4, Predkosc transmisji: , 57600\r\n",
         z([](auto& u) { u.port = "COM4", u.numer = 4, u.predkosc = "57600", u.indeks = 3; })},
        {"quotes keep commas", "Nazwa pliku docelowego:\r\n\"dane, stare.dat\"\r\n",
         z([](auto& u) { u.plik = "dane, stare.dat"; })},
        {"comments and other fields are skipped",
         "#Numer portu:\r\nCOM5\r\nKolvar\r\nNumer portu:\r\n2\r\n",
         z([](auto& u) { u.port = "COM2", u.numer = 2; })},
        {"a later key wins", "Numer portu:\r\n2\r\nNumer portu:\r\n7\r\n",
         z([](auto& u) { u.port = "COM7", u.numer = 7; })},
        {"lines ended by LF alone", "Numer portu:\nCOM8\nPredkosc transmisji:\n19200",
         z([](auto& u) { u.port = "COM8", u.numer = 8, u.predkosc = "19200", u.indeks = 1; })},
        {"an empty name keeps the default",
         "Nazwa pliku docelowego:\r\n\r\nPredkosc transmisji:\r\n38400\r\n",
         z([](auto& u) { u.predkosc = "38400", u.indeks = 2; })},
        {"a key without a value", "Numer portu:\r\n\r\nPredkosc transmisji:\r\n38400\r\n",
         z([](auto&) {})},
    };
    // The same settings are reused from case to case. Each reading must start from the defaults,
    // or one case's values would leak into the next.
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        zapisz(wRoboczym("KOLVEX.INI"), p.plik);
        wczytajKonfiguracje();
        sprawdz(p.oczekiwane);
    }
}

TEST_F(Konfiguracja, FileNameMatchesWithoutRegardToCase) {
    // Only a lower-case kolvex.ini exists, yet it is found and port 5 is read from it.
    zapisz(wRoboczym("kolvex.ini"), "Numer portu:\r\n5\r\n");
    wczytajKonfiguracje();
    EXPECT_EQ(basZmienne.numerPortu, 5);
}

TEST_F(Konfiguracja, DamagedFilesLeaveTheDefaults) {
    QByteArray binarne;
    for (int i = 0; i < 4096; ++i)
        binarne.append(static_cast<char>(i * 7 % 256));
    QByteArray dlugaLinia(10 * 1024 * 1024, 'A');
    // A 10 MiB line followed by a key with no value after it.
    dlugaLinia += "\r\nNumer portu:\r\n";
    const QByteArray pliki[] = {binarne, dlugaLinia, QByteArray("\"Numer portu:"),
                                QByteArray(",,,,\r\n\"\"\r\n\"\r\n,"), QByteArray(1000, '\0')};
    // Every damaged content must give the defaults, with no crash and no hang.
    for (const QByteArray& tresc : pliki) {
        zapisz(wRoboczym("KOLVEX.INI"), tresc);
        wczytajKonfiguracje();
        sprawdz({});
    }
}

TEST_F(Konfiguracja, FieldsAreReadAsCommaDelimitedInput) {
    // "a , b" trims to a and b. The blank line gives one empty field. The quoted "c, d" keeps its
    // comma, and the x after the closing quote is dropped. "e," at a line end gives e and an empty
    // field.
    EXPECT_EQ(polaKonfiguracji(QStringLiteral("a , b\r\n\r\n \"c, d\" x ,e,\r\nf")),
              QStringList({"a", "b", "", "c, d", "e", "", "f"}));
    EXPECT_EQ(polaKonfiguracji(QStringLiteral("a,")), QStringList({"a", ""}));
    // An empty input gives no fields at all, not one empty field.
    EXPECT_TRUE(polaKonfiguracji(QString()).isEmpty());
}

TEST_F(Konfiguracja, SavingWritesNineteenLinesThatReadBack) {
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    d.cboPorty->setCurrentText(QStringLiteral("COM5"));
    d.cmbPredkoscTransmisji->setCurrentText(QStringLiteral("57600"));
    d.optTak->setChecked(true);
    d.txtNazwaZbioru->setText(QStringLiteral("kolvex.dat"));
    d.chkAutomat->setChecked(true);
    d.txtPrzeglad->setText(QStringLiteral("/opt/Vidora/vidora"));
    QString informacja;
    // The save ends with a modal confirmation that must be answered, or the call would not return.
    kvtest::answerNextModal(QStringLiteral("OKButton"), [&](QWidget* w) {
        informacja = w->findChild<QLabel*>(QStringLiteral("lblTrescInformacji"))->text();
    });
    ASSERT_TRUE(zapiszKonfiguracje());
    EXPECT_EQ(informacja, QStringLiteral("Konfiguracja zapisana poprawnie."));
    // 19 lines: the header and a blank line, then six key/value pairs, each followed by a blank
    // line except the last (2 + 5×3 + 2). Yes/no values are written as "Tak" and read back as
    // "TAK".
    EXPECT_EQ(czytaj(wRoboczym("KOLVEX.INI")),
              QByteArray("#Plik konfiguracyjny programu Kolvar III\r\n\r\n"
                         "Numer portu:\r\nCOM5\r\n\r\n"
                         "Predkosc transmisji:\r\n57600\r\n\r\n"
                         "Dopisywac do pliku:\r\nTak\r\n\r\n"
                         "Nazwa pliku docelowego:\r\nkolvex.dat\r\n\r\n"
                         "Automatyczne uruchamianie przegladarki:\r\nTak\r\n\r\n"
                         "Domyslna przegladarka:\r\n/opt/Vidora/vidora\r\n"));
    wczytajKonfiguracje();
    sprawdz(z([](auto& u) {
        u.port = "COM5", u.numer = 5, u.predkosc = "57600", u.indeks = 3, u.dopisywanie = "TAK",
        u.automat = "TAK", u.przegladarka = "/opt/Vidora/vidora", u.plik = "kolvex.dat";
    }));
    // The name keeps its lower case through the save and the reading back.
    EXPECT_EQ(d.txtNazwaZbioru->text(), QStringLiteral("kolvex.dat"));
}

TEST_F(Konfiguracja, FailedSaveReports203AndKeepsTheDialog) {
    wczytajKonfiguracje();
    // A folder named KOLVEX.INI makes the write fail.
    ASSERT_TRUE(QDir(robocze.path()).mkdir(QStringLiteral("KOLVEX.INI")));
    auto& d = okno<diaUstawieniaProgramu>();
    QString pokazany;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        pokazany = w->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
    });
    basZmienne.uchwytPolaczenia = 7;
    // The button's slot is called directly.
    d.cmdZapisz_Click();
    EXPECT_TRUE(pokazany.endsWith(QStringLiteral(". Błąd zapisu konfiguracji")))
        << pokazany.toStdString();
    // The handle is untouched. A failed save does not close the link, while a good one does in
    // EnterIgnoresZapiszClosesTheLink.
    EXPECT_EQ(basZmienne.uchwytPolaczenia, 7);
}

// A FIFO (or a folder) in the file's place would block the reading for good:
// it is refused at once, said, and ends a command in 06.
TEST_F(Konfiguracja, WhatIsNotAPlainFileIsRefusedWithoutBlocking) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        kodWyniku = 0;
        const QString sciezka = wRoboczym("KOLVEX.INI");
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(sciezka).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(sciezka));
        QString pokazany;
        kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
            pokazany = w->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
        });
        EXPECT_FALSE(wczytajKonfiguracje());
        // The message carries the full path of the file.
        EXPECT_EQ(pokazany, QStringLiteral("Plik konfiguracji ") + sciezka +
                                QStringLiteral(" nie jest zwykłym plikiem. Błąd parametrów"));
        EXPECT_EQ(kodWyniku, 6);
        sprawdz({});
        // Removed in each pass, so the other kind can be created at the same path.
        if (fifo)
            QFile::remove(sciezka);
        else
            QDir().rmdir(sciezka);
    }
    // After both refusals, a plain file is read normally, so a refusal leaves nothing behind.
    zapisz(wRoboczym("KOLVEX.INI"), "Numer portu:\r\n4\r\n");
    EXPECT_TRUE(wczytajKonfiguracje());
    EXPECT_EQ(basZmienne.numerPortu, 4);
}

// A disk without room, for real: the save reports 203 and the old file stays whole.
TEST_F(Konfiguracja, SaveOnAFullDiskKeepsTheOldFile) {
    PelnyTmpfs dysk(robocze.path());
    ASSERT_TRUE(dysk.gotowy()) << dysk.blad().toStdString();
    const QByteArray stary = "Numer portu:\r\nCOM3\r\n";
    zapisz(wRoboczym("KOLVEX.INI"), stary);
    // The disk is filled only after the old file is written, so only the new save lacks room.
    ASSERT_TRUE(dysk.zapelnij());
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    d.txtNazwaZbioru->setText(QStringLiteral("nowy.dat"));
    QString pokazany;
    kvtest::answerNextModal(QStringLiteral("cmdOK"), [&](QWidget* w) {
        pokazany = w->findChild<QLabel*>(QStringLiteral("lblRodzajBledu"))->text();
    });
    EXPECT_FALSE(zapiszKonfiguracje());
    EXPECT_EQ(
        pokazany,
        QStringLiteral("Błąd podczas zapisywania ustawień programu. Błąd zapisu konfiguracji"));
    EXPECT_EQ(czytaj(wRoboczym("KOLVEX.INI")), stary);
    // Only KOLVEX.INI and "zapelnienie" remain: no temporary file of the failed save is left
    // behind.
    EXPECT_EQ(QDir(robocze.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"KOLVEX.INI", "zapelnienie"}));
}

using UstawieniaProgramu = KolvexTest;

TEST_F(UstawieniaProgramu, DangerousTypesInAnyCase) {
    // The extension is matched in any letter case, and KOLVEX.INI itself counts as dangerous.
    for (const char* n : {"SETUP.EXE", "a.dll", "x.Tnf", "c.com", "d.BaT", "e.cfg", "KOLVEX.INI"})
        EXPECT_TRUE(typNiebezpieczny(QString::fromUtf8(n))) << n;
    // "exe" has no extension, and "a.exe.txt" is judged by its last one. An empty name is not
    // dangerous.
    for (const char* n : {"REPORT.TXT", "exe", "a.exe.txt", "KOLVEX.DAT", ""})
        EXPECT_FALSE(typNiebezpieczny(QString::fromUtf8(n))) << n;
}

TEST_F(UstawieniaProgramu, ChoosingFromTheFileList) {
    zapisz(wRoboczym("REPORT.TXT"), "x");
    zapisz(wRoboczym("setup.exe"), "x");
    zapisz(wRoboczym("KOLVEX.LCK"), "");
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    // Fills filPlikDocelowy from the working folder.
    d.odswiezListe();
    // The folder's lock is not offered as a target.
    EXPECT_TRUE(
        d.filPlikDocelowy->findItems(QStringLiteral("KOLVEX.LCK"), Qt::MatchExactly).isEmpty());
    auto wybierz = [&](const QString& nazwa) {
        const auto pozycje = d.filPlikDocelowy->findItems(nazwa, Qt::MatchExactly);
        ASSERT_EQ(pozycje.size(), 1);
        d.filPlikDocelowy->setCurrentItem(pozycje.first());
        d.filPlikDocelowy_Click();
    };

    wybierz(QStringLiteral("REPORT.TXT"));
    EXPECT_EQ(d.txtNazwaZbioru->text(), QStringLiteral("REPORT.TXT"));

    // An erase confirmation earlier in the run must not leave its caption.
    okno<diaOkienkoDecyzyjne>().przygotuj(QStringLiteral("kasowanie"),
                                          QStringLiteral("&Tak - chcę wykasować dane z Kolvara"));
    kvtest::answerNextModal(QStringLiteral("cmdAnuluj"), [](QWidget* w) {
        EXPECT_TRUE(w->findChild<QRadioButton*>(QStringLiteral("optNie"))->isChecked());
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("cmdKontynuuj"))->isEnabled());
        EXPECT_EQ(w->findChild<QRadioButton*>(QStringLiteral("optTak"))->text(),
                  QStringLiteral("&Tak - chcę zapisać dane do wybranego pliku"));
        EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lblOstrzezenie"))
                        ->text()
                        .endsWith(QStringLiteral("Czy chcesz zapisać dane do setup.exe?")));
    });
    wybierz(QStringLiteral("setup.exe"));
    // Cancelling the warning keeps the earlier choice, REPORT.TXT.
    EXPECT_EQ(d.txtNazwaZbioru->text(), QStringLiteral("REPORT.TXT"));

    // Checking optTak before cmdKontynuuj accepts the dangerous name.
    kvtest::answerNextModal(QStringLiteral("cmdKontynuuj"), [](QWidget* w) {
        w->findChild<QRadioButton*>(QStringLiteral("optTak"))->setChecked(true);
    });
    wybierz(QStringLiteral("setup.exe"));
    EXPECT_EQ(d.txtNazwaZbioru->text(), QStringLiteral("setup.exe"));
}

// Programs and libraries without an extension warn as well: by the executable
// bit, by ELF content, by a "*.so" name.
TEST_F(UstawieniaProgramu, ProgramsWithoutExtensionWarn) {
    // A shell script with its execute bit set.
    zapisz(wRoboczym("kolvex"), "#!/bin/sh\n");
    QFile::setPermissions(wRoboczym("kolvex"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Six bytes starting with the ELF signature, without the execute bit, so only the content
    // marks it.
    zapisz(wRoboczym("vidora"), QByteArray("\x7f"
                                           "ELF\x02\x01",
                                           6));
    zapisz(wRoboczym("libvorlib.so.1"), "x");
    zapisz(wRoboczym("dane"), "x");
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    d.odswiezListe();
    for (const char* nazwa : {"kolvex", "vidora", "libvorlib.so.1", "dane"}) {
        SCOPED_TRACE(nazwa);
        d.txtNazwaZbioru->setText(QStringLiteral("KOLVEX.DAT"));
        // Only "dane" is taken without a question. The other three each raise the warning.
        const bool ostrzega = QByteArray(nazwa) != "dane";
        bool pokazane = false;
        if (ostrzega)
            kvtest::answerNextModal(QStringLiteral("cmdAnuluj"),
                                    [&](QWidget*) { pokazane = true; });
        const auto pozycje =
            d.filPlikDocelowy->findItems(QString::fromLatin1(nazwa), Qt::MatchExactly);
        ASSERT_EQ(pozycje.size(), 1);
        d.filPlikDocelowy->setCurrentItem(pozycje.first());
        d.filPlikDocelowy_Click();
        EXPECT_EQ(pokazane, ostrzega);
        // A cancelled warning leaves KOLVEX.DAT in the field.
        EXPECT_EQ(d.txtNazwaZbioru->text(),
                  ostrzega ? QStringLiteral("KOLVEX.DAT") : QString::fromLatin1(nazwa));
    }
}

TEST_F(UstawieniaProgramu, WarningTextIsJoinedAsWritten) {
    // Spaces around the name are trimmed. The double space inside the text is kept as written, and
    // 30 spaces come before the question.
    EXPECT_EQ(ostrzezenieOPliku(QStringLiteral(" A.INI ")),
              QStringLiteral("Wybrany plik nie jest przystosowany do zapisywania w nim informacji "
                             "odczytanych z Kolvara. Potwierdzenie zapisu do pliku spowoduje "
                             "utratę wybranego pliku! Następstwem uszkodzenia pliku może być "
                             "wadliwe działanie  systemu operacyjnego lub całkowite "
                             "unieruchomienie komputera.") +
                  QString(30, u' ') + QStringLiteral("Czy chcesz zapisać dane do A.INI?"));
}

TEST_F(UstawieniaProgramu, ViewerFromTheFileDialog) {
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    d.txtPrzeglad->setText(QStringLiteral("VIDORA.EXE"));
    // Cancelling the file dialog leaves the field unchanged.
    kvtest::answerNextModal(QStringLiteral("Cancel"));
    d.cmdOpen_Click();
    EXPECT_EQ(d.txtPrzeglad->text(), QStringLiteral("VIDORA.EXE"));

    const QString program = wRoboczym("moja przegladarka");
    zapisz(program, "#!/bin/sh\n");
    kvtest::answerNextModal(QStringLiteral("Open"), [&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("Wybierz przeglądarkę..."));
        // What a person types into the name box.
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(program);
    });
    d.cmdOpen_Click();
    // The chosen path is shown with native separators.
    EXPECT_EQ(d.txtPrzeglad->text(), QDir::toNativeSeparators(program));
}

// What the chooser lists: folders and the files that can be run, not the rest.
TEST_F(UstawieniaProgramu, ChooserListsFoldersAndProgramsOnly) {
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    const QString katalog = wRoboczym("programy");
    ASSERT_TRUE(QDir().mkpath(katalog + QStringLiteral("/inne")));
    const QString program = katalog + QStringLiteral("/przegladarka");
    zapisz(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    zapisz(katalog + QStringLiteral("/dane.txt"), "x");
    QStringList widoczne;
    bool wypelniona = false;
    kvtest::answerNextModal(QStringLiteral("Cancel"), [&](QWidget* w) {
        auto* wybor = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(wybor, nullptr);
        // The folder is set inside the open dialog, so the listing is the one the chooser's own
        // filter produces.
        wybor->setDirectory(katalog);
        auto* lista = wybor->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(lista, nullptr);
        const auto nazwy = [&] {
            QStringList n;
            const QModelIndex korzen = lista->rootIndex();
            for (int i = 0; i < lista->model()->rowCount(korzen); ++i)
                n << lista->model()->index(i, 0, korzen).data().toString();
            n.sort();
            return n;
        };
        // The dialog's model fills asynchronously. At least ".." and one more entry must come
        // within 5 s.
        wypelniona = kvtest::waitFor([&] { return nazwy().size() >= 2; }, 5000);
        // The listing comes in steps: a file shown wrongly would come by now.
        QTest::qWait(300);
        widoczne = nazwy();
    });
    d.cmdOpen_Click();
    EXPECT_TRUE(wypelniona) << "the chooser listed nothing within 5 s";
    // dane.txt is left out. The parent entry, the subfolder and the executable file are listed.
    EXPECT_EQ(widoczne, QStringList({"..", "inne", "przegladarka"}));
}

TEST_F(UstawieniaProgramu, EnterIgnoresZapiszClosesTheLink) {
    falszywaBiblioteka();
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    // Return in the settings dialog acts as cmdIgnoruj. The dialog closes and no KOLVEX.INI is
    // written.
    klawiszWNastepnym(Qt::Key_Return);
    d.pokazModalnie();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(QFile::exists(wRoboczym("KOLVEX.INI")));

    // With handle 43 open, saving a new port sends one Disconnect and one Close and sets the
    // handle to 0.
    basZmienne.uchwytPolaczenia = 43;
    d.cboPorty->setCurrentText(QStringLiteral("COM2"));
    kvtest::answerNextModal(QStringLiteral("OKButton"));
    d.cmdZapisz->click();
    EXPECT_EQ(licznik("Disconnect"), 1);
    EXPECT_EQ(licznik("Close"), 1);
    EXPECT_EQ(basZmienne.uchwytPolaczenia, 0);
    wczytajKonfiguracje();
    // COM2 chosen in the dialog is read back as port number 2.
    EXPECT_EQ(basZmienne.numerPortu, 2);
}

// Beside the port, the device the library will open for it.
TEST_F(UstawieniaProgramu, PortShowsTheDeviceBehindIt) {
    // The combo index is one less than the port number. KV3PORTS.INI gives the device for com2 and
    // KV3_PORT3 gives it for port 3. Indexes 0 and 7 fall back to /dev/ttyS0 and /dev/ttyS7.
    kv::writeTextLines(wRoboczym("KV3PORTS.INI"), {QStringLiteral("com2 = tcp://192.0.2.5:4001")});
    qputenv("KV3_PORT3", "/dev/ttyUSB0");
    auto& d = okno<diaUstawieniaProgramu>();
    d.show();
    const std::pair<int, QString> porty[] = {{0, QStringLiteral("/dev/ttyS0")},
                                             {1, QStringLiteral("tcp://192.0.2.5:4001")},
                                             {2, QStringLiteral("/dev/ttyUSB0")},
                                             {7, QStringLiteral("/dev/ttyS7")}};
    for (const auto& [indeks, urzadzenie] : porty) {
        d.cboPorty->setCurrentIndex(indeks);
        EXPECT_EQ(d.lblUrzadzenie->text(), QStringLiteral("urządzenie: ") + urzadzenie);
        EXPECT_EQ(d.cboPorty->itemData(indeks, Qt::ToolTipRole).toString(), urzadzenie);
    }
    // Removed again so later tests see port 3 at its default.
    qunsetenv("KV3_PORT3");
    d.hide();
}

// The sending to a database: three more pairs after the 19 lines, written only
// when set, the address quoted (a libpq address may hold commas). A reader of
// the six keys alone sees only fields it skips.
TEST_F(Konfiguracja, SendingToADatabaseIsThreeOptionalPairsAfterTheNineteenLines) {
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    EXPECT_FALSE(d.chkWysylanie->isChecked());
    // txtAdresBazy is enabled only while chkWysylanie is checked.
    EXPECT_FALSE(d.txtAdresBazy->isEnabled());
    d.chkWysylanie->setChecked(true);
    EXPECT_TRUE(d.txtAdresBazy->isEnabled());
    d.txtAdresBazy->setText(QStringLiteral("host=db1,db2 dbname=kolvar user=krakow"));
    d.txtOddzial->setText(QStringLiteral("Kraków"));
    kvtest::answerNextModal(QStringLiteral("OKButton"));
    ASSERT_TRUE(zapiszKonfiguracje());
    const QByteArray tresc = czytaj(wRoboczym("KOLVEX.INI"));
    // The address holds a comma and is written in quotes. Oddzial is written in the ANSI encoding,
    // not in UTF-8.
    EXPECT_TRUE(tresc.endsWith("Domyslna przegladarka:\r\nVIDORA.EXE\r\n\r\n"
                               "Wysylanie do bazy:\r\nTak\r\n\r\n"
                               "Adres bazy:\r\n\"host=db1,db2 dbname=kolvar user=krakow\"\r\n\r\n"
                               "Oddzial:\r\n\"Krak\xf3w\"\r\n"))
        << tresc.toStdString();

    // Read back, and none of the six keys read otherwise for the lines after them.
    wczytajKonfiguracje();
    EXPECT_EQ(basZmienne.wysylanieDoBazy, QStringLiteral("TAK"));
    EXPECT_EQ(basZmienne.adresBazy, QStringLiteral("host=db1,db2 dbname=kolvar user=krakow"));
    EXPECT_EQ(basZmienne.oddzial, QStringLiteral("Kraków"));
    // The six original settings stay at their defaults, so the three new pairs do not disturb
    // their reading.
    sprawdz({});
    // Read as plain fields, the address is the single field after its key, with its quotes
    // removed.
    const QStringList pola = polaKonfiguracji(kv::fromAnsi(tresc));
    EXPECT_EQ(pola.mid(pola.indexOf(QStringLiteral("Adres bazy:")) + 1, 1),
              QStringList{QStringLiteral("host=db1,db2 dbname=kolvar user=krakow")});

    // Switched off again with nothing typed: the file is the 19 lines once more.
    d.chkWysylanie->setChecked(false);
    d.txtAdresBazy->clear();
    d.txtOddzial->clear();
    kvtest::answerNextModal(QStringLiteral("OKButton"));
    ASSERT_TRUE(zapiszKonfiguracje());
    // Switched off with both boxes empty, the file again ends at the viewer line.
    EXPECT_TRUE(
        czytaj(wRoboczym("KOLVEX.INI")).endsWith("Domyslna przegladarka:\r\nVIDORA.EXE\r\n"));
    wczytajKonfiguracje();
    EXPECT_EQ(basZmienne.wysylanieDoBazy, QStringLiteral("NIE"));
    EXPECT_TRUE(basZmienne.adresBazy.isEmpty());
}

// A password would lie in KOLVEX.INI and in the process list: the save is
// refused with the reason, and the old file stays.
TEST_F(Konfiguracja, AnAddressWithAPasswordIsNeverSaved) {
    const QByteArray stary = "Numer portu:\r\nCOM3\r\n";
    zapisz(wRoboczym("KOLVEX.INI"), stary);
    wczytajKonfiguracje();
    auto& d = okno<diaUstawieniaProgramu>();
    d.chkWysylanie->setChecked(true);
    struct Przypadek {
        const char* adres;
        const char* oddzial;
        const char* powod;
    };
    // Each address must be refused with its reason in the information dialog, and the old file
    // must stay byte for byte. An empty address is refused, and so is a double quote in the
    // address or in Oddzial.
    const Przypadek przypadki[] = {
        {"postgresql://krakow:tajne@db/kolvar", "", "nie może zawierać hasła"},
        {"host=db password=tajne dbname=kolvar", "", "nie może zawierać hasła"},
        {"postgresql://db/kolvar?sslmode=require&password=tajne", "", "nie może zawierać hasła"},
        {"", "", "Podaj adres bazy danych"},
        {"sqlite:/tmp/a\"b", "", "cudzysłowu"},
        {"sqlite:/tmp/a", "Kra\"ków", "cudzysłowu"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.adres);
        d.txtAdresBazy->setText(QString::fromUtf8(p.adres));
        d.txtOddzial->setText(QString::fromUtf8(p.oddzial));
        QString informacja;
        kvtest::answerNextModal(QStringLiteral("OKButton"), [&](QWidget* w) {
            informacja = w->findChild<QLabel*>(QStringLiteral("lblTrescInformacji"))->text();
        });
        EXPECT_FALSE(zapiszKonfiguracje());
        EXPECT_TRUE(informacja.contains(QString::fromUtf8(p.powod))) << informacja.toStdString();
        EXPECT_EQ(czytaj(wRoboczym("KOLVEX.INI")), stary);
    }
    // A user name alone, a port and a query without a password are fine.
    for (const char* adres : {"postgresql://krakow@db:5432/kolvar?sslmode=verify-full",
                              "host=db user=krakow dbname=kolvar", "sqlite:/var/lib/kolvar.db"})
        EXPECT_FALSE(adresZHaslem(QString::fromLatin1(adres))) << adres;
}
