#include "callgen.h"

#include <cstdarg>
#include <cstdio>
#include <random>
#include <vector>

namespace callgen {
namespace {

enum class Dir { Out, In, Ddi, Internal };

struct Call {
    int year, month, day, hour, minute, second;
    int ext, line;
    Dir dir;
    std::string number; // empty: incoming without caller id
    int ring;           // seconds
    int duration;       // seconds; 0 with notAnswered
    bool transferred, notAnswered, forwarded;
    int units;
    std::string account;
};

int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[(month - 1) % 12];
}

// Calls of an office day after day: working hours, a few minutes apart.
class CallSource {
public:
    CallSource(const Options& o, std::uint32_t salt)
        : rng_(o.seed * 2654435761u + salt), year_(o.year),
          month_(o.month < 1 || o.month > 12 ? 1 : o.month), day_(o.day < 1 ? 1 : o.day) {
        if (day_ > daysIn(year_, month_))
            day_ = daysIn(year_, month_);
    }

    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    Call next() {
        clock_ += 20 + pick(400);
        if (clock_ > 18 * 3600 + pick(3600)) {
            clock_ = 7 * 3600 + 30 * 60 + pick(1800);
            if (++day_ > daysIn(year_, month_)) {
                day_ = 1;
                if (++month_ > 12) {
                    month_ = 1;
                    ++year_;
                }
            }
        }
        Call c{};
        c.year = year_;
        c.month = month_;
        c.day = day_;
        c.hour = clock_ / 3600;
        c.minute = clock_ / 60 % 60;
        c.second = clock_ % 60;
        c.ext = 101 + pick(40);
        c.line = 1 + pick(8);
        const int d = pick(100);
        c.dir = d < 55 ? Dir::Out : d < 82 ? Dir::In : d < 90 ? Dir::Ddi : Dir::Internal;
        switch (c.dir) {
        case Dir::Out:
            c.number = externalNumber();
            break;
        case Dir::In:
        case Dir::Ddi:
            c.number = chance(85) ? externalNumber() : std::string();
            c.ring = 1 + pick(35);
            c.notAnswered = chance(10);
            c.transferred = !c.notAnswered && chance(8);
            c.forwarded = !c.notAnswered && !c.transferred && chance(3);
            break;
        case Dir::Internal:
            c.number = std::to_string(101 + pick(40));
            break;
        }
        if (!c.notAnswered) {
            // Mostly short calls, now and then a long one.
            c.duration = chance(90) ? 5 + pick(300) : 300 + pick(4000);
        }
        if (c.dir == Dir::Out && c.duration > 0)
            c.units = 1 + c.duration / 60;
        if (chance(7))
            c.account = std::to_string(1000 + pick(9000));
        return c;
    }

private:
    std::string externalNumber() {
        static const char* mobile[] = {"50", "51", "53", "57", "60", "66",
                                       "69", "72", "78", "79", "88"};
        static const char* area[] = {"12", "22", "32", "42", "52", "58", "61", "71", "81", "91"};
        static const char* country[] = {"49", "44", "420", "1", "380", "33"};
        const int kind = pick(100);
        std::string n;
        if (kind < 55) {
            n = mobile[pick(11)];
            digits(n, 7);
        } else if (kind < 92) {
            n = std::string("0") + area[pick(10)];
            digits(n, 7);
        } else {
            n = std::string("00") + country[pick(6)];
            digits(n, 8 + pick(3));
        }
        return n;
    }
    void digits(std::string& n, int count) {
        for (int i = 0; i < count; ++i)
            n += static_cast<char>('0' + pick(10));
    }

    std::mt19937 rng_;
    int year_, month_, day_;
    int clock_ = 7 * 3600 + 30 * 60;
};

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return std::string(buf, n < 0                                      ? 0
                            : static_cast<std::size_t>(n) < sizeof buf ? n
                                                                       : sizeof buf - 1);
}

std::string money(int grosze, char point) {
    return fmt("%d%c%02d", grosze / 100, point, grosze % 100);
}

// Appends whole records (with their page headers) while they fit.
class Writer {
public:
    explicit Writer(std::size_t limit) : limit_(limit) {}
    bool put(const std::string& text) {
        if (out_.size() + text.size() > limit_)
            return false;
        out_ += text;
        return true;
    }
    std::string take() { return std::move(out_); }
    std::size_t size() const { return out_.size(); }

private:
    std::size_t limit_;
    std::string out_;
};

// ---- Panasonic KX-TDA/TDE/NS -------------------------------------------------

struct TdaStyle {
    TdaLayout layout;
    bool hour12;
};

