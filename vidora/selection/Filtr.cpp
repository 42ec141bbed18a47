// The filter line of the main window.
#include "Obsluga_statusu.h"
#include "OrvEditBox.h"
#include "Raport.h"
#include "XZmienne.h"
#include "frmRoot.h"
#include "kvtext.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableWidget>

// One engine call; the time it took goes to the speed read-out.
uint8_t frmRoot::filtruj() {
    QElapsedTimer zegar;
    zegar.start();
    int32_t liczba = 0;
    X.wynikOperacji = Raport::Filter(X.uchwytRaportu, txtFiltr->Text(), &liczba);
    X.czasFiltru = static_cast<int32_t>(zegar.elapsed());
    X.liczbaLinii = std::max(0, liczba);
    return X.wynikOperacji;
}

// The engine's column headings, shown greyed while the filter line is empty.
void frmRoot::pokazNaglowek() {
    QByteArray naglowek;
    if (X.uchwytRaportu != 0 &&
        Raport::GetReportLine(X.uchwytRaportu, naglowek, VRL_HEADING_LINE) == 0)
        txtFiltr->setHeading(kv::fromAnsi(naglowek));
    else
        txtFiltr->setHeading(QString());
}

void frmRoot::Filter_modify() {
    if (!X.daneWczytane)
        return;
    filtruj();
    pokazStatusRaportu(X.wynikOperacji, QString(), QString(), true);
    brakPasujacych = X.liczbaLinii == 0;
    if (brakPasujacych)
        X.liczbaLinii = 1;
    Lista->setEnabled(!brakPasujacych);
    X.zaznaczenia = QVector<bool>(X.liczbaLinii, false);
    odswiezZZakresami();
}

void frmRoot::txtFiltr_OffsetModify() {
    if (!zajety)
        HScroll->setValue(txtFiltr->Offset());
}
