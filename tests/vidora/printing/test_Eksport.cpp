// Export of the report from the viewer: CSV read back with Python's csv module,
// PDF pages counted with pdfinfo and read with pdftotext, over the real report
// engine; failures told, an old file left as it was.
#include "Eksport.h"
#include "Filtr.h"
#include "OrvEditBox.h"
#include "Raport.h"
#include "Wydruk.h"
#include "callgen.h"
#include "cups.h"
#include "druk_fixture.h"
#include "kvtext.h"
#include "modal.h"
#include "pelnydysk.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

namespace {

// The rows of a CSV file as Python's csv module reads it (UTF-8, strict).
QList<QStringList> wiersze(const QString& csv) {
    static const QString skrypt = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig', errors='strict') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n");
    int kod = -1;
    const QString wynik =
        polecenie(QStringLiteral("python3"), {QStringLiteral("-c"), skrypt, csv}, &kod);
    EXPECT_EQ(kod, 0) << wynik.toStdString();
    QList<QStringList> out;
    for (const QJsonValue& w : QJsonDocument::fromJson(wynik.toUtf8()).array()) {
        QStringList pola;
        for (const QJsonValue& p : w.toArray())
            pola << p.toString();
        out << pola;
    }
    return out;
}

// The field of a report line under a heading, as the report shows it.
QString pole(const QString& linia, const QString& naglowek, const QString& kolumna) {
    const qsizetype od = naglowek.indexOf(kolumna);
    qsizetype doPola = od + kolumna.size();
    while (doPola < naglowek.size() && naglowek.at(doPola) == u' ')
        ++doPola;
    return linia.mid(od, doPola < naglowek.size() ? doPola - od : -1).trimmed();
}

} // namespace

class Eksport : public DrukTest {
protected:
    void SetUp() override {
        DrukTest::SetUp();
        X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
    }
    // The viewer on generated calls, and after them a line of Polish text that is
    // no call (kept as it came).
    std::unique_ptr<frmRoot> startZPolskim() {
        callgen::Options o;
        o.lastDate = 20260105; // the calls end on the archive day they are put in
        o.tdaLayout = callgen::TdaLayout::Cost80;
        o.bytes = 16 * 1024;
        o.pageLines = 0;
        const QByteArray dane =
            QByteArray::fromStdString(callgen::generate(o)) + kv::toAnsi(polski) + "\r\n";
        auto okno =
            uruchom(dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("080000.DAT"), dane));
        EXPECT_TRUE(okno);
        return okno;
    }
    static QAction* akcja(frmRoot& okno, const char* nazwa) {
        return okno.cmdEksport->menu()->findChild<QAction*>(QString::fromLatin1(nazwa));
    }
    static QString linia(int32_t i) {
        QByteArray l;
        EXPECT_EQ(Raport::GetReportLine(X.uchwytRaportu, l, i), VRL_OK);
        return kv::fromAnsi(l);
    }
    QString plik(const QString& nazwa) const { return QDir(folder()).filePath(nazwa); }

    const QString polski = QStringLiteral("Zażółć gęślą jaźń; ĄĘŚĆ \"=1+1\"");
};

// The outgoing calls through the menu: one row per line under the heading row,
// every field where the report has it.
TEST_F(Eksport, CsvOfTheFilterResult) {
    auto okno = startZPolskim();
    ASSERT_TRUE(okno);
    const QString naglowek = naglowekRaportu();
    const int kier = static_cast<int>(naglowek.indexOf(QStringLiteral("Kier.")));
    okno->txtFiltr->setText(QString(kier, u' ') + QStringLiteral("WYCH"));
    ASSERT_GT(X.liczbaLinii, 10);

    const QString csv = plik(QStringLiteral("wych.csv"));
    Dialogi d;
    d.zapiszJako(csv);
    d.przycisk(QStringLiteral("OK"));
    akcja(*okno, "mnuEksportCSV")->trigger();
    ASSERT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty.value(0), QStringLiteral("Zapisano plik ") + csv);
    EXPECT_TRUE(tresc(csv).startsWith("\xEF\xBB\xBF"));

    const QList<QStringList> w = wiersze(csv);
    ASSERT_EQ(w.size(), 1 + X.liczbaLinii);
    // The report's columns, then where each line's cost came from.
    const QStringList kolumny = naglowek.split(u' ', Qt::SkipEmptyParts)
                                << QStringLiteral("Źródło kosztu");
    EXPECT_EQ(w[0], kolumny);
    for (int32_t i = 0; i < X.liczbaLinii; ++i) {
        const QString l = linia(i);
        ASSERT_EQ(w[i + 1].size(), kolumny.size()) << i;
        for (const QString& k :
             {QStringLiteral("Data"), QStringLiteral("Wewn."), QStringLiteral("Kier."),
              QStringLiteral("Numer"), QStringLiteral("Czas"), QStringLiteral("Koszt")})
            EXPECT_EQ(w[i + 1][kolumny.indexOf(k)], pole(l, naglowek, k))
                << i << " " << k.toStdString();
    }
}

