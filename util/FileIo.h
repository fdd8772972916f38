// Low-level file I/O shared by the tools, the parameter library and the stand-ins: owned
// descriptors, whole reads and writes that survive interrupted calls, reads of regular files
// only, the folder flush and the replace-by-rename writer. Header-only.
#ifndef TOLVEK_UTIL_FILE_IO_H
#define TOLVEK_UTIL_FILE_IO_H

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tolvek {

// Owns a file descriptor: closed on every path.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : mFd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return mFd; }
    bool ok() const { return mFd >= 0; }
    void reset(int fd = -1) {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mFd = fd;
    }
    // Closes now and tells whether the close succeeded: a write may fail only there.
    bool close() {
        if (mFd < 0) {
            return true;
        }
        const int rc = ::close(mFd);
        mFd = -1;
        return rc == 0;
    }

  private:
    int mFd;
};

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

// Reads to the end of the file into out. False on an error, or with EFBIG when the file holds
// more than limit bytes.
inline bool readAll(int fd, size_t limit, std::string& out) {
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

// Reads a whole regular file of at most limit bytes; false with errno otherwise.
inline bool readRegularFile(const char* path, size_t limit, std::string& out, int extraFlags = 0) {
    UniqueFd fd(openRegular(path, extraFlags));
    return fd.ok() && readAll(fd.get(), limit, out);
}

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
    // No C++ runtime here: the parameter library is linked by C programs.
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
