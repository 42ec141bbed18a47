#pragma once
// A stand-in report engine for the viewer's tests and benchmarks: it keeps
// readout files as blocks of text lines, filters them by the real engine's
// column rule for plain lines (runs of the filter in the same columns, letter
// case aside, '?' any), answers the real engine's statuses, and records every
// call so that tests can see what the viewer asked of it.

#include "vorlib.h"

#include <cstdint>

extern "C" {
// Forgets blocks, calls and settings.
VRL_API void VRL_CALL FAKE_Reset(void);
// VRL_Open answers 0 from now on when fail is non-zero.
VRL_API void VRL_CALL FAKE_FailOpen(int32_t fail);
// From now on the filter result is count made-up lines, whatever the blocks hold; -1 ends that.
VRL_API void VRL_CALL FAKE_SetLines(int32_t count);
// From now on VRL_GetReportLine answers status for line index (a fault the real
// engine meets reading its data); status 0 ends that.
VRL_API void VRL_CALL FAKE_FailLine(int32_t index, uint8_t status);
// Recorded calls, one text each: "I <pos> <path>", "R <pos>", "F <text>", "C <handle>".
VRL_API int32_t VRL_CALL FAKE_CallCount(void);
VRL_API const char* VRL_CALL FAKE_Call(int32_t i);
// VRL_GetReportLine calls since the last reset.
VRL_API int64_t VRL_CALL FAKE_LineCalls(void);
VRL_API int32_t VRL_CALL FAKE_BlockCount(void);
}
