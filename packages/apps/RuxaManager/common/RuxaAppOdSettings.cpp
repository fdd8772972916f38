// Object-detection settings: one field of the OD record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

retval_t RuxaApp::enableOdOutput(RuxaOdOutputFlag output, String& retInfo) {
    const RuxaSetting& setting = ruxaSetting(RUXA_SET_OD_OUTPUT);
    retval_t ret = checkRange(output, setting.low, setting.high, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    if (output == setting.excluded) {
        retInfo.append(" error, invalid OD output flag value, please refer to help information!");
        return RV_INVALID_VALUE;
    }
    return applyAndSave(OD, setting.set, output, retInfo);
}

retval_t RuxaApp::setOdResolution(RuxaResolution res, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_OD_RES, res, retInfo);
}

retval_t RuxaApp::setOdInterval(uint32_t interval, String& retInfo) {
    // The shortest interval the engine keeps up with depends on the frame rate of the moment.
    const RuxaSetting& setting = ruxaSetting(RUXA_SET_OD_INTERVAL);
    int64_t low = 0;
    int64_t high = 0;
    if (getSettingRange(setting, RuxaState{}, low, high) != RV_OK) {
        retInfo.append(" error, get minimal available interval fail.");
        return RV_NOT_FOUND;
    }
    return applyAndSaveInRange(OD, interval, low, high, setting.set, retInfo);
}

retval_t RuxaApp::setOdDiffImgNumber(int32_t num, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_OD_DIFFIMGNUM, num, retInfo);
}

retval_t RuxaApp::setOdAlarmTimes(int32_t num, String& retInfo) {
    // Alarm times live only in a running OD function; the setting file has no key for them.
    // The running test comes first, so a closed OD reports that whatever the value.
    RuxaState live{};
    if (getRuxaState(OD, live) != RV_OK) {
        retInfo.append(" error, get OD state fail.");
        return RV_NOT_INITIALIZED;
    }
    return applyAndSaveSetting(RUXA_SET_OD_ALARMTIMES, num, retInfo);
}

retval_t RuxaApp::setOdScalingMode(int32_t num, String& retInfo) {
    const RuxaSetting& setting = ruxaSetting(RUXA_SET_OD_SCALINGMODE);
    retval_t ret = checkRange(num, setting.low, setting.high, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    // The engine takes the scaling mode only when OD starts: it is never applied live, and a
    // change while OD runs would leave the file describing something the engine does not do.
    RuxaState state{};
    if (getRuxaState(OD, state) == RV_OK) {
        retInfo.append(" error, cannot set OD scaling mode when OD function is opened.");
        return RV_INVALID_OPERATION;
    }
    ret = getSavedRuxaState(OD, state);
    if (ret != RV_OK) {
        retInfo.append(" error, get OD saved ruxa state fail.");
        return ret;
    }
    setting.set(state, num);
    ret = saveRuxaState(state);
    if (ret != RV_OK) {
        retInfo.append(" error, save OD ruxa state fail.");
        return ret;
    }
    return RV_OK;
}

}  // namespace tolvek
