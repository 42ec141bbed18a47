#pragma once
// A stand-in report engine for the viewer's tests and benchmarks: it keeps
// readout files as blocks of text lines, filters by a substring, and records
// every call so that tests can see what the viewer asked of it.

#include "vorlib.h"

#include <cstdint>

extern "C" {
// Forgets blocks, calls and settings.
VRL_API void VRL_CALL FAKE_Reset(void);
// VRL_Open answers 0 from now on when fail is non-zero.
VRL_API void VRL_CALL FAKE_FailOpen(int32_t fail);
// From now on the filter result is count made-up lines, whatever the blocks hold; -1 ends that.
VRL_API void VRL_CALL FAKE_SetLines(int32_t count);
// Recorded calls, one text each: "I <pos> <path>", "R <pos>", "F <text>", "C <handle>".
VRL_API int32_t VRL_CALL FAKE_CallCount(void);
VRL_API const char* VRL_CALL FAKE_Call(int32_t i);
// VRL_GetReportLine calls since the last reset.
VRL_API int64_t VRL_CALL FAKE_LineCalls(void);
VRL_API int32_t VRL_CALL FAKE_BlockCount(void);
}
