#include "basIloscPamieci.h"

#include "basOdczytKolvara.h"
#include "basProcedury.h"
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
    return QStringLiteral("3.") + QString::number(druga) + u'.' +
           (trzecia < 10 ? QStringLiteral("0") : QString()) + QString::number(trzecia);
}

int32_t megabajtyPamieci(int32_t komorki) {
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
        basZmienne.procentWolnejTekst = (basZmienne.procentWolnej == 100 && zajete != 0)
                                            ? QStringLiteral("99")
                                            : QString::number(basZmienne.procentWolnej);
    }
    basZmienne.pamiecMb = megabajtyPamieci(calkowite);
}

void pokazWolnaPamiec() {
    okno<diaWolnaPamiec>().pokazModalnie();
}

void sprawdzWolnaPamiec() {
    basZmienne.bladKroku = 0;
    if (!sprawdzBiblioteke(tekstKontroli))
        return;
    if (basZmienne.bladOperacji == 0 && basZmienne.uchwytPolaczenia == 0) {
        basZmienne.uchwytPolaczenia = kv3::Open(basZmienne.numerPortu);
        if (basZmienne.uchwytPolaczenia == 0) {
            zglosWynik(KV3_ERR_PORT, tekstKontroli);
            return;
        }
        basZmienne.wynikBiblioteki = kv3::Connect(basZmienne.uchwytPolaczenia);
        zglosWynik(basZmienne.wynikBiblioteki, tekstKontroli);
    }
    if (basZmienne.bladKroku)
        return;
    ustawTimStay(true);
    basZmienne.wersjaUrzadzenia = 0;
    if (kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_REFRESH) == KV3_ERR_NOANSWER)
        zglosWynik(KV3_ERR_NOANSWER, tekstKontroli);
    const int32_t zajete = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_USED);
    const int32_t calkowite = kv3::Get(basZmienne.uchwytPolaczenia, KV3_SEL_MEMSIZE);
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
}
