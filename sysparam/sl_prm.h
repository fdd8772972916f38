/* System parameter store: the boot and configuration parameters that the camera's core firmware
 * and camera firmware keep in memory shared with Linux, their keyword texts, and parameter files.
 *
 * Plain C interface. Every function opens, uses and closes what it needs; nothing has to be
 * initialised first. The returned texts and the parse-error buffer are process-wide: the store
 * is for one thread of a process at a time. */
#ifndef SYSPARAM_SL_PRM_H
#define SYSPARAM_SL_PRM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit signed enumeration. C++ is told so, since callers hand over ids outside the named
 * ones (they are refused, not undefined). */
#ifdef __cplusplus
#define SYSL_PRM_PID_BASE : int32_t
#else
#define SYSL_PRM_PID_BASE
#endif

/* Parameter ids. 0 to 25 live in the camera-firmware area, 27 to 128 in the core-firmware area;
 * MEDIA (26) is answered by probing for an SD card. */
typedef enum SYSL_PRM_PID SYSL_PRM_PID_BASE {
    SYSL_PRM_PID_INVALID = -1,
    SYSL_PRM_PID_CAM_MODE = 0,
    SYSL_PRM_PID_SENS_SYSTEM = 1,
    SYSL_PRM_PID_VIDEO_SIZE = 2,
    SYSL_PRM_PID_SENS_MODE = 3,
    SYSL_PRM_PID_WDMODE = 4,
    SYSL_PRM_PID_SENS_BIT = 5,
    SYSL_PRM_PID_VIDEO_FRAME = 6,
    SYSL_PRM_PID_VIDEO_IF = 7,
    SYSL_PRM_PID_VIDEO_SYNC = 8,
    SYSL_PRM_PID_VIDEO_RANGE = 9,
    SYSL_PRM_PID_EVR_TYPE = 10,
    SYSL_PRM_PID_SYSMIRIS = 11,
    SYSL_PRM_PID_VRAM_BANDWIDTH = 12,
    SYSL_PRM_PID_PLL2_CLK = 13,
    SYSL_PRM_PID_UART_BAUDRATE = 14,
    SYSL_PRM_PID_SSP_TIMER = 15,
    SYSL_PRM_PID_ADDRESS_TILING_SEL = 16,
    SYSL_PRM_PID_POSTCAP_A_SOFT = 17,
    SYSL_PRM_PID_POSTCAP_B_SOFT = 18,
    SYSL_PRM_PID_POSTCAP_A_HARD = 19,
    SYSL_PRM_PID_POSTCAP_B_HARD = 20,
    SYSL_PRM_PID_POSTCAP_A_SOFT_ROT = 21,
    SYSL_PRM_PID_POSTCAP_B_SOFT_ROT = 22,
    SYSL_PRM_PID_POSTCAP_A_HARD_ROT = 23,
    SYSL_PRM_PID_POSTCAP_B_HARD_ROT = 24,
    SYSL_PRM_PID_POSTCAP_C = 25,
    SYSL_PRM_PID_MEDIA = 26,
    SYSL_PRM_PID_BOOTTYPE = 27,
    SYSL_PRM_PID_RESPONSECODE = 28,
    SYSL_PRM_PID_ENABLE_ROTATION = 29,
    SYSL_PRM_PID_ASSERTINFO = 30,
    SYSL_PRM_PID_VERSION = 31,
    SYSL_PRM_PID_DDR1_SIZE = 32,
    SYSL_PRM_PID_DDR0_SIZE = 33,
    SYSL_PRM_PID_DDR0_PROTECT = 34,
    SYSL_PRM_PID_LINUX_ADR = 35,
    SYSL_PRM_PID_LINUX_SIZE = 36,
    SYSL_PRM_PID_LOG = 37,
    SYSL_PRM_PID_TRACE = 38,
    SYSL_PRM_PID_LOG_ADR = 39,
    SYSL_PRM_PID_LOG_SIZE = 40,
    SYSL_PRM_PID_TRACE_ADR = 41,
    SYSL_PRM_PID_TRACE_SIZE = 42,
    SYSL_PRM_PID_UART_SSP_SEL = 43,
    SYSL_PRM_PID_DEBUG_GPIO = 44,
    SYSL_PRM_PID_CAM_SIOBUSY = 45,
    SYSL_PRM_PID_CAM_DAYNIGHT = 46,
    SYSL_PRM_PID_CAM_SSP = 47,
    SYSL_PRM_PID_VIDEO_TRIGGER = 48,
    SYSL_PRM_PID_VOUT_FORMAT = 49,
    SYSL_PRM_PID_VOUT_MUTE = 50,
    SYSL_PRM_PID_VOUT_THREAD = 51,
    SYSL_PRM_PID_VOUT_STABI = 52,
    SYSL_PRM_PID_MUTE_COLOR = 53,
    SYSL_PRM_PID_VOUT_CLOCK = 54,
    SYSL_PRM_PID_VOUT_ASPECT = 55,
    SYSL_PRM_PID_VIDEO_VOUT_COLOR = 56,
    SYSL_PRM_PID_STARTUP_OSD = 57,
    SYSL_PRM_PID_STARTUP_MASK = 58,
    SYSL_PRM_PID_STARTUP_VIDEO_OTHER = 59,
    SYSL_PRM_PID_PALETTE_ADR = 60,
    SYSL_PRM_PID_OSD_ADR = 61,
    SYSL_PRM_PID_MASK_ADR = 62,
    SYSL_PRM_PID_VIDEO_INVERT = 63,
    SYSL_PRM_PID_VIDEO_COLOR = 64,
    SYSL_PRM_PID_STABI_MIN_FACTOR = 65,
    SYSL_PRM_PID_AUDIO = 66,
    SYSL_PRM_PID_I2S_MODE = 67,
    SYSL_PRM_PID_I2S_FORMAT = 68,
    SYSL_PRM_PID_I2S_BCK = 69,
    SYSL_PRM_PID_RAWIMG0_ADR = 70,
    SYSL_PRM_PID_RAWIMG0_SIZE = 71,
    SYSL_PRM_PID_RAWIMG1_ADR = 72,
    SYSL_PRM_PID_RAWIMG1_SIZE = 73,
    SYSL_PRM_PID_RAWIMG2_ADR = 74,
    SYSL_PRM_PID_RAWIMG2_SIZE = 75,
    SYSL_PRM_PID_RAWIMG3_ADR = 76,
    SYSL_PRM_PID_RAWIMG3_SIZE = 77,
    SYSL_PRM_PID_SUBDS0_ADR = 78,
    SYSL_PRM_PID_SUBDS0_SIZE = 79,
    SYSL_PRM_PID_SUBDS1_ADR = 80,
    SYSL_PRM_PID_SUBDS1_SIZE = 81,
    SYSL_PRM_PID_SUBDS2_ADR = 82,
    SYSL_PRM_PID_SUBDS2_SIZE = 83,
    SYSL_PRM_PID_SUBDS3_ADR = 84,
    SYSL_PRM_PID_SUBDS3_SIZE = 85,
    SYSL_PRM_PID_THREAD0_PICT0_ADR = 86,
    SYSL_PRM_PID_THREAD0_PICT0_SIZE = 87,
    SYSL_PRM_PID_THREAD0_PICT1_ADR = 88,
    SYSL_PRM_PID_THREAD0_PICT1_SIZE = 89,
    SYSL_PRM_PID_THREAD0_PICT2_ADR = 90,
    SYSL_PRM_PID_THREAD0_PICT2_SIZE = 91,
    SYSL_PRM_PID_THREAD0_PICT3_ADR = 92,
    SYSL_PRM_PID_THREAD0_PICT3_SIZE = 93,
    SYSL_PRM_PID_THREAD1_PICT0_ADR = 94,
    SYSL_PRM_PID_THREAD1_PICT0_SIZE = 95,
    SYSL_PRM_PID_THREAD1_PICT1_ADR = 96,
    SYSL_PRM_PID_THREAD1_PICT1_SIZE = 97,
    SYSL_PRM_PID_THREAD1_PICT2_ADR = 98,
    SYSL_PRM_PID_THREAD1_PICT2_SIZE = 99,
    SYSL_PRM_PID_THREAD1_PICT3_ADR = 100,
    SYSL_PRM_PID_THREAD1_PICT3_SIZE = 101,
    SYSL_PRM_PID_THREAD2_PICT0_ADR = 102,
    SYSL_PRM_PID_THREAD2_PICT0_SIZE = 103,
    SYSL_PRM_PID_THREAD2_PICT1_ADR = 104,
    SYSL_PRM_PID_THREAD2_PICT1_SIZE = 105,
    SYSL_PRM_PID_THREAD2_PICT2_ADR = 106,
    SYSL_PRM_PID_THREAD2_PICT2_SIZE = 107,
    SYSL_PRM_PID_THREAD2_PICT3_ADR = 108,
    SYSL_PRM_PID_THREAD2_PICT3_SIZE = 109,
    SYSL_PRM_PID_THREAD3_PICT0_ADR = 110,
    SYSL_PRM_PID_THREAD3_PICT0_SIZE = 111,
    SYSL_PRM_PID_THREAD3_PICT1_ADR = 112,
    SYSL_PRM_PID_THREAD3_PICT1_SIZE = 113,
    SYSL_PRM_PID_THREAD3_PICT2_ADR = 114,
    SYSL_PRM_PID_THREAD3_PICT2_SIZE = 115,
    SYSL_PRM_PID_THREAD3_PICT3_ADR = 116,
    SYSL_PRM_PID_THREAD3_PICT3_SIZE = 117,
    SYSL_PRM_PID_CAMIPC_ADR = 118,
    SYSL_PRM_PID_CAMIPC_SIZE = 119,
    SYSL_PRM_PID_WD3DNR_ADR = 120,
    SYSL_PRM_PID_WD3DNR_SIZE = 121,
    SYSL_PRM_PID_ARTD_ADR = 122,
    SYSL_PRM_PID_ARTD_SIZE = 123,
    SYSL_PRM_PID_STABIINFO_ADR = 124,
    SYSL_PRM_PID_STABIINFO_SIZE = 125,
    SYSL_PRM_PID_CAMINFO_ADR = 126,
    SYSL_PRM_PID_CAMINFO_SIZE = 127,
    SYSL_PRM_PID_CPU3_BOOT_TIMEOUT = 128,
    SYSL_PRM_PID_CAMERA_START = 0,
    SYSL_PRM_PID_CAMERA_END = 25,
    SYSL_PRM_PID_COREFW_START = 27,
    SYSL_PRM_PID_COREFW_END = 128
} SYSL_PRM_PID;

