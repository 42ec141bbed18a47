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
#define VRL_ERR_TARIFF 6 /* the tariff file has a bad line (VRL_SetTariff) */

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
/* Loads count files as the blocks at positions position, position + 1, ...
 * (position 0..number of blocks), reading them side by side: the same blocks
 * as count calls of VRL_InsertDataBlock with paths[i] at position + i, in that
 * order, and so the same report. statuses, if not null, gets each file's
 * status of VRL_InsertDataBlock (count bytes); the answer is the first
 * non-zero one, or VRL_OK. VRL_ERR_ARGUMENT (nothing loaded) for a bad
 * handle or position, a negative count or a null path. */
VRL_API uint8_t VRL_CALL VRL_InsertDataBlocks(int32_t handle, char** paths, int32_t count,
                                              int32_t position, uint8_t* statuses);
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
typedef uint8_t(VRL_CALL* VRL_InsertDataBlocks_t)(int32_t, char**, int32_t, int32_t, uint8_t*);
typedef uint8_t(VRL_CALL* VRL_RemoveDataBlock_t)(int32_t, int32_t);
typedef uint8_t(VRL_CALL* VRL_Filter_t)(int32_t, char*, int32_t*);
typedef uint8_t(VRL_CALL* VRL_GetReportLine_t)(int32_t, char*, int32_t);
typedef int64_t(VRL_CALL* VRL_DateToLong_t)(int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t);
typedef uint8_t(VRL_CALL* VRL_GetVersion_t)(uint8_t*, uint8_t*, int32_t*);

/* ---- Totals and groups of the report ----------------------------------
 * Sums over report lines of the current filter result, as integers: talk
 * time ("Czas") and ring time ("Dzw.") in seconds, cost ("Koszt") in grosze.
 * A call whose exchange gave no cost counts in noCost, never as 0. Lines that
 * are not call records count in lines only. Same statuses as above; 4 for a
 * bad handle, a null pointer or a range outside the filter result. */
typedef struct VRL_Totals {
    int64_t lines;       /* report lines summed */
    int64_t calls;       /* of them call records */
    int64_t talkSeconds; /* Czas */
    int64_t ringSeconds; /* Dzw. */
    int64_t cost;        /* Koszt in grosze, of the calls that have one */
    int64_t noCost;      /* calls without a cost */
} VRL_Totals;

/* Ways of grouping for VRL_Group: by the Wewn., Linia or Data column, by
 * the month of the date, or by the day of the week and the hour of the call
 * (keys "d hh": d 1 = Monday .. 7 = Sunday, hh 00..23; only the hours that
 * have calls; calls without a date or time under the empty key). */
#define VRL_BY_EXTENSION 0
#define VRL_BY_LINE 1
#define VRL_BY_DAY 2
#define VRL_BY_MONTH 3
#define VRL_BY_WEEKHOUR 4

/* Size of the key buffer of VRL_GetGroup, NUL included. */
#define VRL_KEY_SIZE 32

/* Totals of lines first..first+count-1 of the filter result (0 and the
 * count of VRL_Filter: all of them; count 1: what one line is). */
VRL_API uint8_t VRL_CALL VRL_GetTotals(int32_t handle, int32_t first, int32_t count,
                                       VRL_Totals* totals);
/* Totals of the marked lines: marks[i] non-zero marks line i, for i below
 * count. Flags past the filter result's last line are ignored. */
VRL_API uint8_t VRL_CALL VRL_GetMarkedTotals(int32_t handle, const uint8_t* marks, int32_t count,
                                             VRL_Totals* totals);
/* Groups the call records of the filter result by one of VRL_BY_*, sorted by
 * key (dates in time order, numbers as numbers, the empty key first), and
 * writes the number of groups. The groups stay readable until the next
 * VRL_Group, VRL_Filter, VRL_InsertDataBlock or VRL_RemoveDataBlock. */
VRL_API uint8_t VRL_CALL VRL_Group(int32_t handle, int32_t by, int32_t* groups);
/* Group index (0-based): its key into key (VRL_KEY_SIZE bytes, NUL-terminated,
 * as the report shows it, a month as mm-yyyy; empty for calls without one)
 * and its totals (lines = calls). */
VRL_API uint8_t VRL_CALL VRL_GetGroup(int32_t handle, int32_t index, char* key, VRL_Totals* totals);

