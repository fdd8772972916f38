#include "RuxaSettingsLock.h"

#include "CameraPath.h"
#include "RuxaAppDefs.h"

namespace tolvek {

bool RuxaSettingsLock::acquire(const char* what) {
    LocalPath path(RUXA_LOCK_FILE);
    return mLock.acquire(path.c_str(), what, true);
}

}  // namespace tolvek
