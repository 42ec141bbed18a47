// Printing to an installed printer: a CUPS daemon of the test's own with a PDF
// queue (cups-pdf), the real report engine, and the pages read back with pdftotext
// from the document the queue received.
#include "Raport.h"
#include "Wydruk.h"
#include "callgen.h"
#include "cups.h"
#include "druk_fixture.h"
#include "kvtext.h"
#include "modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// Shared by every test of the suite: created and started in SetUpTestSuite, stopped and deleted in
// TearDownTestSuite, so each test talks to the same daemon and its queues.
Cups* cups = nullptr;

// Keeps only the rows of a page that hold text and collapses each run of blanks to one space, so
// comparisons do not hang on how pdftotext spaces columns; e.g. "  Strona 1   z 1 " becomes
// "Strona 1 z 1".
QStringList niepuste(const QString& strona) {
    QStringList wynik;
    for (const QString& l : strona.split(u'\n')) {
        if (!l.trimmed().isEmpty())
            wynik << l.simplified();
    }
    return wynik;
}

class Drukarka : public DrukTest {
protected:
    // One daemon for all tests of the suite; SetUp checks cups->brak() before any test uses it.
    static void SetUpTestSuite() {
        cups = new Cups;
        cups->uruchom();
    }
    static void TearDownTestSuite() {
        cups->zatrzymaj();
        delete cups;
        cups = nullptr;
    }
    void SetUp() override {
        // When the daemon reports something missing, the test is flagged as lacking a component
        // before the base fixture sets anything up.
        if (!cups->brak().isEmpty())
            KV_COMPONENT_MISSING(cups->brak().toStdString());
        DrukTest::SetUp();
        // The real engine, so the printed lines can be compared with what Raport::GetReportLine
        // answers.
        X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
        // The process id and a counter give each print a distinct document name; cups->czekaj
        // finds the job by that name, so a job from another run or an earlier test cannot be taken
        // for this one.
        static int numer = 0;
        X.nazwaDokumentu =
            QStringLiteral("vidoratest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++numer);
    }
    void TearDown() override {
        // Only the printer's PDFs collected by drukuj are removed here.
        for (const QString& p : pdfy)
            QFile::remove(p);
        DrukTest::TearDown();
    }

    // The viewer on a generated readout, with the PDF queue chosen.
    std::unique_ptr<frmRoot> startZDrukarka() {
        callgen::Options o;
        o.lastDate = 20260105; // the calls end on the archive day they are put in
        o.bytes = 40 * 1024;
        o.pageLines = 0;
        const std::string dane = callgen::generate(o);
        const QString plik = dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("080000.DAT"),
                                         QByteArray::fromStdString(dane));
        auto okno = uruchom(plik);
        if (!okno)
            return okno;
        // EXPECT rather than ASSERT: a missing queue still fails the test but the window is
        // returned. The check after the selection shows that choosing the entry is what sets
        // X.biezacaDrukarka.
        const int indeks = okno->cboDrukarka->findText(Cups::kolejka);
        EXPECT_GE(indeks, 0);
        okno->cboDrukarka->setCurrentIndex(indeks);
        EXPECT_EQ(X.biezacaDrukarka, Cups::kolejka);
        return okno;
    }

    // Prints the marked lines; answers the pages of the PDF and the question asked.
    QStringList drukuj(frmRoot& okno, QString& pytanie) {
        // The one expected dialog is the question, answered Yes; d.teksty.value(0) gives an empty
        // string if no dialog came, which then fails the caller's comparison.
        Dialogi d;
        d.przycisk(QStringLiteral("Yes"));
        okno.cmdDrukuj->click();
        EXPECT_TRUE(d.wszystkie());
        pytanie = d.teksty.value(0);
        const Cups::Zadanie z = cups->czekaj(X.nazwaDokumentu);
        EXPECT_FALSE(z.pdf.isEmpty()) << "no PDF for " << X.nazwaDokumentu.toStdString();
        EXPECT_FALSE(z.dokument.isEmpty());
        // An empty list makes the callers' size assertions fail instead of reading pages that do
        // not exist.
        if (z.pdf.isEmpty() || z.dokument.isEmpty())
            return {};
        pdfy << z.pdf;
        const QStringList s = stronyPdf(z.dokument);
        // The printer's PDF has the pages of the document the queue was given.
        EXPECT_EQ(liczbaStronPdf(z.pdf), s.size());
        EXPECT_EQ(liczbaStronPdf(z.dokument), s.size());
        return s;
    }

