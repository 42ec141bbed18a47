#include "basSzukanie.h"

#include "basZmienne.h"
#include "kvpaths.h"

#include <QFileInfo>
#include <QStandardPaths>

QString znajdzProgram(const QString& nazwa) {
    if (nazwa.contains(u'/') || nazwa.contains(u'\\')) {
        // The configuration holds the path in upper case: match it without regard to case.
        const QFileInfo fi(kv::resolvePath(katalogProgramu(), nazwa));
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    // The program folder first, as the system's program search does; names
    // match without regard to letter case, and ".exe" is optional off Windows.
    QStringList kandydaci{nazwa};
#ifndef Q_OS_WIN
    if (nazwa.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        kandydaci << nazwa.chopped(4);
#endif
    for (const QString& k : kandydaci) {
        const QFileInfo fi(kv::resolveName(katalogProgramu(), k));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    for (const QString& k : kandydaci) {
        const QString wSciezce = QStandardPaths::findExecutable(k);
        if (!wSciezce.isEmpty())
            return wSciezce;
    }
    return {};
}