typedef uint8_t(VRL_CALL* VRL_GetTotals_t)(int32_t, int32_t, int32_t, VRL_Totals*);
typedef uint8_t(VRL_CALL* VRL_GetMarkedTotals_t)(int32_t, const uint8_t*, int32_t, VRL_Totals*);
typedef uint8_t(VRL_CALL* VRL_Group_t)(int32_t, int32_t, int32_t*);
typedef uint8_t(VRL_CALL* VRL_GetGroup_t)(int32_t, int32_t, char*, VRL_Totals*);

/* ---- Typed fields of a report line ------------------------------------
 * What a line of the filter result holds, column by column, for programs
 * that store the report elsewhere (a database): the numbers the engine
 * reads for its filters and totals, and each text column trimmed, so no
 * caller reads the report layout a second time. */

/* A number the report line does not show (blank, units instead of money,
 * a clock-change mark): never 0, which is a real value. */
#define VRL_NONE (-2147483647 - 1)

/* Size of each text field of VRL_Fields, NUL included. */
#define VRL_FIELD_SIZE 32

typedef struct VRL_Fields {
    int32_t block;  /* 0-based position of the line's data block */
    int32_t isCall; /* 1: a call record; 0: another line (only text is set) */
    int32_t edge;   /* 0: a line of the readout's body; 1: its first line, kept
                       apart because it may end a record whose start lies at the
                       end of the readout before it (then joined with that);
                       2: its unfinished last line, as no next readout joined it */
    int32_t date;   /* Data as yyyymmdd, or VRL_NONE */
    int32_t clock;  /* Godz. in seconds since midnight, or VRL_NONE */
    int32_t ring;   /* Dzw. in seconds, or VRL_NONE */
    int32_t talk;   /* Czas in seconds, or VRL_NONE */
    int32_t cost;   /* Koszt in grosze, or VRL_NONE when the exchange gave none */
    /* Text columns without the blanks around them, Windows-1250. */
    char extension[VRL_FIELD_SIZE]; /* Wewn. */
    char line[VRL_FIELD_SIZE];      /* Linia */
    char direction[VRL_FIELD_SIZE]; /* Kier. */
    char number[VRL_FIELD_SIZE];    /* Numer, whole where it fits here, otherwise
                                       cut as the report line shows it (see
                                       VRL_GetNumber) */
    char account[VRL_FIELD_SIZE];   /* Konto */
    char code[VRL_FIELD_SIZE];      /* Kod */
    /* The report line as VRL_GetReportLine gives it, NUL-terminated. */
    char text[VRL_LINE_SIZE + 1];
    int32_t costSource; /* where cost came from: VRL_COST_* */
} VRL_Fields;

/* Where the cost of a line came from (VRL_Fields.costSource). */
#define VRL_COST_NONE 0 /* no cost (cost is VRL_NONE) */
#define VRL_COST_PRINTED                                                                           \
    1                       /* as the exchange printed it: money, or charge units                  \
                               ("3 imp", cost VRL_NONE) the tariff gave no price */
#define VRL_COST_COMPUTED 2 /* computed from the tariff (VRL_SetTariff) */

/* The fields of line index (0..count-1) of the filter result; VRL_ERR_ARGUMENT
 * for no such line or a null pointer. */
VRL_API uint8_t VRL_CALL VRL_GetFields(int32_t handle, int32_t index, VRL_Fields* fields);

/* A number longer than the Numer column is shown cut, its last place '>'
 * (the filter still compares the number's own characters there). This gives
 * the whole Numer of line index (0..count-1) of the filter result into
 * buffer (VRL_LINE_SIZE bytes), NUL-terminated, without the blanks around it;
 * empty for a line that is not a call record. VRL_ERR_ARGUMENT for no such
 * line or a null pointer. */
VRL_API uint8_t VRL_CALL VRL_GetNumber(int32_t handle, int32_t index, char* buffer);

/* Applies the filter text (as VRL_Filter) to count report lines given as
 * text (as VRL_GetReportLine gives them): match[i] becomes 1 when line i
 * passes, 0 otherwise. isCall[i] non-zero: line i is a call record. Needs
 * no handle: for report lines kept outside the engine. */
VRL_API uint8_t VRL_CALL VRL_FilterLines(const char* filter, const char* const* lines,
                                         const uint8_t* isCall, int32_t count, uint8_t* match);

/* Privacy: from now on the last digits (1..VRL_MOST_HIDDEN; 0: none) of an
 * external call's Numer are shown as 'X' in every line, field, number and
 * filter comparison, so the hidden digits cannot be found by filtering.
 * Internal calls (Kier. WEWN) and the Wewn. column keep theirs, and lines
 * that are not call records are shown as printed. Set before the first
 * data block: VRL_ERR_ARGUMENT (nothing changed) once a block is loaded,
 * or for digits out of range. */
