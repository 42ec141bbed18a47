// Avaya IP Office SMDR records.
#include "parse_common.h"

namespace vorlib::parsing {
namespace {

// ---- Avaya IP Office SMDR ------------------------------------------------------

// CallStart,ConnectedTime,RingTime,Caller,Direction,CalledNumber,DialledNumber,
// Account,IsInternal,CallID,Continuation,Party1Device,Party1Name,Party2Device,
// Party2Name,HoldTime,ParkTime,AuthValid,AuthCode,UserCharged,CallCharge,...
// 17 fields or more; later releases add fields at the end.

// Device names: E101 (extension), T9001 (trunk), V9501 (voicemail), ...
sv deviceNumber(sv s) {
    if (s.size() < 2 || (s[0] != 'E' && s[0] != 'T'))
        return s;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (!isDigit(s[i]))
            return s;
    return sv(s.data() + 1, s.size() - 1);
}

// A charge of digits with two decimals and no leading zero (0.00 to
// 999999.99), as IP Office prints it, into a blank cost column: what
// setMoney gives, without its search. False leaves it to setMoney.
bool chargeAsPrinted(Record& rec, sv s) {
    constexpr int w = kColumns[Koszt].width;
    const std::size_t n = s.size();
    if (n < 4 || n > 9 || s[n - 3] != '.' || (n > 4 && s[0] == '0'))
        return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == n - 3)
            continue;
        if (!isDigit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    char* f = rec.field(Koszt);
    copyShort(f + w - n, s.data(), n);
    f[w - 3] = ',';
    rec.side[SideCost] = v;
    return true;
}

// line comes trimmed; each column is written once.
LineKind parseAvaya(sv line, Record& rec, Tokens& tk) {
    // CallStart, yyyy/mm/dd hh:mm:ss, is checked before the line is split.
    const char* start = line.data();
    if (line.size() < 20 || start[19] != ',' || start[10] != ' ' || start[13] != ':' ||
        start[16] != ':')
        return LineKind::Other;
    const char sep = start[4];
    if ((sep != '/' && sep != '-') || start[7] != sep)
        return LineKind::Other;
    // yy/mm/dd after the century, and hh:mm:ss.
    if (!isDigit(start[0]) || !isDigit(start[1]) || !digits8(start + 2, kPairs8) ||
        !digits8(start + 11, kPairs8))
        return LineKind::Other;
    const std::uint64_t date = pairs8(start + 2), clock = pairs8(start + 11);
    const int y = ((start[0] - '0') * 10 + (start[1] - '0')) * 100 + pairAt(date, 0),
              mo = pairAt(date, 1), d = pairAt(date, 2);
    const int h = pairAt(clock, 0), mi = pairAt(clock, 1), s = pairAt(clock, 2);
    if (!possibleDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return LineKind::Other;
    sv* f = tk.t;
    bool more = false;
    // Fields past CallCharge (the 21st) are not read: the split stops there.
    constexpr int kRead = 21;
    static_assert(kRead <= Tokens::kFields);
    const int n = splitOn(line, ',', f, kRead, more);
    if (n < 17)
        return LineKind::Other;
    // dd-mm-yyyy and hh:mm:ss from the printed digits, as putDate and putClock write them.
    char* day = rec.field(Data);
    std::memcpy(day, start + 8, 2);
    day[2] = day[5] = '-';
    std::memcpy(day + 3, start + 5, 2);
    std::memcpy(day + 6, start, 4);
    rec.side[SideDate] = y * 10000 + mo * 100 + d;
    std::memcpy(rec.field(Godz), start + 11, 8);
    rec.side[SideClock] = h * 3600 + mi * 60 + s;
    int seconds = 0;
    const sv connected = f[1];
    if (connected.size() == 8 && connected[2] == ':' && connected[5] == ':' &&
        digits8(connected.data(), kPairs8)) {
        // hh:mm:ss as it stands, what parseSpan and setSpan would give.
        const std::uint64_t span = pairs8(connected.data());
        const int m = pairAt(span, 1), sec = pairAt(span, 2);
        if (m > 59 || sec > 59)
            return LineKind::Other;
        seconds = pairAt(span, 0) * 3600 + m * 60 + sec;
        std::memcpy(rec.field(Czas), connected.data(), 8);
        rec.side[SideDuration] = seconds;
    } else if (parseSpan(connected, seconds)) {
        setSpan<Czas>(rec, seconds);
    } else {
        return LineKind::Other;
    }
    if (!f[2].empty() && !allDigits(f[2]))
        return LineKind::Other;
    const int ring = toInt(f[2]);
    const bool incoming = is(f[4], 'I');
    const bool internal = is(f[8], '1');
    if ((!incoming && !is(f[4], 'O')) || (!internal && !is(f[8], '0') && !f[8].empty()))
        return LineKind::Other;
    if (ring > 0)
        setSpan<Dzw>(rec, ring);
    // A SIP caller number@address: the number.
    sv caller = f[3];
    if (const std::size_t at = caller.find('@'); at != sv::npos && at > 0)
        caller = caller.substr(0, at);
    // The trunk and the other party of this segment, whichever side each is
    // on; each read only where it is shown.
    const bool trunk1 = f[11].size() > 1 && f[11][0] == 'T';
    const sv& trunkDevice = trunk1 ? f[11] : f[13];
    // A segment of a device (voicemail V8000, conference V11003, a V-...
    // channel) has no caller: the device stands for it, as for an incoming call.
    if (!incoming && caller.empty() && f[11].size() > 1 && f[11][0] == 'V')
        caller = f[11];
    if (internal) {
        putBlank(rec, Kier, kInternal);
        putBlank(rec, Wewn, caller);
        putBlank(rec, Numer, f[5]);
    } else if (incoming) {
        const sv trunk = deviceNumber(trunkDevice), party = deviceNumber(trunk1 ? f[13] : f[11]);
        // Dialled in on a number other than the answering device's own.
        const sv own = party.size() > 1 && !isDigit(party[0]) ? party.substr(1) : party;
        const bool ddi = (!f[5].empty() && f[5] != own) || (!f[6].empty() && f[6] != f[5]);
        putBlank(rec, Kier, ddi ? kDdi : kIn);
        putBlank(rec, Wewn, party);
        putBlank(rec, Linia, trunk);
        putBlank(rec, Numer, caller);
        if (seconds == 0 && ring > 0 && !is(f[10], '1'))
            putBlank(rec, Kod, kLost); // lost call
    } else {
        // The number the system called (after short codes and ARS), which
        // the Dialled Number field does not always show.
        putBlank(rec, Kier, kOut);
        putBlank(rec, Wewn, caller);
        putBlank(rec, Linia, deviceNumber(trunkDevice));
        putBlank(rec, Numer, f[5].empty() ? f[6] : f[5]);
    }
    if (is(f[10], '1'))
        putBlank(rec, Kod, kTransfer); // moved on: another segment of the call follows
    sv account = f[7];
    if (account.empty() && n > 18 && f[18] != "n/a")
        account = f[18];
    putBlank(rec, Konto, account);
    if (n > 20 && !f[20].empty() && !chargeAsPrinted(rec, f[20]) && !setMoney(rec, f[20]))
        return LineKind::Other;
    return LineKind::Record;
}

} // namespace

LineKind readIpOffice(sv line, Record& rec, Tokens& fields) {
    return parseAvaya(line, rec, fields);
}

} // namespace vorlib::parsing
