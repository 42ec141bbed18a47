/*
 * Queries the device for its used and total memory cells and its version numbers, derives the free
 * figures into basZmienne, and writes them into the diaWolnaPamiec labels. sprawdzWolnaPamiec
 * connects, refreshes, reads the raw values, then fills the figures through obliczWolnaPamiec and
 * the version text through tekstWersji. pokazWolnaPamiec only shows the dialog that this filling
 * has prepared.
 */
#include "basIloscPamieci.h"

#include "basOkna.h"
#include "basPolaczenie.h"
#include "basStatusy.h"
#include "basZmienne.h"
#include "diaWolnaPamiec.h"
#include "kolvex.h"
#include "kv3.h"

#include <QLabel>
#include <cmath>

namespace {

const QString tekstKontroli = QStringLiteral("Błąd podczas kontroli wolnej pamięci bufora");

// Nearest whole number, a half to the even neighbour.
int32_t zaokraglij(double x) {
    return static_cast<int32_t>(std::nearbyint(x));
}

} // namespace

QString tekstWersji(uint8_t druga, uint8_t trzecia) {
    // The third number is padded to two digits: druga 2 and trzecia 5 give "3.2.05".
    return QStringLiteral("3.") + QString::number(druga) + u'.' +
           (trzecia < 10 ? QStringLiteral("0") : QString()) + QString::number(trzecia);
}

int32_t megabajtyPamieci(int32_t komorki) {
    // Cells are 8 bytes, so 128 cells make a kilobyte. The 0.5 is taken off before rounding half
    // to even: 262144 cells give 2047.5, which rounds to 2048 kilobytes, then 2 megabytes.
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
        // A memory with any used cell never shows as fully free. For example, 1 used of 1000 gives
        // 99.9, which rounds to 100 and is shown as "99".
        basZmienne.procentWolnejTekst = (basZmienne.procentWolnej == 100 && zajete != 0)
                                            ? QStringLiteral("99")
                                            : QString::number(basZmienne.procentWolnej);
    }
    basZmienne.pamiecMb = megabajtyPamieci(calkowite);
}

void pokazWolnaPamiec() {
    okno<diaWolnaPamiec>().pokazModalnie();
}

bool sprawdzWolnaPamiec() {
    if (!sprawdzBiblioteke(tekstKontroli) || !polacz(tekstKontroli, Powitanie::PoOtwarciu))
        return false;
    ustawTimStay(true);
    basZmienne.wersjaUrzadzenia = 0;
    // The figures are still read: the dialog's labels show what came.
    const bool odpowiada =
        kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH) != KV3_ERR_NOANSWER;
    if (!odpowiada)
        zglosWynik(KV3_ERR_NOANSWER, tekstKontroli);
    const int32_t zajete = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED);
    const int32_t calkowite = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_MEMSIZE);
    // The two version numbers are truncated to their low byte.
    basZmienne.wersjaUrzadzenia =
        static_cast<uint8_t>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_VERSION2));
    basZmienne.podwersjaUrzadzenia =
        static_cast<uint8_t>(kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_VERSION3));
    obliczWolnaPamiec(zajete, calkowite);
    basZmienne.wersjaTekst =
        tekstWersji(basZmienne.wersjaUrzadzenia, basZmienne.podwersjaUrzadzenia);

    auto& dialog = okno<diaWolnaPamiec>();
    dialog.Label5->setText(QStringLiteral("Wolne ") + basZmienne.procentWolnejTekst +
                           QStringLiteral("% pamięci Kolvara."));
    dialog.Label6->setText(basZmienne.wersjaTekst);
    dialog.Label7->setText(QString::number(basZmienne.pamiecMb) + QStringLiteral(" Mb"));
    // Only a missing answer makes this false; the labels are filled in either case.
    return odpowiada;
}
