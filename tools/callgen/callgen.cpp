/*
 * Generates text that imitates the call-record printouts of three kinds of telephone exchange, for
 * a seed, a byte budget and a wanted last date. CallSource draws a reproducible stream of office
 * calls from one std::mt19937 and moves a working-day clock forward date by date. The formatting
 * functions turn each Call into the lines of one exchange and draw their own variations from the
 * same source. emit writes whole records into a size-limited Writer and keeps the Summary in step
 * with what was written; generateFrom runs it for one format or for runs of each in turn; generate
 * runs that twice so the last call falls on the wanted date. Every draw comes from the one
 * generator in a fixed order, so adding, removing or reordering a draw anywhere changes every
 * later call.
 */
#include "callgen.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace callgen {
namespace {

// Out and Internal are placed by an extension; In and Ddi arrive on a line, and only these two get
// a ring time, a caller name and the answered, transfer, forward and DISA flags in
// CallSource::next.
enum class Dir { Out, In, Ddi, Internal };

// next value-initialises each Call, so fields it leaves alone stay zero or empty: ring is 0 for
// outgoing and internal calls, and units is nonzero only for outgoing ones.
struct Call {
    int year, month, day, hour, minute, second;
    // ext is drawn from 101–140 and line from 1–8.
    int ext, line;
    Dir dir;
    std::string number; // empty: incoming without caller id
    std::string name;   // caller's name (Panasonic caller id), may hold a blank
    int ring;           // seconds
    int duration;       // seconds; 0 with notAnswered
    bool transferred, notAnswered, forwarded, disa;
    // One unit per started minute: 1 + duration / 60, so 59 s gives 1 and 125 s gives 3.
    int units;
    // Empty, or a four-digit code 1000–9999 on about 7% of calls.
    std::string account;
};

// month is 1-based; leap years follow the Gregorian rule, so February 1900 has 28 days and
// February 2000 has 29.
int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[(month - 1) % 12];
}

// Calls of an office day after day: working hours, a few minutes apart.
class CallSource {
public:
    // first: yyyymmdd of the first call.
    CallSource(const Options& o, std::uint32_t salt, int first)
        : rng_(o.seed * 2654435761u + salt), year_(first / 10000), month_(first / 100 % 100),
          day_(first % 100) {}

    // Draws 0 to n-1; n must be positive, since the remainder by zero is undefined.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    // 0 until next has been called once.
    int lastDate() const { return last_; }

    Call next() {
        // Consecutive calls are 20 to 419 seconds apart.
        clock_ += 20 + pick(400);
        // The cutoff is drawn anew for each call, between 18:00:00 and 18:59:59; a call that would
        // pass it moves to the next morning. No weekday is checked, so every date gets calls.
        if (clock_ > 18 * 3600 + pick(3600)) {
            // The morning's first call takes this time directly, 7:30:00 to 7:59:59, without the
            // step added above.
            clock_ = 7 * 3600 + 30 * 60 + pick(1800);
            // Rolls the date forward, e.g. 31 December 2024 becomes 1 January 2025.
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
        // Recorded for lastDate, which emit copies into the Summary after each written record.
        last_ = year_ * 10000 + month_ * 100 + day_;
        c.hour = clock_ / 3600;
        c.minute = clock_ / 60 % 60;
        c.second = clock_ % 60;
        c.ext = 101 + pick(40);
        c.line = 1 + pick(8);
        const int d = pick(100);
        // d 0–54 is Out, 55–81 In, 82–89 Ddi and 90–99 Internal; d = 85 gives Ddi.
        c.dir = d < 55 ? Dir::Out : d < 82 ? Dir::In : d < 90 ? Dir::Ddi : Dir::Internal;
        switch (c.dir) {
        case Dir::Out:
            c.number = externalNumber();
            break;
        case Dir::In:
        case Dir::Ddi:
            // About 15% of incoming calls carry no caller number.
            c.number = chance(85) ? externalNumber() : std::string();
            // A name is only given with a number.
            if (!c.number.empty() && chance(10)) {
                static const char* names[] = {"ACME LTD", "J SMITH", "BIURO", "FIRMA X"};
                c.name = names[pick(4)];
            }
            c.ring = 1 + pick(35);
            // transferred and forwarded need an answered call and exclude each other, while disa
            // may come with transferred; each chance is drawn only when the && before it holds.
            c.notAnswered = chance(10);
            c.transferred = !c.notAnswered && chance(8);
            c.forwarded = !c.notAnswered && !c.transferred && chance(3);
            c.disa = !c.notAnswered && chance(2);
            break;
        case Dir::Internal:
            c.number = std::to_string(101 + pick(40));
            break;
        }
        // An unanswered call keeps duration 0 from the value-initialisation.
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
    // Mobile numbers have 9 digits, domestic ones "0" plus 9 digits, international ones "00", a
    // 1–3 digit country code and 8–10 digits; so every number has at least 9 characters, which the
    // cuts of four digits in tdaRecord rely on.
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
    // Appends count random decimal digits.
    void digits(std::string& n, int count) {
        for (int i = 0; i < count; ++i)
            n += static_cast<char>('0' + pick(10));
    }

    std::mt19937 rng_;
    int year_, month_, day_;
    // Seconds since midnight of the current date.
    int clock_ = 7 * 3600 + 30 * 60;
    int last_ = 0;
};

// The format attribute lets GCC and Clang check the arguments against the format string.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would have, so a 600-character result keeps only
    // its first 511 characters; a negative return gives an empty string.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return std::string(buf, n < 0                                      ? 0
                            : static_cast<std::size_t>(n) < sizeof buf ? n
                                                                       : sizeof buf - 1);
}

