// libFuzzer target: any bytes as two readouts and a filter, then every line,
// the totals and the groups.
// Built with clang when configured with KV_FUZZ (scripts/fuzz.sh).
//
// Input: first byte = length of the filter text (taken from the end), second
// byte = where the readout is cut in two (its bits 2-7 also: hidden digits);
// the rest is the readout's bytes. The filter text is also tried as a tariff
// file; where it is refused, a fixed tariff prices the records (bit 0 of the
// second byte: every outgoing call).

#include "vorlib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char kTariff[] = "prefiks;nazwa;op\xB3\x61ta;cena;pierwsza;kolejna\n"
                       "dost\xEAp;9P\ndost\xEAp;0\nimpuls;0,1234\n"
                       "6;M;0,10;0,25;30;6\n00;Z;9999;9999,9999;86400;1\n800;B;0;0;0;1\n"
                       "*;K;0,05;0,12;60;1\n";

std::string tempFile(int n) {
    return "/tmp/vorlib_fuzz_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".dat";
}

void write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t filterLen = data[0];
    const size_t cutByte = data[1];
    data += 2;
    size -= 2;
    if (filterLen > size)
        filterLen = size;
    const size_t bodyLen = size - filterLen;
    std::string filter(reinterpret_cast<const char*>(data + bodyLen), filterLen);
    filter.resize(256, ' ');
    const size_t cut = bodyLen * cutByte / 255;

    std::string a = tempFile(0), b = tempFile(1);
    write(a, data, cut);
    write(b, data + cut, bodyLen - cut);
    const int32_t h = VRL_Open();
    if (cutByte & 4) // hidden digits: 0..31
        VRL_HideDigits(h, static_cast<int32_t>(cutByte >> 3));
    char message[VRL_MESSAGE_SIZE];
    const int32_t every = (cutByte & 1) ? VRL_TARIFF_EVERY : 0;
    if (VRL_SetTariffText(h, reinterpret_cast<const char*>(data + bodyLen),
                          static_cast<int32_t>(filterLen), every, message) != VRL_OK)
        VRL_SetTariffText(h, kTariff, static_cast<int32_t>(sizeof kTariff - 1), every, message);
    if (cutByte & 2) { // both at once, read side by side
        char* both[] = {a.data(), b.data()};
        uint8_t statuses[2];
        VRL_InsertDataBlocks(h, both, 2, 0, statuses);
    } else {
        VRL_InsertDataBlock(h, b.data(), 0);
        VRL_InsertDataBlock(h, a.data(), 0); // in front: the cut record is joined
    }
    int32_t count = 0;
    VRL_Filter(h, filter.data(), &count);
    char line[VRL_LINE_SIZE];
    VRL_GetReportLine(h, line, VRL_HEADING_LINE);
    for (int32_t i = -2; i <= count && i < 5000; ++i) {
        VRL_GetReportLine(h, line, i);
        VRL_GetNumber(h, i, line);
    }
    // Totals and groups over what the filter left, marks taken from the input.
    VRL_Totals totals;
    VRL_GetTotals(h, 0, count, &totals);
    VRL_GetTotals(h, static_cast<int32_t>(cutByte) - 1, count, &totals);
    VRL_GetTotals(h, count / 2, count - count / 2 + (cutByte & 1), &totals);
    VRL_GetMarkedTotals(h, data, static_cast<int32_t>(size < 0x7FFFFFFF ? size : 0), &totals);
    VRL_GetMarkedTotals(h, nullptr, count, &totals);
    char key[VRL_KEY_SIZE];
    for (int32_t by = -1; by <= VRL_BY_WEEKHOUR + 1; ++by) {
        int32_t groups = 0;
        VRL_Group(h, by, &groups);
        for (int32_t g = -1; g <= groups && g < 5000; ++g)
            VRL_GetGroup(h, g, key, &totals);
    }
    VRL_RemoveDataBlock(h, cutByte & 1);
    VRL_GetGroup(h, 0, key, &totals); // the groups went with the lines
    VRL_Filter(h, filter.data(), &count);
    if (count > 0)
        VRL_GetReportLine(h, line, count - 1);
    VRL_Close(h);
    std::remove(a.c_str());
    std::remove(b.c_str());
    return 0;
}
