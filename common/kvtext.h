#pragma once
// Text files of both programs: Windows-1250, every line ended by CR LF, on every platform.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

// The one Windows-1250 converter of the Qt parts (cp1250.h holds its table).
// A character the code page lacks becomes '?'.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
// The code page holds c.
bool hasAnsi(QChar c);

// Splits on CR LF; a lone LF or CR also ends a line. A last line without an end is kept.
QStringList splitLines(const QString& text);

// Reads a whole text file. False when it cannot be opened or read.
bool readTextLines(const QString& path, QStringList& lines);

// Replaces the file with the lines, each ended by CR LF. The old file stays
// untouched when the new one cannot be written completely.
bool writeTextLines(const QString& path, const QStringList& lines);

} // namespace kv