/* Result codes. After SYSL_PRM_E_OPEN and SYSL_PRM_E_WRITE, errno holds the system's reason. */
#define SYSL_PRM_OK 0
#define SYSL_PRM_E_NULLPTR ((int)0x84020001u)
#define SYSL_PRM_E_SHMEM ((int)0x84020002u)
#define SYSL_PRM_E_LINUX ((int)0x84020003u)
#define SYSL_PRM_E_OPEN ((int)0x84020004u)
#define SYSL_PRM_E_WRONGFILE ((int)0x84020005u)
#define SYSL_PRM_E_WRITE ((int)0x84020006u)
#define SYSL_PRM_E_NOTFOUND ((int)0x84020007u)
#define SYSL_PRM_E_READONLY ((int)0x84020008u)
#define SYSL_PRM_E_KEYWORD ((int)0x84020009u)
#define SYSL_PRM_E_EXCLUSIVE ((int)0x8402000Au)
#define SYSL_PRM_E_FORMAT ((int)0x8402000Bu)

/* The two parameter areas in physical memory. */
#define SYSL_PRM_COREFW_PHYADR 0x60000000u
#define SYSL_PRM_COREFW_SIZE 0x300u
#define SYSL_PRM_CAMFW_PHYADR 0x60001000u
#define SYSL_PRM_CAMFW_SIZE 0x8000u

