#pragma once
// The keys of VIDORA.INI in one table: name, the comment that opens its group in
// the file, type and default. Reading, writing and the value the program keeps
// all go by it; a new key is a line of the table and its name in KluczINI.

#include <QRect>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

enum class KluczINI { Drukarka, Port, InnyPort, Czcionka, Www, Maska, Okno, Taryfa, TaryfaKazde };

enum class TypKlucza {
    Indeks,   // the printer list's entry: the first three characters, sign dropped, 0-255
    Port,     // the port option 0-3; above 3 counts as 0, below 0 is ignored
    Tekst,    // the whole rest of the line, commas included; written trimmed
    Czcionka, // as Tekst, read untrimmed; blank gives the default
    Adres,    // as Tekst, trimmed
    Maska,    // digits hidden, 0 to the engine's most
    Okno,     // left, top, width and height, separated by blanks; none: empty
    Sciezka,  // a file's path, the whole rest of the line, trimmed; none: empty
    Flaga,    // 0 or 1; any other number counts as 1
};

struct OpisKlucza {
    KluczINI klucz;
    const char* nazwa; // between the brackets
    const char* grupa; // the comment line that opens its group; nullptr: the group above
    TypKlucza typ;
    const char* domyslna;
};

// In the file's order.
inline constexpr OpisKlucza kluczeINI[] = {
    {KluczINI::Drukarka, "DRUKARKA", "#WYBRANA DRUKARKA", TypKlucza::Indeks, "0"},
    {KluczINI::Port, "LPT", "#WYBRANY PORT LPT", TypKlucza::Port, "0"},
    {KluczINI::InnyPort, "INNY", nullptr, TypKlucza::Tekst, "LPT4"},
    {KluczINI::Czcionka, "CZCIONKA", "#CZCIONKA WYDRUKU", TypKlucza::Czcionka, "Courier New CE"},
    {KluczINI::Www, "WWW", "#ADRES INTERNETOWY W STOPCE WYDRUKU", TypKlucza::Adres, ""},
    {KluczINI::Maska, "MASKA", "#UKRYTE OSTATNIE CYFRY NUMEROW ZEWNETRZNYCH", TypKlucza::Maska,
     "0"},
    {KluczINI::Okno, "OKNO", "#POLOZENIE I ROZMIAR OKNA", TypKlucza::Okno, ""},
    {KluczINI::Taryfa, "TARYFA", "#PLIK TARYFY I CZY WYCENIA KAZDE POLACZENIE WYCHODZACE",
     TypKlucza::Sciezka, ""},
    {KluczINI::TaryfaKazde, "TARYFA_KAZDE", nullptr, TypKlucza::Flaga, "0"},
};
inline constexpr std::size_t liczbaKluczyINI = std::size(kluczeINI);

// The entry of a key in the table.
const OpisKlucza& opisKlucza(KluczINI k);
// The entry whose "[NAME]" this is, letter case counting; nullptr for none.
const OpisKlucza* opisKlucza(const QString& nazwaWNawiasach);

// A value of the file as the key's type takes it, in the form it is kept and
// written; none when the key ignores it.
std::optional<QString> wartoscKlucza(TypKlucza typ, const QString& surowa, const QString& domyslna);

// The values of every key, the defaults until set.
class UstawieniaINI {
public:
    UstawieniaINI();
    const QString& tekst(KluczINI k) const { return wartosci[indeks(k)]; }
    int liczba(KluczINI k) const { return tekst(k).toInt(); }
    // Invalid when the key holds none.
    QRect prostokat(KluczINI k) const;
    // Through the key's type, as read from the file; a value it ignores changes nothing.
    void ustaw(KluczINI k, const QString& wartosc);
    void ustaw(KluczINI k, int wartosc) { ustaw(k, QString::number(wartosc)); }
    void ustaw(KluczINI k, const QRect& r);

private:
    static std::size_t indeks(KluczINI k) { return static_cast<std::size_t>(k); }
    std::array<QString, liczbaKluczyINI> wartosci;
};
