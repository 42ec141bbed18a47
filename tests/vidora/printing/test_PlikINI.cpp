// VIDORA.INI: read at start-up into the printer list, the port dialog and the
// print font; written at exit, atomically.
#include "PlikINI.h"
#include "Wydruk.h"
#include "druk_fixture.h"
#include "frmOpcje_Drukarki.h"
#include "kvtext.h"
#include "pelnydysk.h"

#include <QDir>
#include <QFontInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The file written at exit when nothing was read: %1 is the window's "x y w h". Split into lines
// it has 26, and later tests index [DRUKARKA] at 4, [LPT] at 7, [INNY] at 8, [CZCIONKA] at 11,
// [WWW] at 14 and [OKNO] at 20.
const QByteArray domyslny =
    kv::toAnsi(QStringLiteral("#PLIK KONFIGURACYJNY PROGRAMU Vidora\r\n"
                              "#PROSZĘ NIE MODYFIKOWAĆ\r\n"
                              "\r\n"
                              "#WYBRANA DRUKARKA\r\n"
                              "[DRUKARKA]=0\r\n"
                              "\r\n"
                              "#WYBRANY PORT LPT\r\n"
                              "[LPT]=0\r\n"
                              "[INNY]=LPT4\r\n"
                              "\r\n"
                              "#CZCIONKA WYDRUKU\r\n"
                              "[CZCIONKA]=Courier New CE\r\n"
                              "\r\n"
                              "#ADRES INTERNETOWY W STOPCE WYDRUKU\r\n"
                              "[WWW]=\r\n"
                              "\r\n"
                              "#UKRYTE OSTATNIE CYFRY NUMEROW ZEWNETRZNYCH\r\n"
                              "[MASKA]=0\r\n"
                              "\r\n"
                              "#POLOZENIE I ROZMIAR OKNA\r\n"
                              "[OKNO]=%1\r\n"
                              "\r\n"
                              "#PLIK TARYFY I CZY WYCENIA KAZDE POLACZENIE WYCHODZACE\r\n"
                              "[TARYFA]=\r\n"
                              "[TARYFA_KAZDE]=0\r\n"
                              "\r\n"));

class Ustawienia : public DrukTest {
protected:
    QString ini() const { return folder() + QStringLiteral("/VIDORA.INI"); }
    void zapiszIni(const QByteArray& dane) { zapisz(ini(), dane); }
    // Closes the viewer through its question, as a user would.
    void zamknij(std::unique_ptr<frmRoot>& okno, Dialogi& d) {
        d.przycisk(QStringLiteral("Yes"));
        okno->close();
        // The viewer must have ended, not just hidden its window, before the settings file is read
        // back.
        EXPECT_TRUE(okno->zakonczony());
        okno.reset();
    }
};

} // namespace

TEST_F(Ustawienia, WithoutAFileTheDefaultsApplyAndExitWritesThem) {
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    EXPECT_EQ(X.ustawienia.tekst(KluczINI::Czcionka), QStringLiteral("Courier New CE"));
    EXPECT_EQ(okno->cboDrukarka->currentIndex(), 0);
    EXPECT_EQ(X.wyborPortu, 0);
    // Taken before closing, because the same geometry must come back in the [OKNO] line.
    const QString polozenie = QStringLiteral("%1 %2 %3 %4")
                                  .arg(okno->x())
                                  .arg(okno->y())
                                  .arg(okno->width())
                                  .arg(okno->height());
    Dialogi d;
    zamknij(okno, d);
    EXPECT_EQ(kv::fromAnsi(tresc(ini())), kv::fromAnsi(domyslny).arg(polozenie));
    // Only the close question appears: a missing file is not reported as an error.
    EXPECT_EQ(d.teksty, QStringList{QStringLiteral("Czy zamknąć aplikację?")});
}

