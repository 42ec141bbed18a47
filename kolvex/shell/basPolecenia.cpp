/*
 * Commands are described in a single table, which drives recognising a line, the help text,
 * finding a button's command and the list of names. Recognition tries the entries in order and
 * takes the first one whose matcher accepts the trimmed, upper-cased line, skipping entries that
 * carry Polecenie::Brak.
 */
#include "basPolecenia.h"

#include <QStringList>

namespace {

// Order matters: the CLEAR matcher excludes "CLEAR FORCE", so each line has a single meaning. The
// NOKILL and -O entries are Brak, so recognition skips them and they appear only in the help.
// Entries with no button have null for their last three texts.
const OpisPolecenia tabela[] = {
    {"READ", Polecenie::Read, [](const QString& l) { return l.startsWith(u"READ"); },
     "odczyt pamięci Kolvara do pliku docelowego i archiwum, potem kasowanie pamięci", "Odczyt",
     "&Odczyt pamięci", "Przeniesienie danych z Kolvara do pliku"},
    {"MEM", Polecenie::Mem, [](const QString& l) { return l == u"MEM"; },
     "ilość wolnej pamięci Kolvara", "Ilosc", "&Ilość wolnej pamięci",
     "Ilość wolnej pamięci Kolvara"},
    {"SETUP", Polecenie::Setup, [](const QString& l) { return l == u"SETUP"; },
     "ustawienia Kolvara (prędkość, parzystość, słowo, próg alarmu)", "Ustawienia_t",
     "Ustawienia &Kolvara", "Ustawianie konfiguracji Kolvara"},
    {"CLEAR", Polecenie::Clear,
     [](const QString& l) { return l.startsWith(u"CLEAR") && !l.startsWith(u"CLEAR FORCE"); },
     "kasowanie pamięci Kolvara po potwierdzeniu", "Kasowanie", "K&asowanie pamięci",
     "Kasowanie danych zapisanych w Kolvarze"},
    {"CLEAR FORCE", Polecenie::ClearForce,
     [](const QString& l) { return l.startsWith(u"CLEAR FORCE"); },
     "kasowanie pamięci Kolvara bez pytania", nullptr, nullptr, nullptr},
    {"NOKILL", Polecenie::Brak, [](const QString& l) { return l.contains(u"NOKILL"); },
     "dodatek: odczyt nie kasuje pamięci Kolvara", nullptr, nullptr, nullptr},
    {"-O", Polecenie::Brak, [](const QString& l) { return l.contains(u"-O"); },
     "dodatek: bez okien; wynik na standardowym wyjściu błędów i w pliku kolvex.rsl", nullptr,
     nullptr, nullptr},
};

} // namespace

std::span<const OpisPolecenia> tabelaPolecen() {
    return tabela;
}

// Examples: "" gives Brak, "read nokill" gives Read, "NOKILL" alone gives Okno (the window opens),
// and "MEM X" fails MEM's exact match and gives Bledne.
Polecenie rozpoznajPolecenie(const QString& liniaKomend) {
    const QString linia = liniaKomend.trimmed().toUpper();
    if (linia.isEmpty())
        return Polecenie::Brak;
    for (const OpisPolecenia& p : tabela)
        if (p.polecenie != Polecenie::Brak && p.pasuje(linia))
            return p.polecenie;
    return linia.contains(u"NOKILL") ? Polecenie::Okno : Polecenie::Bledne;
}

// Entries without a button name are skipped; an unknown name gives nullptr.
const OpisPolecenia* poleceniePrzycisku(const char* przycisk) {
    for (const OpisPolecenia& p : tabela)
        if (p.przycisk && qstrcmp(p.przycisk, przycisk) == 0)
            return &p;
    return nullptr;
}

// Gives "READ, MEM, SETUP, CLEAR, CLEAR FORCE": the add-ons are left out.
QString nazwyPolecen() {
    QStringList nazwy;
    for (const OpisPolecenia& p : tabela)
        if (p.polecenie != Polecenie::Brak)
            nazwy << QString::fromLatin1(p.nazwa);
    return nazwy.join(QStringLiteral(", "));
}

// Bledne counts as a command, so a wrong line is rejected with an error code instead of opening
// the window.
bool liniaJestPoleceniem(const QString& liniaKomend) {
    const Polecenie p = rozpoznajPolecenie(liniaKomend);
    return p != Polecenie::Brak && p != Polecenie::Okno;
}

// Only an exact, lower-case "--help" counts, with surrounding spaces ignored.
bool liniaPomocy(const QString& liniaKomend) {
    return liniaKomend.trimmed() == u"--help";
}

// A width of -12 left-aligns each name in 12 columns, so the descriptions line up.
QString pomocPolecen() {
    QString tekst = QStringLiteral("Użycie: kolvex [--folder KATALOG] [POLECENIE] [NOKILL] [-O]\n"
                                   "Bez polecenia program otwiera swoje okno.\n\n");
    for (const OpisPolecenia& p : tabela)
        tekst += QStringLiteral("  %1  %2\n")
                     .arg(QString::fromLatin1(p.nazwa), -12)
                     .arg(QString::fromUtf8(p.opis));
    tekst += QStringLiteral("\nKod wyjścia i plik kolvex.rsl: 00 - poprawnie, 01 - błąd portu, "
                            "02 - Kolvar nie odpowiada, 03 - anulowane, 04 - błąd przenoszenia "
                            "danych, 05 - błąd kasowania, 06 - błąd parametrów, 07 - błąd "
                            "biblioteki, 08 - błąd wewnętrzny.\n");
    return tekst;
}
