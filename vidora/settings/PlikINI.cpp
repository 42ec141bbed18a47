#include "PlikINI.h"

#include "Obsluga_statusu.h"
#include "XZmienne.h"
#include "kvfile.h"
#include "kvpaths.h"
#include "kvtext.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString sciezkaINI() {
    return kv::resolveName(katalogDanych(), QStringLiteral("VIDORA.INI"));
}

// The key of an item: from "[" up to the first "]"; empty when there is no "]".
QString klucz(const QString& element) {
    const qsizetype koniec = element.indexOf(u']');
    return koniec < 0 ? QString() : element.left(koniec + 1);
}

// Texts are taken whole, commas included; other lines may hold several items
// separated by commas.
bool calaLinia(TypKlucza typ) {
    return typ == TypKlucza::Tekst || typ == TypKlucza::Czcionka || typ == TypKlucza::Adres ||
           typ == TypKlucza::Sciezka;
}

void zastosuj(const QString& element, OdczytUstawien& u) {
    const QString k = klucz(element);
    const OpisKlucza* opis = k.isEmpty() ? nullptr : opisKlucza(k);
    if (!opis)
        return;
    // The value starts after the character that follows "]" ("=" as the program writes it).
    const auto wartosc =
        wartoscKlucza(opis->typ, element.mid(k.size() + 1), QString::fromLatin1(opis->domyslna));
    if (!wartosc)
        return;
    X.ustawienia.ustaw(opis->klucz, *wartosc);
    u.wpisy.append({opis->klucz, *wartosc});
}

} // namespace

OdczytUstawien wczytajUstawienia() {
    OdczytUstawien u;
    X.ustawienia = UstawieniaINI{};
    const QString sciezka = sciezkaINI();
    if (!QFileInfo::exists(sciezka))
        return u;
    QByteArray tresc;
    const kv::FileResult wynik = kv::readRegularFile(sciezka, tresc);
    if (!wynik.ok()) {
        pokazStatusPliku(kodPliku(wynik), sciezka, QString(), true);
        u.odczytane = false;
        return u;
    }
    for (const QString& linia : kv::splitLines(kv::fromAnsi(tresc))) {
        const OpisKlucza* opis = opisKlucza(klucz(linia.trimmed()));
        const QStringList elementy =
            opis && calaLinia(opis->typ) ? QStringList{linia} : linia.split(u',');
        for (const QString& e : elementy) {
            const QString element = e.trimmed();
            if (element.startsWith(u'['))
                zastosuj(element, u);
        }
    }
    return u;
}

void zapiszUstawienia() {
    QStringList linie = {
        QStringLiteral("#PLIK KONFIGURACYJNY PROGRAMU ") + X.nazwaProgramu,
        QStringLiteral("#PROSZĘ NIE MODYFIKOWAĆ"),
    };
    for (const OpisKlucza& o : kluczeINI) {
        if (o.grupa)
            linie << QString() << QString::fromLatin1(o.grupa);
        const QString& w = X.ustawienia.tekst(o.klucz);
        linie << u'[' + QLatin1StringView(o.nazwa) + QStringLiteral("]=") +
                     (o.typ == TypKlucza::Tekst ? w.trimmed() : w);
    }
    linie << QString();
    QByteArray tresc;
    for (const QString& l : linie)
        tresc += kv::toAnsi(l) + "\r\n";

    // Written beside the old file and renamed over it: a failed write keeps the old one.
    const uint8_t kod = kodPliku(kv::writeFileAtomically(sciezkaINI(), tresc));
    if (kod != 0)
        pokazStatusPliku(kod, QStringLiteral("VIDORA.INI"),
                         QStringLiteral("Utworzenie pliku VIDORA.INI niemożliwe."), true);
}
