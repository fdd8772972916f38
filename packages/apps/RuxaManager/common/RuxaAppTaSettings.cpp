// Tampering-alarm settings: one field of the TA record per setter.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

retval_t RuxaApp::setTaAlarmMethod(RuxaTaAlarmMethod method, String& retInfo) {
    retval_t ret = checkRange(method, RUXA_TA_LEVEL_ALARM, RUXA_TA_TRIGGER_ALARM, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) {
            state.ta.alarmMethod = static_cast<RuxaTaAlarmMethod>(value);
        },
        method, retInfo);
}

retval_t RuxaApp::setTaAlarmPeriod(int32_t period, String& retInfo) {
    retval_t ret = checkRange(period, TA_ALARMPERIOD_MIN, TA_ALARMPERIOD_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    RuxaState state{};
    if (getRuxaState(TA, state) != RV_OK) {
        ret = getSavedRuxaState(TA, state);
        if (ret != RV_OK) {
            retInfo.append(" error, get TA saved ruxa state fail.");
            return ret;
        }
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
    retval_t ret = checkRange(percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) {
            state.ta.gcRegionSens = static_cast<uint32_t>(value);
        },
        percentage, retInfo);
}

retval_t RuxaApp::setTaGcThreshold(int32_t percentage, String& retInfo) {
    retval_t ret = checkRange(percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) { state.ta.gcAreaRate = static_cast<uint32_t>(value); },
        percentage, retInfo);
}

retval_t RuxaApp::setTaGcInterval(int32_t frame, String& retInfo) {
    retval_t ret = checkRange(frame, TA_FRAME_MIN, TA_FRAME_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) { state.ta.gcWaitTime = static_cast<uint32_t>(value); },
        frame, retInfo);
}

retval_t RuxaApp::setTaGcAlarmlifetime(int32_t frame, String& retInfo) {
    retval_t ret = checkRange(frame, TA_FRAME_MIN, TA_FRAME_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) {
            state.ta.gcAlarmShape = static_cast<uint32_t>(value);
        },
        frame, retInfo);
}

retval_t RuxaApp::setTaDfLevel(int32_t level, String& retInfo) {
    retval_t ret = checkRange(level, TA_DETECTLEVEL_MIM, TA_DETECTLEVEL_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) { state.ta.dfThresh = static_cast<uint32_t>(value); },
        level, retInfo);
}

retval_t RuxaApp::setTaDfAmount(int32_t percentage, String& retInfo) {
    retval_t ret = checkRange(percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) {
            state.ta.dfPixelRate = static_cast<uint32_t>(value);
        },
        percentage, retInfo);
}

retval_t RuxaApp::setTaDfThreshold(int32_t percentage, String& retInfo) {
    retval_t ret = checkRange(percentage, TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) { state.ta.dfAreaRate = static_cast<uint32_t>(value); },
        percentage, retInfo);
}

retval_t RuxaApp::setTaDfRepeatTH(int32_t frame, String& retInfo) {
    retval_t ret = checkRange(frame, TA_FRAME_MIN, TA_FRAME_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) { state.ta.dfRepeatTh = static_cast<uint32_t>(value); },
        frame, retInfo);
}

retval_t RuxaApp::setTaDfAlarmlifetime(int32_t frame, String& retInfo) {
    retval_t ret = checkRange(frame, TA_FRAME_MIN, TA_FRAME_MAX, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(
        TA,
        [](RuxaState& state, int64_t value) {
            state.ta.dfAlarmShape = static_cast<uint32_t>(value);
        },
        frame, retInfo);
}

}  // namespace tolvek