/* Four-character codes of the areas and of their parameter files ("COPA", "CAPA"). */
extern const char* const fourCC_COPA;
extern const char* const fourCC_CAPA;

/* Describes an area for a memory transfer; also the header of a parameter file. All numbers are
 * little-endian. */
typedef struct SYSL_PRM_HEADER {
    char fourcc[4]; /* "COPA" or "CAPA", not terminated */
    uint8_t reserved0[12];
    char date[32]; /* "YYYY/MM/DD HH:MM" of a saved edit, else all zero */
    uint8_t reserved1[32];
    uint32_t phyadr; /* physical address of the area */
    uint32_t size;   /* bytes of the area */
    uint8_t reserved2[40];
} SYSL_PRM_HEADER;

/* The camera-firmware area. Bytes past the parameters are carried unchanged. */
typedef struct SYSL_PRM_CAMFW_PARAM {
    uint8_t cam_mode;
    uint8_t sens_system;
    uint8_t video_size;
    uint8_t sens_mode;
    uint8_t wdmode;
    uint8_t sens_bit;
    uint8_t video_frame;
    uint8_t video_if;
    uint8_t video_sync;
    uint8_t video_range;
    uint8_t evr_type;
    uint8_t sysmiris;
    uint32_t vram_bandwidth;
    uint8_t pll2_clk;
    uint8_t uart_baudrate;
    uint16_t ssp_timer;
    uint8_t address_tiling_sel;
    uint8_t postcap_a_soft;
    uint8_t postcap_b_soft;
    uint8_t postcap_a_hard;
    uint8_t postcap_b_hard;
    uint8_t postcap_a_soft_rot;
    uint8_t postcap_b_soft_rot;
    uint8_t postcap_a_hard_rot;
    uint8_t postcap_b_hard_rot;
    uint8_t postcap_c;
    uint8_t reserved[32738];
} SYSL_PRM_CAMFW_PARAM;