    // Simplified like niepuste, so an engine line and a PDF row compare equal when only their
    // spacing differs; a nonzero status from the engine fails the test.
    static QString linia(int32_t n) {
        QByteArray l;
        EXPECT_EQ(Raport::GetReportLine(X.uchwytRaportu, l, n), 0);
        return kv::fromAnsi(l).simplified();
    }

    QStringList pdfy;
};

// The expected confirmation text, its parts separated by carriage returns, e.g. pytanieO(3, 1) for
// three lines on one page.
QString pytanieO(int linii, int stron) {
    return QStringLiteral("Liczba linii do wydruku : %1\rLiczba stron wydruku   : %2\r"
                          "Czy kontynuować?")
        .arg(linii)
        .arg(stron);
}

} // namespace

TEST_F(Drukarka, ThreeMarkedLinesOnOnePageWithTheFooter) {
    auto okno = startZDrukarka();
    ASSERT_TRUE(okno);
    // More than 30 lines, so the marks at 0, 7 and 20 all exist.
    ASSERT_GT(X.liczbaLinii, 30);
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    X.zaznaczenia[0] = X.zaznaczenia[7] = X.zaznaczenia[20] = true;
    QString pytanie;
    const QStringList s = drukuj(*okno, pytanie);
    EXPECT_EQ(pytanie, pytanieO(3, 1));
    ASSERT_EQ(s.size(), 1);
    const QStringList wiersze = niepuste(s[0]);
    // Three printed lines and one row holding both the page number and the footer.
    ASSERT_EQ(wiersze.size(), 4) << s[0].toStdString();
    EXPECT_EQ(wiersze[0], linia(0));
    EXPECT_EQ(wiersze[1], linia(7));
    EXPECT_EQ(wiersze[2], linia(20));
    // The page line and the footer stand on one row of the page.
    EXPECT_EQ(wiersze[3], QStringLiteral("Strona 1 z 1 ") + tekstStopki());
}

TEST_F(Drukarka, PagesAgreeWithTheirCountAndAFullLastPageKeepsTheFooter) {
    auto okno = startZDrukarka();
    ASSERT_TRUE(okno);
    // At most 150 lines, and more than 100 so the print spans at least two pages.
    const int wszystkie = std::min<int>(X.liczbaLinii, 150);
    ASSERT_GT(wszystkie, 100);
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    for (int i = 0; i < wszystkie; ++i)
        X.zaznaczenia[i] = true;
    QString pytanie;
    QStringList s = drukuj(*okno, pytanie);
    ASSERT_GE(s.size(), 2);
    const int M = s.size();
    EXPECT_EQ(pytanie, pytanieO(wszystkie, M));
    // n runs over engine lines across all pages, so each page must continue exactly where the
    // previous one stopped.
    int n = 0;
    int naPierwszej = 0;
    for (int i = 0; i < M; ++i) {
        SCOPED_TRACE(i);
        QStringList wiersze = niepuste(s[i]);
        ASSERT_FALSE(wiersze.isEmpty());
        const QString strona = QStringLiteral("Strona %1 z %2").arg(i + 1).arg(M);
        // takeLast removes the page row, leaving only report lines; only the last page carries the
        // footer after its page number.
        EXPECT_EQ(wiersze.takeLast(), i + 1 < M ? strona : strona + u' ' + tekstStopki());
        EXPECT_FALSE(wiersze.isEmpty());
        for (const QString& w : wiersze)
            EXPECT_EQ(w, linia(n++));
        if (i == 0)
            naPierwszej = wiersze.size();
    }
    EXPECT_EQ(n, wszystkie);

    // Exactly two full pages: the footer joins the second, no third page.
    X.nazwaDokumentu += QStringLiteral("_pelne");
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    // Twice the first page's line count fills two pages exactly; the footer must still fit on the
    // second page, which then has naPierwszej lines plus the page row.
    for (int i = 0; i < 2 * naPierwszej; ++i)
        X.zaznaczenia[i] = true;
    s = drukuj(*okno, pytanie);
    EXPECT_EQ(pytanie, pytanieO(2 * naPierwszej, 2));
    ASSERT_EQ(s.size(), 2);
    const QStringList ostatnia = niepuste(s[1]);
    EXPECT_EQ(ostatnia.size(), naPierwszej + 1);
    EXPECT_EQ(ostatnia.constLast(), QStringLiteral("Strona 2 z 2 ") + tekstStopki());
}

