// Tampering-alarm settings: one field of the TA record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

// Hands the value to the same path as the other one-line setters; only the period setter below
// runs its own sequence.
retval_t RuxaApp::setTaAlarmMethod(RuxaTaAlarmMethod method, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_ALARMMETHOD, method, retInfo);
}

// Works in the order range check, load, method check, save, so a refusal at any step leaves the
// stored record as it was.
retval_t RuxaApp::setTaAlarmPeriod(int32_t period, String& retInfo) {
    const RuxaSetting& setting = ruxaSetting(RUXA_SET_TA_ALARMPERIOD);
    retval_t ret = checkRange(period, setting.low, setting.high, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    RuxaState state{};
    // Filled by the load but not consulted afterwards: the save goes to the file whether the
    // engine is running or not.
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    ret = getCurrentRecord(TA, state, source);
    if (ret != RV_OK) {
        retInfo.append(" error, get TA saved ruxa state fail.");
        return ret;
    }
    // Judged by the alarm method in the record just loaded, so a caller changing both must set the
    // method first. While it is RUXA_TA_LEVEL_ALARM, even a period within range gets
    // RV_PERMISSION_DENIED.
    if (!ruxaSettingAllowedBy(setting, state)) {
        retInfo.append(" error, cannot set TA AlarmPeriod when TA AlarmMethod is Level.");
        return RV_PERMISSION_DENIED;
    }
    // The engine takes the period only when TA starts, so it goes to the file alone. The record
    // may be the live one; the only field the file holds alone is the one being set.
    setting.set(state, period);
    // The whole record is passed on, not just the period, so it has to be fully loaded before this
    // point.
    ret = saveRuxaState(state);
    if (ret != RV_OK) {
        retInfo.append(" error, save TA ruxa state fail.");
        return ret;
    }
    return RV_OK;
}

retval_t RuxaApp::setTaGcSensitivity(int32_t percentage, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_GCREGIONSENS, percentage, retInfo);
}

retval_t RuxaApp::setTaGcThreshold(int32_t percentage, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_GCAREARATE, percentage, retInfo);
}

retval_t RuxaApp::setTaGcInterval(int32_t frame, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_GCWAITTIME, frame, retInfo);
}

retval_t RuxaApp::setTaGcAlarmlifetime(int32_t frame, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_GCALARMSHAPE, frame, retInfo);
}

retval_t RuxaApp::setTaDfLevel(int32_t level, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_DFTHRESH, level, retInfo);
}

retval_t RuxaApp::setTaDfAmount(int32_t percentage, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_DFPIXELRATE, percentage, retInfo);
}

// Selects the area rate, not RUXA_SET_TA_DFTHRESH, which belongs to setTaDfLevel; swapping the two
// would change the wrong field.
retval_t RuxaApp::setTaDfThreshold(int32_t percentage, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_DFAREARATE, percentage, retInfo);
}

retval_t RuxaApp::setTaDfRepeatTH(int32_t frame, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_DFREPEATTH, frame, retInfo);
}

retval_t RuxaApp::setTaDfAlarmlifetime(int32_t frame, String& retInfo) {
    return applyAndSaveSetting(RUXA_SET_TA_DFALARMSHAPE, frame, retInfo);
}

}  // namespace tolvek