/* The core-firmware area. The reserved ranges are carried unchanged. */
typedef struct SYSL_PRM_COREFW_PARAM {
    uint32_t boottype;
    uint32_t responsecode;
    uint32_t enable_rotation;
    uint8_t reserved0[4];
    uint32_t assertinfo;
    uint8_t reserved1[12];
    char version[32]; /* text written by the core firmware; read only */
    uint8_t ddr1_size;
    uint8_t reserved2[3];
    uint32_t ddr0_size;
    uint32_t ddr0_protect;
    uint32_t linux_adr;
    uint32_t linux_size;
    uint8_t reserved3[12];
    uint32_t log_trace; /* bit 0 LOG, bit 1 TRACE */
    uint32_t log_adr;
    uint32_t log_size;
    uint32_t trace_adr;
    uint32_t trace_size;
    uint8_t reserved4[12];
    uint8_t uart_ssp_sel;
    uint8_t debug_gpio;
    uint8_t cam_siobusy;
    uint8_t cam_daynight;
    uint32_t cam_ssp;
    uint8_t video_trigger;
    uint8_t reserved5[23];
    uint8_t vout_format;
    uint8_t vout_mute;
    uint8_t vout_thread;
    uint8_t vout_stabi;
    uint32_t mute_color;
    uint8_t vout_clock;
    uint8_t vout_aspect;
    uint8_t video_vout_color;
    uint8_t reserved6;
    uint32_t startup; /* bit 0 STARTUP_OSD, bit 1 STARTUP_MASK, bit 2 STARTUP_VIDEO_OTHER */
    uint32_t palette_adr;
    uint32_t osd_adr;
    uint32_t mask_adr;
    uint8_t video_invert;
    uint8_t video_color;
    uint16_t stabi_min_factor;
    uint8_t audio;
    uint8_t i2s_mode;
    uint8_t i2s_format;
    uint8_t i2s_bck;
    uint8_t reserved7[28];
    uint32_t buffers[58]; /* RAWIMG0_ADR (70) to CAMINFO_SIZE (127), in id order */
    uint8_t reserved8[56];
    uint32_t cpu3_boot_timeout;
    uint8_t reserved9[252];
} SYSL_PRM_COREFW_PARAM;

