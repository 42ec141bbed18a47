// Page geometry on a printer: lines per page, the page count and the footer row.
#include "Wydruk.h"

#include <gtest/gtest.h>

namespace {

// Lines on each page as the printing loop of the original places them: a line at
// Y, Y grows by the step, a new page once Y + 5 passes the page height.
int liniiNaKartcePetli(int liniiNaStronie, double krok) {
    double y = krok;
    int n = 0;
    while (true) {
        ++n;
        y += krok;
        if (y + 5 > liniiNaStronie)
            return n;
    }
}

} // namespace

TEST(Strona, CountFooterAndLoopShareOneGeometry) {
    struct Przypadek {
        int wiersze;
        double wysokosc;
    };
    // 0.87 rows: the fixed-pitch fallback at 9 points (step 1.07); 0.8: a step of exactly 1.
    for (const Przypadek p :
         {Przypadek{66, 0.87}, {66, 0.8}, {64, 0.87}, {70, 1.3}, {7, 0.87}, {12, 0.6}}) {
        SCOPED_TRACE(::testing::Message() << p.wiersze << " " << p.wysokosc);
        GeometriaStrony g;
        ASSERT_TRUE(geometriaStrony(p.wiersze, p.wysokosc, g));
        EXPECT_EQ(g.liniiNaKartce, liniiNaKartcePetli(p.wiersze, g.krok));
        // Every footer lies within the printable area, below the last line.
        EXPECT_LE(g.wierszStopki + p.wysokosc, p.wiersze);
        EXPECT_LE(g.liniiNaKartce * g.krok + p.wysokosc, g.wierszStopki);
        // The page count is what the loop fills.
        const int k = g.liniiNaKartce;
        EXPECT_EQ(liczbaStron(1, k), 1);
        EXPECT_EQ(liczbaStron(k, k), 1);
        EXPECT_EQ(liczbaStron(k + 1, k), 2);
        EXPECT_EQ(liczbaStron(3 * k, k), 3);
    }
    GeometriaStrony g;
    ASSERT_TRUE(geometriaStrony(66, 0.87, g));
    EXPECT_EQ(g.liniiNaKartce, 57);
    EXPECT_EQ(liczbaStron(120, g.liniiNaKartce), 3);
}

TEST(Strona, APageOfSixRowsOrLessIsRefused) {
    GeometriaStrony g;
    for (int wiersze : {-1, 0, 1, 6})
        EXPECT_FALSE(geometriaStrony(wiersze, 0.87, g)) << wiersze;
    EXPECT_FALSE(geometriaStrony(66, 0, g));
    // A font too tall for the page.
    EXPECT_FALSE(geometriaStrony(8, 3, g));
    EXPECT_TRUE(geometriaStrony(7, 0.87, g));
    EXPECT_EQ(g.liniiNaKartce, 1);
}