TEST_F(Ustawienia, ValuesAreAppliedAndWrittenBack) {
    struct Przypadek {
        QByteArray plik;
        int drukarka;
        int port;
        QString inny;
        QString czcionka;
    };
    const QString CE = QStringLiteral("Courier New CE");
    // Without installed printers the list holds the two entries of the program's own.
    const QList<Przypadek> przypadki = {
        {"[DRUKARKA]=1\r\n[LPT]=2\r\n[INNY]=COM2\r\n[CZCIONKA]=Arial\r\n", 1, 2,
         QStringLiteral("COM2"), QStringLiteral("Arial")},
        // Past the end of the list: the first entry stays; the port 9 is LPT1.
        {"[DRUKARKA]=7\r\n[LPT]=9\r\n", 0, 0, QStringLiteral("LPT4"), CE},
        // The sign is dropped; only three characters count; a negative port is ignored.
        {"[DRUKARKA]=-1\r\n[LPT]=-2\r\n", 1, 0, QStringLiteral("LPT4"), CE},
        {"[DRUKARKA]=1234\r\n", 0, 0, QStringLiteral("LPT4"), CE},
        {"[DRUKARKA]=x\r\n[LPT]=abc\r\n", 0, 0, QStringLiteral("LPT4"), CE},
        // Names with commas are taken whole; other lines may hold several items.
        {"[INNY]=/tmp/a,b\r\n[CZCIONKA]=Courier, Bold\r\n[LPT]=3,[DRUKARKA]=1\r\n", 1, 3,
         QStringLiteral("/tmp/a,b"), QStringLiteral("Courier, Bold")},
        // Keys in small letters are not known; an empty font is the default one.
        {"[drukarka]=1\r\n[lpt]=2\r\n[CZCIONKA]=   \r\n", 0, 0, QStringLiteral("LPT4"), CE},
        // Later items win; blanks around an item do not count; lines without "[" are skipped.
        // "[INNY]" alone empties the port name.
        {"  [LPT]=1  \r\n#[LPT]=2\r\nLPT=2\r\n[LPT]=2\r\n[INNY]\r\n", 0, 2, QString(), CE},
    };
    int i = 0;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(i++);
        // Settings and fixture state are rebuilt for each case, so a value read in one case cannot
        // carry into the next.
        X = XZmienne{};
        SetUp();
        zapiszIni(p.plik);
        auto okno = uruchom();
        ASSERT_TRUE(okno);
        EXPECT_EQ(okno->cboDrukarka->currentIndex(), p.drukarka);
        EXPECT_EQ(X.wyborPortu, p.port);
        frmOpcje_Drukarki* port = frmOpcje_Drukarki::okno(okno.get());
        // optLPT is indexed by the port number read from the file; in the second case port 9 falls
        // back to 0.
        EXPECT_TRUE(port->optLPT[p.port]->isChecked());
        // The free text field is enabled only for option 3, the one that uses [INNY].
        EXPECT_EQ(port->txtLpt->isEnabled(), p.port == 3);
        EXPECT_EQ(port->txtLpt->text(), p.inny);
        // The settings are applied to the port dialog without showing it.
        EXPECT_FALSE(port->isVisible());
        EXPECT_EQ(X.ustawienia.tekst(KluczINI::Czcionka), p.czcionka);
        Dialogi d;
        zamknij(okno, d);
        const QStringList linie = kv::splitLines(kv::fromAnsi(tresc(ini())));
        // The layout stays 26 lines whatever the input held, so the fixed indexes below stay
        // valid.
        ASSERT_EQ(linie.size(), 26);
        EXPECT_EQ(linie[4], QStringLiteral("[DRUKARKA]=%1").arg(p.drukarka));
        EXPECT_EQ(linie[7], QStringLiteral("[LPT]=%1").arg(p.port));
        EXPECT_EQ(linie[8], QStringLiteral("[INNY]=") + p.inny);
        EXPECT_EQ(linie[11], QStringLiteral("[CZCIONKA]=") + p.czcionka);
    }
}

