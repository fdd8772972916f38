// Tampering-alarm settings: one field of the TA record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

namespace {

// Stores a setter's value in one unsigned field of the TA record.
template <uint32_t RuxaTaState::*Field>
void setTaField(RuxaState& state, int64_t value) {
    state.ta.*Field = static_cast<uint32_t>(value);
}

}  // namespace

retval_t RuxaApp::setTaAlarmMethod(RuxaTaAlarmMethod method, String& retInfo) {
    return applyAndSaveInRange(
        TA, method, RUXA_TA_LEVEL_ALARM, RUXA_TA_TRIGGER_ALARM,
        [](RuxaState& state, int64_t value) {
            state.ta.alarmMethod = static_cast<RuxaTaAlarmMethod>(value);
        },
        retInfo);
}

retval_t RuxaApp::setTaAlarmPeriod(int32_t period, String& retInfo) {
    retval_t ret = checkRange(period, TA_ALARMPERIOD_MIN, TA_ALARMPERIOD_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    RuxaState state{};
    bool live = false;
    ret = getLiveOrSavedState(TA, state, live);
    if (ret != RV_OK) {
        retInfo.append(" error, get TA saved ruxa state fail.");
        return ret;
    }
    // A level alarm lasts as long as the defocus does: it has no period.
    if (state.ta.alarmMethod == RUXA_TA_LEVEL_ALARM) {
        retInfo.append(" error, cannot set TA AlarmPeriod when TA AlarmMethod is Level.");
        return RV_PERMISSION_DENIED;
    }
    // The engine takes the period only when TA starts, so it goes to the file alone. The record
    // may be the live one; the only field the file holds alone is the one being set.
    state.ta.deFocusAlarmTime = static_cast<uint32_t>(period);
    ret = saveRuxaState(state);
    if (ret != RV_OK) {
        retInfo.append(" error, save TA ruxa state fail.");
        return ret;
    }
    return RV_OK;
}

retval_t RuxaApp::setTaGcSensitivity(int32_t percentage, String& retInfo) {
    return applyAndSaveInRange(TA, percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX,
                               setTaField<&RuxaTaState::gcRegionSens>, retInfo);
}

retval_t RuxaApp::setTaGcThreshold(int32_t percentage, String& retInfo) {
    return applyAndSaveInRange(TA, percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX,
                               setTaField<&RuxaTaState::gcAreaRate>, retInfo);
}

retval_t RuxaApp::setTaGcInterval(int32_t frame, String& retInfo) {
    return applyAndSaveInRange(TA, frame, TA_FRAME_MIN, TA_FRAME_MAX,
                               setTaField<&RuxaTaState::gcWaitTime>, retInfo);
}

retval_t RuxaApp::setTaGcAlarmlifetime(int32_t frame, String& retInfo) {
    return applyAndSaveInRange(TA, frame, TA_FRAME_MIN, TA_FRAME_MAX,
                               setTaField<&RuxaTaState::gcAlarmShape>, retInfo);
}

retval_t RuxaApp::setTaDfLevel(int32_t level, String& retInfo) {
    return applyAndSaveInRange(TA, level, TA_DETECTLEVEL_MIM, TA_DETECTLEVEL_MAX,
                               setTaField<&RuxaTaState::dfThresh>, retInfo);
}

retval_t RuxaApp::setTaDfAmount(int32_t percentage, String& retInfo) {
    return applyAndSaveInRange(TA, percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX,
                               setTaField<&RuxaTaState::dfPixelRate>, retInfo);
}

retval_t RuxaApp::setTaDfThreshold(int32_t percentage, String& retInfo) {
    return applyAndSaveInRange(TA, percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX,
                               setTaField<&RuxaTaState::dfAreaRate>, retInfo);
}

retval_t RuxaApp::setTaDfRepeatTH(int32_t frame, String& retInfo) {
    return applyAndSaveInRange(TA, frame, TA_FRAME_MIN, TA_FRAME_MAX,
                               setTaField<&RuxaTaState::dfRepeatTh>, retInfo);
}

retval_t RuxaApp::setTaDfAlarmlifetime(int32_t frame, String& retInfo) {
    return applyAndSaveInRange(TA, frame, TA_FRAME_MIN, TA_FRAME_MAX,
                               setTaField<&RuxaTaState::dfAlarmShape>, retInfo);
}

}  // namespace tolvek
