/*
 * Keeps one shared state object that every exported function reads or changes: the FAKE_ functions
 * set it up and inspect it, and the VRL_ functions act as the engine on it. VRL_Open must come
 * first, because each later VRL_ call except the date and version ones checks its handle against
 * the one Open gave. VRL_InsertDataBlock reads files into blocks of lines. VRL_Filter collects the
 * matching lines, and VRL_GetReportLine reads them back by index, so Filter must run before the
 * lines are read. FAKE_SetLines and FAKE_FailLine swap in made-up lines or a failing index
 * instead.
 */
#include "fakevorlib.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One inserted file: the path as given and its lines with the line ends removed.
struct Blok {
    std::string sciezka;
    std::vector<std::string> linie;
};

// A value of -1 in sztuczne or zlaLinia means the setting is off, and a uchwyt of 0 means no
// handle is open; wynik holds only what the last VRL_Filter found.
struct Stan {
    bool otwarcieZawodzi = false;
    int32_t sztuczne = -1;
    int32_t zlaLinia = -1;
    uint8_t statusZlejLinii = 0;
    std::vector<Blok> bloki;
    std::vector<std::string> wynik;
    std::vector<std::string> wywolania;
    int64_t linieWolane = 0;
    int32_t uchwyt = 0;
};

// Nothing but FAKE_Reset clears this, so blocks, the call log and settings carry over between
// tests that skip it.
Stan stan;

// Zero never passes, so a failed open or a closed handle is refused; only the handle from the
// latest open is accepted.
bool dobry(int32_t h) {
    return h != 0 && h == stan.uchwyt;
}

} // namespace

