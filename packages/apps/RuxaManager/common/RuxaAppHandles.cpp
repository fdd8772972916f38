// Engine instances: one per analytics function, created on first use, released with the service.
#include "RuxaApp.h"

namespace tolvek {

RuxaHandle RuxaApp::getRuxaHandle(RuxaFunction func) {
    if (func != OD && func != FD && func != TA && func != DIS) {
        return nullptr;
    }
    auto found = mHandleMap.find(func);
    if (found != mHandleMap.end()) {
        return found->second;
    }
    RuxaHandle handle = nullptr;
    // Only a successful creation is stored, so after a failure the next call for this function
    // tries again.
    if (Ruxa_CreateInstance(&handle) == RV_OK) {
        mHandleMap[func] = handle;
    }
    return handle;
}

retval_t RuxaApp::releaseRuxaHandle() {
    // A fixed order, independent of how the map sorts; functions never used have no entry and are
    // skipped.
    static const RuxaFunction kReleaseOrder[] = {OD, TA, FD, DIS};
    for (RuxaFunction func : kReleaseOrder) {
        auto found = mHandleMap.find(func);
        if (found != mHandleMap.end()) {
            Ruxa_ReleaseInstance(found->second);
        }
    }
    // Without this, getRuxaHandle would hand out released instances.
    mHandleMap.clear();
    return RV_OK;
}

}  // namespace tolvek
