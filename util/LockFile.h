// Locks that cannot hang a run: a dedicated lock file that only its owner can open, and a wait
// for it that ends. Shared, header-only, by the tool, the parameter library and the stand-ins.
#ifndef TOLVEK_UTIL_LOCK_FILE_H
#define TOLVEK_UTIL_LOCK_FILE_H

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace tolvek {

// The longest a run waits for a lock that another process holds. Runs hold their locks for
// milliseconds; a holder that keeps one for seconds is stuck or hostile, and the web pages and
// scripts that start the tools must get an answer.
constexpr int kLockWaitSeconds = 5;

namespace lockfile_detail {

inline long long nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

inline void sleepMs(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

}  // namespace lockfile_detail

// Takes an exclusive lock on fd within kLockWaitSeconds. 0 when taken, else an errno value:
// EWOULDBLOCK when another process kept it for the whole wait.
inline int lockWithinBound(int fd) {
    const long long deadline = lockfile_detail::nowMs() + kLockWaitSeconds * 1000LL;
    long pause = 1;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return errno;
        }
        long long left = deadline - lockfile_detail::nowMs();
        if (left <= 0) {
            return EWOULDBLOCK;
        }
        lockfile_detail::sleepMs(pause < left ? pause : static_cast<long>(left));
        pause = pause < 32 ? pause * 2 : 50;
    }
}

// The process that holds a lock on the file open at fd, as the kernel lists it; 0 when unknown.
inline long lockHolder(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return 0;
    }
    int raw = open("/proc/locks", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
        return 0;
    }
    FILE* locks = fdopen(raw, "r");
    if (locks == nullptr) {
        close(raw);
        return 0;
    }
    long holder = 0;
    char line[256];
    while (holder == 0 && fgets(line, sizeof line, locks) != nullptr) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters carry "->" and are skipped.
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        if (strstr(line, "->") == nullptr &&
            sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &devMajor,
                   &devMinor, &inode) == 7 &&
            inode == static_cast<unsigned long long>(st.st_ino) && devMajor == major(st.st_dev) &&
            devMinor == minor(st.st_dev)) {
            holder = pid;
        }
    }
    fclose(locks);
    return holder;
}

// An exclusive lock on a dedicated lock file, held for the object's life.
class LockFile {
  public:
    LockFile() = default;
    ~LockFile() {
        if (mFd >= 0) {
            close(mFd);  // drops the lock
        }
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens localPath (created 0600, never through a link), refuses it unless it is a regular
    // file with one name owned by the effective user, closes it to group and others, and waits
    // at most kLockWaitSeconds for the lock. On failure writes one line starting with `what` on
    // standard error, naming the file and, when the kernel tells, the process that holds it.
    bool acquire(const char* localPath, const char* what) {
        if (mFd >= 0) {
            return true;
        }
        if (localPath == nullptr) {
            return fail(what, "(path too long)", "cannot open the lock file", ENAMETOOLONG);
        }
        int fd = open(localPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            return fail(what, localPath, "cannot open the lock file", errno);
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            int saved = errno;
            close(fd);
            return fail(what, localPath, "cannot open the lock file", saved);
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
            ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0)) {
            close(fd);
            fprintf(stderr, "%s: refusing the lock file %s: not a private file of this user\n",
                    what, localPath);
            fflush(stderr);
            return false;
        }
        int rc = lockWithinBound(fd);
        if (rc == EWOULDBLOCK) {
            long holder = lockHolder(fd);
            close(fd);
            if (holder > 0) {
                fprintf(stderr, "%s: %s is locked by process %ld; gave up after %d s\n", what,
                        localPath, holder, kLockWaitSeconds);
            } else {
                fprintf(stderr, "%s: %s is locked by another process; gave up after %d s\n", what,
                        localPath, kLockWaitSeconds);
            }
            fflush(stderr);
            return false;
        }
        if (rc != 0) {
            close(fd);
            return fail(what, localPath, "cannot lock", rc);
        }
        mFd = fd;
        return true;
    }

    bool locked() const { return mFd >= 0; }

  private:
    static bool fail(const char* what, const char* path, const char* doing, int err) {
        fprintf(stderr, "%s: %s %s: %s\n", what, doing, path, strerror(err));
        fflush(stderr);
        errno = err;
        return false;
    }

    int mFd = -1;
};

}  // namespace tolvek

#endif
