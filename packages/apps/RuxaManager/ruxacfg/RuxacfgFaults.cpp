#include "RuxacfgFaults.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace tolvek {

std::string ruxacfgCode(retval_t ret) {
    char text[16];
    snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(ret));
    return text;
}

std::string ruxacfgWhy(int err, retval_t ret) {
    if (err == 0) {
        return " (" + ruxacfgCode(ret) + ")";
    }
    // Files are opened only when they are regular files; anything else is refused as EINVAL.
    const char* reason = err == EINVAL ? "not a regular file" : strerror(err);
    return std::string(": ") + reason + " (" + ruxacfgCode(ret) + ")";
}

}  // namespace tolvek