std::string tdaHeader(const TdaStyle& s) {
    std::string ruler(s.layout == TdaLayout::Wide120 ? 120 : 80, '-');
    std::string head;
    switch (s.layout) {
    case TdaLayout::Cost80:
        head = " Date     Time    Ext   CO  Dial Number          Ring Duration    Cost Acc.   CD";
        break;
    case TdaLayout::Wide120:
        head = " Date      Time     Ext    CO   Dial Number                       Ring   Duration"
               "        Cost  Acc code      CD";
        break;
    default:
        head = " Date     Time    Ext   CO  Dial Number               Ring Duration Acc code   CD";
        break;
    }
    return ruler + "\r\n" + head + "\r\n" + ruler + "\r\n";
}

std::string tdaRecord(const Call& c, const TdaStyle& s) {
    const std::string date = fmt("%02d/%02d/%02d", c.day, c.month, c.year % 100);
    std::string time;
    if (s.hour12) {
        const int h = c.hour % 12 == 0 ? 12 : c.hour % 12;
        time = fmt("%02d:%02d%s", h, c.minute, c.hour < 12 ? "AM" : "PM");
    } else {
        time = fmt("%02d:%02d", c.hour, c.minute);
    }
    std::string dial;
    switch (c.dir) {
    case Dir::Out:
        dial = c.number;
        break;
    case Dir::In:
        dial = "<I>" + c.number;
        break;
    case Dir::Ddi:
        dial = "<D>" + c.number;
        break;
    case Dir::Internal:
        dial = "EXT" + c.number;
        break;
    }
    const std::string co = c.dir == Dir::Internal ? "" : fmt("%02d", c.line);
    const std::string ring = c.ring ? fmt("%d'%02d", c.ring / 60, c.ring % 60) : "";
    const std::string dur =
        fmt("%02d:%02d'%02d", c.duration / 3600, c.duration / 60 % 60, c.duration % 60);
    const char* cd = c.transferred ? "TR" : c.forwarded ? "FW" : c.notAnswered ? "NA" : "";
    const std::string ext = std::to_string(c.ext);
    std::string line;
    switch (s.layout) {
    case TdaLayout::Cost80: {
        const std::string cost = c.units ? money(c.units * 25, '.') : "";
        line = fmt("%-8s %-7s %-5s %-3s %-20s %4s %8s %7s %-6s %-2s", date.c_str(), time.c_str(),
                   ext.c_str(), co.c_str(), dial.c_str(), ring.c_str(), dur.c_str(), cost.c_str(),
                   c.account.c_str(), cd);
        break;
    }
    case TdaLayout::Wide120: {
        const std::string cost = c.units ? money(c.units * 25, '.') : "";
        line = fmt("%-8s  %-7s  %-5s  %-3s  %-32s  %4s  %8s  %10s  %-12s  %-2s", date.c_str(),
                   time.c_str(), ext.c_str(), co.c_str(), dial.c_str(), ring.c_str(), dur.c_str(),
                   cost.c_str(), c.account.c_str(), cd);
        break;
    }
    default:
        line = fmt("%-8s %-7s %-5s %-3s %-25s %4s %8s %-10s %-2s", date.c_str(), time.c_str(),
                   ext.c_str(), co.c_str(), dial.c_str(), ring.c_str(), dur.c_str(),
                   c.account.c_str(), cd);
        break;
    }
    return line + "\r\n";
}

// ---- Avaya IP Office SMDR ----------------------------------------------------