// Splits an amount in hundredths into whole and cents with the given point: 75 gives "0.75", 1234
// gives "12.34".
std::string money(int grosze, char point) {
    return fmt("%d%c%02d", grosze / 100, point, grosze % 100);
}

// A text at its 1-based column of a line, the line padded with blanks to it.
void place(std::string& line, int column, const std::string& text) {
    // column must be at least 1; existing characters under the text are overwritten, e.g. placing
    // "12:00:00" at column 10 of an empty line gives nine blanks and the time.
    const std::size_t from = static_cast<std::size_t>(column - 1);
    if (line.size() < from + text.size())
        line.resize(from + text.size(), ' ');
    line.replace(from, text.size(), text);
}
// Right-aligns in w characters, keeping only the first w of a longer text: "5" in 3 gives "  5",
// "12345" in 3 gives "123".
std::string right(const std::string& s, std::size_t w) {
    return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), ' ') + s;
}
std::string cut(const std::string& s, std::size_t w) {
    return s.substr(0, w);
}

// Appends whole records (with their page titles) while they fit.
class Writer {
public:
    // limit is the most bytes the output may reach.
    explicit Writer(std::size_t limit) : limit_(limit) {}
    // A text that would pass the limit is refused whole and leaves the output unchanged, so the
    // output never ends in a partial record.
    bool put(const std::string& text) {
        if (out_.size() + text.size() > limit_)
            return false;
        out_ += text;
        return true;
    }
    // Moves the text out; called once, at the end of a readout.
    std::string take() { return std::move(out_); }
    std::size_t size() const { return out_.size(); }

private:
    std::size_t limit_;
    std::string out_;
};

// ---- Panasonic -----------------------------------------------------------------

struct TdaStyle {
    TdaLayout layout;
    bool hour12;
    DateOrder order;
    // When false, each record line loses its blank padding at the end.
    bool trailingBlanks;
};

// The page heading of a TDA-style printout: captions of the layout, a dashed rule 120 characters
// wide for Wide120 and 80 otherwise, then a blank line, all with CR LF endings.
std::string tdaTitle(const TdaStyle& s) {
    const std::size_t width = s.layout == TdaLayout::Wide120 ? 120 : 80;
    std::string head;
    switch (s.layout) {
    case TdaLayout::Cost80:
        head =
            " Date     Time    Ext   CO  Dial Number          Duration  Cost       Acc code   CD";
        break;
    case TdaLayout::Wide120:
        head = " Date     Time    Ext   CO    Dial Number                                       "
               "  Ring Duration Cost        Acc code   CD";
        break;
    case TdaLayout::KxTa:
        head = " Date      Time    Ext. CO  Dial number                      Duration Code";
        break;
    default:
        head = " Date     Time    Ext   CO  Dial Number               Ring Duration Acc code   CD";
        break;
    }
    // Captions, rule, blank line.
    return head + "\r\n" + std::string(width, '-') + "\r\n\r\n";
}