#define VRL_MOST_HIDDEN 32
VRL_API uint8_t VRL_CALL VRL_HideDigits(int32_t handle, int32_t digits);

/* ---- Tariff: what a call cost where the exchange does not say ----------
 * The tariff file: text, UTF-8 or Windows-1250, lines ended by LF or CR LF;
 * blank lines, rows of empty fields and lines starting with '#' are passed
 * over. The first other line is a heading; then one line per prefix, fields
 * split by ';' (a field may be in double quotes), a decimal comma (or
 * point), up to four places:
 *   prefiks;nazwa;opłata za połączenie;cena za minutę;pierwsza jednostka (s);kolejna jednostka (s)
 *   6;Komórkowe;0,00;0,25;1;1
 * prefiks: digits, or '*' for every other number; the first unit 0..86400
 * seconds, the next 1..86400. Two settings may stand on lines of their own:
 *   dostęp;9P     an access code taken off the number first (may repeat;
 *                 the longest that matches goes; letters without regard to case)
 *   impuls;0,12   the price of a charge unit the exchange prints ("3 imp")
 *
 * The rule, applied to each call record as it is stored, so that every line,
 * filter, total, group and field shows the same cost:
 * - Only outgoing calls (Kier. WYCH) are priced; others keep what was printed.
 * - A printed cost above zero stays, unless VRL_TARIFF_EVERY is given; charge
 *   units become units x the unit price, where the tariff declares one;
 *   otherwise (no cost, zero, units without a price) the tariff prices the call.
 * - The number: the access code off, everything up to the last '=' (a host
 *   exchange's code) and from '@' (an address) off, then its digits only; the
 *   longest prefix of the tariff that starts them prices it, else '*'. A
 *   number that no line prices keeps what was printed.
 * - No talk time (Czas 0) costs nothing, fee included; a call without a Czas
 *   is not priced. Otherwise the billed time is the first unit, then whole
 *   next units: cost = fee + price per minute x billed seconds / 60, rounded
 *   half up to the grosz for each call.
 * A computed cost shows VRL_COST_MARK in the first place of Koszt, the amount
 * right-aligned after it (at most 99999,99; more is shown as that), and
 * VRL_COST_COMPUTED in VRL_Fields.costSource; the filter finds computed costs
 * by the mark under Koszt's first place. */
#define VRL_COST_MARK '*'
#define VRL_TARIFF_EVERY 1 /* flag: price every outgoing call, a printed cost too */
/* Size of the message buffer of VRL_SetTariff, NUL included. */
#define VRL_MESSAGE_SIZE 256

/* Sets the tariff from the file at path (Windows-1250 path); a null or empty
 * path sets none. Set before the first data block, as VRL_HideDigits. The
 * whole file is refused for one bad line: the tariff before stays. Statuses:
 * VRL_OK; VRL_ERR_OPEN, VRL_ERR_DISK: the file cannot be read; VRL_ERR_TARIFF:
 * a bad line; VRL_ERR_ARGUMENT: a block is loaded already, or unknown flags.
 * message, if not null (VRL_MESSAGE_SIZE bytes), gets the reason in Polish,
 * Windows-1250, naming the line ("Linia 7: zła cena za minutę "1,5x"."), or
 * an empty string on success. */
VRL_API uint8_t VRL_CALL VRL_SetTariff(int32_t handle, const char* path, int32_t flags,
                                       char* message);
/* The same from the file's text in memory: size bytes at text (null: none). */
VRL_API uint8_t VRL_CALL VRL_SetTariffText(int32_t handle, const char* text, int32_t size,
                                           int32_t flags, char* message);

typedef uint8_t(VRL_CALL* VRL_SetTariff_t)(int32_t, const char*, int32_t, char*);
typedef uint8_t(VRL_CALL* VRL_SetTariffText_t)(int32_t, const char*, int32_t, int32_t, char*);

typedef uint8_t(VRL_CALL* VRL_GetFields_t)(int32_t, int32_t, VRL_Fields*);
typedef uint8_t(VRL_CALL* VRL_HideDigits_t)(int32_t, int32_t);
typedef uint8_t(VRL_CALL* VRL_GetNumber_t)(int32_t, int32_t, char*);
typedef uint8_t(VRL_CALL* VRL_FilterLines_t)(const char*, const char* const*, const uint8_t*,
                                             int32_t, uint8_t*);

#ifdef __cplusplus
}
#endif

#endif
