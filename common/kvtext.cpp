#include "kvtext.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace kv {

namespace {

QTextCodec* cp1250() {
    static QTextCodec* codec = QTextCodec::codecForName("windows-1250");
    return codec;
}

QByteArray joinLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += toAnsi(line);
        out += "\r\n";
    }
    return out;
}

} // namespace

QByteArray toAnsi(const QString& text) {
    return cp1250()->fromUnicode(text);
}

QString fromAnsi(const QByteArray& bytes) {
    return cp1250()->toUnicode(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readTextLines(const QString& path, QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    lines = splitLines(fromAnsi(bytes));
    return true;
}

bool writeTextLines(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = joinLines(lines);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool appendTextLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = joinLines(lines);
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace kv
