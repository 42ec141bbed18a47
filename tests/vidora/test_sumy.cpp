// The totals line under the list: lines, talk time and cost of the filter result
// and of the marked lines, over the real report engine and a generated readout,
// against sums taken from the report text itself.
#include "Filtr.h"
#include "OrvEditBox.h"
#include "Raport.h"
#include "Sumy.h"
#include "callgen.h"
#include "kvtext.h"
#include "modal.h"
#include "vidora_fixture.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

const QChar nbsp(0xA0);

// One report line's share, read from its Czas and Koszt columns (positions
// from the heading line). A call record has a date in Data, or the stars of an
// exchange that gave none; other lines are no calls.
void dodaj(VRL_Totals& t, const QString& linia, int czas, int koszt) {
    ++t.lines;
    static const QRegularExpression data(QStringLiteral("^[\\d*]{2}-[\\d*]{2}-[\\d*]{4} "));
    if (!data.match(linia).hasMatch())
        return;
    ++t.calls;
    const QString c = linia.mid(czas, 8).trimmed();
    const QStringList hms = c.split(u':');
    if (hms.size() == 3)
        t.talkSeconds += hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt();
    static const QRegularExpression kwota(QStringLiteral("^(\\d+),(\\d\\d)$"));
    const auto m = kwota.match(linia.mid(koszt, 9).trimmed());
    if (m.hasMatch())
        t.cost += m.captured(1).toLongLong() * 100 + m.captured(2).toInt();
    else
        ++t.noCost;
}

} // namespace

TEST(SumyTekst, NumbersAsPolishUsersReadThem) {
    const struct {
        int64_t sekundy;
        const char* czas;
    } czasy[] = {{0, "0:00:00"},
                 {59, "0:00:59"},
                 {3600, "1:00:00"},
                 {90061, "25:01:01"},
                 {1080 * 3600 + 5, "1080:00:05"}};
    for (const auto& c : czasy)
        EXPECT_EQ(tekstCzasu(c.sekundy).toStdString(), c.czas) << c.sekundy;
    const struct {
        int64_t grosze;
        QString kwota;
    } kwoty[] = {{0, QStringLiteral("0,00")},
                 {5, QStringLiteral("0,05")},
                 {123456, QStringLiteral("1234,56")}, // four digits stay together
                 {12345678, QStringLiteral("123") + nbsp + QStringLiteral("456,78")},
                 {-250, QStringLiteral("-2,50")}};
    for (const auto& k : kwoty)
        EXPECT_EQ(tekstKwoty(k.grosze).toStdString(), k.kwota.toStdString()) << k.grosze;

    VRL_Totals wynik{12345, 12340, 90061, 0, 12345678, 3};
    VRL_Totals zaznaczone{};
    EXPECT_EQ(tekstSum(wynik, zaznaczone).toStdString(),
              (QStringLiteral("Linii: 12") + nbsp +
               QStringLiteral("345   Czas: 25:01:01   Koszt: 123") + nbsp +
               QStringLiteral("456,78 zł (bez kosztu: 3)"))
                  .toStdString());
    wynik.noCost = 0;
    zaznaczone = VRL_Totals{2, 2, 65, 0, 5, 1};
    EXPECT_EQ(tekstSum(wynik, zaznaczone).toStdString(),
              (QStringLiteral("Linii: 12") + nbsp +
               QStringLiteral("345   Czas: 25:01:01   Koszt: 123") + nbsp +
               QStringLiteral("456,78 zł   Zaznaczone: 2, 0:01:05, 0,05 zł (bez kosztu: 1)"))
                  .toStdString());
}

class Sumy : public VidoraTest {
protected:
    void SetUp() override {
        VidoraTest::SetUp();
        X.bibliotekaRaportu = QStringLiteral(KV_BIN_DIR "/libvorlib.so");
        // Calls with costs and without (Avaya gives none), and lines that are no calls.
        QByteArray tresc;
        for (const callgen::Format f :
             {callgen::Format::PanasonicTda, callgen::Format::AvayaSmdr}) {
            callgen::Options o;
            o.lastDate = 20260105; // the calls end on the archive day they are put in
            o.format = f;
            o.tdaLayout = callgen::TdaLayout::Cost80;
            o.bytes = 24 * 1024;
            tresc += QByteArray::fromStdString(callgen::generate(o));
        }
        okno =
            uruchom(dodajOdczyt(QStringLiteral("20260105"), QStringLiteral("080000.DAT"), tresc));
        ASSERT_TRUE(okno);
        okno->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(okno.get()));
        const QString naglowek = naglowekRaportu();
        czas = static_cast<int>(naglowek.indexOf(QStringLiteral("Czas")));
        koszt = static_cast<int>(naglowek.indexOf(QStringLiteral("Koszt")));
        ASSERT_GT(czas, 0);
        ASSERT_GT(koszt, czas);
    }
    // Brute force over the report lines of the filter result, all or the marked ones.
    VRL_Totals zLinii(bool tylkoZaznaczone) const {
        VRL_Totals t{};
        QByteArray linia;
        for (int32_t i = 0; !okno->Lista->brakLinii() && i < X.liczbaLinii; ++i) {
            if (tylkoZaznaczone && !X.zaznaczenia.at(i))
                continue;
            EXPECT_EQ(Raport::GetReportLine(X.uchwytRaportu, linia, i), VRL_OK);
            dodaj(t, kv::fromAnsi(linia), czas, koszt);
        }
        return t;
    }
    std::string oczekiwane() const { return tekstSum(zLinii(false), zLinii(true)).toStdString(); }
    std::string pokazane() const { return okno->lblSumy->toolTip().toStdString(); }
    QPoint punkt(int r) const {
        return {40, okno->Lista->rowViewportPosition(r) + okno->Lista->rowHeight(r) / 2};
    }
    void klik(int r, Qt::KeyboardModifiers klawisze = Qt::NoModifier) {
        QWidget* pole = okno->Lista->viewport();
        QTest::mousePress(pole, Qt::LeftButton, klawisze, punkt(r));
        QTest::mouseRelease(pole, Qt::LeftButton, klawisze, punkt(r));
    }

    std::unique_ptr<frmRoot> okno;
    int czas = 0;
    int koszt = 0;
};

