// The range test that every setter runs on its argument before it reads anything.
#ifndef TOLVEK_RUXA_APP_RANGE_H
#define TOLVEK_RUXA_APP_RANGE_H

#include <stdint.h>

#include "RetVal.h"
#include "utils/String.h"

namespace tolvek {

constexpr const char RUXA_OUT_OF_RANGE_TEXT[] =
    " error, the input value is out of range, please refer to help information!";

// RV_OK when low <= value <= high. Every argument (signed or unsigned 32-bit) widens exactly
// to 64 bits, so one comparison serves both kinds. Otherwise the refusal words go to retInfo.
inline retval_t checkRange(int64_t value, int64_t low, int64_t high, String& retInfo) {
    if (value < low || value > high) {
        retInfo.append(RUXA_OUT_OF_RANGE_TEXT);
        return RV_INVALID_VALUE;
    }
    return RV_OK;
}

}  // namespace tolvek

#endif
