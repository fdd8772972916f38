/*
 * Sits between the code under test and fsync: __wrap_fsync hands each descriptor to recordFlush,
 * which stores the file's identity and the watched path's current inode in the live recorder, then
 * lets the real fsync run or reports a failure. The two find each other through one file-level
 * pointer that the constructor sets and the destructor clears, so with no recorder alive flushes
 * go straight through.
 */
#include "FsyncRecorder.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_fsync(int fd);  // NOLINT(bugprone-reserved-identifier)

namespace ruxatest {

namespace {
FsyncRecorder* active = nullptr;
}  // namespace

FsyncRecorder::FsyncRecorder(const std::string& watchedPath) : mWatched(watchedPath) {
    active = this;
}

FsyncRecorder::~FsyncRecorder() {
    active = nullptr;
}

bool FsyncRecorder::flushed(const struct stat& what, ino_t watchedIno) const {
    for (const FlushRecord& f : mFlushes) {
        if (f.dev == what.st_dev && f.ino == what.st_ino && f.directory == S_ISDIR(what.st_mode) &&
            f.watchedIno == watchedIno) {
            return true;
        }
    }
    return false;
}

// Notes the flush of `fd`; -1 (errno EIO) when the recorder says it fails, else 0.
int recordFlush(int fd) {
    FsyncRecorder* r = active;
    struct stat st;
    if (r == nullptr || fstat(fd, &st) != 0) {
        return 0;
    }
    FlushRecord record{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), 0};
    struct stat watched;
    if (!r->mWatched.empty() && stat(r->mWatched.c_str(), &watched) == 0) {
        record.watchedIno = watched.st_ino;
    }
    r->mFlushes.push_back(record);
    // The record is already stored here, so a flush that is made to fail still counts in
    // flushed().
    if (r->mFailFiles && S_ISREG(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace ruxatest

extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
    if (ruxatest::recordFlush(fd) != 0) {
        return -1;
    }
    return __real_fsync(fd);
}
