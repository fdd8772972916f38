// The lock that one run of a front end holds while it reads, changes and writes settings:
// exclusive for a change, shared for a reader that must see one moment of all the settings.
#ifndef TOLVEK_RUXA_SETTINGS_LOCK_H
#define TOLVEK_RUXA_SETTINGS_LOCK_H

#include "LockFile.h"

namespace tolvek {

// A setter reads a whole record (live or saved), changes one field and writes the whole record
// back to the engine and the setting file. Two runs doing that at once would each write back the
// other's field unchanged, so the lock spans the whole read-modify-write of a run, not single
// file writes. A single file is always replaced whole, so a reader of one needs no lock; a
// reader of several (every function's record at once) takes it shared, and so never sees one
// function before a change and another after it.
//
// The kernel lets a new reader share a lock that a writer is waiting for, so a steady stream of
// readers (a page polling the settings, scripts) would keep a writer out until it gives up. A
// second lock file, the turnstile (the lock's name with ".turn"), puts the runs in line: every
// run takes it exclusively before the lock and drops it as soon as it holds the lock. A writer
// waits in the turnstile for the readers inside to finish, and readers that come after it wait
// at the turnstile behind it.
class RuxaSettingsLock {
  public:
    RuxaSettingsLock() = default;
    RuxaSettingsLock(const RuxaSettingsLock&) = delete;
    RuxaSettingsLock& operator=(const RuxaSettingsLock&) = delete;

    // Takes the lock shared by every front end that changes settings, waiting a bounded time.
    // False, with one line on standard error that names the lock (and its holder when known, and
    // whether it reads or changes), when it cannot be opened or taken: the caller must then
    // change nothing. The line begins with `what`, so that a front end's lines all begin alike.
    bool acquire(const char* what = "settings lock");
    // Takes it shared, waiting at most the same bound for a change to end; never exclusively,
    // so readers never hold up each other. A user who may not open the lock (it is the
    // changing user's own, 0600) reads without it: true, and locked() stays false. False, with
    // the line, when the lock is there to take and cannot be taken.
    bool acquireShared(const char* what);
    bool locked() const { return mLock.locked(); }
    // Drops the lock now; it is dropped at the end of the object's life otherwise.
    void release() { mLock.release(); }
    // Why the last acquire failed, for a front end that words it for its own users: ok() when
    // the lock was taken (or read without). A run that timed out names the holder of the lock.
    const LockResult& failure() const { return mFailure; }

  private:
    bool take(const char* what, bool shared);

    LockFile mLock;
    LockResult mFailure;
};

}  // namespace tolvek

#endif