// Two-digit year; DMY is the default, so 5 March 2024 prints as "05/03/24", and "03/05/24" with
// MDY.
std::string tdaDate(const Call& c, DateOrder order) {
    const int y = c.year % 100;
    switch (order) {
    case DateOrder::MDY:
        return fmt("%02d/%02d/%02d", c.month, c.day, y);
    case DateOrder::YMD:
        return fmt("%02d/%02d/%02d", y, c.month, c.day);
    case DateOrder::YDM:
        return fmt("%02d/%02d/%02d", y, c.day, c.month);
    default:
        return fmt("%02d/%02d/%02d", c.day, c.month, y);
    }
}

// Draws extra variations from src, so the layout decides how many draws a call takes; stars masks
// the digits of the date and times.
std::string tdaRecord(const Call& c, const TdaStyle& s, CallSource& src, bool stars) {
    // KxTd and KxTa always print a 12-hour clock and never get the "9=", D or T markers.
    const bool old = s.layout == TdaLayout::KxTd || s.layout == TdaLayout::KxTa;
    std::string date = tdaDate(c, s.order);
    std::string time;
    if (s.hour12 || old) {
        // Hour 0 prints as 12 AM and 13:05 as "01:05PM", or " 1:05PM" in KxTa with its
        // blank-padded hour.
        const int h = c.hour % 12 == 0 ? 12 : c.hour % 12;
        time = fmt(s.layout == TdaLayout::KxTa ? "%2d:%02d%s" : "%02d:%02d%s", h, c.minute,
                   c.hour < 12 ? "AM" : "PM");
    } else {
        time = fmt("%02d:%02d", c.hour, c.minute);
    }
    std::string dial;
    // Only one condition code is printed, in the order TR, FW, NA.
    std::string cd = c.transferred ? "TR" : c.forwarded ? "FW" : c.notAnswered ? "NA" : "";
    std::string ext = std::to_string(c.ext);
    switch (c.dir) {
    case Dir::Out: {
        dial = c.number;
        // Drawn for every outgoing call: 0–4 prefixes "9P", 5–7 replace the last four digits by
        // XXXX ("501234567" gives "50123XXXX"), 8–9 keep the first four and dot the rest, 10–11
        // prefix "9=" on newer layouts.
        const int marker = src.pick(100);
        if (marker < 5)
            dial = "9P" + dial;
        else if (marker < 8)
            dial = dial.substr(0, dial.size() - 4) + "XXXX"; // privacy
        else if (marker < 10)
            dial = dial.substr(0, 4) + std::string(dial.size() - 4, '.'); // secret
        else if (marker < 12 && !old)
            dial = "9=" + dial;
        if (c.transferred)
            dial = "-" + dial;
        // On the older layouts these chances are not drawn at all; otherwise about 2% of
        // extensions get a D or T in front, e.g. "T123".
        if (!old && src.chance(2))
            ext = (src.chance(50) ? "D" : "T") + ext;
        break;
    }
    case Dir::In:
    case Dir::Ddi:
        if (s.layout == TdaLayout::KxTa) {
            dial = (c.disa ? "< DISA incoming >" : "< incoming >") + c.number;
            if (c.disa)
                ext = fmt("C-%02d", c.line);
            else if (c.notAnswered && src.chance(30))
                ext += "B";
        } else if (c.dir == Dir::Ddi && !old) {
            // For extension 123 the dial field starts "<D>5123<I>", followed by the name, which
            // may be empty, and the number.
            dial = fmt("<D>%d<I>", 5000 + c.ext) + c.name + c.number;
        } else {
            dial = "<I>" + c.name + c.number;
        }
        if (c.disa && s.layout != TdaLayout::KxTa)
            cd = "D0";
        break;
    case Dir::Internal:
        dial = "EXT" + c.number;
        break;
    }
    const std::string co = c.dir == Dir::Internal           ? ""
                           : s.layout == TdaLayout::Wide120 ? fmt("%04d", c.line)
                                                            : fmt("%02d", c.line);
    // Minutes and seconds, 35 s as "0'35"; empty when there was no ring.
    std::string ring = c.ring ? fmt("%d'%02d", c.ring / 60, c.ring % 60) : "";
    // 4299 s prints as "01:11'39".
    std::string dur =
        fmt("%02d:%02d'%02d", c.duration / 3600, c.duration / 60 % 60, c.duration % 60);
    if (stars) { // the clock was set while the call was counted
        // Only digits become '*'; separators and AM/PM stay.
        for (std::string* f : {&date, &time, &ring, &dur})
            for (char& ch : *f)
                ch = ch >= '0' && ch <= '9' ? '*' : ch;
    }
    // A unit costs 0.25, so 3 units print as "00000.75".
    const std::string cost = c.units ? fmt("%08.2f", c.units * 0.25) : "00000.00";
    std::string line;
    switch (s.layout) {
    case TdaLayout::Cost80:
        // One separator fewer than the widths give: the duration follows the dial number.
        line = fmt("%-8s %-7s %-5s %-2s %-20s%-8s %-10s %-10s %-3s", date.c_str(), time.c_str(),
                   ext.c_str(), co.c_str(), cut(dial, 20).c_str(), dur.c_str(),
                   (cost + "EU").c_str(), c.account.c_str(), cd.c_str());
        break;
    case TdaLayout::Wide120:
        line = fmt("%-8s %-7s %-5s %-4s %-50s %4s %-8s %-11s %-10s %-3s", date.c_str(),
                   time.c_str(), ext.c_str(), co.c_str(), cut(dial, 50).c_str(), ring.c_str(),
                   dur.c_str(), (cost + "EUR").c_str(), c.account.c_str(), cd.c_str());
        break;
    case TdaLayout::KxTd:
        line = fmt("%-8s %-7s %-3s %-2s %-22s %4s %-8s %-10s %-2s", date.c_str(), time.c_str(),
                   ext.c_str(), co.c_str(), cut(dial, 22).c_str(), ring.c_str(), dur.c_str(),
                   c.account.c_str(), cd.c_str());
        break;
    case TdaLayout::KxTa:
        // A transferred call gets '*' before the time, and a call without account code shows
        // "....".
        line = fmt("%-8s %c%7s %-4s %-2s %-32s %-8s %s", date.c_str(), c.transferred ? '*' : ' ',
                   time.c_str(), ext.c_str(), co.c_str(), cut(dial, 32).c_str(), dur.c_str(),
                   c.account.empty() ? "...." : c.account.c_str());
        break;
    default:
        line = fmt("%-8s %-7s %-5s %-2s %-25s %4s %-8s %-10s %-3s", date.c_str(), time.c_str(),
                   ext.c_str(), co.c_str(), cut(dial, 25).c_str(), ring.c_str(), dur.c_str(),
                   c.account.c_str(), cd.c_str());
        break;
    }
    // Each line starts with the date, so trimming never leaves it empty.
    if (!s.trailingBlanks)
        line.erase(line.find_last_not_of(' ') + 1);
    return line + "\r\n";
}

