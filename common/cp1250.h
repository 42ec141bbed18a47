#pragma once
// Windows-1250 to UTF-8 without Qt, for the plain C++ parts (the device
// library's port map, the CSV of the report).

#include <string>
#include <string_view>

namespace kv {

// Unicode of the bytes 0x80-0xFF; the five bytes the code page leaves
// undefined keep their own value, as Windows converts them.
inline constexpr char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Appends the Windows-1250 text to out as UTF-8. Report text is nearly all
// ASCII: runs of it go in one append (a database sync converts every line).
inline void appendUtf8FromCp1250(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t ascii = at;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        out.append(text.data() + at, ascii - at);
        if (ascii == text.size())
            return;
        const unsigned u = kCp1250High[static_cast<unsigned char>(text[ascii]) - 0x80];
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        }
        out += static_cast<char>(0x80 | (u & 0x3F));
        at = ascii + 1;
    }
}

// UTF-8 to Windows-1250 into out; characters without a Windows-1250 form
// become '?'. False (out unspecified) when the bytes are not UTF-8.
inline bool cp1250FromUtf8(std::string_view s, std::string& out) {
    out.clear();
    out.reserve(s.size());
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned c = b(i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int more = (c & 0xE0) == 0xC0   ? 1
                         : (c & 0xF0) == 0xE0 ? 2
                         : (c & 0xF8) == 0xF0 ? 3
                                              : -1;
        if (more < 0 || i + static_cast<std::size_t>(more) >= s.size())
            return false;
        long cp = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            if ((b(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b(i + static_cast<std::size_t>(k)) & 0x3F);
        }
        static constexpr long kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
        char ansi = '?';
        for (std::size_t k = 0; k < 128; ++k)
            if (kCp1250High[k] == cp)
                ansi = static_cast<char>(0x80 + k);
        out += ansi;
    }
    return true;
}

} // namespace kv