// A dialled number longer than the Numer column is cut on screen but whole in
// the CSV.
TEST_F(Eksport, CsvKeepsANumberLongerThanItsColumnWhole) {
    const QByteArray numer = "00121255501479876543210123456789";
    QByteArray l(95, ' ');
    for (const auto& [kolumna, tekst] : std::vector<std::pair<int, QByteArray>>{{1, "28/12/24"},
                                                                                {10, "10:00AM"},
                                                                                {18, "101"},
                                                                                {24, "0002"},
                                                                                {29, numer},
                                                                                {85, "00:01'00"}})
        l.replace(kolumna - 1, tekst.size(), tekst);
    auto okno = uruchom(dodajOdczyt(QStringLiteral("20250105"), QStringLiteral("080000.DAT"),
                                    "-----\r\n" + l + "\r\n" + l + "\r\n"));
    ASSERT_TRUE(okno);
    ASSERT_EQ(X.liczbaLinii, 2);
    const QString naglowek = naglowekRaportu();
    EXPECT_EQ(pole(linia(0), naglowek, QStringLiteral("Numer")),
              QString::fromLatin1(numer.left(25) + ">"));

    const QString csv = plik(QStringLiteral("numery.csv"));
    Dialogi d;
    d.zapiszJako(csv);
    d.przycisk(QStringLiteral("OK"));
    akcja(*okno, "mnuEksportCSV")->trigger();
    ASSERT_TRUE(d.wszystkie());
    const QList<QStringList> w = wiersze(csv);
    ASSERT_EQ(w.size(), 3);
    const qsizetype kolumna = w[0].indexOf(QStringLiteral("Numer"));
    EXPECT_EQ(w[1].value(kolumna), QString::fromLatin1(numer));
    EXPECT_EQ(w[2].value(kolumna), QString::fromLatin1(numer));
}

// Only the marked lines, the Polish text among them intact and kept from being
// read as a formula.
TEST_F(Eksport, CsvOfTheMarkedLines) {
    auto okno = startZPolskim();
    ASSERT_TRUE(okno);
    const int32_t ostatnia = X.liczbaLinii - 1;
    ASSERT_EQ(linia(ostatnia), polski);
    for (const int32_t n : {3, 7, ostatnia})
        X.zaznaczenia[n] = true;
    const QString csv = plik(QStringLiteral("zaznaczone.csv"));
    ASSERT_TRUE(zapiszCsv(csv));
    const QList<QStringList> w = wiersze(csv);
    ASSERT_EQ(w.size(), 4);
    const QString naglowek = naglowekRaportu();
    EXPECT_EQ(w[1].value(0), pole(linia(3), naglowek, QStringLiteral("Data")));
    EXPECT_EQ(w[2].value(0), pole(linia(7), naglowek, QStringLiteral("Data")));
    EXPECT_EQ(w[3].value(0), polski);
}

