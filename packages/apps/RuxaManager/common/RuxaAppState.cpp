// Live state: whole records moved between the service and the running engine.
#include "RuxaApp.h"

namespace tolvek {

namespace {

// What the engine reports as the OD scaling mode while a viewer streams OD: the real mode is
// then only known from the setting file.
constexpr uint32_t kEngineScalingModeUnknown = 0xFFFFFFFFu;

}  // namespace

retval_t RuxaApp::getRuxaState(RuxaFunction func, RuxaState& state) {
    state.func = func;
    RuxaHandle handle = getRuxaHandle(func);
    if (handle == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    retval_t result = Ruxa_GetState(handle, &state);
    if (result == RV_OK && func == OD && state.od.scalingMode == kEngineScalingModeUnknown) {
        // The saved record carries its default where the file has no value, so the caller
        // still sees the viewer flag on a failed read.
        RuxaState saved{};
        result = getSavedRuxaState(OD, saved);
        state.od.scalingMode = saved.od.scalingMode | OD_SCALINGMODE_VIEWER_OPEN;
    }
    return result;
}

retval_t RuxaApp::readLiveRecord(RuxaFunction func, RuxaState& state) {
    state.func = func;
    RuxaHandle handle = getRuxaHandle(func);
    if (handle == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    return Ruxa_GetState(handle, &state);
}

retval_t RuxaApp::applyLiveRecord(const RuxaState& state) {
    RuxaState copy = state;
    RuxaHandle handle = getRuxaHandle(copy.func);
    if (handle == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    return Ruxa_SetState(handle, &copy);
}

retval_t RuxaApp::setRuxaState(const RuxaState& state) {
    // The engine gets a copy: the limitation step fills the size limits, and the engine may
    // write into the record it is handed.
    RuxaState copy = state;
    RuxaHandle handle = getRuxaHandle(copy.func);
    if (handle == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    if (copy.func == OD && getODLimitation(copy.od) != RV_OK) {
        return RV_INVALID_VALUE;
    }
    return Ruxa_SetState(handle, &copy);
}

}  // namespace tolvek
