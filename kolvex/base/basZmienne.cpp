#include "basZmienne.h"

#include <QCoreApplication>

BasZmienne basZmienne;

QString katalogProgramu() {
    return basZmienne.katalogProgramu.isEmpty() ? QCoreApplication::applicationDirPath()
                                                : basZmienne.katalogProgramu;
}
