#pragma once
// Where the programs find what ships with them, and where they keep their files.
//
// A portable install is one writable folder: the programs, their libraries and
// HTML/ side by side, and the files the programs write there too. Installed
// from the package, the programs lie in bin/ (not writable by the user), the
// libraries in lib/.../kolvar/, the help pages in share/kolvar/, and both
// programs keep their files in the user's data folder. Either way the device
// manager and the viewer meet in one working folder.

#include <QString>
#include <QStringList>

namespace kv {

// The environment variable that names the working folder, like --folder.
inline constexpr char folderVariable[] = "KOLVAR_FOLDER";

// A library shipped with the programs (libkolvex.so, libvorlib.so): beside the
// program, else in the package's library folder.
QString libraryFile(const QString& name);

// A file shipped with the programs ("HTML/OBSLUGA.HTM"): beside the program,
// else in the package's data folder.
QString dataFile(const QString& relative);

// True when the program runs from the package's layout (bin/ with
// share/kolvar/ beside it), whoever may write there.
bool installedAsPackage();

// $XDG_DATA_HOME/kolvar, by default ~/.local/share/kolvar.
QString userDataFolder();

// Takes "--folder DIR" (or "--folder=DIR") out of the arguments; the empty
// string when there is none. `missing` is set when the option has no value.
QString takeFolderOption(QStringList& arguments, bool* missing = nullptr);

struct WorkingFolder {
    QString path;  // absolute, existing on success
    QString error; // the system's words when the folder cannot be made
    bool ok() const { return error.isEmpty(); }
};

// The working folder: the option, else $KOLVAR_FOLDER, else `portable` when
// the program's folder is not the package's layout (and, unless
// `evenReadOnly`, is writable), else the user's data folder. A folder chosen
// by option or variable and the user's data folder are made when missing. A
// chosen folder is also put into $KOLVAR_FOLDER, so a program started from
// here meets us there.
WorkingFolder chooseWorkingFolder(const QString& option, const QString& portable,
                                  bool evenReadOnly = false);

} // namespace kv
