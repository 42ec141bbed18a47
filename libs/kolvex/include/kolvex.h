/* Kolvar device library: all traffic with the Kolvar call-record buffer.
 *
 * Handles are signed 32-bit, every other argument is one unsigned byte and a
 * status is one unsigned byte, 0 = success. A handle of 0, or one already
 * closed, gives status 1; it never crashes.
 *
 * Statuses: 0 success, 1 bad parameters (port, selector, key, handle),
 * 2 the port cannot be opened, 3 the device does not answer within the timeout,
 * 4 a wrong answer that retries did not cure, 5 the erase failed, 8 the device
 * does not know the call (an older device). */
#ifndef KOLVEX_H
#define KOLVEX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KV3_CALL __stdcall
#else
#define KV3_CALL
#endif

#if defined(_WIN32)
#ifdef KOLVEX_BUILD
#define KV3_API __declspec(dllexport)
#else
#define KV3_API __declspec(dllimport)
#endif
#else
#define KV3_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses (one unsigned byte); KV3_END_OF_DATA ends a readout (selector 65). */
enum {
    KV3_OK = 0,
    KV3_ERR_PARAM = 1,       /* bad parameters (port, selector, key, handle) */
    KV3_ERR_PORT = 2,        /* the port cannot be opened */
    KV3_ERR_NOANSWER = 3,    /* the device does not answer within the timeout */
    KV3_ERR_ANSWER = 4,      /* a wrong answer that retries did not cure */
    KV3_ERR_ERASE = 5,       /* the erase failed */
    KV3_ERR_BUSY = 6,        /* the library is busy */
    KV3_ERR_NOTREADY = 7,    /* the library is not ready */
    KV3_ERR_UNSUPPORTED = 8, /* the device does not know the call (protocol version 1) */
    KV3_END_OF_DATA = 127
};

/* Selectors of KV3_Get. */
enum {
    KV3_SEL_SPEED = 0,       /* exchange-side speed: 0 AUTO, 1-6 = 300..9600 */
    KV3_SEL_PARITY = 1,      /* 0 NONE, 1 SPACE, 2 EVEN, 3 ODD */
    KV3_SEL_WORD7 = 2,       /* nonzero = 7-bit words */
    KV3_SEL_ALARM = 3,       /* alarm threshold, percent */
    KV3_SEL_VERSION2 = 4,    /* device version, second number */
    KV3_SEL_VERSION3 = 5,    /* device version, third number */
    KV3_SEL_MEMSIZE = 6,     /* memory size in cells of 8 bytes */
    KV3_SEL_USED = 7,        /* occupied cells; 0 = empty */
    KV3_SEL_LIBVERSION = 32, /* with handle 0: library version, bits 8-15 major, 0-7 minor */
    KV3_SEL_READSTART = 64,  /* start a readout; a status */
    KV3_SEL_READNEXT = 65,   /* bits 0-7 status (0 byte, 127 end), 8-15 byte, 16-31 percent */
    KV3_SEL_REFRESH = 127    /* refresh the device status; a status */
};

/* Keys of KV3_Set. */
enum {
    KV3_KEY_SPEED = 0,
    KV3_KEY_PARITY = 1,
    KV3_KEY_WORD7 = 2,
    KV3_KEY_ALARM = 3,
    KV3_KEY_APPLY = 127 /* with value 0 */
};

/* Opens port 1-8. Answers a link handle; 0 = failure. */
KV3_API int32_t KV3_CALL KV3_Open(uint8_t port);
/* Makes contact with the device. */
KV3_API uint8_t KV3_CALL KV3_Connect(int32_t handle);
/* Keep-alive. */
KV3_API uint8_t KV3_CALL KV3_Stay(int32_t handle);
/* Erases all device memory, whatever was read in the session. */
KV3_API uint8_t KV3_CALL KV3_Erase(int32_t handle);
/* Erases only what the readouts since the last KV3_Connect delivered (whole
 * cells of 8 bytes, counted from the start of the memory); records the device
 * stored meanwhile stay. 1 without a readout start since the connect; 5 when
 * the device no longer holds what was read (nothing erased); 8 from a device
 * that does not know it (nothing erased). Since library version 1.1. */
KV3_API uint8_t KV3_CALL KV3_EraseDelivered(int32_t handle);
/* PC-side link speed: 0-4 = 9600, 19200, 38400, 57600, 115200 bit/s. */
KV3_API uint8_t KV3_CALL KV3_Baud(int32_t handle, uint8_t code);
/* A 32-bit answer for the selector; see the selector list above. */
KV3_API int32_t KV3_CALL KV3_Get(int32_t handle, uint8_t selector);
/* Sets a device value; key 127 with value 0 applies the values sent. */
KV3_API uint8_t KV3_CALL KV3_Set(int32_t handle, uint8_t key, uint8_t value);
KV3_API uint8_t KV3_CALL KV3_Disconnect(int32_t handle);
KV3_API uint8_t KV3_CALL KV3_Close(int32_t handle);

/* Types for binding the functions by name at run time. */
typedef int32_t(KV3_CALL* KV3_Open_t)(uint8_t);
/* Connect, Stay, Erase, EraseDelivered, Disconnect, Close */
typedef uint8_t(KV3_CALL* KV3_Handle_t)(int32_t);
typedef uint8_t(KV3_CALL* KV3_Baud_t)(int32_t, uint8_t);
typedef int32_t(KV3_CALL* KV3_Get_t)(int32_t, uint8_t);
typedef uint8_t(KV3_CALL* KV3_Set_t)(int32_t, uint8_t, uint8_t);

#ifdef __cplusplus
}
#endif

#endif