// The footer's web address and the main window's place come from the file and
// go back to it; without an address the footer names the program.
TEST_F(Ustawienia, FooterAddressAndWindowPlace) {
    // With no file at all, the footer names the program.
    EXPECT_EQ(tekstStopki(), QStringLiteral("Vidora 1.00"));
    zapiszIni(kv::toAnsi(
        QStringLiteral("[WWW]=www.kolvex.pl/vidora, dział serwisu\r\n[OKNO]=40 30 820 520\r\n")));
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    EXPECT_EQ(tekstStopki(), QStringLiteral("www.kolvex.pl/vidora, dział serwisu"));
    EXPECT_EQ(okno->pos(), QPoint(40, 30));
    EXPECT_EQ(okno->size(), QSize(820, 520));
    // Moved and resized after start, so the written [OKNO] line must show the new values rather
    // than the ones read in.
    okno->move(60, 50);
    okno->resize(900, 550);
    Dialogi d;
    zamknij(okno, d);
    const QStringList linie = kv::splitLines(kv::fromAnsi(tresc(ini())));
    ASSERT_EQ(linie.size(), 26);
    EXPECT_EQ(linie[14], QStringLiteral("[WWW]=www.kolvex.pl/vidora, dział serwisu"));
    EXPECT_EQ(linie[20], QStringLiteral("[OKNO]=60 50 900 550"));

    // A place off every screen, or a size that is no size, is not used.
    for (const QByteArray& zly :
         {QByteArray("[OKNO]=-5000 -5000 820 520\r\n"), QByteArray("[OKNO]=10 10 0 520\r\n"),
          QByteArray("[OKNO]=10,10,820,520\r\n")}) {
        SCOPED_TRACE(zly.toStdString());
        // A fresh fixture for each bad value, so the good geometry written above is not reused.
        X = XZmienne{};
        SetUp();
        zapiszIni(zly);
        okno = uruchom();
        ASSERT_TRUE(okno);
        // The third value uses commas instead of spaces and must be refused like the other two.
        EXPECT_NE(okno->pos(), QPoint(-5000, -5000));
        EXPECT_NE(okno->size(), QSize(820, 520));
        // Only [OKNO] is in these files, so the footer must be back to its default.
        EXPECT_EQ(tekstStopki(), QStringLiteral("Vidora 1.00"));
        Dialogi z;
        zamknij(okno, z);
    }
}

// Over restarts the window comes back where it was closed (the frame's top-left)
// and as large.
TEST_F(Ustawienia, TheWindowPlaceHoldsOverRestarts) {
    zapiszIni("[OKNO]=300 200 700 450\r\n");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto okno = uruchom();
        ASSERT_TRUE(okno);
        // The frame's top-left is compared, not the client area. If the saved place drifted by the
        // title bar on each run, this would fail by the second pass.
        EXPECT_EQ(okno->frameGeometry().topLeft(), QPoint(300, 200));
        EXPECT_EQ(okno->size(), QSize(700, 450));
        Dialogi d;
        zamknij(okno, d);
        EXPECT_TRUE(tresc(ini()).contains("\r\n[OKNO]=300 200 700 450\r\n"));
    }
}

// Every key of the table goes to the file once and comes back as it was.
TEST_F(Ustawienia, EveryKeyOfTheTableIsWrittenOnceAndReadBack) {
    // One sample per key type, each inside its allowed range. Text keys get Polish letters and a
    // comma, which must survive the ANSI encoding and the item splitting.
    const auto probka = [](TypKlucza typ) {
        switch (typ) {
        case TypKlucza::Indeks:
            return QStringLiteral("3");
        case TypKlucza::Port:
            return QStringLiteral("2");
        case TypKlucza::Maska:
            return QStringLiteral("1");
        case TypKlucza::Okno:
            return QStringLiteral("10 20 700 450");
        case TypKlucza::Flaga:
            return QStringLiteral("1");
        default:
            return QStringLiteral("Zażółć, gęślą");
        }
    };
    for (const OpisKlucza& o : kluczeINI)
        X.ustawienia.ustaw(o.klucz, probka(o.typ));
    zapiszUstawienia();
    // Settings cleared so every value checked below must come from the file.
    X.ustawienia = UstawieniaINI{};
    ASSERT_TRUE(wczytajUstawienia().odczytane);
    const QString plik = kv::fromAnsi(tresc(ini()));
    for (const OpisKlucza& o : kluczeINI) {
        SCOPED_TRACE(o.nazwa);
        EXPECT_EQ(X.ustawienia.tekst(o.klucz), probka(o.typ));
        // The key must start a line (after CRLF), and must appear there exactly once.
        EXPECT_EQ(plik.count(QStringLiteral("\r\n[%1]=").arg(QLatin1StringView(o.nazwa))), 1);
    }
}