// A log-in/log-out or hotel line: no call.
std::string tdaNotice(const Call& c, const TdaStyle& s, CallSource& src) {
    // Uses only s.hour12, so an older layout may print these lines in 24-hour time; one draw picks
    // the text.
    static const char* texts[] = {"LOG IN", "LOG OUT", "Check in", "Timed Reminder/Start"};
    const int h = c.hour % 12 == 0 ? 12 : c.hour % 12;
    const std::string time = s.hour12 ? fmt("%02d:%02d%s", h, c.minute, c.hour < 12 ? "AM" : "PM")
                                      : fmt("%02d:%02d", c.hour, c.minute);
    return fmt("%-8s %-7s %-5d %s\r\n", tdaDate(c, s.order).c_str(), time.c_str(), c.ext,
               texts[src.pick(4)]);
}

// ---- Avaya IP Office SMDR ------------------------------------------------------------

struct AvayaStyle {
    // Counted field by field, the base record has 17 comma-separated fields, the charge block adds
    // 13 and the address block 5 more.
    int fields; // 17, 30 or 35
};

// One CSV record; connected is the talk time in seconds, more sets the Continuation field, party
// is the device that took an incoming call, and sip decides whether the caller gets an address.
std::string avayaSegment(const Call& c, const AvayaStyle& s, int callId, int connected, int ring,
                         bool more, const std::string& party, bool sip) {
    const std::string start =
        fmt("%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    const std::string conn =
        fmt("%02d:%02d:%02d", connected / 3600, connected / 60 % 60, connected % 60);
    const std::string ext = std::to_string(c.ext);
    const std::string trunk = fmt("T90%02d", c.line);
    // A channel 1–30 derived from the call id.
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
        // An unknown caller stays empty even for SIP.
        caller = c.number + (sip && !c.number.empty() ? "@192.0.2.10" : "");
        direction = "I";
        called = party.substr(1);
        // Extension 123 gives the dialled number "2255523".
        dialled = c.dir == Dir::Ddi ? "22555" + ext.substr(1) : "";
        p1 = party;
        // "V9507" is named "VM Channel 07" and "E123" "Ext123"; called keeps the digits after the
        // letter.
        p1name = party[0] == 'V' ? "VM Channel " + party.substr(3) : "Ext" + party.substr(1);
        p2 = trunk;
        p2name = line;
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
    std::string out = fmt("%s,%s,%d,%s,%s,%s,%s,%s,%d,%d,%d,%s,%s,%s,%s,0,0", start.c_str(),
                          conn.c_str(), ring, caller.c_str(), direction.c_str(), called.c_str(),
                          dialled.c_str(), c.account.c_str(), internal, 1000000 + callId,
                          more ? 1 : 0, p1.c_str(), p1name.c_str(), p2.c_str(), p2name.c_str());
    if (s.fields >= 30) {
        // Charge in hundredths at 25 per unit, 3 units giving "0.75"; the currency goes only with
        // outgoing calls.
        const int charge = c.units * 25;
        out += fmt(",,,%s,%s,%s,%s,%d,%d,0.25,100,,,", charge ? ext.c_str() : "",
                   c.dir == Dir::Out ? money(charge, '.').c_str() : "",
                   c.dir == Dir::Out ? "PLN" : "", money(charge, '.').c_str(), c.units, c.units);
    }
    if (s.fields >= 35)
        out += ",192.0.2.1,192.0.2.2,1234,5678,";
    return out + "\r\n";
}

// The records of one call: a transferred incoming call is two segments of
// one Call ID, the first with Continuation 1.
std::string avayaCall(const Call& c, const AvayaStyle& s, int& callId, CallSource& src,
                      long& records) {
    // Both segments of a transferred call share this id.
    ++callId;
    // Drawn once so the two segments agree.
    const bool sip = src.chance(5);
    const std::string ext = "E" + std::to_string(c.ext);
    if ((c.dir == Dir::In || c.dir == Dir::Ddi) && c.transferred) {
        // The talk time is split between the parties: 125 s gives 62 s and 63 s; the second
        // segment has no ring time.
        const int first = c.duration / 2;
        // The call goes on to a voicemail channel V9501–V9520 or to another extension 101–140.
        const std::string second =
            src.chance(50) ? fmt("V95%02d", 1 + src.pick(20)) : fmt("E%d", 101 + src.pick(40));
        // records counts lines, not calls.
        records += 2;
        return avayaSegment(c, s, callId, first, c.ring, true, ext, sip) +
               avayaSegment(c, s, callId, c.duration - first, 0, false, second, sip);
    }
    ++records;
    return avayaSegment(c, s, callId, c.duration, c.ring, false, ext, sip);
}

// The field names heading an IP Office 3.0 (Delta Server) CSV file.
const char* kAvayaHeader =
    "Call Start,Call Duration,Ring Duration,Caller,Direction,Called Number,Dialled Number,"
    "Account,Is Internal,Call ID,Continuation,Party1Device,Party1Name,Party2Device,Party2Name,"
    "Hold Time,Park Time\r\n";

// ---- Siemens/Unify HiPath, Hicom --------------------------------------------------

struct HiPathStyle {
    HiPathLayout layout;
    bool german;    // header language of the long format
    bool charges;   // the exchange has charge data
    bool suppress;  // last four digits suppressed
    bool onRinging; // ringing notices
};

// Information element: 1 incoming, 2 outgoing, 5/6 forwarded, 7/8 transfer, +50 DISA.
int hipathInfo(const Call& c) {
    int v = 0;
    switch (c.dir) {
    case Dir::Out:
        v = c.transferred ? 8 : c.forwarded ? 6 : 2;
        break;
    case Dir::Internal:
        v = 2;
        break;
    default:
        v = c.transferred ? 7 : c.forwarded ? 5 : 1;
        break;
    }
    // An answered DISA call gives 51, a transferred one 57.
    return c.disa ? v + 50 : v;
}

// A one-line page header over the columns, in the system's language.
std::string hipathHeader(const HiPathStyle& s) {
    // 1-based start columns of the captions in the Long layout.
    static const int kColumns[] = {1, 10, 19, 25, 30, 36, 45, 71, 79};
    static const char* kGerman[] = {"Datum", "Uhrzeit",   "Ltg",    "Tln", "Ruf",
                                    "Dauer", "Rufnummer", "Betrag", "I"};
    static const char* kEnglish[] = {"Date",     "Time",       "Trk",    "Stn", "Call",
                                     "Duration", "Ext number", "Amount", "I"};
    std::string head;
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        place(head, kColumns[i], s.german ? kGerman[i] : kEnglish[i]);
    return head + "\r\n\r\n";
}

std::string hipathNumber(const Call& c, const HiPathStyle& s) {
    std::string n = c.number;
    if (s.suppress && c.dir == Dir::Out && n.size() > 4)
        n = n.substr(0, n.size() - 4) + "????";
    return n;
}

// notice makes a ringing line: no ring time, duration, charge units or amount, and information
// element 0.
std::string hipathRecord(const Call& c, const HiPathStyle& s, bool notice) {
    const std::string date = fmt("%02d.%02d.%02d", c.day, c.month, c.year % 100);
    const std::string time = fmt("%02d:%02d:%02d", c.hour, c.minute, c.second);
    const bool incoming = c.dir == Dir::In || c.dir == Dir::Ddi;
    // Minutes and seconds of the ring, e.g. 35 s as "00:35".
    const std::string ring =
        incoming && !notice ? fmt("%02d:%02d", c.ring / 60 % 60, c.ring % 60) : "";
    // 8 blanks for an incoming call that was not connected.
    const std::string dur =
        notice || (incoming && c.notAnswered)
            ? ""
            : fmt("%02d:%02d:%02d", c.duration / 3600, c.duration / 60 % 60, c.duration % 60);
    const std::string number = hipathNumber(c, s);
    const int info = notice ? 0 : hipathInfo(c);
    // Empty when the call has no charge units.
    const std::string units = c.units && !notice ? std::to_string(c.units) : "";
    std::string line;
    switch (s.layout) {
    case HiPathLayout::Long: {
        // Outgoing calls only, at 6 hundredths per unit: 3 units give "0.18".
        const std::string amount =
            s.charges && !notice && c.dir == Dir::Out ? money(c.units * 6, '.') : "";
        // The amount and information element are always placed, so every Long line reaches column
        // 79 and empty fields before them become blanks.
        place(line, 1, date);
        place(line, 10, time);
        place(line, 19, right(std::to_string(c.line), 3));
        place(line, 23, right(std::to_string(c.ext), 6));
        place(line, 30, ring);
        place(line, 36, dur);
        place(line, 45, cut(number, 20));
        place(line, 66, right(amount, 11));
        place(line, 78, right(std::to_string(info), 2));
        break;
    }
    case HiPathLayout::Compressed:
        // Fixed-width fields glued together without separators, so each helper's width sets the
        // column of everything after it.
        line = date + time + right(std::to_string(c.line), 3) + right(std::to_string(c.ext), 6) +
               fmt("%-5s", ring.c_str()) + fmt("%-8s", dur.c_str()) +
               fmt("%-25s", cut(number, 25).c_str()) + right(units, 11) +
               right(std::to_string(info), 2) + fmt("%-11s", c.account.c_str()) +
               right(c.line == 1 ? "4711" : "", 11) + right("0", 5) +
               right(std::to_string(c.line % 3), 2) + std::string(7, ' ');
        break;
    case HiPathLayout::Compressed80:
        line = date + time + right(std::to_string(c.line), 2) + right(std::to_string(c.ext), 5) +
               fmt("%-5s", ring.c_str()) + fmt("%-8s", dur.c_str()) +
               fmt("%-20s", cut(number, 20).c_str()) + right(units, 11) +
               right(std::to_string(info), 2) + fmt("%-11s", c.account.c_str());
        break;
    default: { // GetAccount
        // Unanswered calls count 0 seconds, given both plain and as hh:mm:ss.
        const int seconds = c.notAnswered ? 0 : c.duration;
        line = date + time + right(std::to_string(c.line), 3) + right("1", 3) +
               right(std::to_string(c.ext), 6) + right(std::to_string(seconds), 5) +
               fmt("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60) +
               fmt("%-25s", cut(number, 25).c_str()) + right(units, 11) + (incoming ? "1" : "2") +
               fmt("%-11s", c.account.c_str()) + right("", 11) + right(std::to_string(c.line), 5) +
               right("1", 4);
        break;
    }
    }
    return line + "\r\n";
}

// ---- one readout -------------------------------------------------------------

template <typename E> E chooseEnum(E asked, CallSource& src, int count) {
    // Returns the asked value, or for Auto draws one of the values 1 through count; no draw is
    // taken when a value was asked.
    return asked != E::Auto ? asked : static_cast<E>(1 + src.pick(count));
}

// Generates records of one format into w until it is full or `records` are
// written (records < 0: no limit). Returns false when the writer was full.
bool emit(Format format, CallSource& src, const Options& o, DateOrder order, Writer& w,
          long records, Summary& sum) {
    // Braced members are evaluated left to right, which fixes the order of the draws; H12 forces
    // the 12-hour clock, Auto draws it, anything else keeps 24 hours.
    TdaStyle tda{chooseEnum(o.tdaLayout, src, 5), o.clock == Clock::H12, order, src.chance(50)};
    if (o.clock == Clock::Auto)
        tda.hour12 = src.chance(50);
    HiPathStyle hipath{chooseEnum(o.hipathLayout, src, 4), src.chance(50), src.chance(70),
                       src.chance(20), o.extras && src.chance(30)};
    if (hipath.layout == HiPathLayout::GetAccount)
        hipath.onRinging = false; // a record of calls only
    // 17 fields 20% of the time, 30 fields 56%, 35 fields 24%.
    const AvayaStyle avaya{src.chance(20) ? 17 : src.chance(70) ? 30 : 35};
    int callId = src.pick(100000);
    // Only TDA printouts and the HiPath Long layout get pages, and only with o.pageLines above
    // zero.
    const bool paged = o.pageLines > 0 &&
                       (format == Format::PanasonicTda ||
                        (format == Format::SiemensHiPath && hipath.layout == HiPathLayout::Long));
    // HiPath long: a form feed after 62 printed lines, header included.
    const int pageLines = format == Format::SiemensHiPath ? 60 : o.pageLines;
    // Counts loop passes, not printed lines, so a pass with a ringing or notice line still counts
    // once.
    int onPage = 0;
    // The header is written at the start of each Avaya run, so a mixed readout may hold it more
    // than once.
    if (format == Format::AvayaSmdr && o.extras && src.chance(30) && !w.put(kAvayaHeader))
        return false;
    // Each pass draws one call and builds all its text, page heading included, before one put.
    for (long n = 0; records < 0 || n < records; ++n) {
        const Call c = src.next();
        std::string text;
        long calls = 0, others = 0;
        if (paged && onPage == 0) {
            // The first page of an empty output gets no separator, but in a mixed readout a later
            // run follows the earlier text and does.
            if (w.size() > 0) {
                if (format == Format::PanasonicTda)
                    text = "\r\n\r\n"; // skip perforation: blank lines
                else
                    text = "\f";
            }
            text += format == Format::PanasonicTda ? tdaTitle(tda) : hipathHeader(hipath);
        }
        switch (format) {
        case Format::AvayaSmdr:
            // For Avaya calls are counted per record line, so a transferred call adds two.
            text += avayaCall(c, avaya, callId, src, calls);
            break;
        case Format::SiemensHiPath:
            if (hipath.onRinging && (c.dir == Dir::In || c.dir == Dir::Ddi)) {
                text += hipathRecord(c, hipath, true);
                ++others;
            }
            text += hipathRecord(c, hipath, false);
            ++calls;
            break;
        default:
            // extras is tested first, so without it the 1% chance is never drawn.
            if (o.extras && src.chance(1)) {
                text += tdaNotice(c, tda, src);
                ++others;
            }
            text += tdaRecord(c, tda, src, o.extras && src.chance(1));
            ++calls;
            break;
        }
        if (paged && ++onPage == pageLines)
            onPage = 0;
        // A refused text ends the run; its call has been drawn but is not counted.
        if (!w.put(text))
            return false;
        // The summary is updated only after a successful put, so it matches the written text.
        sum.calls += calls;
        sum.others += others;
        sum.lastDate = src.lastDate();
    }
    return true;
}

// Days since 1 January 1970 of a valid yyyymmdd, and back (civil calendar).
long dayNumber(int date) {
    // Counts from a year starting in March, so the leap day ends it, in eras of 400 years of
    // 146097 days; 1 January 1970 traces to 719468 before the subtraction and so to day 0.
    int y = date / 10000;
    const int m = date / 100 % 100, d = date % 100;
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097L + doe - 719468;
}
// The inverse of dayNumber: dateOf(0) gives 19700101.
int dateOf(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2);
    return static_cast<int>(y * 10000 + m * 100 + d);
}

// Today's date in yyyymmdd, from the local time zone through POSIX localtime_r.
int today() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// One readout from the given date of the first call.
std::string generateFrom(const Options& options, int first, Summary& sum) {
    Writer w(options.bytes);
    // The first call falls on date first.
    CallSource src(options, 0, first);
    // One date order for a readout: the exchange has one setting.
    const DateOrder order = chooseEnum(options.dateOrder, src, 4);
    // A single format runs with no record limit until the writer is full.
    if (options.format != Format::Mixed) {
        emit(options.format, src, options, order, w, -1, sum);
    } else {
        // Runs of a few hundred records from each exchange in turn.
        static const Format kOrder[] = {Format::PanasonicTda, Format::AvayaSmdr,
                                        Format::SiemensHiPath};
        // Ends only when an emit run finds the writer full.
        for (int i = 0;; ++i) {
            Options o = options;
            o.tdaLayout = TdaLayout::Auto;
            o.clock = Clock::Auto;
            o.hipathLayout = HiPathLayout::Auto;
            // Each run redraws its layouts, since they are reset to Auto, and writes 100–399
            // calls.
            if (!emit(kOrder[i % 3], src, o, order, w, 100 + src.pick(300), sum))
                break;
        }
    }
    return w.take();
}

} // namespace

std::string generate(const Options& options, Summary* summary) {
    int last = options.lastDate;
    // A date that does not survive the round trip is replaced by today: 20240230 comes back as
    // 20240301.
    if (last <= 0 || dateOf(dayNumber(last)) != last)
        last = today();
    // How many days the calls span does not hang on their dates (every date
    // is printed in the same width), so a first run tells where to start.
    Summary sum;
    std::string out = generateFrom(options, last, sum);
    // Shifts the start back by the span of the first run: with last 20240110 and a first run
    // ending on 20240115, the second run starts on 20240105. An empty first run leaves lastDate 0
    // and keeps its output.
    if (sum.lastDate != 0 && sum.lastDate != last) {
        const int first = dateOf(2 * dayNumber(last) - dayNumber(sum.lastDate));
        sum = Summary();
        out = generateFrom(options, first, sum);
    }
    if (summary)
        *summary = sum;
    return out;
}

} // namespace callgen
