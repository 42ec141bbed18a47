/*
 * Resolves paths on a case-sensitive file system the way a case-insensitive one would. Each
 * component loses its trailing dots and, when no exact entry exists, is matched against the
 * folder's entries ignoring case. Also converts between QString and std::filesystem::path in the
 * platform's native encoding.
 */
#include "kvpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kv {

// Adds '/' only when the folder does not already end in a separator; an empty folder gives the
// name alone, so relative paths stay relative.
QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + u'/' + name;
}

// Chops trailing dots one by one, for example "A.TXT.." gives "A.TXT". The loop stops when it
// reaches "." or "..", so "..." gives "..".
QString dropTrailingDot(const QString& name) {
    if (name == u"." || name == u"..")
        return name;
    QString out = name;
    while (out.endsWith(u'.') && out != u"." && out != u"..")
        out.chop(1);
    return out;
}

// The exact name comes first. Failing that, it takes the first entry equal to the name ignoring
// case, in QDir's sorted order. With no match it returns the exact path, which the caller may then
// create.
QString resolveName(const QString& folder, const QString& name) {
    const QString clean = dropTrailingDot(name);
    const QString exact = joinPath(folder, clean);
    if (clean.isEmpty() || QFileInfo::exists(exact))
        return exact;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(clean, Qt::CaseInsensitive) == 0)
            return joinPath(folder, entry);
    }
    return exact;
}

// An absolute path keeps its root up to and including the first '/': "C:/x" gives "C:/" and "/x"
// gives "/". Each later component is resolved against the result so far.
QString resolvePath(const QString& folder, const QString& path) {
    QString normal = QDir::fromNativeSeparators(path);
    QString current = folder;
    if (QDir::isAbsolutePath(normal)) {
        const qsizetype root = normal.indexOf(u'/');
        current = normal.left(root + 1);
        normal = normal.mid(root + 1);
    }
    const QStringList parts = normal.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        current = resolveName(current, part);
    return current;
}

// On Windows the conversion goes through UTF-16; elsewhere it goes through the local 8-bit file
// name encoding, matching fromFsPath so names round-trip.
std::filesystem::path toFsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace kv
