/*
 * Wrappers over the Raport engine that use the report handle kept in X.
 */
#include "Filtr.h"

#include "Raport.h"
#include "XZmienne.h"
#include "kvtext.h"

#include <QElapsedTimer>
#include <algorithm>

WynikFiltru filtruj(const QString& tekst) {
    QElapsedTimer zegar;
    zegar.start();
    int32_t liczba = 0;
    WynikFiltru w;
    w.status = Raport::Filter(X.uchwytRaportu, tekst, &liczba);
    w.czasMs = static_cast<int32_t>(zegar.elapsed());
    // A negative count from the engine becomes 0.
    w.liczbaLinii = std::max(0, liczba);
    return w;
}

QString naglowekRaportu() {
    QByteArray naglowek;
    // Without a report handle, or on any status but VRL_OK, the heading is empty.
    if (X.uchwytRaportu != 0 &&
        Raport::GetReportLine(X.uchwytRaportu, naglowek, VRL_HEADING_LINE) == VRL_OK)
        return kv::fromAnsi(naglowek);
    return {};
}

bool znakFiltru(QChar c) {
    return kv::hasAnsi(c);
}
