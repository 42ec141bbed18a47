// Port numbers to lines: environment, KV3PORTS.INI, or the platform's default.
#include "transport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kvproto {

namespace {

// Windows-1250 bytes 0x80-0xFF as Unicode, for the text of KV3PORTS.INI.
constexpr char16_t kCp1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

std::string utf8FromCp1250(const std::string& in) {
    std::string out;
    for (const unsigned char c : in) {
        const unsigned u = c < 0x80 ? c : kCp1250[c - 0x80];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// KV3PORTS.INI in the current folder, its name in any letter case.
std::filesystem::path findIni() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists("KV3PORTS.INI", ec))
        return "KV3PORTS.INI";
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        if (upper(it->path().filename().string()) == "KV3PORTS.INI")
            return it->path();
    }
    return {};
}

std::string fromIni(int port) {
    const auto path = findIni();
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    const std::string key = "COM" + std::to_string(port);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || upper(trim(line.substr(0, eq))) != key)
            continue;
        return utf8FromCp1250(trim(line.substr(eq + 1)));
    }
    return {};
}

} // namespace

std::string portTarget(int port) {
    const std::string var = "KV3_PORT" + std::to_string(port);
    if (const char* env = std::getenv(var.c_str()); env && *env)
        return env;
    if (std::string ini = fromIni(port); !ini.empty())
        return ini;
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::unique_ptr<Transport> openLine(const std::string& target, int timeoutMs) {
    const std::string tcp = "tcp://", telnet = "rfc2217://";
    const bool raw = target.compare(0, tcp.size(), tcp) == 0;
    if (!raw && target.compare(0, telnet.size(), telnet) != 0)
        return openSerial(target);
    const std::string rest = target.substr(raw ? tcp.size() : telnet.size());
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size())
        return nullptr;
    std::string host = rest.substr(0, colon);
    // [::1]:4001
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    auto line = openTcp(host, rest.substr(colon + 1), timeoutMs);
    return raw ? std::move(line) : openRfc2217(std::move(line), timeoutMs);
}

} // namespace kvproto
