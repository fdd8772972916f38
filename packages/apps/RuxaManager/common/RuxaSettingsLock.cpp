#include "RuxaSettingsLock.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "CameraPath.h"
#include "RuxaAppDefs.h"

namespace tolvek {

namespace {

constexpr const char kTurnstileSuffix[] = ".turn";

void report(const char* what, const char* path, const LockResult& result) {
    char text[PATH_MAX + 160];
    lockFailureText(result, path, text, sizeof text);
    fprintf(stderr, "%s: %s\n", what, text);
    fflush(stderr);
}

}  // namespace

bool RuxaSettingsLock::acquire(const char* what) {
    return take(what, false);
}

bool RuxaSettingsLock::acquireShared(const char* what) {
    return take(what, true);
}

bool RuxaSettingsLock::take(const char* what, bool shared) {
    mFailure = LockResult();
    if (mLock.locked()) {
        return true;
    }
    LocalPath path(RUXA_LOCK_FILE);
    char turnstile[PATH_MAX];
    const char* turnstilePath = nullptr;
    if (path.c_str() != nullptr &&
        strlen(path.c_str()) + sizeof kTurnstileSuffix <= sizeof turnstile) {
        snprintf(turnstile, sizeof turnstile, "%s%s", path.c_str(), kTurnstileSuffix);
        turnstilePath = turnstile;
    }
    // One bound for both waits: a run waits no longer in the line than it would for the lock.
    LockOptions options;
    options.makeFolder = true;
    options.mayNotOpenIsNoFailure = shared;
    options.deadlineMs = lockClockMs() + kLockWaitSeconds * 1000LL;
    LockFile turn;
    mFailure = turn.acquire(turnstilePath, options);
    if (!mFailure.ok()) {
        // Whoever holds the turnstile waits for the lock itself (or is stuck): the run in the way
        // is the lock's holder, when there is one.
        const LockHolder holder =
            mFailure.failed == LockStep::TimedOut ? lockHolderOf(path.c_str()) : LockHolder();
        if (holder.pid > 0) {
            mFailure.holder = holder;
            report(what, path.c_str(), mFailure);
        } else {
            report(what, turnstilePath, mFailure);
        }
        return false;
    }
    // A reader who may not open the turnstile still takes the lock when it can: it then only
    // gives up its place in the line.
    options.shared = shared;
    mFailure = mLock.acquire(path.c_str(), options);
    if (!mFailure.ok()) {
        report(what, path.c_str(), mFailure);
        return false;
    }
    // The turnstile is dropped here, with the lock held: the next run in line may wait for it.
    return true;
}

}  // namespace tolvek
