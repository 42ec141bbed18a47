#include "kolvex.h"

// Placeholder until the wire protocol lands: no port can be opened.
extern "C" {
KV3_API int32_t KV3_CALL KV3_Open(uint8_t) { return 0; }
KV3_API uint8_t KV3_CALL KV3_Connect(int32_t) { return 1; }
KV3_API uint8_t KV3_CALL KV3_Stay(int32_t) { return 1; }
KV3_API uint8_t KV3_CALL KV3_Erase(int32_t) { return 1; }
KV3_API uint8_t KV3_CALL KV3_Baud(int32_t, uint8_t) { return 1; }
KV3_API int32_t KV3_CALL KV3_Get(int32_t handle, uint8_t selector) {
    return handle == 0 && selector == KV3_SEL_LIBVERSION ? 0x0100 : 1;
}
KV3_API uint8_t KV3_CALL KV3_Set(int32_t, uint8_t, uint8_t) { return 1; }
KV3_API uint8_t KV3_CALL KV3_Disconnect(int32_t) { return 1; }
KV3_API uint8_t KV3_CALL KV3_Close(int32_t) { return 1; }
}