TEST_F(Ustawienia, APortTypedInIsWrittenTrimmed) {
    zapiszIni("[LPT]=3\r\n");
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    // Option 3 enables this field; the blanks around the name must be dropped when it is written.
    frmOpcje_Drukarki::okno(okno.get())->txtLpt->setText(QStringLiteral("  COM2  "));
    Dialogi d;
    zamknij(okno, d);
    // The two lines must be adjacent and in this order, as in the default layout.
    EXPECT_TRUE(tresc(ini()).contains("\r\n[LPT]=3\r\n[INNY]=COM2\r\n"));
}

TEST_F(Ustawienia, AFileThatCannotBeReadIsReportedAndStartUpGoesOn) {
    // A folder named VIDORA.INI exists but cannot be read as a file, which gives two messages,
    // each answered with OK.
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("VIDORA.INI")));
    Dialogi d;
    d.przycisk(QStringLiteral("OK"));
    d.przycisk(QStringLiteral("OK"));
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    EXPECT_TRUE(d.wszystkie());
    ASSERT_EQ(d.teksty.size(), 2);
    EXPECT_EQ(d.teksty[0], QStringLiteral("Brak dostępu do pliku ") + ini() + QChar(13));
    EXPECT_EQ(d.teksty[1], QStringLiteral("Błąd odczytu pliku konfiguracyjnego."));
    // After the failed read, start-up goes on with the default settings.
    EXPECT_EQ(X.ustawienia.tekst(KluczINI::Czcionka), QStringLiteral("Courier New CE"));
}

TEST_F(Ustawienia, AFailedWriteKeepsTheOldFileAndTheProgramStillEnds) {
    zapiszIni("[LPT]=2\r\n");
    auto okno = uruchom();
    ASSERT_TRUE(okno);
    Dialogi d;
    d.przycisk(QStringLiteral("Yes"));
    d.przycisk(QStringLiteral("OK"));
    {
        // The full disk lasts only through close(), so the file checks below run without the
        // limit.
        const PelnyDysk pelny(50);
        okno->close();
    }
    EXPECT_TRUE(d.wszystkie());
    EXPECT_TRUE(okno->zakonczony());
    // The messages are the close question, then the disk-full report.
    ASSERT_EQ(d.teksty.size(), 2);
    EXPECT_EQ(d.teksty[1], QStringLiteral("Dysk jest pełny ") + QChar(13) +
                               QStringLiteral("Utworzenie pliku VIDORA.INI niemożliwe."));
    // The old file is left as it was, and no temporary file is left beside it.
    EXPECT_EQ(tresc(ini()), QByteArray("[LPT]=2\r\n"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("VIDORA.INI")});
}

TEST_F(Ustawienia, AMissingPrintFontGivesAFixedPitchFace) {
    for (const QString& nazwa : {QStringLiteral("Courier New CE"), QStringLiteral("Brak Takiej")}) {
        X.ustawienia.ustaw(KluczINI::Czcionka, nazwa);
        const QFont f = czcionkaDrukarki();
        EXPECT_TRUE(QFontInfo(f).fixedPitch()) << QFontInfo(f).family().toStdString();
        // Both a known and an unknown name give a fixed-pitch face at 9 points.
        EXPECT_EQ(f.pointSize(), 9);
    }
    // A font the system has is used as named.
    const QString jest = QFontInfo(QFont()).family();
    X.ustawienia.ustaw(KluczINI::Czcionka, jest);
    EXPECT_EQ(czcionkaDrukarki().family(), jest);
}
