// Locks that cannot hang a run: a dedicated lock file that only its owner can open, and a wait
// for it that ends. Shared, header-only, by the tool, the parameter library and the stand-ins; no
// C++ runtime, as C programs link the library. Nothing here prints: a lock not taken comes back
// as a LockResult, and the caller words it (lockFailureText gives the usual words).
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

#include "FileReplacer.h"
#include "UniqueFd.h"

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

// The clock of lock waits, in milliseconds: a wait shared by several locks has one deadline on it.
inline long long lockClockMs() {
    return lockfile_detail::nowMs();
}

// How the process that holds a lock holds it, as the kernel lists it.
enum class LockHolding { Unknown, Reading, Writing };

struct LockHolder {
    long pid = 0;  // 0 when unknown
    LockHolding holding = LockHolding::Unknown;
};

// The step at which a lock was not taken.
enum class LockStep {
    None,      // taken, or skipped as allowed (LockResult::skipped)
    Open,      // the lock file could not be opened or made: err
    Refused,   // not a private file of this user: another may hold it or swap it
    TimedOut,  // another process kept it for the whole wait: holder, when the kernel tells
    Lock,      // the lock call failed otherwise: err
};

struct LockResult {
    LockStep failed = LockStep::None;
    int err = 0;           // the errno value of an open or lock that failed
    bool skipped = false;  // a file this user may not open, not taken and allowed so
    LockHolder holder;
    bool ok() const { return failed == LockStep::None; }
};

// How LockFile::acquire takes a lock; members set by name:
//     LockOptions options;
//     options.shared = true;
struct LockOptions {
    // Shared with other readers; else exclusive.
    bool shared = false;
    // A missing folder of the lock file is made first (the system's lock folder, which many
    // small camera systems lack).
    bool makeFolder = false;
    // A lock file this user may not open or make (another user's, on a read-only or missing
    // folder, or one a full disk leaves no room to make, which no other run can hold then
    // either) is no failure: the result is ok and skipped, and nothing is locked.
    bool mayNotOpenIsNoFailure = false;
    // When to give up, on lockClockMs(); 0 for kLockWaitSeconds from the call. Locks taken one
    // after the other share one deadline, so that together they wait no longer than one.
    long long deadlineMs = 0;
};

// One try without waiting: 0 when taken, EWOULDBLOCK when another process holds the lock, else
// the errno value of the failure.
inline int tryLock(int fd, bool shared = false) {
    if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
        return 0;
    }
    return errno == EINTR ? EWOULDBLOCK : errno;
}

// Takes the lock on fd by the deadline (on lockClockMs()). 0 when taken, else an errno value:
// EWOULDBLOCK when another process kept it until then. The wait is a blocking one in the
// kernel's queue of the lock, ended by a timer at the deadline at the latest: a waiter is woken
// the moment the lock is free, so contention alone never makes a run give up (a run that polled
// could be overtaken at every release).
inline int lockWithinBound(int fd, bool shared, long long deadlineMs) {
    int rc = tryLock(fd, shared);
    const long long left = deadlineMs - lockClockMs();
    if (rc != EWOULDBLOCK || left <= 0) {
        return rc;
    }
    const int how = shared ? LOCK_SH : LOCK_EX;
    const lockfile_detail::WakeTimer timer(left);
    while (lockClockMs() < deadlineMs) {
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
            rc = tryLock(fd, shared);
            if (rc != EWOULDBLOCK) {
                return rc;
            }
            const struct timespec pause = {0, 10 * 1000000L};
            nanosleep(&pause, nullptr);
        }
    }
    // One last try: the lock may have come free with the wake.
    return tryLock(fd, shared);
}

// A process that holds a lock on the file of this device and inode, as the kernel lists it; the
// first listed when several readers share it.
inline LockHolder lockHolderOnce(dev_t dev, ino_t ino) {
    LockHolder holder;
    const int raw = open("/proc/locks", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
        return holder;
    }
    FILE* locks = fdopen(raw, "r");
    if (locks == nullptr) {
        close(raw);
        return holder;
    }
    char line[256];
    while (holder.pid == 0 && fgets(line, sizeof line, locks) != nullptr) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters carry "->" and are skipped.
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        if (strstr(line, "->") == nullptr &&
            sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &devMajor,
                   &devMinor, &inode) == 7 &&
            inode == static_cast<unsigned long long>(ino) && devMajor == major(dev) &&
            devMinor == minor(dev)) {
            holder.pid = pid;
            holder.holding = strcmp(access, "READ") == 0    ? LockHolding::Reading
                             : strcmp(access, "WRITE") == 0 ? LockHolding::Writing
                                                            : LockHolding::Unknown;
        }
    }
    fclose(locks);
    return holder;
}

