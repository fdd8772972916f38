/*
 * Reads a descriptor or a regular file into a string in pieces, giving up once a size limit would
 * be passed.
 */
#include "RuxacfgFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RuxaResources.h"

namespace tolvek {

bool ruxacfgReadAll(int fd, size_t limit, std::string& out) {
    out.clear();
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
        // Tested before the append, so out never exceeds limit; on failure it can still hold the
        // earlier pieces.
        if (out.size() + static_cast<size_t>(n) > limit) {
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

bool ruxacfgReadFile(const char* path, size_t limit, std::string& out) {
    // O_NONBLOCK keeps open from waiting on a FIFO without a writer; the type is then checked on
    // the descriptor that is read.
    FdHolder fd(open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return ruxacfgReadAll(fd.get(), limit, out);
}

}  // namespace tolvek
