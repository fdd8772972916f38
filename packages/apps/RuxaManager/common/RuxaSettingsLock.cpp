#include "RuxaSettingsLock.h"

#include <limits.h>
#include <stdio.h>

#include "CameraPath.h"
#include "RuxaAppDefs.h"

namespace tolvek {

bool RuxaSettingsLock::acquire(const char* what) {
    return take(what, false);
}

bool RuxaSettingsLock::acquireShared(const char* what) {
    return take(what, true);
}

bool RuxaSettingsLock::take(const char* what, bool shared) {
    LocalPath path(RUXA_LOCK_FILE);
    LockOptions options;
    options.shared = shared;
    options.makeFolder = true;
    options.mayNotOpenIsNoFailure = shared;
    const LockResult result = mLock.acquire(path.c_str(), options);
    if (!result.ok()) {
        char text[PATH_MAX + 160];
        lockFailureText(result, path.c_str(), text, sizeof text);
        fprintf(stderr, "%s: %s\n", what, text);
        fflush(stderr);
        return false;
    }
    return true;
}

}  // namespace tolvek