// The kernel lists its locks a page at a time, by position: while other processes take and drop
// locks between two pages, a line can slip past the reader. A holder not found is looked for
// again, a bounded number of times.
inline LockHolder lockHolder(dev_t dev, ino_t ino) {
    LockHolder holder;
    for (int pass = 0; pass < 4 && holder.pid == 0; ++pass) {
        holder = lockHolderOnce(dev, ino);
    }
    return holder;
}

// The holder of a lock on the file open at fd.
inline LockHolder lockHolder(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? lockHolder(st.st_dev, st.st_ino) : LockHolder();
}

// The holder of a lock on the file at path (never through a link), without opening it.
inline LockHolder lockHolderOf(const char* path) {
    struct stat st;
    return path != nullptr && lstat(path, &st) == 0 && S_ISREG(st.st_mode)
               ? lockHolder(st.st_dev, st.st_ino)
               : LockHolder();
}

// The usual words for a lock not taken at path (nullptr: a path too long to make), as one line
// without its end, for the caller to print after its own name: "PATH is locked by process 1234
// (changing); gave up after 5 s". Nothing for a result that is ok.
inline void lockFailureText(const LockResult& result, const char* path, char* out, size_t size) {
    if (size == 0) {
        return;
    }
    out[0] = '\0';
    const char* shown = path != nullptr ? path : "(path too long)";
    switch (result.failed) {
        case LockStep::None:
            break;
        case LockStep::Open:
            snprintf(out, size, "cannot open the lock file %s: %s", shown, strerror(result.err));
            break;
        case LockStep::Refused:
            snprintf(out, size, "refusing the lock file %s: not a private file of this user",
                     shown);
            break;
        case LockStep::TimedOut:
            if (result.holder.pid > 0) {
                const LockHolding how = result.holder.holding;
                snprintf(out, size, "%s is locked by process %ld%s; gave up after %d s", shown,
                         result.holder.pid,
                         how == LockHolding::Reading   ? " (reading)"
                         : how == LockHolding::Writing ? " (changing)"
                                                       : "",
                         kLockWaitSeconds);
            } else {
                snprintf(out, size, "%s is locked by another process; gave up after %d s", shown,
                         kLockWaitSeconds);
            }
            break;
        case LockStep::Lock:
            snprintf(out, size, "cannot lock %s: %s", shown, strerror(result.err));
            break;
    }
}

// A lock on a dedicated lock file, exclusive or shared, held until released or for the object's
// life.
class LockFile {
  public:
    LockFile() = default;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens localPath (created 0600, never through a link), refuses it unless it is a regular
    // file with one name owned by the effective user, closes it to group and others, and waits
    // until the deadline for the lock. ok() when taken, or skipped as the options allow; else
    // the step that failed, with errno set to result.err for an open or lock that failed. A lock
    // held already is kept as it is.
    LockResult acquire(const char* localPath, const LockOptions& options = LockOptions()) {
        LockResult result;
        if (mFd.ok()) {
            return result;
        }
        const long long deadline = options.deadlineMs != 0
                                       ? options.deadlineMs
                                       : lockClockMs() + kLockWaitSeconds * 1000LL;
        if (localPath == nullptr) {
            return failure(LockStep::Open, ENAMETOOLONG);
        }
        const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        UniqueFd fd(open(localPath, flags, 0600));
        if (!fd.ok() && errno == ENOENT && options.makeFolder && makeFolderOf(localPath)) {
            fd.reset(open(localPath, flags, 0600));
        }
        if (!fd.ok()) {
            const int err = errno;
            if (options.mayNotOpenIsNoFailure &&
                (err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOSPC ||
                 err == EDQUOT)) {
                result.skipped = true;
                result.err = err;
                return result;
            }
            return failure(LockStep::Open, err);
        }
        struct stat st;
        if (fstat(fd.get(), &st) != 0) {
            return failure(LockStep::Open, errno);
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
            ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0600) != 0)) {
            return failure(LockStep::Refused, 0);
        }
        const int rc = lockWithinBound(fd.get(), options.shared, deadline);
        if (rc == EWOULDBLOCK) {
            result = failure(LockStep::TimedOut, rc);
            result.holder = lockHolder(fd.get());
            return result;
        }
        if (rc != 0) {
            return failure(LockStep::Lock, rc);
        }
        mFd.reset(fd.release());
        return result;
    }

    bool locked() const { return mFd.ok(); }

    // Drops the lock now (closing the file drops it).
    void release() { mFd.reset(); }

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

    static LockResult failure(LockStep step, int err) {
        LockResult result;
        result.failed = step;
        result.err = err;
        if (err != 0) {
            errno = err;
        }
        return result;
    }

    UniqueFd mFd;
};

}  // namespace tolvek

#endif
