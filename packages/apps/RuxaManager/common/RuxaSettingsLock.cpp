/*
 * Opens the same lock file for changers and readers, so that each kind waits for the other.
 */
#include "RuxaSettingsLock.h"

#include "CameraPath.h"
#include "RuxaAppDefs.h"

namespace tolvek {

bool RuxaSettingsLock::acquire(const char* what) {
    LocalPath path(RUXA_LOCK_FILE);
    return mLock.acquire(path.c_str(), what, true);
}

bool RuxaSettingsLock::acquireShared(const char* what) {
    LocalPath path(RUXA_LOCK_FILE);
    bool mayNotOpen = false;
    // The left side runs first, so mayNotOpen already holds the call's answer when it is read.
    return mLock.acquire(path.c_str(), what, true, LOCK_SH, &mayNotOpen) || mayNotOpen;
}

}  // namespace tolvek
