// The print targets of the main window's printer list.
#include "XZmienne.h"
#include "frmRoot.h"

#include <QComboBox>
#include <QPrinterInfo>

void frmRoot::wypelnijListeDrukarek() {
    cboDrukarka->blockSignals(true);
    cboDrukarka->clear();
    cboDrukarka->addItems(QPrinterInfo::availablePrinterNames());
    cboDrukarka->addItem(QStringLiteral("Drukuj w trybie tekstowym, bezpośrednio do portu"));
    cboDrukarka->addItem(QStringLiteral("Drukuj do pliku ASCII"));
    cboDrukarka->setCurrentIndex(0);
    cboDrukarka->blockSignals(false);
    connect(cboDrukarka, &QComboBox::currentIndexChanged, this, &frmRoot::cboDrukarka_Click,
            Qt::UniqueConnection);
    cboDrukarka_Click();
}

void frmRoot::cboDrukarka_Click() {
    const int indeks = cboDrukarka->currentIndex();
    // The two entries of the program's own leave the current printer as it was.
    if (indeks < 0 || indeks > cboDrukarka->count() - 3)
        return;
    X.biezacaDrukarka = cboDrukarka->itemText(indeks);
}
