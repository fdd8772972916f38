// The one road every setting change takes: read the record, change one field, apply it to the
// running engine, write it to the function's setting file.
#include "RuxaApp.h"
#include "RuxaAppRange.h"

namespace tolvek {

void RuxaApp::keepFileOnlyFields(RuxaState& state) {
    if (state.func != TA && state.func != FD && state.func != OD) {
        return;
    }
    // Some values are written to the setting file only; the engine keeps whatever it was
    // started with: the TA alarm period, the FD dead-band switch and the OD scaling mode (which
    // a live record carries with the viewer flag added). Saving the engine's copy would undo
    // the user's last change, or store the viewer flag, so the file's own values win. When the
    // file cannot be read whole, nothing says the field came from it rather than from the
    // defaults: the live value stays.
    RuxaState saved{};
    if (getSavedRuxaState(state.func, saved) != RV_OK) {
        return;
    }
    if (state.func == TA) {
        state.ta.deFocusAlarmTime = saved.ta.deFocusAlarmTime;
    } else if (state.func == FD) {
        state.fd.blindBandOn = saved.fd.blindBandOn;
    } else {
        state.od.scalingMode = saved.od.scalingMode;
    }
}

retval_t RuxaApp::getLiveOrSavedState(RuxaFunction func, RuxaState& state, bool& live) {
    const retval_t read = getRuxaState(func, state);
    if (read != RV_NOT_INITIALIZED) {
        // Running, but when its record could not be read the saved record must not stand in: it
        // would replace live values the file does not hold (mask data, sizes).
        live = true;
        return read;
    }
    // Not running: the setting file is the authority.
    live = false;
    state = RuxaState{};
    return getSavedRuxaState(func, state);
}

retval_t RuxaApp::applyAndSaveInRange(RuxaFunction func, int64_t value, int64_t low, int64_t high,
                                      StateChange change, String& retInfo) {
    retval_t ret = checkRange(value, low, high, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(func, change, value, retInfo);
}

retval_t RuxaApp::applyAndSave(RuxaFunction func, StateChange change, int64_t value,
                               String& retInfo) {
    RuxaState state{};
    bool live = false;
    retval_t ret = getLiveOrSavedState(func, state, live);
    if (ret != RV_OK) {
        retInfo.append(live ? RUXA_LIVE_READ_FAIL_TEXT : " error, get saved ruxa state fail.");
        return ret;
    }

    change(state, value);

    ret = setRuxaState(state);
    if (ret != RV_OK && ret != RV_NOT_INITIALIZED) {
        // Refused: the file must keep describing what the engine runs with.
        retInfo.append(" error, set ruxa state fail.");
        return ret;
    }

    // RV_NOT_INITIALIZED: the function is not running; the change still reaches the file so
    // that it takes effect when the function starts.
    if (live) {
        keepFileOnlyFields(state);
    }
    ret = saveRuxaState(state);
    if (ret != RV_OK) {
        retInfo.append(" error, save ruxa state fail.");
        return ret;
    }
    return RV_OK;
}

}  // namespace tolvek
