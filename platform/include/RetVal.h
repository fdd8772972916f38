// Result codes shared by the platform libraries and the tools built on them.
#ifndef TOLVEK_RETVAL_H
#define TOLVEK_RETVAL_H

#include <stdint.h>

// Gives the platform calls one signed 32-bit result type, with zero for success and a negative
// value for each failure code defined here.
typedef int32_t retval_t;

#define RV_OK ((retval_t)0)
// The failure codes run down without a gap from 0xF8000100 to 0xF80000E9. The cast matters: the
// bare literal is unsigned, so widened to 64 bits it would be 4160749824, while the cast value
// stays -134217472 and still equals a widened retval_t.
#define RV_UNKNOWN ((retval_t)0xF8000100)
#define RV_INVALID_PARAM ((retval_t)0xF80000FF)
#define RV_INVALID_OPERATION ((retval_t)0xF80000FE)
#define RV_INVALID_VALUE ((retval_t)0xF80000FD)
#define RV_INVALID_TYPE ((retval_t)0xF80000FC)
#define RV_INVALID_OBJECT ((retval_t)0xF80000FB)
#define RV_INVALID_INDEX ((retval_t)0xF80000FA)
#define RV_OUT_OF_MEMORY ((retval_t)0xF80000F9)
#define RV_NOT_FOUND ((retval_t)0xF80000F8)
#define RV_NOT_INITIALIZED ((retval_t)0xF80000F7)
#define RV_PERMISSION_DENIED ((retval_t)0xF80000F6)
#define RV_EXIST ((retval_t)0xF80000F5)
#define RV_TIMEOUT ((retval_t)0xF80000F4)
#define RV_IO_ERROR ((retval_t)0xF80000F3)
#define RV_RECORD_CHANNEL_BUSY ((retval_t)0xF80000F2)
#define RV_RECORD_RESOURCE_LIMIT ((retval_t)0xF80000F1)
#define RV_RECORD_INVALID_PATH ((retval_t)0xF80000F0)
#define RV_RECORD_IO_ERROR ((retval_t)0xF80000EF)
#define RV_RECORD_NOSPACE ((retval_t)0xF80000EE)
#define RV_RECORD_LOW_PRIORITY ((retval_t)0xF80000ED)
#define RV_CHANNLE_NOT_OPEN ((retval_t)0xF80000EC)
#define RV_DIS_NOT_OPEN ((retval_t)0xF80000EB)
#define RV_TV_UNKNOWN_MODE ((retval_t)0xF80000EA)
#define RV_TV_CHANNEL_CLOSE ((retval_t)0xF80000E9)

#endif
