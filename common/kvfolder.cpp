/*
 * Finds files shipped with the programs and chooses the working folder. A shipped file is looked
 * for beside the program first, then under a package folder given relative to the program's folder
 * by KV_LIB_FROM_BIN or KV_DATA_FROM_BIN, which the build may define. chooseWorkingFolder tries
 * the option, the environment variable, the portable folder and the user's data folder in that
 * order. It creates folders through made() and exports a chosen folder for child processes.
 */
#include "kvfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef KV_LIB_FROM_BIN
#define KV_LIB_FROM_BIN "../lib/kolvar"
#endif
#ifndef KV_DATA_FROM_BIN
#define KV_DATA_FROM_BIN "../share/kolvar"
#endif

namespace kv {

namespace {

// The program's folder, also before the application object exists (the device
// manager chooses its working folder before Qt starts).
QString programFolder() {
    // Without an application object, Linux resolves /proc/self/exe through its links to find the
    // binary; elsewhere, or when that fails, the current folder stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty())
        return QFileInfo(program).absolutePath();
#endif
    return QDir::currentPath();
}

// `relative` beside the program, else under `packageFolder` (relative to it).
QString shipped(const QString& relative, const char* packageFolder) {
    // When neither candidate exists, the path beside the program is returned, so messages name
    // that place. Example: a program in /usr/bin, name x.so and package folder ../lib/pkg try
    // /usr/bin/x.so, then /usr/lib/pkg/x.so after cleanPath.
    const QDir program(programFolder());
    const QString beside = program.filePath(relative);
    if (QFileInfo::exists(beside))
        return beside;
    const QString packaged =
        QDir::cleanPath(program.filePath(QLatin1String(packageFolder) + u'/' + relative));
    return QFileInfo::exists(packaged) ? packaged : beside;
}

// An existing path that is not a folder is an error. Otherwise mkpath makes every missing level,
// and it also succeeds when the folder is already there.
WorkingFolder made(const QString& folder) {
    WorkingFolder w;
    w.path = QDir(folder).absolutePath();
    const QFileInfo info(w.path);
    if (info.exists() && !info.isDir())
        w.error = QStringLiteral("%1: not a folder").arg(w.path);
    else if (!QDir().mkpath(w.path))
        w.error = QStringLiteral("%1: cannot create the folder").arg(w.path);
    return w;
}

} // namespace

QString libraryFile(const QString& name) {
    return shipped(name, KV_LIB_FROM_BIN);
}

QString dataFile(const QString& relative) {
    return shipped(relative, KV_DATA_FROM_BIN);
}

// An HTML entry beside the program means a portable layout; only without it, and with HTML as a
// folder under the data path, is this a package install.
bool installedAsPackage() {
    return !QFileInfo::exists(QDir(programFolder()).filePath(QStringLiteral("HTML"))) &&
           QFileInfo(QDir(programFolder()).filePath(QLatin1String(KV_DATA_FROM_BIN) + "/HTML"))
               .isDir();
}

QString userDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG_DATA_HOME must be absolute; a relative value is ignored, as desktops do.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/kolvar"));
}

// Removes every occurrence and keeps the last value given. missing stays true once any occurrence
// lacked a value, and "--folder" takes the next argument whatever it is. Example: ["a",
// "--folder", "x", "--folder=y"] returns "y" and leaves ["a"]. After a removal i is not advanced,
// because the next argument has moved into place i.
QString takeFolderOption(QStringList& arguments, bool* missing) {
    if (missing)
        *missing = false;
    QString folder;
    for (qsizetype i = 0; i < arguments.size();) {
        const QString& a = arguments[i];
        if (a == u"--folder") {
            if (i + 1 < arguments.size()) {
                folder = arguments[i + 1];
                arguments.remove(i, 2);
            } else {
                if (missing)
                    *missing = true;
                arguments.remove(i);
            }
        } else if (a.startsWith(u"--folder=")) {
            // 9 is the length of "--folder=".
            folder = a.mid(9);
            if (folder.isEmpty() && missing)
                *missing = true;
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return folder;
}

WorkingFolder chooseWorkingFolder(const QString& option, const QString& portable,
                                  bool evenReadOnly) {
    QString chosen = option;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable(folderVariable);
    if (!chosen.isEmpty()) {
        WorkingFolder w = made(chosen);
        // Only a folder that was found or made is exported, and as an absolute path, so a child
        // resolves it the same way.
        if (w.ok())
            qputenv(folderVariable, QFile::encodeName(w.path));
        return w;
    }
    const QFileInfo program(programFolder());
    // The portable folder is returned as an absolute path but is neither created nor checked.
    if ((evenReadOnly || program.isWritable()) && !installedAsPackage()) {
        WorkingFolder w;
        w.path = QDir(portable).absolutePath();
        return w;
    }
    return made(userDataFolder());
}

} // namespace kv
