// Lost output is a failure: standard output that remembers why a write failed, so that a tool
// can end with "TOOL: write error: REASON" and exit status 1. Header-only, for the tools' mains.
#ifndef TOLVEK_UTIL_OUTPUT_CHECK_H
#define TOLVEK_UTIL_OUTPUT_CHECK_H

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "FullIo.h"

namespace tolvek {

namespace output_detail {

// The first write error of standard output; the stream itself keeps only a flag.
inline int& firstError() {
    static int error = 0;
    return error;
}

inline ssize_t writeOut(void*, const char* buf, size_t size) {
    if (firstError() != 0) {
        errno = firstError();
        return -1;
    }
    if (!writeAll(STDOUT_FILENO, buf, size)) {
        firstError() = errno;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

}  // namespace output_detail

// Call first in main. A standard descriptor that is closed gets /dev/null, so that no file the
// run opens can take its number and receive output or be read as input; output to a standard
// output that was closed counts as lost. Standard output becomes a stream that records the
// reason of its first failed write.
inline void watchStandardOutput() {
    bool outClosed = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
            outClosed = outClosed || fd == STDOUT_FILENO;
        }
    }
    if (outClosed) {
        output_detail::firstError() = EBADF;
    }
    cookie_io_functions_t io = {nullptr, output_detail::writeOut, nullptr, nullptr};
    FILE* out = fopencookie(nullptr, "w", io);
    if (out != nullptr) {
        setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
        stdout = out;
    }
}

// Call last: flushes standard output; when anything written to it was lost, writes
// "TOOL: write error: REASON" on standard error and returns false.
inline bool standardOutputWritten(const char* tool) {
    int flushed = fflush(stdout);
    int error = output_detail::firstError();
    if (flushed == 0 && !ferror(stdout)) {
        return true;
    }
    fprintf(stderr, "%s: write error: %s\n", tool, strerror(error != 0 ? error : EIO));
    fflush(stderr);
    return false;
}

}  // namespace tolvek

#endif
