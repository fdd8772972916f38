// Face-detection settings: one field of the FD record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

retval_t RuxaApp::enableFdVFlip(int32_t flip, String& retInfo) {
    return applyAndSaveInRange(
        FD, flip, BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE,
        [](RuxaState& state, int64_t value) { state.fd.verticalFlip = (value != 0); }, retInfo);
}

retval_t RuxaApp::enableFdSizeRestrict(int32_t restrict, String& retInfo) {
    return applyAndSaveInRange(
        FD, restrict, BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE,
        [](RuxaState& state, int64_t value) { state.fd.enableSizeRestrict = (value != 0); },
        retInfo);
}

retval_t RuxaApp::setFdSizeLowerLimit(uint32_t lower, String& retInfo) {
    // The bounds are the sensor's smallest face and the current upper limit; equal limits are
    // allowed (one face size only).
    RuxaState state{};
    bool live = false;
    retval_t ret = getLiveOrSavedState(FD, state, live);
    if (ret != RV_OK) {
        retInfo.append(" error, get saved ruxa state fail.");
        return ret;
    }
    uint32_t fdMinLimit = 0;
    uint32_t fdMaxLimit = 0;
    getFdSizeLimitation(fdMinLimit, fdMaxLimit);
    return applyAndSaveInRange(
        FD, lower, fdMinLimit, state.fd.maxSize,
        [](RuxaState& record, int64_t value) { record.fd.minSize = static_cast<uint32_t>(value); },
        retInfo);
}

retval_t RuxaApp::setFdSizeUpperLimit(uint32_t upper, String& retInfo) {
    // The bounds are the current lower limit and the sensor's largest face.
    RuxaState state{};
    bool live = false;
    retval_t ret = getLiveOrSavedState(FD, state, live);
    if (ret != RV_OK) {
        retInfo.append(" error, get saved ruxa state fail.");
        return ret;
    }
    uint32_t fdMinLimit = 0;
    uint32_t fdMaxLimit = 0;
    getFdSizeLimitation(fdMinLimit, fdMaxLimit);
    return applyAndSaveInRange(
        FD, upper, state.fd.minSize, fdMaxLimit,
        [](RuxaState& record, int64_t value) { record.fd.maxSize = static_cast<uint32_t>(value); },
        retInfo);
}

retval_t RuxaApp::setFdAngle(RuxaFdDetectAngle angle, String& retInfo) {
    return applyAndSaveInRange(
        FD, angle, ZERO_DEGREE, PLUS_90_DEGREE,
        [](RuxaState& state, int64_t value) {
            state.fd.angle = static_cast<RuxaFdDetectAngle>(value);
        },
        retInfo);
}

retval_t RuxaApp::setFdThresholdRatio(uint8_t ratio, String& retInfo) {
    return applyAndSaveInRange(
        FD, ratio, FD_THRESHOLDRATIO_MIN, FD_THRESHOLDRATIO_MAX,
        [](RuxaState& state, int64_t value) { state.fd.threshRatio = static_cast<uint8_t>(value); },
        retInfo);
}

}  // namespace tolvek
