// Replacing a file whole, so that a reader or a power cut sees the old file or the new one: the
// replace-by-rename writer, the folder flush that makes its rename last, and the clean-up of what
// a killed writer left. Shared, header-only, by the tools, the parameter library and the
// stand-ins; no C++ runtime, as C programs link the library.
#ifndef TOLVEK_UTIL_FILE_REPLACER_H
#define TOLVEK_UTIL_FILE_REPLACER_H

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FullIo.h"
#include "UniqueFd.h"

namespace tolvek {

// Flushes a folder, so that a file created, renamed or removed in it stays so after a power
// cut: the file's own flush does not cover its name. False when it cannot be opened or flushed.
inline bool syncDirectory(const char* dir) {
    UniqueFd fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed close after a good flush loses nothing: only the flush decides.
    return fd.ok() && fsync(fd.get()) == 0;
}

// The folder that holds path, with its trailing "/" ("." for a bare name), into dir; false with
// ENAMETOOLONG when it does not fit.
inline bool folderOf(const char* path, char* dir, size_t size) {
    const char* slash = strrchr(path, '/');
    const size_t len = slash == nullptr ? 1 : static_cast<size_t>(slash - path) + 1;
    if (len >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(dir, slash == nullptr ? "." : path, len);
    dir[len] = '\0';
    return true;
}

// The same for the folder that holds path.
inline bool syncDirectoryOf(const char* path) {
    char dir[PATH_MAX];
    return folderOf(path, dir, sizeof dir) && syncDirectory(dir);
}

// Removes the regular files of a folder that `leftover` names: the temporary files of a writer
// that was killed before it renamed or removed them. Called only by a writer of that naming that
// knows no other is at work (it holds the lock they all take, or the name carries a process that
// is gone). A folder that cannot be read is left as it is: the writer goes on either way.
template <typename Leftover>
void removeLeftovers(const char* dir, Leftover leftover) {
    const int saved = errno;
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
    if (folder == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        errno = saved;
        return;
    }
    while (const struct dirent* entry = readdir(folder)) {
        struct stat st;
        if (leftover(entry->d_name) && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            unlinkat(fd, entry->d_name, 0);
        }
    }
    closedir(folder);
    errno = saved;
}

// Whether name is prefix followed by a mkstemp suffix ("XXXXXX" made unique), and nothing else.
inline bool isUniqueNameOf(const char* name, const char* prefix) {
    const size_t length = strlen(prefix);
    if (strncmp(name, prefix, length) != 0) {
        return false;
    }
    const char* suffix = name + length;
    for (size_t i = 0; i < 6; ++i) {
        const char c = suffix[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return suffix[6] == '\0';
}

// A file that replaces another by rename, so that a reader or a power cut sees the old file or
// the new one, never a part: created exclusively, written, flushed to the medium and closed,
// renamed over its target; the caller then flushes the target's folder. Until the rename the
// file is this object's, and removed on every path.
class FileReplacer {
  public:
    FileReplacer() = default;
    ~FileReplacer() {
        const int saved = errno;
        mFd.reset();
        if (mCreated && !mRenamed) {
            unlink(mName);
        }
        errno = saved;
    }
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // A new file of a unique name made from pattern (which ends in "XXXXXX"), mode 0600.
    bool createUnique(const char* pattern) {
        if (!takeName(pattern)) {
            return false;
        }
        mFd.reset(mkostemp(mName, O_CLOEXEC));
        mCreated = mFd.ok();
        return mCreated;
    }
    // A new file of exactly this name, never one already there: a name left by a crashed
    // writer, or planted, is removed once and the creation tried again (removing a name never
    // touches what a link or a second name points at).
    bool createNamed(const char* name, mode_t mode) {
        if (!takeName(name)) {
            return false;
        }
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        mFd.reset(open(mName, flags, mode));
        if (!mFd.ok() && errno == EEXIST && unlink(mName) == 0) {
            mFd.reset(open(mName, flags, mode));
        }
        mCreated = mFd.ok();
        return mCreated;
    }
    int fd() const { return mFd.get(); }
    const char* name() const { return mName; }
    bool write(const void* data, size_t len) { return writeAll(mFd.get(), data, len); }
    // On the medium and closed, or false: nothing may replace the target before both.
    bool finish() { return fsync(mFd.get()) == 0 && mFd.close(); }
    // Renames the finished file over target; from then on it is the target and stays.
    bool renameOver(const char* target) {
        if (rename(mName, target) != 0) {
            return false;
        }
        mRenamed = true;
        return true;
    }

  private:
    bool takeName(const char* name) {
        const size_t len = strlen(name);
        if (len >= sizeof mName) {
            errno = ENAMETOOLONG;
            return false;
        }
        memcpy(mName, name, len + 1);
        return true;
    }

    char mName[PATH_MAX] = {};
    UniqueFd mFd;
    bool mCreated = false;
    bool mRenamed = false;
};

}  // namespace tolvek

#endif
