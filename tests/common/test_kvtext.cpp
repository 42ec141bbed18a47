#include "kvtext.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(KvText, WritesWindows1250WithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(kv::writeTextLines(path, {QStringLiteral("Zażółć gęślą jaźń"), QString()}));
    // ż=BF a=61 ó=F3 ł=B3 ć=E6 in Windows-1250.
    const QByteArray expected = QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\n\r\n");
    EXPECT_EQ(fileBytes(path), expected);

    QStringList back;
    ASSERT_TRUE(kv::readTextLines(path, back));
    EXPECT_EQ(back, (QStringList{QStringLiteral("Zażółć gęślą jaźń"), QString()}));
}

TEST(KvText, ReplacesNeverAppends) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.txt");
    ASSERT_TRUE(kv::writeTextLines(path, {"long first content"}));
    ASSERT_TRUE(kv::writeTextLines(path, {"x"}));
    EXPECT_EQ(fileBytes(path), QByteArray("x\r\n"));
}

TEST(KvText, SplitsEveryLineEnd) {
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(KvText, MissingFileAndUnwritableFolderFail) {
    QStringList lines;
    EXPECT_FALSE(kv::readTextLines("/nonexistent/x.txt", lines));
    EXPECT_FALSE(kv::writeTextLines("/nonexistent/x.txt", {"a"}));
}

// The conversion as Windows-1250 files of the programs have always had it: the
// five bytes the code page leaves undefined keep their value, a character it
// lacks is '?', one outside the basic plane is one '?', and the characters that
// only steer the text are left out.
TEST(KvText, ConvertsAsTheCodePage) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(kv::toAnsi(kv::fromAnsi(all)), all);
    EXPECT_EQ(kv::fromAnsi("\x81\x8A\xA5\xFF"), QStringLiteral("\u0081Š\u0104\u02D9"));

    const struct {
        QString text;
        QByteArray ansi;
    } cases[] = {
        {QStringLiteral("€ Łódź"), "\x80 \xA3\xF3"
                                   "d\x9F"},
        {QStringLiteral("ж漢"), "??"},
        {QStringLiteral("a\U0001F600b"), "a?b"},
        {QStringLiteral("a\u200Bb\uFEFFc"), "abc"},
        {QString(QChar(0)), QByteArray(1, '\0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::toAnsi(c.text), c.ansi) << c.text.toStdString();

    EXPECT_TRUE(kv::hasAnsi(u'ż') && kv::hasAnsi(u'€') && kv::hasAnsi(u'a'));
    EXPECT_FALSE(kv::hasAnsi(u'ж') || kv::hasAnsi(QChar(0x200B)) || kv::hasAnsi(QChar(0xD83D)));
}
