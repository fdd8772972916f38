// Face-detection settings: one field of the FD record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

retval_t RuxaApp::enableFdVFlip(int32_t flip, String& retInfo) {
    retval_t ret = checkRange(flip, BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        FD, [](RuxaState& state, int64_t value) { state.fd.verticalFlip = (value != 0); }, flip,
        retInfo);
}

retval_t RuxaApp::enableFdSizeRestrict(int32_t restrict, String& retInfo) {
    retval_t ret = checkRange(restrict, BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        FD, [](RuxaState& state, int64_t value) { state.fd.enableSizeRestrict = (value != 0); },
        restrict, retInfo);
}

retval_t RuxaApp::setFdSizeLowerLimit(uint32_t lower, String& retInfo) {
    // The bounds are the sensor's smallest face and the current upper limit; equal limits are
    // allowed (one face size only).
    RuxaState state{};
    retval_t ret = getRuxaState(FD, state);
    if (ret != RV_OK) {
        ret = getSavedRuxaState(FD, state);
        if (ret != RV_OK) {
            retInfo.append(" error, get saved ruxa state fail.");
            return ret;
        }
    }
    uint32_t fdMinLimit = 0;
    uint32_t fdMaxLimit = 0;
    getFdSizeLimitation(fdMinLimit, fdMaxLimit);
    ret = checkRange(lower, fdMinLimit, state.fd.maxSize, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        FD,
        [](RuxaState& record, int64_t value) { record.fd.minSize = static_cast<uint32_t>(value); },
        lower, retInfo);
}

retval_t RuxaApp::setFdSizeUpperLimit(uint32_t upper, String& retInfo) {
    // The bounds are the current lower limit and the sensor's largest face.
    RuxaState state{};
    retval_t ret = getRuxaState(FD, state);
    if (ret != RV_OK) {
        ret = getSavedRuxaState(FD, state);
        if (ret != RV_OK) {
            retInfo.append(" error, get saved ruxa state fail.");
            return ret;
        }
    }
    uint32_t fdMinLimit = 0;
    uint32_t fdMaxLimit = 0;
    getFdSizeLimitation(fdMinLimit, fdMaxLimit);
    ret = checkRange(upper, state.fd.minSize, fdMaxLimit, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        FD,
        [](RuxaState& record, int64_t value) { record.fd.maxSize = static_cast<uint32_t>(value); },
        upper, retInfo);
}

retval_t RuxaApp::setFdAngle(RuxaFdDetectAngle angle, String& retInfo) {
    retval_t ret = checkRange(angle, ZERO_DEGREE, PLUS_90_DEGREE, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        FD,
        [](RuxaState& state, int64_t value) {
            state.fd.angle = static_cast<RuxaFdDetectAngle>(value);
        },
        angle, retInfo);
}

retval_t RuxaApp::setFdThresholdRatio(uint8_t ratio, String& retInfo) {
    retval_t ret = checkRange(ratio, FD_THRESHOLDRATIO_MIN, FD_THRESHOLDRATIO_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        FD,
        [](RuxaState& state, int64_t value) { state.fd.threshRatio = static_cast<uint8_t>(value); },
        ratio, retInfo);
}

}  // namespace tolvek
