// Locks that cannot hang a run: a dedicated lock file that only its owner can open, and a wait
// for it that ends. Shared, header-only, by the tool, the parameter library and the stand-ins.
#ifndef TOLVEK_UTIL_LOCK_FILE_H
#define TOLVEK_UTIL_LOCK_FILE_H

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "FileIo.h"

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

// The signal that ends a blocked wait: a real-time one that programs rarely use, sent only to the
// waiting thread and caught only for the wait.
inline int wakeSignal() {
    return SIGRTMAX - 1;
}

inline void ignoreWake(int) {}

// A one-shot timer for this thread that fires at the bound and then every 20 ms, so that a wake
// that comes just before the wait is entered is followed by another; while it lives the wake
// signal is caught and not blocked in this thread. Everything is put back as it was after.
class WakeTimer {
  public:
    explicit WakeTimer(long long afterMs) {
        struct sigaction quiet;
        memset(&quiet, 0, sizeof quiet);
        quiet.sa_handler = ignoreWake;  // no SA_RESTART: the wait returns EINTR
        sigemptyset(&quiet.sa_mask);
        if (sigaction(wakeSignal(), &quiet, &mOldAction) != 0) {
            return;
        }
        mActionSet = true;
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, wakeSignal());
        mMaskSet = pthread_sigmask(SIG_UNBLOCK, &wake, &mOldMask) == 0;
        struct sigevent event;
        memset(&event, 0, sizeof event);
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wakeSignal();
#ifdef sigev_notify_thread_id
        event.sigev_notify_thread_id = static_cast<pid_t>(syscall(SYS_gettid));
#else
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
#endif
        if (!mMaskSet || timer_create(CLOCK_MONOTONIC, &event, &mTimer) != 0) {
            return;
        }
        mTimerSet = true;
        struct itimerspec when;
        memset(&when, 0, sizeof when);
        when.it_value.tv_sec = static_cast<time_t>(afterMs / 1000);
        when.it_value.tv_nsec = static_cast<long>(afterMs % 1000) * 1000000L;
        when.it_interval.tv_nsec = 20 * 1000000L;
        mArmed = timer_settime(mTimer, 0, &when, nullptr) == 0;
    }
    ~WakeTimer() {
        if (mTimerSet) {
            timer_delete(mTimer);
        }
        if (mMaskSet) {
            // A wake that is still pending is taken here, by the quiet handler, not by the program.
            sigset_t wake;
            sigemptyset(&wake);
            sigaddset(&wake, wakeSignal());
            struct timespec none = {0, 0};
            while (sigtimedwait(&wake, nullptr, &none) > 0) {
            }
            pthread_sigmask(SIG_SETMASK, &mOldMask, nullptr);
        }
        if (mActionSet) {
            sigaction(wakeSignal(), &mOldAction, nullptr);
        }
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    bool armed() const {
        return mArmed;
    }

  private:
    struct sigaction mOldAction;
    sigset_t mOldMask;
    timer_t mTimer{};
    bool mActionSet = false;
    bool mMaskSet = false;
    bool mTimerSet = false;
    bool mArmed = false;
};

}  // namespace lockfile_detail

// One try without waiting: 0 when taken, EWOULDBLOCK when another process holds the lock, else
// the errno value of the failure. `how` is LOCK_EX, or LOCK_SH for a reader.
inline int tryLock(int fd, int how = LOCK_EX) {
    if (flock(fd, how | LOCK_NB) == 0) {
        return 0;
    }
    return errno == EINTR ? EWOULDBLOCK : errno;
}

// Takes the lock on fd (`how`: LOCK_EX, or LOCK_SH for a reader) within kLockWaitSeconds. 0 when
// taken, else an errno value:
// EWOULDBLOCK when another process kept it for the whole wait. The wait is a blocking one in the
// kernel's queue of the lock, ended by a timer at the bound at the latest: a waiter is woken the
// moment the lock is free, so contention alone never makes a run give up (a run that polled
// could be overtaken at every release).
inline int lockWithinBound(int fd, int how = LOCK_EX) {
    int rc = tryLock(fd, how);
    if (rc != EWOULDBLOCK) {
        return rc;
    }
    const long long deadline = lockfile_detail::nowMs() + kLockWaitSeconds * 1000LL;
    const lockfile_detail::WakeTimer timer(kLockWaitSeconds * 1000LL);
    while (lockfile_detail::nowMs() < deadline) {
        if (timer.armed()) {
            // Bounded: the timer's signal ends the wait at the deadline, and every 20 ms after.
            if (flock(fd, how) == 0) {
                return 0;
            }
            if (errno != EINTR) {
                return errno;
            }
        } else {
            // No timer to be had: the bound is kept by asking again every 10 ms.
            rc = tryLock(fd, how);
            if (rc != EWOULDBLOCK) {
                return rc;
            }
            const struct timespec pause = {0, 10 * 1000000L};
            nanosleep(&pause, nullptr);
        }
    }
    // One last try: the lock may have come free with the wake.
    return tryLock(fd, how);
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

// A lock on a dedicated lock file, exclusive or shared, held for the object's life.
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
    // at most kLockWaitSeconds for the lock (`how`: LOCK_EX, or LOCK_SH for a reader). On failure
    // writes one line starting with `what` on standard error, naming the file and, when the
    // kernel tells, the process that holds it. With makeFolder, a missing folder of the lock
    // file is made first (the system's lock folder, which many small camera systems lack).
    // With `mayNotOpen`, a lock file this user may not open or make (another user's, on a
    // read-only or missing folder) is no failure: false without a line, *mayNotOpen set.
    bool acquire(const char* localPath, const char* what, bool makeFolder = false,
                 int how = LOCK_EX, bool* mayNotOpen = nullptr) {
        if (mFd >= 0) {
            return true;
        }
        if (localPath == nullptr) {
            return fail(what, "(path too long)", "cannot open the lock file", ENAMETOOLONG);
        }
        const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = open(localPath, flags, 0600);
        if (fd < 0 && errno == ENOENT && makeFolder && makeFolderOf(localPath)) {
            fd = open(localPath, flags, 0600);
        }
        if (fd < 0 && mayNotOpen != nullptr &&
            (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT)) {
            *mayNotOpen = true;
            return false;
        }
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
        int rc = lockWithinBound(fd, how);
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
    void release() {
        if (mFd >= 0) {
            close(mFd);
            mFd = -1;
        }
    }

  private:
    // Many small camera systems have no lock folder: it is made (0755, the running user's; in
    // practice root's, as only root may make it there) rather than failing every writer. Only
    // the last folder of the path is made.
    static bool makeFolderOf(const char* localPath) {
        char dir[PATH_MAX];
        if (!folderOf(localPath, dir, sizeof dir)) {
            return false;
        }
        // The mode is set after the creation, as the umask may have taken bits away.
        const bool made = mkdir(dir, 0755) == 0 ? chmod(dir, 0755) == 0 : errno == EEXIST;
        errno = ENOENT;
        return made;
    }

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