extern "C" {

// This also drops the open handle, so a handle taken before the reset is refused afterwards.
VRL_API void VRL_CALL FAKE_Reset(void) {
    stan = Stan{};
}
VRL_API void VRL_CALL FAKE_FailOpen(int32_t fail) {
    stan.otwarcieZawodzi = fail != 0;
}
VRL_API void VRL_CALL FAKE_SetLines(int32_t count) {
    stan.sztuczne = count;
}
VRL_API void VRL_CALL FAKE_FailLine(int32_t index, uint8_t status) {
    // A zero status also sets the index to -1, which no line index can match.
    stan.zlaLinia = status ? index : -1;
    stan.statusZlejLinii = status;
}
VRL_API int32_t VRL_CALL FAKE_CallCount(void) {
    return static_cast<int32_t>(stan.wywolania.size());
}
VRL_API const char* VRL_CALL FAKE_Call(int32_t i) {
    // The text belongs to the log, so the pointer should not be kept past the next recorded call
    // or a reset.
    return i >= 0 && i < FAKE_CallCount() ? stan.wywolania[i].c_str() : "";
}
VRL_API int64_t VRL_CALL FAKE_LineCalls(void) {
    return stan.linieWolane;
}
VRL_API int32_t VRL_CALL FAKE_BlockCount(void) {
    return static_cast<int32_t>(stan.bloki.size());
}

VRL_API int32_t VRL_CALL VRL_Open(void) {
    // uchwyt is left as it was, so a handle from an earlier successful open still works.
    if (stan.otwarcieZawodzi)
        return 0;
    stan.uchwyt = 7;
    return stan.uchwyt;
}

VRL_API void VRL_CALL VRL_Close(int32_t handle) {
    // Logged before the check, so closes with a wrong handle show in the log too.
    stan.wywolania.push_back("C " + std::to_string(handle));
    if (dobry(handle))
        stan.uchwyt = 0;
}

VRL_API uint8_t VRL_CALL VRL_InsertDataBlock(int32_t handle, char* path, int32_t position) {
    stan.wywolania.push_back("I " + std::to_string(position) + " " + (path ? path : ""));
    // A position equal to the block count appends; anything past it is refused before a block is
    // made.
    if (!dobry(handle) || !path || position < 0 ||
        position > static_cast<int32_t>(stan.bloki.size()))
        return 4;
    // As the real engine: a file that cannot be read or holds nothing still
    // takes its position, as an empty block, so later positions stay the caller's.
    Blok b{path, {}};
    // Binary mode keeps '\r', so the loop below drops it itself.
    std::ifstream plik(path, std::ios::binary);
    if (!plik) {
        stan.bloki.insert(stan.bloki.begin() + position, b);
        return 3;
    }
    const std::string tresc((std::istreambuf_iterator<char>(plik)), {});
    if (tresc.empty()) {
        stan.bloki.insert(stan.bloki.begin() + position, b);
        return 2;
    }
    std::string linia;
    // For example "a\r\n\nb" gives "a", "" and "b": empty lines in the middle stay, and a final
    // newline adds no empty line.
    for (char c : tresc) {
        if (c == '\n') {
            b.linie.push_back(linia);
            linia.clear();
        } else if (c != '\r') {
            linia += c;
        }
    }
    // The last line is kept even without a newline after it.
    if (!linia.empty())
        b.linie.push_back(linia);
    stan.bloki.insert(stan.bloki.begin() + position, b);
    return 0;
}

VRL_API uint8_t VRL_CALL VRL_RemoveDataBlock(int32_t handle, int32_t position) {
    stan.wywolania.push_back("R " + std::to_string(position));
    // The position must name an existing block, so the count here is one less than for insertion.
    if (!dobry(handle) || position < 0 || position >= static_cast<int32_t>(stan.bloki.size()))
        return 4;
    stan.bloki.erase(stan.bloki.begin() + position);
    return 0;
}

// The real engine's rule for plain lines: each run of non-blank characters of
// the filter must stand in the same columns of the line, letter case aside,
// '?' matching any character.
bool pasuje(const std::string& filtr, const std::string& linia) {
    // For example, filter "A?C" against "abx": 'A' matches 'a', '?' is skipped, 'C' fails against
    // 'x'. A filter column past the end of the line fails only where the filter is not blank, and
    // an empty filter matches every line.
    for (size_t i = 0; i < filtr.size(); ++i) {
        const char f = filtr[i];
        if (f == ' ' || f == '?')
            continue;
        if (i >= linia.size() || std::toupper(static_cast<unsigned char>(linia[i])) !=
                                     std::toupper(static_cast<unsigned char>(f)))
            return false;
    }
    return true;
}

VRL_API uint8_t VRL_CALL VRL_Filter(int32_t handle, char* filter, int32_t* count) {
    // At most VRL_LINE_SIZE characters are read, so the filter need not end with a zero inside
    // that length.
    const std::string tekst = filter ? std::string(filter, strnlen(filter, VRL_LINE_SIZE)) : "";
    stan.wywolania.push_back("F " + tekst);
    // Zeroed before the checks, so the caller sees 0 after an error too.
    if (count)
        *count = 0;
    if (!dobry(handle) || !count || !filter)
        return VRL_ERR_ARGUMENT;
    // Cleared in both modes, so lines found by an earlier filter are gone after this call.
    stan.wynik.clear();
    if (stan.sztuczne >= 0) {
        *count = stan.sztuczne;
        return VRL_OK;
    }
    for (const Blok& b : stan.bloki)
        for (const std::string& l : b.linie)
            if (pasuje(tekst, l))
                stan.wynik.push_back(l);
    *count = static_cast<int32_t>(stan.wynik.size());
    // As the real engine: no blocks is an empty result, not an error.
    return VRL_OK;
}

VRL_API uint8_t VRL_CALL VRL_GetReportLine(int32_t handle, char* buffer, int32_t index) {
    if (!dobry(handle) || !buffer)
        return VRL_ERR_ARGUMENT;
    // The heading is answered before the counter and the failing-line check, so it never counts as
    // a line call and never fails.
    if (index == VRL_HEADING_LINE) {
        std::snprintf(buffer, VRL_LINE_SIZE, "%s", "DATA       GODZINA  NUMER");
        return 0;
    }
    ++stan.linieWolane;
    // The set status is returned even when the index names a real line.
    if (index == stan.zlaLinia)
        return stan.statusZlejLinii;
    if (stan.sztuczne >= 0) {
        if (index < 0 || index >= stan.sztuczne)
            return VRL_ERR_ARGUMENT;
        // Index 42, for example, gives "linia 0000042".
        std::snprintf(buffer, VRL_LINE_SIZE, "linia %07d", index);
        return 0;
    }
    if (index < 0 || index >= static_cast<int32_t>(stan.wynik.size()))
        return VRL_ERR_ARGUMENT;
    const std::string& l = stan.wynik[index];
    // A line of VRL_LINE_SIZE characters or more fills the buffer with no terminating zero.
    const size_t n = l.size() < VRL_LINE_SIZE ? l.size() : VRL_LINE_SIZE;
    std::memcpy(buffer, l.data(), n);
    if (n < VRL_LINE_SIZE)
        buffer[n] = 0;
    return 0;
}

VRL_API int64_t VRL_CALL VRL_DateToLong(int32_t year, uint8_t month, uint8_t day, uint8_t hour,
                                        uint8_t minute, uint8_t second) {
    // Mixed-radix packing: 1,2,3,4,5,6 gives ((((1*13+2)*32+3)*24+4)*60+5)*60+6 = 41745906, and
    // later moments give larger numbers while each field stays below its radix.
    return ((((int64_t(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

VRL_API uint8_t VRL_CALL VRL_GetVersion(uint8_t* major, uint8_t* minor, int32_t* rest) {
    // Null pointers are skipped, so callers can ask for only the parts they need.
    if (major)
        *major = 2;
    if (minor)
        *minor = 5;
    if (rest)
        *rest = 0;
    return 0;
}
}
