// vrl-report FILE... [--filter TEXT] [--lines N]: the report of the files, in
// the viewer's layout, with the column headings first.
#include "vorlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fputs("Usage: vrl-report FILE... [--filter TEXT] [--lines N]\n", stderr);
    return 2;
}

void printLine(int32_t handle, int32_t index) {
    char line[VRL_LINE_SIZE + 1] = {};
    if (VRL_GetReportLine(handle, line, index) == 0)
        std::printf("%s\n", line);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string filter;
    long lines = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc)
            filter = argv[++i];
        else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            lines = std::strtol(argv[++i], nullptr, 10);
        else if (argv[i][0] == '-')
            return usage();
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty())
        return usage();

    const int32_t handle = VRL_Open();
    if (handle == 0) {
        std::fputs("vrl-report: the report engine cannot be opened\n", stderr);
        return 1;
    }
    int rc = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const uint8_t status =
            VRL_InsertDataBlock(handle, files[i].data(), static_cast<int32_t>(i));
        if (status != 0) {
            std::fprintf(stderr, "vrl-report: %s: status %u\n", files[i].c_str(), status);
            rc = 1;
        }
    }
    int32_t count = 0;
    if (VRL_Filter(handle, filter.data(), &count) == 0) {
        printLine(handle, VRL_HEADING_LINE);
        for (int32_t i = 0; i < count && i < lines; ++i)
            printLine(handle, i);
        std::printf("(%d lines)\n", count);
    } else {
        rc = 1;
    }
    VRL_Close(handle);
    return rc;
}
