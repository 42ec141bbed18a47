/*
 * Defines the process-wide X record and the folder lookups; katalogDanych uses the working folder
 * only when no start folder is set.
 */
#include "XZmienne.h"

#include <QCoreApplication>

XZmienne X;

QString katalogBazowy() {
    if (!X.katalogStartowy.isEmpty())
        return X.katalogStartowy;
    return QCoreApplication::applicationDirPath();
}

QString katalogDanych() {
    if (!X.katalogStartowy.isEmpty() || X.katalogRoboczy.isEmpty())
        return katalogBazowy();
    return X.katalogRoboczy;
}