std::string avayaRecord(const Call& c, int& callId) {
    const std::string start =
        fmt("%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    const std::string connected =
        fmt("%02d:%02d:%02d", c.duration / 3600, c.duration / 60 % 60, c.duration % 60);
    const std::string ext = std::to_string(c.ext);
    const std::string trunk = fmt("T90%02d", c.line);
    const std::string line = fmt("Line %d.%d", c.line, 1 + callId % 30);
    std::string caller, direction, called, dialled, p1, p1name, p2, p2name;
    int internal = 0;
    switch (c.dir) {
    case Dir::Out:
        caller = ext;
        direction = "O";
        called = dialled = c.number;
        p1 = "E" + ext;
        p1name = "Ext" + ext;
        p2 = trunk;
        p2name = line;
        break;
    case Dir::In:
    case Dir::Ddi:
        caller = c.number;
        direction = "I";
        called = c.dir == Dir::Ddi ? "22555" + ext.substr(1) : ext;
        dialled = called;
        p1 = trunk;
        p1name = line;
        p2 = "E" + ext;
        p2name = "Ext" + ext;
        break;
    case Dir::Internal:
        caller = ext;
        direction = "O";
        called = dialled = c.number;
        internal = 1;
        p1 = "E" + ext;
        p1name = "Ext" + ext;
        p2 = "E" + c.number;
        p2name = "Ext" + c.number;
        break;
    }
    const int charge = c.units * 25;
    ++callId;
    return fmt(
        "%s,%s,%d,%s,%s,%s,%s,%s,%d,%d,%d,%s,%s,%s,%s,0,0,,,%s,%s,%s,%s,%d,%d,0.25,0.00,,,,\r\n",
        start.c_str(), connected.c_str(), c.ring, caller.c_str(), direction.c_str(), called.c_str(),
        dialled.c_str(), c.account.c_str(), internal, 1000000 + callId, c.transferred ? 1 : 0,
        p1.c_str(), p1name.c_str(), p2.c_str(), p2name.c_str(), charge ? ext.c_str() : "",
        money(charge, '.').c_str(), charge ? "PLN" : "", money(charge, '.').c_str(), c.units,
        c.units);
}

// ---- Siemens/Unify HiPath ----------------------------------------------------

// Info element: 1 outgoing, 2 incoming, 3 incoming transferred, 4 outgoing
// transferred, 5 incoming not answered, 6 internal, 7 incoming forwarded.
int hipathInfo(const Call& c) {
    switch (c.dir) {
    case Dir::Out:
        return c.transferred ? 4 : 1;
    case Dir::Internal:
        return 6;
    default:
        return c.notAnswered ? 5 : c.transferred ? 3 : c.forwarded ? 7 : 2;
    }
}

std::string hipathHeader() {
    return "Date     Time     Trk Subsc Ring  Duration Dialled number             Units    Charge "
           "In "
           "Account\r\n" +
           std::string(96, '=') + "\r\n";
}

std::string hipathRecord(const Call& c, bool compressed) {
    const std::string date = fmt("%02d.%02d.%02d", c.day, c.month, c.year % 100);
    const std::string time = fmt("%02d:%02d:%02d", c.hour, c.minute, c.second);
    const std::string trunk = c.dir == Dir::Internal ? "" : fmt("%d", c.line);
    const std::string ring = c.ring ? fmt("%02d:%02d", c.ring / 60, c.ring % 60) : "";
    const std::string dur =
        fmt("%02d:%02d:%02d", c.duration / 3600, c.duration / 60 % 60, c.duration % 60);
    const std::string charge = money(c.units * 25, ',');
    if (compressed)
        return fmt("%s;%s;%s;%d;%s;%s;%s;%d;%s;%d;%s\r\n", date.c_str(), time.c_str(),
                   trunk.c_str(), c.ext, ring.c_str(), dur.c_str(), c.number.c_str(), c.units,
                   charge.c_str(), hipathInfo(c), c.account.c_str());
    return fmt("%-8s %-8s %3s %-5d %5s %8s %-26s %5d %9s %2d %s\r\n", date.c_str(), time.c_str(),
               trunk.c_str(), c.ext, ring.c_str(), dur.c_str(), c.number.c_str(), c.units,
               charge.c_str(), hipathInfo(c), c.account.c_str());
}

// ---- one readout -------------------------------------------------------------

// Generates records of one format into w until it is full or `records` are
// written (records < 0: no limit). Returns false when the writer was full.
bool emit(Format format, CallSource& src, const Options& o, Writer& w, long records) {
    TdaStyle tda{o.tdaLayout, o.clock == Clock::H12};
    if (tda.layout == TdaLayout::Auto)
        tda.layout = static_cast<TdaLayout>(1 + src.pick(3));
    if (o.clock == Clock::Auto)
        tda.hour12 = src.chance(50);
    bool compressed = o.hipathLayout == HiPathLayout::Compressed;
    if (o.hipathLayout == HiPathLayout::Auto)
        compressed = src.chance(50);
    int callId = src.pick(100000);
    const bool paged = o.pageLines > 0 && format != Format::AvayaSmdr &&
                       !(format == Format::SiemensHiPath && compressed);
    for (long n = 0; records < 0 || n < records; ++n) {
        const Call c = src.next();
        std::string text;
        if (paged && n % o.pageLines == 0) {
            if (w.size() > 0)
                text = "\f";
            text += format == Format::PanasonicTda ? tdaHeader(tda) : hipathHeader();
        }
        switch (format) {
        case Format::AvayaSmdr:
            text += avayaRecord(c, callId);
            break;
        case Format::SiemensHiPath:
            text += hipathRecord(c, compressed);
            break;
        default:
            text += tdaRecord(c, tda);
            break;
        }
        if (!w.put(text))
            return false;
    }
    return true;
}

} // namespace

std::string generate(const Options& options) {
    Writer w(options.bytes);
    CallSource src(options, 0);
    if (options.format != Format::Mixed) {
        emit(options.format, src, options, w, -1);
        return w.take();
    }
    // Runs of a few hundred records from each exchange in turn.
    static const Format order[] = {Format::PanasonicTda, Format::AvayaSmdr, Format::SiemensHiPath};
    for (int i = 0;; ++i) {
        Options o = options;
        o.tdaLayout = TdaLayout::Auto;
        o.clock = Clock::Auto;
        o.hipathLayout = HiPathLayout::Auto;
        if (!emit(order[i % 3], src, o, w, 100 + src.pick(300)))
            break;
    }
    return w.take();
}

} // namespace callgen
