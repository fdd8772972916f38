#include "DirectorySync.h"

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

namespace tolvek {

bool syncDirectory(const char* localDir) {
    int fd = open(localDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool flushed = fsync(fd) == 0;
    // A failed close after a good flush loses nothing: only the flush decides.
    close(fd);
    return flushed;
}

bool syncDirectoryOf(const char* localPath) {
    const char* slash = strrchr(localPath, '/');
    if (slash == nullptr) {
        return syncDirectory(".");
    }
    char dir[PATH_MAX];
    size_t len = static_cast<size_t>(slash - localPath) + 1;
    if (len >= sizeof dir) {
        return false;
    }
    memcpy(dir, localPath, len);
    dir[len] = '\0';
    return syncDirectory(dir);
}

}  // namespace tolvek
