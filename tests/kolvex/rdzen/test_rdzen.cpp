// The device manager's floor without windows, at its own interface: the
// KOLVEX.INI codec, the table from outcome to result code, and the
// operations' outcomes against kolvar-sim with a presenter that records what
// it was told. Linked with kolvexcore alone: no widget, no QApplication.
#include "basOdczytKolvara.h"
#include "basPolaczenie.h"
#include "basStatusy.h"
#include "basUstawienia.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"
#include "kvtext.h"
#include "simfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Whole contents of a file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare alike.
QByteArray czytaj(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- the codec ----

struct PrzypadekOdczytu {
    // Label for the trace, the INI text to parse, and then the values expected in the six fields
    // read back; indeks is the expected speed index.
    const char* nazwa;
    const char* tekst;
    const char* port;
    const char* predkosc;
    int indeks;
    const char* plik;
    const char* dopisywanie;
    const char* adres;
};

// Every case starts from the defaults the empty text shows: COM1, 9600 at index 0, KOLVEX.DAT, NIE
// and no address. A value outside the accepted set, such as x for appending or 14400 for speed,
// leaves the default. After COMX nothing more is read, so the later 19200 is lost and speed stays
// 9600. The cases expect 38400 at index 2 and 57600 at index 3.
TEST(Ustawienia, ReadingFollowsTheRules) {
    const PrzypadekOdczytu przypadki[] = {
        {"empty", "", "COM1", "9600", 0, "KOLVEX.DAT", "NIE", ""},
        {"speed alone", "Predkosc transmisji:\r\n38400\r\n", "COM1", "38400", 2, "KOLVEX.DAT",
         "NIE", ""},
        {"keys in any case, blanks around", "  numer PORTU:  \r\n 3 \r\n", "COM3", "9600", 0,
         "KOLVEX.DAT", "NIE", ""},
        {"COM12 is port 1", "Numer portu:\r\nCOM12\r\n", "COM1", "9600", 0, "KOLVEX.DAT", "NIE",
         ""},
        {"tak", "Dopisywac do pliku:\r\ntak\r\n", "COM1", "9600", 0, "KOLVEX.DAT", "TAK", ""},
        {"Tylko", "Dopisywac do pliku:\r\nTylko\r\n", "COM1", "9600", 0, "KOLVEX.DAT", "TAK", ""},
        {"x is ignored", "Dopisywac do pliku:\r\nx\r\n", "COM1", "9600", 0, "KOLVEX.DAT", "NIE",
         ""},
        {"14400 is ignored", "Predkosc transmisji:\r\n14400\r\n", "COM1", "9600", 0, "KOLVEX.DAT",
         "NIE", ""},
        {"COMX ends the reading",
         "Numer portu:\r\nCOM4\r\nNumer portu:\r\nCOMX\r\n"
         "Predkosc transmisji:\r\n19200\r\n",
         "COM4", "9600", 0, "KOLVEX.DAT", "NIE", ""},
        {"a key as the last field ends it", "Predkosc transmisji:\r\n57600\r\nNumer portu:", "COM1",
         "57600", 3, "KOLVEX.DAT", "NIE", ""},
        {"comma-separated, comments skipped", "#x\r\nNazwa pliku docelowego:,dane.dat\r\n", "COM1",
         "9600", 0, "dane.dat", "NIE", ""},
        {"a quoted address keeps its commas", "Adres bazy:\r\n\"host=a,b\"\r\n", "COM1", "9600", 0,
         "KOLVEX.DAT", "NIE", "host=a,b"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // ustawieniaZTekstu parses decoded text, so the cases are written as UTF-8 rather than as
        // Windows-1250 bytes.
        const Ustawienia u = ustawieniaZTekstu(QString::fromUtf8(p.tekst));
        EXPECT_EQ(u.nazwaPortu, QString::fromUtf8(p.port));
        EXPECT_EQ(u.predkoscTransmisji, QString::fromUtf8(p.predkosc));
        EXPECT_EQ(u.indeksPredkosci, p.indeks);
        EXPECT_EQ(u.plikDocelowy, QString::fromUtf8(p.plik));
        EXPECT_EQ(u.dopisywanie, QString::fromUtf8(p.dopisywanie));
        EXPECT_EQ(u.adresBazy, QString::fromUtf8(p.adres));
    }
}

// Without the database fields the file is 19 CR LF lines. Setting wysylanieDoBazy adds nine more
// after them, 28 in all, and the first 19 stay the same byte for byte. TAK is written as Tak and
// reads back as TAK.
TEST(Ustawienia, WrittenFileHas19LinesOrThePairsAndReadsBackTheSame) {
    Ustawienia u;
    u.nazwaPortu = QStringLiteral("COM5");
    u.numerPortu = 5;
    u.predkoscTransmisji = QStringLiteral("115200");
    u.indeksPredkosci = 4;
    u.plikDocelowy = QStringLiteral("kolvex.dat");
    u.dopisywanie = QStringLiteral("TAK");
    u.automatycznyPrzeglad = QStringLiteral("TAK");
    u.przegladarka = QStringLiteral("VIDORA.EXE");
    // The bytes are decoded with kv::fromAnsi before parsing, which is also how "Biuro Łódź"
    // survives the round trip.
    const QByteArray tekst = tekstUstawien(u);
    EXPECT_EQ(tekst.count("\r\n"), 19);
    EXPECT_FALSE(tekst.contains("\n\n")) << "every line ends in CR LF";
    EXPECT_TRUE(tekst.startsWith("#Plik konfiguracyjny programu Kolvar III\r\n\r\nNumer portu:"));
    EXPECT_TRUE(tekst.contains("Dopisywac do pliku:\r\nTak\r\n"));
    // Typed in lower case, written as typed.
    EXPECT_TRUE(tekst.contains("Nazwa pliku docelowego:\r\nkolvex.dat\r\n"));

    const Ustawienia z = ustawieniaZTekstu(kv::fromAnsi(tekst));
    EXPECT_EQ(z.nazwaPortu, u.nazwaPortu);
    EXPECT_EQ(z.numerPortu, u.numerPortu);
    EXPECT_EQ(z.indeksPredkosci, 4);
    EXPECT_EQ(z.plikDocelowy, u.plikDocelowy);
    EXPECT_EQ(z.dopisywanie, u.dopisywanie);
    EXPECT_EQ(z.automatycznyPrzeglad, u.automatycznyPrzeglad);

    u.wysylanieDoBazy = QStringLiteral("TAK");
    // A bare comma splits key from value when reading (see the comma-separated case), so this
    // comma must come back as part of the address.
    u.adresBazy = QStringLiteral("postgresql://baza/kolvar?sslmode=require,x");
    u.oddzial = QStringLiteral("Biuro Łódź");
    const QByteArray zBaza = tekstUstawien(u);
    EXPECT_EQ(zBaza.count("\r\n"), 28);
    EXPECT_TRUE(zBaza.startsWith(tekst)) << "the 19 lines come first, unchanged";
    const Ustawienia b = ustawieniaZTekstu(kv::fromAnsi(zBaza));
    EXPECT_EQ(b.wysylanieDoBazy, QStringLiteral("TAK"));
    EXPECT_EQ(b.adresBazy, u.adresBazy);
    EXPECT_EQ(b.oddzial, u.oddzial);
}

// Loading resets the target to defaults first, so the stale plikDocelowy becomes KOLVEX.DAT. A
// folder named KOLVEX.INI reads as NieJestPlikiem and still resets the target, taking the speed
// index from 1 back to 0.
TEST(Ustawienia, FileInTheFolderAndAFifoInItsPlace) {
    QTemporaryDir katalog;
    Ustawienia u;
    u.predkoscTransmisji = QStringLiteral("19200");
    u.indeksPredkosci = 1;
    ASSERT_TRUE(zapiszUstawienia(katalog.path(), u).ok());
    Ustawienia wczytane;
    wczytane.plikDocelowy = QStringLiteral("stare");
    EXPECT_EQ(wczytajUstawienia(katalog.path(), wczytane), OdczytUstawien::Wczytane);
    EXPECT_EQ(wczytane.indeksPredkosci, 1);
    EXPECT_EQ(wczytane.plikDocelowy, QStringLiteral("KOLVEX.DAT")) << "defaults first";

    // The file is removed first so that mkdir can take its name.
    QFile::remove(sciezkaUstawien(katalog.path()));
    ASSERT_TRUE(QDir(katalog.path()).mkdir(QStringLiteral("KOLVEX.INI")));
    EXPECT_EQ(wczytajUstawienia(katalog.path(), wczytane), OdczytUstawien::NieJestPlikiem);
    EXPECT_EQ(wczytane.indeksPredkosci, 0);
}

// ---- the table of codes ----

TEST(Wyniki, ResultCodeComesFromTheOutcomeByOneTable) {
    // tekst is null where a case checks only the code.
    struct Przypadek {
        const char* nazwa;
        Wynik wynik;
        int kod;
        const char* tekst; // of an error
    };
    // A code of -1 means the code is left as it was. The same ST_NAZWA_PLIKU gives -1 through blad
    // but 4 through bladPliku, so the constructor chooses the file case, not the number. Unknown
    // statuses such as 9 and 255 both give 8.
    const Przypadek przypadki[] = {
        {"success keeps the code", Wynik::dobrze(QStringLiteral("x")), -1, nullptr},
        {"empty device keeps it", Wynik::pusty(QStringLiteral("x")), -1, nullptr},
        {"cancel", Wynik::przerwane(), 3, nullptr},
        {"port", Wynik::blad(KV3_ERR_PORT, QStringLiteral("Krok")), 1,
         "Krok. Błąd dostępu do COM'a."},
        {"no answer", Wynik::blad(KV3_ERR_NOANSWER, QStringLiteral("Krok")), 2,
         "Krok. Kolvar nie odpowiada."},
        {"status 1 keeps it", Wynik::blad(KV3_ERR_PARAM, QStringLiteral("Krok")), -1,
         "Krok. Błąd parametrów."},
        {"erase", Wynik::blad(KV3_ERR_ERASE, QStringLiteral("Krok")), 5,
         "Krok. Błąd kasowania pamięci bufora!"},
        {"parameters", Wynik::blad(ST_BLAD_PARAMETROW, QStringLiteral("Krok")), 6,
         "Krok. Błąd parametrów"},
        {"library", Wynik::blad(ST_BRAK_BIBLIOTEKI, QStringLiteral("Krok")), 7,
         "Krok. Brak wymaganej biblioteki - KOLVEX.DLL."},
        {"unknown 9", Wynik::blad(9, QStringLiteral("Krok")), 8, "Krok. Nierozpoznany błąd nr: 9"},
        {"unknown 255", Wynik::blad(255, QStringLiteral("Krok")), 8,
         "Krok. Nierozpoznany błąd nr: 255"},
        {"107 has no message", Wynik::blad(ST_NAZWA_PLIKU, QStringLiteral("Krok")), -1, "Krok. "},
        {"the readout's files end in 04", Wynik::bladPliku(ST_NAZWA_PLIKU, QStringLiteral("K")), 4,
         "K. "},
        {"also a backup", Wynik::bladPliku(ST_KOPIA, QStringLiteral("K")), 4,
         "K. Błąd podczas tworzenia kopii"},
        {"also a file the user may not write",
         Wynik::bladPliku(ST_BRAK_UPRAWNIEN, QStringLiteral("K")), 4,
         "K. Brak uprawnień do zapisu pliku!"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(kodZakonczenia(p.wynik), p.kod);
        // The message is the step name, a period and a space, then the status text; for
        // ST_NAZWA_PLIKU that text is empty, which leaves "Krok. ".
        if (p.tekst) {
            EXPECT_EQ(tekstBledu(p.wynik), QString::fromUtf8(p.tekst));
        }
    }
}

// ---- the operations' outcomes ----

// Records what an operation tells its presenter; a cancel is given when the
// bar reaches `przerwijPrzy`, the erase is confirmed as `potwierdz` says.
class Zapis final : public Postep, public Decyzje {
public:
    // Wait and stage texts in the order given, prefixed czekaj: or etap:; etapBezMiary is recorded
    // as a plain etap.
    QStringList etapy;
    // The highest percentage seen, -1 until one is reported; przerwac compares it with
    // przerwijPrzy.
    int najwiekszyProcent = -1;
    // Far above the 100 a full readout reports, so unless a test lowers it no cancel is given.
    int przerwijPrzy = 1000;
    bool potwierdz = false;
    // Holds whether the last warning passed to potwierdzKasowanie asked "Czy chcesz wykasować", so
    // a test sees that the right question was put.
    bool pytanoOKasowanie = false;

    void czekaj(const QString& tekst) override { etapy << QStringLiteral("czekaj:") + tekst; }
    void koniecCzekania() override {}
    void etap(const QString& tekst) override { etapy << QStringLiteral("etap:") + tekst; }
    void procent(int procent) override { najwiekszyProcent = std::max(najwiekszyProcent, procent); }
    void bajty(const QString&) override {}
    void etapBezMiary(const QString& tekst, const QString&) override {
        etapy << QStringLiteral("etap:") + tekst;
    }
    void koniecEtapu() override {}
    // Processes this thread's pending events each time the operation calls obsluz.
    void obsluz() override { QCoreApplication::processEvents(); }
    void podtrzymanie(bool) override {}
    void nowePytanie() override {}
    // Cancel is asked for once the bar reaches przerwijPrzy percent, for example 10 in the cancel
    // test.
    bool przerwac() override { return najwiekszyProcent >= przerwijPrzy; }
    void koniecPytania() override {}
    bool potwierdzKasowanie(const QString& ostrzezenie) override {
        pytanoOKasowanie = ostrzezenie.contains(QStringLiteral("Czy chcesz wykasować"));
        return potwierdz;
    }
};

// Each test gets a running simulator, its own working folder, a fresh recorder and default
// settings.
class Operacje : public ::testing::Test {
protected:
    kvtest::SimFixture sim;
    QTemporaryDir robocze;
    Zapis zapis;
    Ustawienia u;

    // The library is unloaded and basZmienne replaced, so a program folder set by an earlier test
    // cannot stay in force; the library is then looked for in KV_BIN_DIR.
    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.error().toStdString();
        kv3::zwolnij();
        basZmienne = BasZmienne{};
        basZmienne.katalogRoboczy = robocze.path();
        basZmienne.katalogProgramu = QStringLiteral(KV_BIN_DIR);
    }
    void TearDown() override {
        // Closing the connection before kv3::zwolnij leaves no open connection for the next test.
        zamknijPolaczenie();
        kv3::zwolnij();
    }
    QString wRoboczym(const char* nazwa) const { return QDir(robocze.path()).filePath(nazwa); }
};

// true as the second argument asks for the erase, as the NOKILL test with false shows. The memory
// lands in KOLVEX.DAT, the temporary KOLVTEMP.$$$ is gone, and the device is emptied.
TEST_F(Operacje, ReadoutAnswersItsOutcomeAndTheFiles) {
    ASSERT_TRUE(sim.fill(QByteArray(30000, 'r')));
    const QByteArray pamiec = sim.memory();
    QString cel;
    // The last argument receives the path that was written to; the other tests leave it out.
    const Wynik wynik = odczytajPamiec(u, true, zapis, zapis, &cel);
    EXPECT_EQ(wynik.skutek, Skutek::Dobrze);
    EXPECT_EQ(wynik.tekst,
              QStringLiteral("Odczyt oraz kasowanie danych z Kolvara zakończone sukcesem."));
    EXPECT_EQ(kodZakonczenia(wynik), -1);
    EXPECT_EQ(czytaj(wRoboczym("KOLVEX.DAT")), pamiec);
    EXPECT_EQ(QFileInfo(cel).fileName(), QStringLiteral("KOLVEX.DAT"));
    EXPECT_FALSE(QFile::exists(wRoboczym("KOLVTEMP.$$$")));
    EXPECT_TRUE(sim.memory().isEmpty());
    EXPECT_EQ(zapis.najwiekszyProcent, 100);
    EXPECT_TRUE(zapis.etapy.contains(QStringLiteral("etap:Odczyt danych z Kolvara")));
    EXPECT_TRUE(zapis.etapy.contains(QStringLiteral("etap:Zapis danych do plików")));
}

// With false the erase is skipped: the same data stays on the device and the message leaves out
// the erase.
TEST_F(Operacje, NokillKeepsTheDeviceAndSaysSo) {
    ASSERT_TRUE(sim.fill(QByteArray(5000, 'n')));
    const QByteArray pamiec = sim.memory();
    const Wynik wynik = odczytajPamiec(u, false, zapis, zapis);
    EXPECT_EQ(wynik.skutek, Skutek::Dobrze);
    EXPECT_EQ(wynik.tekst, QStringLiteral("Odczyt danych z Kolvara zakończony sukcesem."));
    EXPECT_EQ(sim.memory(), pamiec);
}

// The text is compared trimmed, so blanks around "Kolvar pusty." are not pinned down. Neither the
// target nor the temporary file is created.
TEST_F(Operacje, EmptyDeviceAnswersPustyAndTouchesNothing) {
    ASSERT_TRUE(sim.erase());
    const Wynik wynik = odczytajPamiec(u, true, zapis, zapis);
    EXPECT_EQ(wynik.skutek, Skutek::Pusty);
    EXPECT_EQ(wynik.tekst.trimmed(), QStringLiteral("Kolvar pusty."));
    EXPECT_EQ(kodZakonczenia(wynik), -1);
    EXPECT_FALSE(QFile::exists(wRoboczym("KOLVEX.DAT")));
    EXPECT_FALSE(QFile::exists(wRoboczym("KOLVTEMP.$$$")));
}

// 200000 bytes keep the transfer going long enough for the cancel at 10 percent to land during it.
// The device keeps its data, no temporary file is left, and KOLVEX.DAT reads empty, which czytaj
// also gives for a missing file.
TEST_F(Operacje, CancelDuringTheTransferKeepsTheDeviceAndEndsIn03) {
    ASSERT_TRUE(sim.fill(QByteArray(200000, 'c')));
    const QByteArray pamiec = sim.memory();
    zapis.przerwijPrzy = 10;
    const Wynik wynik = odczytajPamiec(u, true, zapis, zapis);
    EXPECT_EQ(wynik.skutek, Skutek::Przerwane);
    EXPECT_EQ(wynik.tekst, QStringLiteral("Przenoszenie danych przerwane przez użytkownika."));
    EXPECT_EQ(kodZakonczenia(wynik), 3);
    EXPECT_EQ(sim.memory(), pamiec);
    EXPECT_FALSE(QFile::exists(wRoboczym("KOLVTEMP.$$$")));
    EXPECT_TRUE(czytaj(wRoboczym("KOLVEX.DAT")).isEmpty());
}

// A target inside folders that do not exist cannot be made; the device is not erased, and the file
// error gives code 4.
TEST_F(Operacje, TargetThatCannotBeMadeIsAFileErrorOf04) {
    ASSERT_TRUE(sim.fill(QByteArray(3000, 't')));
    const QByteArray pamiec = sim.memory();
    u.plikDocelowy = QStringLiteral("brak/folderu/CEL.DAT");
    const Wynik wynik = odczytajPamiec(u, true, zapis, zapis);
    EXPECT_EQ(wynik.skutek, Skutek::Blad);
    EXPECT_EQ(kodZakonczenia(wynik), 4);
    EXPECT_EQ(sim.memory(), pamiec);
}

// An empty program folder has no library to load. The outcome carries ST_BRAK_BIBLIOTEKI and code
// 7, and no stage is reported.
TEST_F(Operacje, MissingLibraryIsTheOutcomeNotAMessage) {
    QTemporaryDir pusty;
    basZmienne.katalogProgramu = pusty.path();
    // Unloading makes the next call look for the library again, in the new folder.
    kv3::zwolnij();
    const Wynik wynik = odczytajPamiec(u, true, zapis, zapis);
    EXPECT_EQ(wynik.status, ST_BRAK_BIBLIOTEKI);
    EXPECT_EQ(kodZakonczenia(wynik), 7);
    EXPECT_TRUE(zapis.etapy.isEmpty());
}

// A refusal leaves the memory as it was and counts as Przerwane; only with potwierdz set does the
// erase run.
TEST_F(Operacje, EraseOnlyWhenTheDecisionSourceConfirms) {
    ASSERT_TRUE(sim.fill(QByteArray(800, 'e')));
    const QByteArray pamiec = sim.memory();
    const Wynik odmowa = skasujPamiec(u, zapis, zapis);
    EXPECT_TRUE(zapis.pytanoOKasowanie);
    EXPECT_EQ(odmowa.skutek, Skutek::Przerwane);
    EXPECT_EQ(sim.memory(), pamiec);

    zapis.potwierdz = true;
    const Wynik zgoda = skasujPamiec(u, zapis, zapis);
    EXPECT_EQ(zgoda.skutek, Skutek::Dobrze);
    EXPECT_EQ(zgoda.tekst, QStringLiteral("Kasowanie pamięci Kolvara zakończone sukcesem."));
    EXPECT_TRUE(sim.memory().isEmpty());
}

TEST_F(Operacje, PortThatDoesNotOpenIsCode01) {
    // KV3_PORT7 points port 7 at a path in the working folder that nothing creates. It is removed
    // right after the call so later tests see no such port.
    u.numerPortu = 7; // no line behind it
    qputenv("KV3_PORT7", QFile::encodeName(wRoboczym("brak-portu")));
    const Wynik wynik = odczytajPamiec(u, true, zapis, zapis);
    qunsetenv("KV3_PORT7");
    EXPECT_EQ(wynik.status, KV3_ERR_PORT);
    EXPECT_EQ(kodZakonczenia(wynik), 1);
}

} // namespace

// Only a QCoreApplication is made, as this test of the core has no widgets; it exists for the
// whole run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
