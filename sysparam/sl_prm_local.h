/* Internals of the system parameter store shared by its units (and its tests). */
#ifndef SYSPARAM_SL_PRM_LOCAL_H
#define SYSPARAM_SL_PRM_LOCAL_H

#include <stdio.h>
#include <stdlib.h>

#include "sl_prm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A null record, header or file name handed to an internal operation is a programming error:
 * stop on every build, NDEBUG or not. */
#define NSP_REQUIRE(cond)                                                                        \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            fprintf(stderr, "%s:%d: %s: assertion `%s' failed.\n", __FILE__, __LINE__, __func__, \
                    #cond);                                                                      \
            abort();                                                                             \
        }                                                                                        \
    } while (0)

/* The device node of the parameter memory and the base query: read, type 'p', number 0,
 * 12 bytes (three 32-bit words, the first the physical address at which the mapping starts). */
#define SYSL_PRM_MAP_DEVICE "/dev/arm9_map_shared"
#define SYSL_PRM_MAP_GET_BASE 0x800C7000u
/* Serialises every change of a parameter area or file: held from the read to the write, so that
 * concurrent editors lose nothing. Readers of an area take no lock: an area changes in one copy.
 * Parameter files have their own lock besides, the one the camera's other programs take: an
 * exclusive flock of the file a load opens, of a save's temporary file, and of the file a save
 * replaces. */
#define SYSL_PRM_LOCK_FILE "/var/lock/sysparam.lock"
/* Where the SD-card probe looks for "mmcblk" entries. */
#define SYSL_PRM_BLOCK_DIR "/sys/class/block/"

/* Process-wide map state, rewritten by every sysparam_map_open. */
extern int g_fdMap;
extern uint32_t g_map_def_phyadr;

/* Messages of the result codes, indexed by code - 0x84020000 (entry 0 for SYSL_PRM_OK). */
#define NSP_STRERROR_COUNT 12
extern const char* const nsp_strerror[NSP_STRERROR_COUNT];

/* A row of the keyword table; name is NULL for the single row of a numeric parameter. */
typedef struct SYSL_PRM_REFERENCE {
    SYSL_PRM_PID pid;
    const char* keyword;
    uint32_t value;
    const char* name;
} SYSL_PRM_REFERENCE;

#define SYSL_PRM_REFERENCE_COUNT 426
extern const SYSL_PRM_REFERENCE references[SYSL_PRM_REFERENCE_COUNT];

/* The text the keyword parsing last parsed or failed on, always terminated. */
#define SYSL_PRM_LAST_ERROR_SIZE 1024
extern char last_parse_error[SYSL_PRM_LAST_ERROR_SIZE];
/* The text returned for an id that has no row. */
extern const char sysparam_invalid[];

/* Field access on a local copy of an area. */
int nsp_get_value_camfw(SYSL_PRM_PID pid, uint32_t* rdata, const SYSL_PRM_CAMFW_PARAM* camParam);
int nsp_get_value_corefw(SYSL_PRM_PID pid, uint32_t* rdata, const SYSL_PRM_COREFW_PARAM* coreParam);
int nsp_set_value_camfw(SYSL_PRM_PID pid, uint32_t value, SYSL_PRM_CAMFW_PARAM* camParam);
/* The values a field of an area holds whole, for front ends that refuse what a write would cut:
 * 0 to *max, or for a flag parameter (*flag set) 0 and *max, its bit. SYSL_PRM_E_NOTFOUND for an
 * id the area does not hold, SYSL_PRM_E_READONLY for VERSION. core: nonzero for the core area. */
int nsp_field_limit(int core, SYSL_PRM_PID pid, uint32_t* max, int* flag);
int nsp_set_value_corefw(SYSL_PRM_PID pid, uint32_t value, SYSL_PRM_COREFW_PARAM* coreParam);

/* Whole-area transfers between shared memory and a buffer of ph->size bytes. */
int nsp_load_from_memory(const SYSL_PRM_HEADER* ph, void* dest);
int nsp_save_to_memory(const SYSL_PRM_HEADER* ph, const void* src);
void nsp_init_file_header_corefw(SYSL_PRM_HEADER* ph);
void nsp_init_file_header_camfw(SYSL_PRM_HEADER* ph);
/* 1 when an SD card block device exists, else 0. */
int nsp_detect_sdcard(void);

/* Parameter files. dest of nsp_load_from_file holds SYSL_PRM_CAMFW_SIZE bytes. */
int nsp_check_format(const char* fmt);
int nsp_load_from_file(const char* filename, SYSL_PRM_HEADER* ph, void* dest);
int nsp_save_to_file(const char* filename, const SYSL_PRM_HEADER* ph, const void* ptr);
void nsp_set_current_date(SYSL_PRM_HEADER* ph);
int nsp_show_corefw(const SYSL_PRM_COREFW_PARAM* coreParam, const char* fmt);
int nsp_show_camfw(const SYSL_PRM_CAMFW_PARAM* camParam, const char* fmt);

#ifdef __cplusplus
}
#endif

#endif
