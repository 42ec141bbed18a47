/*
 * Reads the device's memory figures and version over the connection and turns them into the values
 * of basZmienne and the texts the dialogs show. sprawdzWolnaPamiec checks the library and
 * connects, reads the used cells, the total cells and two version numbers, and passes them to
 * obliczWolnaPamiec and tekstWersji. tekstWolnejPamieci later reads only the stored percent text,
 * so it shows whatever the last query left there.
 */
#include "basIloscPamieci.h"

#include "basPolaczenie.h"
#include "basZmienne.h"
#include "kolvex.h"
#include "kv3.h"

#include <cmath>

namespace {

const QString tekstKontroli = QStringLiteral("Błąd podczas kontroli wolnej pamięci bufora");

// Nearest whole number, a half to the even neighbour.
int32_t zaokraglij(double x) {
    return static_cast<int32_t>(std::nearbyint(x));
}

} // namespace

QString tekstWersji(uint8_t druga, uint8_t trzecia) {
    return QStringLiteral("3.") + QString::number(druga) + u'.' +
           (trzecia < 10 ? QStringLiteral("0") : QString()) + QString::number(trzecia);
}

int32_t megabajtyPamieci(int32_t komorki) {
    // 128 cells of 8 bytes make a kilobyte; with 131072 cells, 1024 - 0.5 = 1023.5 rounds to the
    // even 1024 kilobytes, then 1024 / 1024 gives 1 MB.
    const int32_t kilobajty = zaokraglij(komorki / 128.0 - 0.5);
    return zaokraglij(kilobajty / 1024.0);
}

void obliczWolnaPamiec(int32_t zajete, int32_t calkowite) {
    basZmienne.pamiecZajeta = zajete;
    basZmienne.pamiecCalkowita = calkowite;
    basZmienne.pamiecWolna = calkowite - zajete;
    if (calkowite == 0) {
        // No cells reported: nothing is free, and there is nothing to divide by.
        basZmienne.procentWolnej = 0;
        basZmienne.procentWolnejTekst = QStringLiteral("0");
    } else {
        basZmienne.procentWolnej =
            zaokraglij(static_cast<double>(basZmienne.pamiecWolna) / calkowite * 100.0);
        // A nearly empty memory can round up to 100: 1 used of 1000 cells gives 99.9, which
        // becomes 100, so the text says "99" and never reports all memory free while any cell is
        // used.
        basZmienne.procentWolnejTekst = (basZmienne.procentWolnej == 100 && zajete != 0)
                                            ? QStringLiteral("99")
                                            : QString::number(basZmienne.procentWolnej);
    }
    basZmienne.pamiecMb = megabajtyPamieci(calkowite);
}

Wynik sprawdzWolnaPamiec(const Ustawienia& u, Postep& postep) {
    if (Wynik w = sprawdzBiblioteke(tekstKontroli); !w.ok())
        return w;
    if (Wynik w = polacz(u, postep, tekstKontroli, Powitanie::PoOtwarciu); !w.ok())
        return w;
    postep.podtrzymanie(true);
    basZmienne.wersjaUrzadzenia = 0;
    // The figures are still read: the dialog's labels show what came.
    const bool odpowiada =
        kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH) != KV3_ERR_NOANSWER;
    const int32_t zajete = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED);
    const int32_t calkowite = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_MEMSIZE);
    basZmienne.wersjaUrzadzenia =
        static_cast<uint8_t>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_VERSION2));
    basZmienne.podwersjaUrzadzenia =
        static_cast<uint8_t>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_VERSION3));
    obliczWolnaPamiec(zajete, calkowite);
    basZmienne.wersjaTekst =
        tekstWersji(basZmienne.wersjaUrzadzenia, basZmienne.podwersjaUrzadzenia);
    return odpowiada ? Wynik::dobrze() : Wynik::blad(KV3_ERR_NOANSWER, tekstKontroli);
}

QString tekstWolnejPamieci() {
    return QStringLiteral("Wolne ") + basZmienne.procentWolnejTekst +
           QStringLiteral("% pamięci Kolvara.");
}
