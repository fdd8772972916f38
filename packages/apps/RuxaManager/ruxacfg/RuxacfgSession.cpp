// The settings lock around ruxacfg's operations, and the change an earlier run left half made,
// settled before anything is read.
#include "RuxaRecovery.h"
#include "Ruxacfg.h"

namespace tolvek {

bool RuxacfgSession::take(RuxaSettingsLock& lock, RuxacfgHold hold, const char* what) {
    // A change takes the same lock as ruxactl's before the service opens its stores, and holds
    // it until they are released: a change never interleaves with another run's. A reader, a
    // dry run among them, holds it shared over all its reads: what it reports is one moment of
    // the settings, never half of a change. A lock that cannot be taken within its bound fails
    // the run, which then changes nothing.
    switch (hold) {
        case RuxacfgHold::Exclusive:
            return lock.acquire(what);
        case RuxacfgHold::Shared:
            return lock.acquireShared(what);
        case RuxacfgHold::None:
            break;
    }
    return true;
}

RuxacfgSession::RuxacfgSession(RuxacfgHold hold, const char* tool)
    : mWhat(std::string(tool) + ": settings lock"),
      mTaken(take(mSettingsLock, hold, mWhat.c_str())),
      mLock(mSettingsLock.failure()) {
    if (!mTaken) {
        return;
    }
    // A change that a kill or a power cut left half made is undone before anything is read.
    RuxaRecovery recovery;
    mOk = hold == RuxacfgHold::None ||
          ruxaRecover(mCfg.app(), mSettingsLock, hold == RuxacfgHold::Shared, tool, mWhat.c_str(),
                      recovery);
    mNotes = std::move(recovery.lines);
    // The lock may have been taken again, and failed.
    mLock = mSettingsLock.failure();
    if (mOk) {
        mCfg.setRecovered(recovery.names);
    }
}

}  // namespace tolvek
