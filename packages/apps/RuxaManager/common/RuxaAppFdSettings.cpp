// Face-detection settings: one field of the FD record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

retval_t RuxaApp::enableFdVFlip(int32_t flip, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_FD_VFLIP, flip, retInfo);
}

retval_t RuxaApp::enableFdSizeRestrict(int32_t restrict, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_FD_SIZERESTRICT, restrict, retInfo);
}

retval_t RuxaApp::setFdSizeLowerLimit(uint32_t lower, String& retInfo) {
    // The bounds are the sensor's smallest face and the current upper limit; equal limits are
    // allowed (one face size only).
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    retval_t ret = getCurrentRecord(FD, state, source);
    if (ret != RV_OK) {
        retInfo.append(" error, get saved ruxa state fail.");
        return ret;
    }
    const RuxaSetting& setting = ruxaSetting(RUXA_SET_FD_MINSIZE);
    int64_t low = 0;
    int64_t high = 0;
    (void)getSettingRange(setting, state, low, high);  // no frame-rate limit: cannot fail
    return applyAndSaveInRange(FD, lower, low, high, setting.set, retInfo);
}

retval_t RuxaApp::setFdSizeUpperLimit(uint32_t upper, String& retInfo) {
    // The bounds are the current lower limit and the sensor's largest face.
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    retval_t ret = getCurrentRecord(FD, state, source);
    if (ret != RV_OK) {
        retInfo.append(" error, get saved ruxa state fail.");
        return ret;
    }
    const RuxaSetting& setting = ruxaSetting(RUXA_SET_FD_MAXSIZE);
    int64_t low = 0;
    int64_t high = 0;
    (void)getSettingRange(setting, state, low, high);  // no frame-rate limit: cannot fail
    return applyAndSaveInRange(FD, upper, low, high, setting.set, retInfo);
}

retval_t RuxaApp::setFdAngle(RuxaFdDetectAngle angle, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_FD_ANGLE, angle, retInfo);
}

retval_t RuxaApp::setFdThresholdRatio(uint8_t ratio, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_FD_THRESHRATIO, ratio, retInfo);
}

}  // namespace tolvek
