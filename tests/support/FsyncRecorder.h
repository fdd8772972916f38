// Watches the flushes (fsync) of code under test: which files and folders were flushed, in which
// order relative to a rename, and makes chosen flushes fail. Only for a test binary linked with
// --wrap=fsync (tests/CMakeLists.txt), so that every fsync of the product code comes through here.
#ifndef RUXA_TEST_FSYNC_RECORDER_H
#define RUXA_TEST_FSYNC_RECORDER_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace ruxatest {

struct FlushRecord {
    dev_t dev;
    ino_t ino;
    bool directory;
    // Inode that the watched path named when the flush was made (0 when it named nothing).
    ino_t watchedIno;
};

// Records while it lives; only one at a time.
class FsyncRecorder {
  public:
    // `watchedPath`: a host path whose inode is noted at every flush (the destination of a
    // rename, say), so that a test can tell a flush before the rename from one after it.
    explicit FsyncRecorder(const std::string& watchedPath = "");
    ~FsyncRecorder();
    FsyncRecorder(const FsyncRecorder&) = delete;
    FsyncRecorder& operator=(const FsyncRecorder&) = delete;

    // From now on every flush of a regular file fails with EIO (folders still flush).
    void failFileFlushes() { mFailFiles = true; }

    const std::vector<FlushRecord>& flushes() const { return mFlushes; }
    // Was the file or folder `what` (as stat gave it) flushed while the watched path named the
    // inode `watchedIno`? The new file before its rename: watchedIno is the old file's inode;
    // the folder after it: the new file's.
    bool flushed(const struct stat& what, ino_t watchedIno) const;

  private:
    friend int recordFlush(int fd);
    std::string mWatched;
    bool mFailFiles = false;
    std::vector<FlushRecord> mFlushes;
};

}  // namespace ruxatest

#endif
