/*
 * Holds the shared state object, and the base folder with its fallback.
 */
#include "XZmienne.h"

#include <QCoreApplication>

XZmienne X;

QString katalogBazowy() {
    if (!X.katalogStartowy.isEmpty())
        return X.katalogStartowy;
    return QCoreApplication::applicationDirPath();
}
