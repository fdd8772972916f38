// Platform log and middleware error number.
#ifndef TOLVEK_LOG_H
#define TOLVEK_LOG_H

#include <stdint.h>

extern "C" {
// Set by the platform libraries when one of their operations fails.
extern int32_t tolvek_mw_errno;

int LogPrint(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
}

#endif