TEST_F(Drukarka, ACancelledPrintSendsNothingToTheQueue) {
    auto okno = startZDrukarka();
    ASSERT_TRUE(okno);
    // With no marks every line is printed; the progress window's cancel is clicked as soon as it
    // appears, after the one question was answered Yes.
    X.zaznaczenia.clear();
    const int przedtem = Cups::liczbaZadan();
    Dialogi d;
    d.przycisk(QStringLiteral("Yes"));
    naPokazanie(QStringLiteral("frmProgress"), [](QWidget* postep) {
        postep->findChild<QPushButton*>(QStringLiteral("cmdAnuluj"))->click();
    });
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_TRUE(X.przerwanieWydruku);
    EXPECT_EQ(d.teksty.size(), 1);
    // An unchanged job count shows nothing reached the queue.
    EXPECT_EQ(Cups::liczbaZadan(), przedtem);
}

// A queue that refuses the job in any way is told after "Tak", and no job is left.
TEST_F(Drukarka, AQueueThatRefusesTheJobIsReported) {
    const QString odmowa = QStringLiteral("VidoraOdmowa");
    struct Przypadek {
        const char* nazwa;
        QStringList polecenie; // run before the print
        bool usunPoPytaniu;    // the queue goes while the question is open
    };
    const Przypadek przypadki[] = {
        {"rejecting", {QStringLiteral("cupsreject"), odmowa}, false},
        {"stopped", {QStringLiteral("cupsdisable"), odmowa}, false},
        {"removed after the question", {}, true},
    };
    auto okno = startZDrukarka();
    ASSERT_TRUE(okno);
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    X.zaznaczenia[1] = true;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Re-added each round, because every case ends by removing the queue and the third removes
        // it during the print.
        ASSERT_TRUE(cups->dodaj(odmowa));
        if (!p.polecenie.isEmpty()) {
            int kod = -1;
            const QString wynik = polecenie(p.polecenie[0], p.polecenie.mid(1), &kod);
            ASSERT_EQ(kod, 0) << wynik.toStdString();
        }
        // Set directly: the queue did not exist when the window filled its printer list.
        X.biezacaDrukarka = odmowa;
        const int przedtem = Cups::liczbaZadan();
        Dialogi d;
        if (p.usunPoPytaniu) {
            // The queue exists when the question is asked and is gone when the job is sent after
            // Yes.
            d.dalej([odmowa](QWidget* w) {
                Cups::usun(odmowa);
                kvtest::pressButton(w, QStringLiteral("Yes"));
            });
        } else {
            d.przycisk(QStringLiteral("Yes"));
        }
        d.przycisk(QStringLiteral("OK"));
        okno->cmdDrukuj->click();
        EXPECT_TRUE(d.wszystkie());
        // The question, then the error naming the queue.
        ASSERT_EQ(d.teksty.size(), 2);
        EXPECT_EQ(d.teksty[1], QStringLiteral("Błąd drukowania na drukarce : ") + odmowa);
        EXPECT_EQ(Cups::liczbaZadan(), przedtem);
        EXPECT_FALSE(X.drukowanie);
        Cups::usun(odmowa);
    }
}

TEST_F(Drukarka, LeadingBlanksStayOnPaper) {
    X.bibliotekaRaportu = QStringLiteral(FAKE_VORLIB);
    auto okno = start({"     wciety", "prosty"});
    ASSERT_TRUE(okno);
    okno->cboDrukarka->setCurrentIndex(okno->cboDrukarka->findText(Cups::kolejka));
    QString pytanie;
    const QStringList s = drukuj(*okno, pytanie);
    ASSERT_EQ(s.size(), 1);
    // Split raw rather than through niepuste, which would strip the leading blanks being tested.
    const QStringList wiersze = s[0].split(u'\n');
    const auto wciety = std::find_if(wiersze.begin(), wiersze.end(),
                                     [](const QString& w) { return w.contains(u"wciety"); });
    const auto prosty = std::find_if(wiersze.begin(), wiersze.end(),
                                     [](const QString& w) { return w.contains(u"prosty"); });
    ASSERT_NE(wciety, wiersze.end());
    ASSERT_NE(prosty, wiersze.end());
    // The indented word must start at least three columns further right than the plain one.
    EXPECT_GE(wciety->indexOf(u"wciety") - prosty->indexOf(u"prosty"), 3)
        << wciety->toStdString() << "\n"
        << prosty->toStdString();
}

TEST_F(Drukarka, APrinterThatIsGoneIsReported) {
    auto okno = startZDrukarka();
    ASSERT_TRUE(okno);
    // A queue name the daemon does not have: the error comes before any question, so OK is the
    // only answer given.
    X.biezacaDrukarka = QStringLiteral("VidoraBrak");
    Dialogi d;
    d.przycisk(QStringLiteral("OK"));
    okno->cmdDrukuj->click();
    EXPECT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty, QStringList{QStringLiteral("Błąd drukowania na drukarce : VidoraBrak")});
}
