// Object-detection settings: one field of the OD record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

retval_t RuxaApp::enableOdOutput(RuxaOdOutputFlag output, String& retInfo) {
    retval_t ret = checkRange(output, OD_OUTPUT_DO, OD_OUTPUT_DO_SO_WITH_ALARM, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    // "With alarm" alone names no output.
    if (output == 4) {
        retInfo.append(" error, invalid OD output flag value, please refer to help information!");
        return RV_INVALID_VALUE;
    }
    return applyAndSave(
        OD,
        [](RuxaState& state, int64_t value) {
            state.od.output = static_cast<RuxaOdOutputFlag>(value);
        },
        output, retInfo);
}

retval_t RuxaApp::setOdResolution(RuxaResolution res, String& retInfo) {
    return applyAndSaveInRange(
        OD, res, RUXA_RES_LOW, RUXA_RES_HI,
        [](RuxaState& state, int64_t value) { state.od.res = static_cast<RuxaResolution>(value); },
        retInfo);
}

retval_t RuxaApp::setOdInterval(uint32_t interval, String& retInfo) {
    // The shortest interval the engine keeps up with depends on the frame rate of the moment.
    uint32_t minInterval = 0;
    if (getMinimalAvailableInterval(minInterval) != RV_OK) {
        retInfo.append(" error, get minimal available interval fail.");
        return RV_NOT_FOUND;
    }
    return applyAndSaveInRange(
        OD, interval, minInterval, OD_INTERVAL_HI,
        [](RuxaState& state, int64_t value) { state.od.interval = static_cast<uint32_t>(value); },
        retInfo);
}

retval_t RuxaApp::setOdDiffImgNumber(int32_t num, String& retInfo) {
    return applyAndSaveInRange(
        OD, num, OD_DIFFERIMAGE_MIN, OD_DIFFERIMAGE_MAX,
        [](RuxaState& state, int64_t value) { state.od.diffImgNum = static_cast<uint32_t>(value); },
        retInfo);
}

retval_t RuxaApp::setOdAlarmTimes(int32_t num, String& retInfo) {
    // Alarm times live only in a running OD function; the setting file has no key for them.
    // The running test comes first, so a closed OD reports that whatever the value.
    RuxaState live{};
    if (getRuxaState(OD, live) != RV_OK) {
        retInfo.append(" error, get OD state fail.");
        return RV_NOT_INITIALIZED;
    }
    return applyAndSaveInRange(
        OD, num, OD_ALARMTIMES_MIN, OD_ALARMTIMES_MAX,
        [](RuxaState& state, int64_t value) { state.od.alarmTimes = static_cast<uint32_t>(value); },
        retInfo);
}

retval_t RuxaApp::setOdScalingMode(int32_t num, String& retInfo) {
    retval_t ret = checkRange(num, 0, static_cast<int64_t>(OD_SCALINGMODE_ON), retInfo);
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
    state.od.scalingMode = static_cast<uint32_t>(num);
    ret = saveRuxaState(state);
    if (ret != RV_OK) {
        retInfo.append(" error, save OD ruxa state fail.");
        return ret;
    }
    return RV_OK;
}

}  // namespace tolvek
