#include "vorlib.h"

// Placeholder until the engine lands.
extern "C" {
VRL_API int32_t VRL_CALL VRL_Open(void) { return 0; }
VRL_API void VRL_CALL VRL_Close(int32_t) {}
VRL_API uint8_t VRL_CALL VRL_InsertDataBlock(int32_t, char*, int32_t) { return 4; }
VRL_API uint8_t VRL_CALL VRL_RemoveDataBlock(int32_t, int32_t) { return 4; }
VRL_API uint8_t VRL_CALL VRL_Filter(int32_t, char*, int32_t*) { return 4; }
VRL_API uint8_t VRL_CALL VRL_GetReportLine(int32_t, char*, int32_t) { return 4; }
VRL_API int64_t VRL_CALL VRL_DateToLong(int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {
    return 0;
}
VRL_API uint8_t VRL_CALL VRL_GetVersion(uint8_t*, uint8_t*, int32_t*) { return 4; }
}
