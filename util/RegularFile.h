// Opening regular files only, never a device or a FIFO at a file's name, and the words for why
// an open failed. Shared, header-only, by the tools, the parameter library and the stand-ins; no
// C++ runtime, as C programs link the library (a read into a string is a template that only the
// tools instantiate).
#ifndef TOLVEK_UTIL_REGULAR_FILE_H
#define TOLVEK_UTIL_REGULAR_FILE_H

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FullIo.h"
#include "UniqueFd.h"

namespace tolvek {

// The words for an errno value of a failed open: openRegular refuses anything but a regular file
// with EINVAL, whose own words ("Invalid argument") would say nothing to a user.
inline const char* openFailureText(int err) {
    return err == EINVAL ? "not a regular file" : strerror(err);
}

// Why the process could not open the few files that one platform call may hold open at once (a
// lock, the file, its folder, a copy): out of descriptors or memory; or 0. The cause of a failed
// platform call that the platform's result code cannot name.
inline int openFault() {
    UniqueFd probes[4];
    for (UniqueFd& probe : probes) {
        probe.reset(open("/", O_PATH | O_CLOEXEC));
        if (!probe.ok()) {
            return errno;
        }
    }
    return 0;
}

// Opens a file to read only when it is a regular file, without ever opening anything else:
// opening a device can act on it (a watchdog is armed by an open, a terminal may become the
// controlling one). The name is resolved once without opening what it names (O_PATH), the type
// is looked at, and that very file is opened through its descriptor, so nothing swapped under the
// name in between is opened. Links are followed unless extraFlags holds O_NOFOLLOW. -1 with errno
// on failure: the system's own reason (ENOENT only for a file that is really absent), ELOOP for a
// link refused, EINVAL for anything not a regular file.
inline int openRegularAt(int dirFd, const char* path, int extraFlags = 0) {
    UniqueFd where(openat(dirFd, path, O_PATH | O_CLOEXEC | (extraFlags & O_NOFOLLOW)));
    struct stat st;
    if (!where.ok() || fstat(where.get(), &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // "/proc/self/fd/N", written by hand: formatting costs more than the open on a small CPU.
    char self[32] = "/proc/self/fd/";
    char digits[12];
    size_t count = 0;
    for (unsigned n = static_cast<unsigned>(where.get()); count == 0 || n != 0; n /= 10) {
        digits[count++] = static_cast<char>('0' + n % 10);
    }
    size_t at = sizeof "/proc/self/fd/" - 1;
    while (count > 0) {
        self[at++] = digits[--count];
    }
    self[at] = '\0';
    int fd = open(self, flags);
    if (fd < 0 && errno == ENOENT) {
        // No /proc: the name once more, and only the file that was looked at is kept.
        fd = openat(dirFd, path, flags | extraFlags);
        struct stat again;
        if (fd >= 0 &&
            (fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)) {
            ::close(fd);
            errno = EAGAIN;
            return -1;
        }
    }
    return fd;
}

inline int openRegular(const char* path, int extraFlags = 0) {
    return openRegularAt(AT_FDCWD, path, extraFlags);
}

// Reads a whole regular file of at most limit bytes into out (a string); false with errno
// otherwise.
template <typename Text>
bool readRegularFile(const char* path, size_t limit, Text& out, int extraFlags = 0) {
    UniqueFd fd(openRegular(path, extraFlags));
    return fd.ok() && readAll(fd.get(), limit, out);
}

}  // namespace tolvek

#endif
