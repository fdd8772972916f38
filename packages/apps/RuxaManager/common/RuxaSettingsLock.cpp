#include "RuxaSettingsLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CameraPath.h"
#include "RuxaAppDefs.h"

namespace tolvek {

RuxaSettingsLock::RuxaSettingsLock() : mFd(-1), mLocked(false) {
    LocalPath path(RUXA_LOCK_FILE);
    if (path.c_str() == nullptr) {
        return;
    }
    mFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mFd < 0) {
        return;
    }
    int r;
    do {
        r = flock(mFd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    mLocked = (r == 0);
}

RuxaSettingsLock::~RuxaSettingsLock() {
    if (mFd >= 0) {
        close(mFd);  // drops the lock
    }
}

}  // namespace tolvek
