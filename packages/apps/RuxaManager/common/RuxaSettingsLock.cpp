#include "RuxaSettingsLock.h"

#include "CameraPath.h"
#include "RuxaAppDefs.h"

namespace tolvek {

bool RuxaSettingsLock::acquire() {
    LocalPath path(RUXA_LOCK_FILE);
    return mLock.acquire(path.c_str(), "settings lock", true);
}

}  // namespace tolvek
