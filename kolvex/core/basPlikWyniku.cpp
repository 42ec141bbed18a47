#include "basPlikWyniku.h"

#include "basZmienne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QFile>
#include <QFileInfo>

QString liniaWyniku(uint8_t kod) {
    static const char* const linie[] = {
        "00 - operacja zakończona poprawnie",
        "01 - błąd \"COM\"",
        "02 - Kolvar nie odpowiada",
        "03 - operacja anulowana przez użytkownika",
        "04 - błąd przenoszenia danych",
        "05 - błąd kasowania pamięci",
        "06 - błąd parametrów",
        "07 - błąd biblioteki kolvex.dll",
        "08 - błąd wewnętrzny",
    };
    return QString::fromUtf8(linie[kod <= 8 ? kod : 8]);
}

bool zapiszWynik(uint8_t kod) {
    const QString sciezka = kv::resolveName(katalogRoboczy(), QStringLiteral("kolvex.rsl"));
    // Written beside and renamed, on the disk before this answers: a crash or
    // a power cut must not bring back an older result or leave an empty file.
    const kv::FileResult wynik =
        kv::writeFileAtomically(sciezka, kv::toAnsi(liniaWyniku(kod)) + "\r\n");
    if (wynik.ok())
        return true;
    // An older result would speak for this run: it goes (removing needs no room).
    const bool stary = QFileInfo(sciezka).isFile() && QFile::remove(sciezka);
    wypiszBezEkranu(QStringLiteral("Nie można zapisać pliku wyniku ") + sciezka +
                    QStringLiteral(" (") + liniaWyniku(kod) + QStringLiteral("): ") + wynik.text() +
                    (stary ? QStringLiteral("; poprzedni wynik usunięty.") : QString()));
    return false;
}