// Loaded, filtered, marked, unmarked and filtered to nothing: the line always
// says what the lines hold.
TEST_F(Sumy, FollowLoadFilterAndMarks) {
    const VRL_Totals wszystkie = zLinii(false);
    ASSERT_GT(wszystkie.lines, wszystkie.calls);  // lines that are no calls
    ASSERT_GT(wszystkie.noCost, 0);               // calls without a cost
    ASSERT_LT(wszystkie.noCost, wszystkie.calls); // and calls with one
    EXPECT_EQ(pokazane(), oczekiwane());
    EXPECT_FALSE(QString::fromStdString(pokazane()).contains(QStringLiteral("Zaznaczone")));

    // Outgoing calls only (the Kier. column).
    const QString naglowek = naglowekRaportu();
    const int kier = static_cast<int>(naglowek.indexOf(QStringLiteral("Kier.")));
    okno->txtFiltr->setText(QString(kier, u' ') + QStringLiteral("WYCH"));
    ASSERT_GT(X.liczbaLinii, 20);
    ASSERT_LT(X.liczbaLinii, wszystkie.lines);
    EXPECT_EQ(pokazane(), oczekiwane());

    // A click and a Shift click mark lines 2 to 9; the line follows once the
    // burst of events is over.
    klik(2);
    klik(9, Qt::ShiftModifier);
    ASSERT_TRUE(kvtest::waitFor(
        [&] { return QString::fromStdString(pokazane()).contains(QStringLiteral("Zaznaczone")); }));
    EXPECT_EQ(zLinii(true).lines, 8);
    EXPECT_EQ(pokazane(), oczekiwane());
    klik(5, Qt::ControlModifier);
    ASSERT_TRUE(kvtest::waitFor([&] { return pokazane() == oczekiwane(); }));

    // A filter clears the marks.
    okno->txtFiltr->setText(QString());
    EXPECT_EQ(pokazane(), tekstSum(wszystkie, VRL_Totals{}).toStdString());

    okno->txtFiltr->setText(QStringLiteral("99-99-9999"));
    ASSERT_TRUE(okno->Lista->brakLinii());
    EXPECT_EQ(pokazane(), tekstSum(VRL_Totals{}, VRL_Totals{}).toStdString());
}

// The line is whole in the window as it first comes up, beside the export button.
TEST_F(Sumy, FitsTheWindow) {
    klik(0);
    klik(9, Qt::ShiftModifier);
    ASSERT_TRUE(kvtest::waitFor(
        [&] { return QString::fromStdString(pokazane()).contains(QStringLiteral("Zaznaczone")); }));
    const QLabel* l = okno->lblSumy;
    EXPECT_EQ(l->text(), l->toolTip());
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
    EXPECT_LE(l->x() + l->width(), okno->cmdEksport->x());
    EXPECT_LE(okno->cmdEksport->x() + okno->cmdEksport->width(), okno->width());
    EXPECT_GE(l->y(), okno->Frame->y() + okno->Frame->height());
    EXPECT_LE(l->y() + l->height(), okno->height());
}

// A window too narrow for the whole line cuts it with an ellipsis; the tooltip
// still holds all of it.
TEST_F(Sumy, CutInANarrowWindow) {
    klik(0);
    klik(9, Qt::ShiftModifier);
    ASSERT_TRUE(kvtest::waitFor(
        [&] { return QString::fromStdString(pokazane()).contains(QStringLiteral("Zaznaczone")); }));
    // A larger font stands for a line longer than the narrowest window holds.
    QFont f = okno->lblSumy->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    okno->lblSumy->setFont(f);
    okno->resize(okno->minimumWidth() + 50, okno->height());
    okno->resize(okno->minimumWidth(), okno->height());
    const QLabel* l = okno->lblSumy;
    ASSERT_GT(l->fontMetrics().horizontalAdvance(l->toolTip()), l->width());
    EXPECT_TRUE(l->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(l->toolTip().startsWith(l->text().chopped(1)));
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
    EXPECT_EQ(pokazane(), oczekiwane());
}
