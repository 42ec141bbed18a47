/*
 * Holds the one global settings object and derives folders and the help page from it, each falling
 * back when its setting is empty.
 */
#include "basZmienne.h"

#include "kvfolder.h"

#include <QCoreApplication>
#include <QDir>

BasZmienne basZmienne;

QString stronaPomocy() {
    const QString strona = QStringLiteral("HTML/OBSLUGA.HTM");
    // Example: with katalogProgramu "/opt/kv" this gives "/opt/kv/HTML/OBSLUGA.HTM".
    return basZmienne.katalogProgramu.isEmpty() ? kv::dataFile(strona)
                                                : QDir(basZmienne.katalogProgramu).filePath(strona);
}

QString katalogProgramu() {
    return basZmienne.katalogProgramu.isEmpty() ? QCoreApplication::applicationDirPath()
                                                : basZmienne.katalogProgramu;
}

QString katalogRoboczy() {
    return basZmienne.katalogRoboczy.trimmed();
}

// " tak " also counts as yes.
bool jestTak(const QString& tekst) {
    return tekst.trimmed().compare(QStringLiteral("TAK"), Qt::CaseInsensitive) == 0;
}