/* One parameter change for the edit operations. */
typedef struct SYSL_PRM_RECORDPAIR {
    SYSL_PRM_PID pid;
    uint32_t value;
} SYSL_PRM_RECORDPAIR;

/* --- Values in shared memory --- */

/* Reads one parameter; the value is zero-extended, a bit parameter keeps its bit in place. */
int sc_sysl_prm_get(SYSL_PRM_PID pid, uint32_t* rdata);
/* Applies the pairs to the area in order and writes it back only when every pair applied. */
int sc_sysl_prm_edit_corefw(const SYSL_PRM_RECORDPAIR* pairs, int count);
int sc_sysl_prm_edit_camfw(const SYSL_PRM_RECORDPAIR* pairs, int count);
/* Message of a result code, or NULL for a code that is not one of the store's. */
const char* sc_sysl_prm_strerror(int code);
/* The text that the keyword parsing last parsed or failed on. */
const char* sc_sysl_prm_last_error(void);

/* --- The map device --- */

/* Opens the device and learns the physical address at which its mapping starts; negative on
 * failure (-14 when the device cannot be opened), and then nothing stays open. */
int sysparam_map_open(void);
/* Maps size bytes of physical memory at phyadr, shared; NULL on failure. */
void* sysparam_map_mmap(uint32_t phyadr, size_t size);
int sysparam_map_unmmap(void* map, size_t size);
int sysparam_map_close(void);
void sysparam_map_read(const void* map, void* dest, size_t offset, size_t length);
void sysparam_map_write(void* map, const void* src, size_t offset, size_t length);

/* --- Keywords and value texts --- */

/* Keyword of an id, or "INVALID". */
const char* sc_sysl_prm_keystring(SYSL_PRM_PID pid);
/* Code of a value name of the id. name and value must not be NULL. */
int sc_sysl_prm_valueid(SYSL_PRM_PID pid, const char* name, uint32_t* value);
/* Name of a code, "0x%08X" for a numeric parameter, or "" for a code without a name. */
const char* sc_sysl_prm_valuestring(SYSL_PRM_PID pid, uint32_t code);
/* Text form of a stored value, composite parameters included; "INVALID" for an unknown id. */
const char* sc_sysl_prm_get_string(SYSL_PRM_PID pid, uint32_t value);
/* Turns a keyword and a value text (a number that fits in 32 bits, or value names) into an edit
 * pair. text is split in place. On failure pair->pid is SYSL_PRM_PID_INVALID. */
int sc_sysl_prm_get_recordpair(const char* key, char* text, SYSL_PRM_RECORDPAIR* pair);

/* --- Parameter files, show and edit --- */

int sc_sysl_prm_copy_corefw_to_file(const char* filename);
int sc_sysl_prm_copy_camfw_to_file(const char* filename);
int sc_sysl_prm_copy_corefw_from_file(const char* filename);
int sc_sysl_prm_copy_camfw_from_file(const char* filename);
int sc_sysl_prm_copy_file(const char* src, const char* dst);
/* 0 for a "CAPA" file, 1 for a "COPA" file, -1 otherwise (not a result code). */
int sc_sysl_prm_file_format(const char* path);
int sc_sysl_prm_edit_corefw_file(const char* filename, const SYSL_PRM_RECORDPAIR* pairs, int count);
int sc_sysl_prm_edit_camfw_file(const char* filename, const SYSL_PRM_RECORDPAIR* pairs, int count);
/* Print every parameter through fmt, which takes the keyword and the value text and may hold
 * at most two "%s" and any number of "%%". */
int sc_sysl_prm_show_corefw(const char* fmt);
int sc_sysl_prm_show_camfw(const char* fmt);
int sc_sysl_prm_show_corefw_file(const char* filename, const char* fmt);
int sc_sysl_prm_show_camfw_file(const char* filename, const char* fmt);
int sc_sysl_prm_show_media(const char* fmt);

#ifdef __cplusplus
}
#endif

#endif
