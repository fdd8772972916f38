// Reads and writes that take interrupted calls and partial transfers in their stride: whole
// reads, exact reads at an offset, whole writes, reads to the end of a file. Shared, header-only,
// by the tools, the parameter library and the stand-ins; no C++ runtime, as C programs link the
// library (a read into a string is a template that only the tools instantiate).
#ifndef TOLVEK_UTIL_FULL_IO_H
#define TOLVEK_UTIL_FULL_IO_H

#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tolvek {

// Reads up to len bytes; fewer only at the end of the file or on an error (errno then tells,
// and is 0 at the end).
inline size_t readFull(int fd, void* buf, size_t len) {
    size_t done = 0;
    errno = 0;
    while (done < len) {
        const ssize_t n = read(fd, static_cast<unsigned char*>(buf) + done, len - done);
        if (n < 0 && errno == EINTR) {
            errno = 0;
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Reads exactly len bytes at offset; false on a short read or an error.
inline bool preadExactly(int fd, void* buf, size_t len, off_t offset) {
    unsigned char* p = static_cast<unsigned char*>(buf);
    while (len > 0) {
        const ssize_t n = pread(fd, p, len, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Writes all len bytes; false on an error (errno tells; EIO for a write that took nothing).
inline bool writeAll(int fd, const void* buf, size_t len) {
    const unsigned char* p = static_cast<const unsigned char*>(buf);
    while (len > 0) {
        const ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Reads to the end of the file into out (a string: clear, reserve, size, append). False on an
// error, or with EFBIG when the file holds more than limit bytes.
template <typename Text>
bool readAll(int fd, size_t limit, Text& out) {
    out.clear();
    // A regular file's size is known: room for it at once, so that the text is held once and
    // never copied while it grows; one more byte to see its end.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<unsigned long long>(st.st_size) > limit) {
            errno = EFBIG;
            return false;
        }
        out.reserve(static_cast<size_t>(st.st_size) + 1);
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (static_cast<size_t>(n) > limit - out.size()) {
            errno = EFBIG;
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace tolvek

#endif
