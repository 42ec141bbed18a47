/*
 * Defines the one shared BasZmienne record, plus helpers that derive the program folder, the help
 * page and the working folder from it, each falling back to a default when the field is empty.
 */
#include "basZmienne.h"

#include "kvfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

BasZmienne basZmienne;

QString stronaPomocy() {
    const QString strona = QStringLiteral("HTML/OBSLUGA.HTM");
    // With no program folder set, kv::dataFile finds the page; otherwise the page is looked for
    // under HTML/ in that folder.
    return basZmienne.katalogProgramu.isEmpty() ? kv::dataFile(strona)
                                                : QDir(basZmienne.katalogProgramu).filePath(strona);
}

QString katalogProgramu() {
    return basZmienne.katalogProgramu.isEmpty() ? QCoreApplication::applicationDirPath()
                                                : basZmienne.katalogProgramu;
}

QString katalogRoboczy() {
    // Blanks are dropped, so a folder set to blanks only reads as empty.
    return basZmienne.katalogRoboczy.trimmed();
}

void wypiszBezEkranu(const QString& tekst) {
    // Encoded in the local 8-bit encoding; the flush makes the text appear even when the process
    // ends right after.
    std::fputs(tekst.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
