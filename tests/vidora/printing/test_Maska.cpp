// Hidden digits of external numbers ([MASKA] in VIDORA.INI) on the real report
// engine: no whole number on the screen, in the ASCII print, the CSV or the
// PDF, and the filter cannot find the hidden digits.
#include "Filtr.h"
#include "OrvEditBox.h"
#include "PlikINI.h"
#include "Raport.h"
#include "callgen.h"
#include "cups.h"
#include "druk_fixture.h"
#include "kvtext.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

#include <utility>
#include <vector>

namespace {

constexpr int kUkryte = 4;

// The number as shown: its last kUkryte digits as X (other characters, an
// exchange's own X or dots among them, are passed over).
QString ukryj(QString numer) {
    int zostalo = kUkryte;
    for (qsizetype i = numer.size(); i-- > 0 && zostalo > 0;)
        if (numer.at(i).isDigit()) {
            numer[i] = u'X';
            --zostalo;
        }
    return numer;
}

class Maska : public DrukTest {
protected:
    void SetUp() override {
        DrukTest::SetUp();
        X.bibliotekaRaportu = QStringLiteral(REAL_VORLIB);
        callgen::Options o;
        o.lastDate = 20260105;
        o.bytes = 16 * 1024;
        o.pageLines = 0;
        // A number longer than Numer (Panasonic's widest pattern), and an
        // intercom call, whose number is an extension and stays.
        QByteArray dlugi(95, ' ');
        for (const auto& [kolumna, tekst] :
             std::vector<std::pair<int, QByteArray>>{{1, "28/12/25"},
                                                     {10, "10:00AM"},
                                                     {18, "101"},
                                                     {24, "0002"},
                                                     {29, "0012125550147987654321012345678"},
                                                     {85, "00:01'00"}})
            dlugi.replace(kolumna - 1, tekst.size(), tekst);
        dane = QByteArray::fromStdString(callgen::generate(o)) + dlugi +
               "\r\n28/12/25 14:53    402    EXT401\r\n";
        plik = dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("080000.DAT"), dane);
    }
    // The external numbers of the readout, whole, from an engine that hides none.
    QStringList numeryZewnetrzne() const {
        EXPECT_TRUE(Raport::zaladuj(QStringLiteral(REAL_VORLIB)));
        const int32_t u = Raport::Open();
        EXPECT_EQ(Raport::InsertDataBlock(u, plik, 0), VRL_OK);
        int32_t n = 0;
        EXPECT_EQ(Raport::Filter(u, QString(), &n), VRL_OK);
        QByteArray naglowek;
        Raport::GetReportLine(u, naglowek, VRL_HEADING_LINE);
        const qsizetype kier = naglowek.indexOf("Kier.");
        QStringList numery;
        for (int32_t i = 0; i < n; ++i) {
            QByteArray linia, numer;
            Raport::GetReportLine(u, linia, i);
            if (Raport::GetNumber(u, numer, i) != VRL_OK)
                continue;
            const auto cyfr = std::count_if(numer.begin(), numer.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (cyfr >= kUkryte + 3 && linia.mid(kier, 4) != "WEWN")
                numery << QString::fromLatin1(numer);
        }
        Raport::Close(u);
        return numery;
    }
    QString sciezka(const QString& nazwa) const { return QDir(folder()).filePath(nazwa); }
    // The file an export menu item writes, its messages answered.
    QString eksport(frmRoot& okno, const char* akcja, const QString& nazwa, int pytan) {
        const QString cel = sciezka(nazwa);
        Dialogi d;
        d.zapiszJako(cel);
        for (int i = 0; i < pytan; ++i)
            d.przycisk(i == 0 && pytan > 1 ? QStringLiteral("Yes") : QStringLiteral("OK"));
        okno.cmdEksport->menu()->findChild<QAction*>(QString::fromLatin1(akcja))->trigger();
        EXPECT_TRUE(d.wszystkie());
        return cel;
    }

    QByteArray dane;
    QString plik;
};

} // namespace

