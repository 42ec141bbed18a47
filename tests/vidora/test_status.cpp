// The two status tables and their message boxes.
#include "Obsluga_statusu.h"
#include "modal.h"
#include "vidora_fixture.h"

namespace {

struct Przypadek {
    int kod;
    const char* tekst; // nullptr: no error, nothing shown
};

const QString CR(QChar(13));

// File name "A", extra text "B".
const Przypadek plikowe[] = {
    {0, nullptr},
    {2, nullptr},
    {54, nullptr},
    {255, nullptr},
    {1, "Błąd operacji dyskowych.A\rB"},
    {52, "Nieprawidłowa nazwa pliku A\rB"},
    {53, "Plik A nieistnieje \rB"},
    {55, "Plik A jest już otwarty. "},
    {57, "Błąd urządzenia I/O."},
    {61, "Dysk jest pełny \rB"},
    {68, "Urządzenie niedostępne."},
    {70, "Odmowa dostępu. Plik jest zablokowany przez inny program.\rB"},
    {71, "Dysk niegotowy."},
    {75, "Brak dostępu do pliku A\rB"},
    {76, "Nie odnaleziono pliku A\rB"},
};

const Przypadek silnikowe[] = {
    {0, nullptr},
    {4, nullptr},
    {6, nullptr},
    {200, nullptr},
    {1, "Błąd operacji dyskowych.A\rB"},
    {2, "Brak danych.A\rB"},
    {3, "Błąd otwarcia plików.A\rB"},
    {5, "Brak pamięci.A\rB"},
};

// For each case, asks the routine silently first (last argument false), which must answer true
// only for codes with a text. Codes without a text must also answer false when shown. For the
// others, a shown message box must carry that text, the title "Vidora" and the critical icon.
template <typename F, size_t N> void sprawdz(F routine, const Przypadek (&tabela)[N]) {
    for (const Przypadek& p : tabela) {
        // Puts the status code into any failure message, so a failing row of the table can be
        // found.
        SCOPED_TRACE(p.kod);
        const uint8_t kod = static_cast<uint8_t>(p.kod);
        // Asked silently: the answer only.
        EXPECT_EQ(routine(kod, QStringLiteral("A"), QStringLiteral("B"), false),
                  p.tekst != nullptr);
        if (!p.tekst) {
            EXPECT_FALSE(routine(kod, QStringLiteral("A"), QStringLiteral("B"), true));
            continue;
        }
        // Set before the call so the coming box is answered and its text, title and icon are kept
        // in k.
        auto k = odpowiedz();
        EXPECT_TRUE(routine(kod, QStringLiteral("A"), QStringLiteral("B"), true));
        // byl tells whether a box came up at all; without one the fields below hold nothing to
        // compare.
        ASSERT_TRUE(k->byl);
        EXPECT_EQ(k->tekst, QString::fromUtf8(p.tekst).replace(u'\r', QChar(13)));
        EXPECT_EQ(k->tytul, QStringLiteral("Vidora"));
        EXPECT_EQ(k->ikona, QMessageBox::Critical);
    }
}

} // namespace

using Status = VidoraTest;

TEST_F(Status, FileStatusTable) {
    sprawdz(pokazStatusPliku, plikowe);
}

TEST_F(Status, EngineStatusTable) {
    sprawdz(pokazStatusRaportu, silnikowe);
}

// Empty name and extra text leave no blanks in their place: "Brak danych." is followed by the
// carriage return alone.
TEST_F(Status, EmptyTextsJoinWithoutBlanks) {
    auto k = odpowiedz();
    EXPECT_TRUE(pokazStatusRaportu(2, QString(), QString(), true));
    EXPECT_EQ(k->tekst, QStringLiteral("Brak danych.") + CR);
    auto k2 = odpowiedz();
    EXPECT_TRUE(pokazStatusPliku(53, QStringLiteral("RAPORT.TXT"), QStringLiteral("Wydruk"), true));
    EXPECT_EQ(k2->tekst,
              QStringLiteral("Plik RAPORT.TXT nieistnieje ") + CR + QStringLiteral("Wydruk"));
}
