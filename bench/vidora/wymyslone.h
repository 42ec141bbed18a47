#pragma once
// The viewer started on a file of the stand-in engine's made-up lines, for the
// benchmarks of the list and of printing.

#include "XZmienne.h"
#include "fakevorlib.h"
#include "frmRoot.h"

#include <QFile>
#include <QTemporaryDir>

inline bool zaladujWymyslone(frmRoot& okno, const QTemporaryDir& katalog, int linie) {
    X = XZmienne{};
    X.katalogStartowy = katalog.path();
    X.bibliotekaRaportu = QStringLiteral(FAKE_VORLIB);
    X.czasPowitania = 0;
    FAKE_Reset();
    FAKE_SetLines(linie);
    QFile plik(katalog.filePath(QStringLiteral("a.DAT")));
    if (!plik.open(QIODevice::WriteOnly))
        return false;
    plik.write("x\r\n");
    plik.close();
    return okno.Form_Load(plik.fileName());
}
