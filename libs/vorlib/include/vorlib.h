/* Report engine: reads readout files into an ordered list of data blocks,
 * filters them and formats report lines.
 *
 * Text goes in as NUL-terminated Windows-1250 strings; the engine may write
 * into these buffers. Every function that answers a status answers one of
 * the VRL_OK / VRL_ERR_ values below. A handle of 0, or one already closed,
 * gives VRL_ERR_ARGUMENT, never a crash. One handle is used by one thread at
 * a time. */
#ifndef VORLIB_H
#define VORLIB_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VRL_CALL __stdcall
#else
#define VRL_CALL
#endif

#if defined(_WIN32)
#ifdef VORLIB_BUILD
#define VRL_API __declspec(dllexport)
#else
#define VRL_API __declspec(dllimport)
#endif
#else
#define VRL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
#define VRL_OK 0          /* success */
#define VRL_ERR_DISK 1    /* disk operation error (reading the file failed) */
#define VRL_ERR_NO_DATA 2 /* the readout holds no data */
#define VRL_ERR_OPEN 3    /* the readout file failed to open */
#define VRL_ERR_ARGUMENT                                                                           \
    4                    /* bad handle or argument: position or line index out of                  \
                            range, null pointer (the viewer shows no message) */
#define VRL_ERR_MEMORY 5 /* out of memory */

/* Line index of VRL_GetReportLine that gives the column headings of the report
 * layout, aligned with the report's columns (shown greyed in an empty filter line). */
#define VRL_HEADING_LINE (-1)

/* Size of the line buffer of VRL_GetReportLine. */
#define VRL_LINE_SIZE 256

/* A new engine; 0 = failure. */
VRL_API int32_t VRL_CALL VRL_Open(void);
VRL_API void VRL_CALL VRL_Close(int32_t handle);
/* Loads the file as a block at this 0-based position of the block list
 * (0..number of blocks). A file that gives VRL_ERR_DISK, VRL_ERR_NO_DATA,
 * VRL_ERR_OPEN or VRL_ERR_MEMORY still takes its position, as an empty block,
 * so later positions stay those of the caller. The day folder yyyymmdd of an
 * archive path helps to read dates whose order the records leave open. */
VRL_API uint8_t VRL_CALL VRL_InsertDataBlock(int32_t handle, char* path, int32_t position);
/* Removes the block at this 0-based position. */
VRL_API uint8_t VRL_CALL VRL_RemoveDataBlock(int32_t handle, int32_t position);
/* Applies the filter text (up to its NUL, at most 256 characters) to all
 * blocks and writes the number of matching lines; from then on indexes
 * 0..count-1 address them in report order, until the next insert or remove. */
VRL_API uint8_t VRL_CALL VRL_Filter(int32_t handle, char* filter, int32_t* count);
/* Fills buffer (VRL_LINE_SIZE bytes) with the formatted line, NUL-terminated
 * when shorter than the buffer; VRL_ERR_ARGUMENT: no such line. Index VRL_HEADING_LINE gives
 * the column headings at any time. */
VRL_API uint8_t VRL_CALL VRL_GetReportLine(int32_t handle, char* buffer, int32_t index);
/* A key that grows strictly with date and time; an impossible date never crashes. */
VRL_API int64_t VRL_CALL VRL_DateToLong(int32_t year, uint8_t month, uint8_t day, uint8_t hour,
                                        uint8_t minute, uint8_t second);
/* The engine's major and minor version; rest is reserved. */
VRL_API uint8_t VRL_CALL VRL_GetVersion(uint8_t* major, uint8_t* minor, int32_t* rest);

/* Types for binding the functions by name at run time. */
typedef int32_t(VRL_CALL* VRL_Open_t)(void);
typedef void(VRL_CALL* VRL_Close_t)(int32_t);
typedef uint8_t(VRL_CALL* VRL_InsertDataBlock_t)(int32_t, char*, int32_t);
typedef uint8_t(VRL_CALL* VRL_RemoveDataBlock_t)(int32_t, int32_t);
typedef uint8_t(VRL_CALL* VRL_Filter_t)(int32_t, char*, int32_t*);
typedef uint8_t(VRL_CALL* VRL_GetReportLine_t)(int32_t, char*, int32_t);
typedef int64_t(VRL_CALL* VRL_DateToLong_t)(int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
typedef uint8_t(VRL_CALL* VRL_GetVersion_t)(uint8_t*, uint8_t*, int32_t*);

#ifdef __cplusplus
}
#endif

#endif
