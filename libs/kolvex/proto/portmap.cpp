// Port numbers to lines: environment, KV3PORTS.INI, or the platform's default.
#include "transport.h"

#include "cp1250.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

namespace kvproto {

namespace {

// The text of KV3PORTS.INI is Windows-1250.
std::string utf8FromCp1250(const std::string& in) {
    std::string out;
    kv::appendUtf8FromCp1250(out, in);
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

// The target of COM<port> in KV3PORTS.INI (empty when the file has none);
// false when there is a file that is no plain, readable file.
bool fromIni(int port, std::string& target) {
    target.clear();
    const auto path = findIni();
    if (path.empty())
        return true;
    std::string text;
    if (!readPlainFile(path.string(), text))
        return false;
    const std::string key = "COM" + std::to_string(port);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || upper(trim(line.substr(0, eq))) != key)
            continue;
        target = utf8FromCp1250(trim(line.substr(eq + 1)));
        break;
    }
    return true;
}

} // namespace

std::string portTarget(int port) {
    const std::string var = "KV3_PORT" + std::to_string(port);
    if (const char* env = std::getenv(var.c_str()); env && *env)
        return env;
    std::string ini;
    if (!fromIni(port, ini))
        return {};
    if (!ini.empty())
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
    if (raw)
        return openTcp(host, rest.substr(colon + 1), timeoutMs);
    // A port server that has just closed our previous session may still hold
    // the serial port: it takes the connection and drops it before the
    // options are set. It gets until the timeout (at least a second) to let go.
    const auto deadline =
        Clock::now() +
        std::max<Clock::duration>(std::chrono::milliseconds(timeoutMs), std::chrono::seconds(1));
    for (;;) {
        auto tcp = openTcp(host, rest.substr(colon + 1), timeoutMs);
        if (!tcp)
            return nullptr; // nobody listens there
        if (auto line = openRfc2217(std::move(tcp), timeoutMs))
            return line;
        if (Clock::now() + std::chrono::milliseconds(100) >= deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace kvproto
