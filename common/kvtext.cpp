/*
 * Converts between QString and Windows-1250 bytes, and reads and writes whole text files through
 * that conversion. The reverse table is built once from kCp1250High, so encoding and decoding rest
 * on the same table. toAnsi and fromAnsi convert the characters, splitLines and joinLines deal
 * with the line ends, and readTextLines and writeTextLines combine the two with QFile and
 * QSaveFile.
 */
#include "kvtext.h"

#include "cp1250.h"

#include <QFile>
#include <QSaveFile>

#include <array>

namespace kv {

namespace {

// The byte of each character up to the highest the code page holds (U+2122);
// 0: none.
constexpr char16_t kHighest = 0x2122;
// The table is built on the first call only. It is indexed by code point up to kHighest, so a
// caller must check the range before indexing, as ansiByte does.
const std::array<unsigned char, kHighest + 1>& ansiBytes() {
    static const auto table = [] {
        std::array<unsigned char, kHighest + 1> t{};
        // The lower half maps each byte to the same code point.
        for (unsigned b = 0; b < 0x80; ++b)
            t[b] = static_cast<unsigned char>(b);
        // For the upper half the table is inverted: byte b is stored at the code point that
        // kCp1250High gives for it.
        for (unsigned b = 0x80; b < 0x100; ++b)
            t[kCp1250High[b - 0x80]] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

// Characters that only steer the text (zero-width spaces, direction marks,
// variation selectors, the byte order mark): left out, not turned into '?'.
bool ignorable(char16_t c) {
    static constexpr char16_t kRanges[][2] = {
        {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F},
        {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},
    };
    // Each range includes both of its ends; the list is searched in order until a range holds c.
    for (const auto& r : kRanges)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

// The byte of c; 0 for a character the code page lacks (and for NUL itself).
unsigned char ansiByte(char16_t c) {
    // The range check comes before indexing, so U+4E00, which is above kHighest, gives 0 without
    // touching the table.
    return c <= kHighest ? ansiBytes()[c] : 0;
}

// Every line, the last one included, gets CR LF, so ["a","b"] gives "a\r\nb\r\n" and an empty list
// gives no bytes.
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
    QByteArray out;
    // At most one byte is written per UTF-16 unit: a pair gives one '?' or nothing, and an
    // ignorable character gives nothing.
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            // A pair is one character; a half at the very end is dropped.
            if (i + 1 == n)
                break;
            // The following unit is not used up here; the next pass looks at it on its own.
            if (!QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out += '?';
                continue;
            }
            const char32_t u = QChar::surrogateToUcs4(c, text.at(++i).unicode());
            // Only U+E0000..U+E0FFF is dropped silently; every other supplementary character
            // becomes '?'.
            if (u < 0xE0000 || u > 0xE0FFF)
                out += '?';
            continue;
        }
        if (ignorable(c))
            continue;
        // A lone low surrogate also gets 0 here and so becomes '?'.
        const unsigned char b = ansiByte(c);
        // NUL is the only character whose byte is 0 on purpose, so only NUL keeps a 0. For
        // example, U+0041 gives 0x41 and U+4E00 gives '?'.
        out += b != 0 || c == 0 ? static_cast<char>(b) : '?';
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Each byte gives exactly one character, so decoding never fails and the length is kept.
        out += QChar(b < 0x80 ? char16_t(b) : kCp1250High[b - 0x80]);
    }
    return out;
}

bool hasAnsi(QChar c) {
    // This matches toAnsi: NUL counts as held even though its entry in the table is 0.
    return ansiByte(c.unicode()) != 0 || c.isNull();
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
        // A CR directly followed by LF is one end. "a\r\r" gives ["a",""], because two CRs are two
        // ends.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A final line end adds no empty line, and empty text gives an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readTextLines(const QString& path, QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll may return part of the file on an error, so the error state is checked before
    // `lines` is touched; on false it stays as it was.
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
    // QSaveFile writes to a temporary file. A short write cancels it so the target stays, and
    // commit reports a failure of the final replacement.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace kv
