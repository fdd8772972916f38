// Platform log and middleware error number.
#include "Log.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "TraceScript.h"

extern "C" {

int32_t tolvek_mw_errno = 0;

int LogPrint(int level, const char* tag, const char* format, ...) {
    traceplat::Line line;
    line.printf("LogPrint %d ", level).quoted(tag).text(" ");
    if (!format) {
        line.text("null");
        traceplat::trace(line);
        return -1;
    }
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* message = length < 0 ? nullptr : static_cast<char*>(malloc(length + 1u));
    if (message) {
        vsnprintf(message, length + 1u, format, again);
    }
    va_end(again);
    int result = -1;
    if (message) {
        // One entry a line: the newline that ends most messages is not part of the text.
        const size_t end = strlen(message);
        if (end > 0 && message[end - 1] == '\n') {
            message[end - 1] = '\0';
        }
        line.quoted(message);
        result = 0;
    } else {
        line.text("?");  // the text could not be formatted
    }
    traceplat::trace(line);
    free(message);
    return result;
}

}  // extern "C"