TEST_F(Maska, NoWholeExternalNumberLeavesTheViewer) {
    const QStringList numery = numeryZewnetrzne();
    ASSERT_GT(numery.size(), 20);
    zapisz(QDir(folder()).filePath(QStringLiteral("VIDORA.INI")),
           "[MASKA]=" + QByteArray::number(kUkryte) + "\r\n");
    auto okno = uruchom(plik);
    ASSERT_TRUE(okno);
    ASSERT_GT(X.liczbaLinii, 20);

    QString ekran;
    for (int32_t i = 0; i < X.liczbaLinii; ++i) {
        QByteArray l;
        ASSERT_EQ(Raport::GetReportLine(X.uchwytRaportu, l, i), VRL_OK);
        ekran += kv::fromAnsi(l) + u'\n';
    }
    cel(*okno, ASCII);
    const QString ascii = sciezka(QStringLiteral("raport.txt"));
    doPliku(*okno, ascii);
    const QString csv = eksport(*okno, "mnuEksportCSV", QStringLiteral("raport.csv"), 1);
    const QString pdf = eksport(*okno, "mnuEksportPDF", QStringLiteral("raport.pdf"), 2);
    const struct {
        const char* gdzie;
        QString tekst;
    } wyjscia[] = {{"ekran", ekran},
                   {"ASCII", kv::fromAnsi(tresc(ascii))},
                   {"CSV", QString::fromUtf8(tresc(csv))},
                   {"PDF", stronyPdf(pdf).join(u'\n')}};
    for (const auto& w : wyjscia) {
        SCOPED_TRACE(w.gdzie);
        ASSERT_GT(w.tekst.size(), 1000);
        for (const QString& numer : numery) {
            EXPECT_FALSE(w.tekst.contains(numer)) << numer.toStdString();
            // What is shown is there: the number with its last digits as X, as far as the column.
            EXPECT_TRUE(w.tekst.contains(ukryj(numer).left(25))) << numer.toStdString();
        }
    }
    EXPECT_TRUE(QString::fromUtf8(tresc(csv))
                    .contains(QStringLiteral(
                        "001212555014798765432101234XXXX"))); // longer than Numer, whole

    // Typing the whole number finds nothing: the filter compares what is shown.
    const qsizetype numerKolumna = naglowekRaportu().indexOf(QStringLiteral("Numer"));
    okno->txtFiltr->setText(QString(numerKolumna, u' ') + numery.first());
    EXPECT_TRUE(okno->Lista->brakLinii()) << numery.first().toStdString();
    okno->txtFiltr->setText(QString(numerKolumna, u' ') + numery.first().left(3));
    EXPECT_FALSE(okno->Lista->brakLinii());

    // The setting stays in VIDORA.INI.
    Dialogi d;
    d.przycisk(QStringLiteral("Yes"));
    okno->close();
    okno.reset();
    EXPECT_TRUE(kv::fromAnsi(tresc(QDir(folder()).filePath(QStringLiteral("VIDORA.INI"))))
                    .contains(QStringLiteral("[MASKA]=4\r\n")));
}

// An engine that cannot hide digits would show them: the viewer does not start.
TEST_F(Maska, AnEngineThatCannotHideDigitsIsRefused) {
    X.bibliotekaRaportu = QStringLiteral(FAKE_VORLIB);
    zapisz(QDir(folder()).filePath(QStringLiteral("VIDORA.INI")), "[MASKA]=2\r\n");
    Dialogi d;
    d.przycisk(QStringLiteral("OK"));
    auto okno = uruchom(plik);
    EXPECT_FALSE(okno);
    EXPECT_EQ(d.teksty, QStringList{QStringLiteral("Błąd dll.")});
}

// More digits than the engine hides hide all it can, never none.
TEST_F(Maska, TheSettingIsHeldToTheEnginesRange) {
    const std::pair<QByteArray, int> przypadki[] = {
        {"[MASKA]=3", 3}, {"[MASKA]=40", VRL_MOST_HIDDEN}, {"[MASKA]=-2", 0}, {"[MASKA]=abc", 0}};
    for (const auto& [wpis, cyfry] : przypadki) {
        SCOPED_TRACE(wpis.toStdString());
        X.ustawienia.ustaw(KluczINI::Maska, 0);
        zapisz(QDir(folder()).filePath(QStringLiteral("VIDORA.INI")), wpis + "\r\n");
        wczytajUstawienia();
        EXPECT_EQ(X.ustawienia.liczba(KluczINI::Maska), cyfry);
    }
}
