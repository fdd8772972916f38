// Lost output is a failure: standard output that remembers why a write failed, so that a tool
// can end with "TOOL: write error: REASON" and exit status 1. Header-only, for the tools' mains.
#ifndef TOLVEK_UTIL_OUTPUT_CHECK_H
#define TOLVEK_UTIL_OUTPUT_CHECK_H

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FullIo.h"

namespace tolvek {

namespace output_detail {

// The first write error of standard output; the stream itself keeps only a flag.
inline int& firstError() {
    static int error = 0;
    return error;
}

// What a run printed while it held a lock that others wait for, in the order it was printed,
// standard output's and standard error's pieces apart; null while nothing is held.
struct HeldPiece {
    int fd;
    std::string bytes;
};
inline std::vector<HeldPiece>*& held() {
    static std::vector<HeldPiece>* pieces = nullptr;
    return pieces;
}
inline bool& watching() {
    static bool on = false;
    return on;
}
// Whether output kept while a lock was held failed to reach standard output when written.
inline bool& heldLost() {
    static bool lost = false;
    return lost;
}

inline void keep(int fd, const char* buf, size_t size) {
    std::vector<HeldPiece>& pieces = *held();
    if (pieces.empty() || pieces.back().fd != fd) {
        pieces.push_back(HeldPiece{fd, std::string()});
    }
    pieces.back().bytes.append(buf, size);
}

inline ssize_t writeErr(void*, const char* buf, size_t size) {
    if (held() != nullptr) {
        keep(STDERR_FILENO, buf, size);
    } else if (!writeAll(STDERR_FILENO, buf, size)) {
        return -1;
    }
    return static_cast<ssize_t>(size);
}

inline ssize_t writeOut(void*, const char* buf, size_t size) {
    if (held() != nullptr && firstError() == 0) {
        keep(STDOUT_FILENO, buf, size);
        return static_cast<ssize_t>(size);
    }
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
        output_detail::watching() = true;
    }
}

// Keeps what the run prints, on standard output and standard error alike, from hold() until it
// is destroyed, and then writes it in the order it was printed. A run declares it before the
// locks it takes, so that its answer goes out once they are released and a slow or stopped
// reader of the answer never keeps other runs waiting. Only where watchStandardOutput made
// standard output its own stream (a tool's main); elsewhere it holds nothing.
class HeldOutput {
  public:
    HeldOutput() = default;
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;
    ~HeldOutput() { release(); }

    void hold() {
        if (!output_detail::watching() || output_detail::held() != nullptr) {
            return;
        }
        fflush(stdout);
        fflush(stderr);
        cookie_io_functions_t io = {nullptr, output_detail::writeErr, nullptr, nullptr};
        FILE* err = fopencookie(nullptr, "w", io);
        if (err == nullptr) {
            return;  // printed as it goes, as without a lock
        }
        setvbuf(err, nullptr, _IONBF, 0);
        mErr = stderr;
        stderr = err;
        output_detail::held() = &mPieces;
    }

    // Writes what was kept; standard output's first failed write is remembered as any other.
    void release() {
        if (output_detail::held() == nullptr || output_detail::held() != &mPieces) {
            return;
        }
        fflush(stdout);
        fflush(stderr);
        output_detail::held() = nullptr;
        FILE* err = stderr;
        stderr = mErr;
        fclose(err);
        for (const output_detail::HeldPiece& piece : mPieces) {
            if (piece.fd == STDOUT_FILENO) {
                if (output_detail::writeOut(nullptr, piece.bytes.data(), piece.bytes.size()) < 0) {
                    output_detail::heldLost() = true;
                }
            } else {
                (void)writeAll(STDERR_FILENO, piece.bytes.data(), piece.bytes.size());
            }
        }
        mPieces.clear();
    }

  private:
    std::vector<output_detail::HeldPiece> mPieces;
    FILE* mErr = nullptr;
};

// Call last: flushes standard output; when anything written to it was lost, writes
// "TOOL: write error: REASON" on standard error and returns false.
inline bool standardOutputWritten(const char* tool) {
    int flushed = fflush(stdout);
    int error = output_detail::firstError();
    if (flushed == 0 && !ferror(stdout) && !output_detail::heldLost()) {
        return true;
    }
    fprintf(stderr, "%s: write error: %s\n", tool, strerror(error != 0 ? error : EIO));
    fflush(stderr);
    return false;
}

}  // namespace tolvek

#endif
