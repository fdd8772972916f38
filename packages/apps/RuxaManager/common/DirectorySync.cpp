#include "DirectorySync.h"

#include <fcntl.h>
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

}  // namespace tolvek