// The pages the printer would get: as many as the count question says, each
// with its page line, the lines in order.
TEST_F(Eksport, PdfOfTheReportPages) {
    auto okno = startZPolskim();
    ASSERT_TRUE(okno);
    ASSERT_GT(X.liczbaLinii, 120);
    const QString pdf = plik(QStringLiteral("raport.pdf"));
    Dialogi d;
    d.zapiszJako(pdf);
    d.przycisk(QStringLiteral("Yes"));
    d.przycisk(QStringLiteral("OK"));
    akcja(*okno, "mnuEksportPDF")->trigger();
    ASSERT_TRUE(d.wszystkie());
    const auto m = QRegularExpression(QStringLiteral("Liczba stron wydruku\\s*: (\\d+)"))
                       .match(d.teksty.value(0));
    ASSERT_TRUE(m.hasMatch()) << d.teksty.value(0).toStdString();
    const int stron = m.captured(1).toInt();
    EXPECT_GE(stron, 2);
    EXPECT_EQ(d.teksty.value(1), QStringLiteral("Zapisano plik ") + pdf);
    EXPECT_EQ(liczbaStronPdf(pdf), stron);
    const QStringList s = stronyPdf(pdf);
    ASSERT_EQ(s.size(), stron);
    EXPECT_TRUE(s[0].simplified().startsWith(linia(0).simplified())) << s[0].toStdString();
    EXPECT_TRUE(s[0].contains(QStringLiteral("Strona 1 z %1").arg(stron)));
    EXPECT_TRUE(s.constLast().contains(tekstStopki()));
    EXPECT_TRUE(s.constLast().contains(QStringLiteral("Zażółć gęślą jaźń")));
}

// A file that cannot be written is told, in Polish, with its name, and nothing is
// reported as saved; a PDF cancelled at the count question leaves the old file.
TEST_F(Eksport, FailuresAreToldAndLeaveTheOldFile) {
    auto okno = startZPolskim();
    ASSERT_TRUE(okno);
    const QString brak = plik(QStringLiteral("brak/raport"));
    for (const bool pdf : {false, true}) {
        const QString cel = brak + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv"));
        auto k = odpowiedz();
        EXPECT_FALSE(pdf ? drukujPdf(okno.get(), cel) : zapiszCsv(cel));
        EXPECT_TRUE(k->byl);
        EXPECT_EQ(k->tekst.section(QChar(13), 0, 0),
                  QStringLiteral("Nie odnaleziono pliku ") + cel);
        EXPECT_FALSE(QFile::exists(cel));
    }
    // A folder of that name.
    const QString folderCsv = plik(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkdir(folderCsv));
    auto k = odpowiedz();
    EXPECT_FALSE(zapiszCsv(folderCsv));
    EXPECT_TRUE(k->tekst.startsWith(QStringLiteral("Brak dostępu do pliku ") + folderCsv))
        << k->tekst.toStdString();
    EXPECT_TRUE(QFileInfo(folderCsv).isDir());

    const QString stary = plik(QStringLiteral("stary.pdf"));
    zapisz(stary, "stary");
    Dialogi d;
    d.zapiszJako(stary);
    d.przycisk(QStringLiteral("No"));
    akcja(*okno, "mnuEksportPDF")->trigger();
    ASSERT_TRUE(d.wszystkie());
    EXPECT_EQ(d.teksty.size(), 1);
    EXPECT_EQ(tresc(stary), "stary");
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("stary.pdf*")}, QDir::Files).size(), 1);
}

// A full disk: the export is told, an old file stays whole, nothing is left beside it.
TEST_F(Eksport, AFullDiskKeepsTheOldFile) {
    auto okno = startZPolskim();
    ASSERT_TRUE(okno);
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "CSV");
        const QString cel = plik(pdf ? QStringLiteral("stary.pdf") : QStringLiteral("stary.csv"));
        zapisz(cel, "stary");
        Dialogi d;
        // The PDF asks for the count first.
        if (pdf)
            d.przycisk(QStringLiteral("Yes"));
        d.przycisk(QStringLiteral("OK"));
        bool wynik = true;
        {
            const PelnyDysk pelny(2000);
            wynik = pdf ? drukujPdf(okno.get(), cel) : zapiszCsv(cel);
        }
        EXPECT_FALSE(wynik);
        EXPECT_TRUE(d.wszystkie());
        EXPECT_EQ(d.teksty.value(pdf ? 1 : 0), QStringLiteral("Dysk jest pełny ") + QChar(13));
        EXPECT_EQ(tresc(cel), "stary");
        EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*stary*")}, QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(cel).fileName()});
        QFile::remove(cel);
    }
}
