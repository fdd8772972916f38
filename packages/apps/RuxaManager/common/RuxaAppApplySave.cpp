// The road of a one-setting change: read the record, change one field, then the change step
// that every front end takes (apply live, save).
#include "RuxaApp.h"
#include "RuxaAppRange.h"
#include "RuxaSignalHold.h"

namespace tolvek {

void RuxaApp::keepFileOnlyFields(RuxaState& state) {
    // Some values are written to the setting file only; the engine keeps whatever it was
    // started with: the TA alarm period, the FD dead-band switch and the OD scaling mode (which
    // a live record carries with the viewer flag added). Saving the engine's copy would undo
    // the user's last change, or store the viewer flag, so the file's own values win. Each is
    // read from its own key: another key that cannot be read says nothing about it. When its
    // own key cannot be read, the live value stays.
    const char* const key = state.func == TA   ? "dfAlarmTime"
                            : state.func == FD ? "deadBandOn"
                            : state.func == OD ? "scalingMode"
                                               : nullptr;
    if (key != nullptr) {
        (void)getSavedRuxaField(state, key);
    }
}

retval_t RuxaApp::getCurrentRecord(RuxaFunction func, RuxaState& state, RuxaRecordSource& source) {
    // Any failed read sends the caller to the setting file; only RV_NOT_INITIALIZED tells that
    // nothing is running to apply it to.
    const retval_t read = getRuxaState(func, state);
    if (read == RV_OK) {
        source = RuxaRecordSource::Live;
        return RV_OK;
    }
    source = read == RV_NOT_INITIALIZED ? RuxaRecordSource::Stopped : RuxaRecordSource::Unknown;
    state = RuxaState{};
    return getSavedRuxaState(func, state);
}

retval_t RuxaApp::attachMaskDataIfUnknown(RuxaRecordSource source, RuxaState& state,
                                          MaskDataBuffers& buffers) {
    // A saved record that may reach a running function (one that failed to report its record)
    // must carry the data of the chosen mask files, or the engine would be left with none. When
    // they cannot be read, nothing is applied.
    return source == RuxaRecordSource::Unknown ? attachChosenMaskData(state, buffers) : RV_OK;
}

retval_t RuxaApp::applySavedState(RuxaFunction func) {
    RuxaState state{};
    retval_t ret = getSavedRuxaState(func, state);
    MaskDataBuffers buffers;
    if (ret == RV_OK) {
        ret = attachMaskDataIfUnknown(RuxaRecordSource::Unknown, state, buffers);
    }
    if (ret == RV_OK) {
        ret = setRuxaState(state);
    }
    return ret == RV_NOT_INITIALIZED ? RV_OK : ret;
}

retval_t RuxaApp::applySavedIfStarted(RuxaFunction func, bool& applied) {
    applied = false;
    RuxaState probe{};
    if (getRuxaState(func, probe) != RV_OK) {
        return RV_OK;
    }
    applied = true;
    return applySavedState(func);
}

retval_t RuxaApp::applyAndSaveInRange(RuxaFunction func, int64_t value, int64_t low, int64_t high,
                                      StateChange change, String& retInfo) {
    retval_t ret = checkRange(value, low, high, retInfo);
    if (ret != RV_OK) {
        return ret;
    }
    return applyAndSave(func, change, value, retInfo);
}

retval_t RuxaApp::applyAndSaveSetting(RuxaSettingId id, int64_t value, String& retInfo) {
    const RuxaSetting& setting = ruxaSetting(id);
    return applyAndSaveInRange(setting.func, value, setting.low, setting.high, setting.set,
                               retInfo);
}

retval_t RuxaApp::applyAndSave(RuxaFunction func, StateChange change, int64_t value,
                               String& retInfo) {
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    MaskDataBuffers buffers;
    retval_t ret = getCurrentRecord(func, state, source);
    if (ret == RV_OK) {
        ret = attachMaskDataIfUnknown(source, state, buffers);
    }
    if (ret != RV_OK) {
        retInfo.append(" error, get saved ruxa state fail.");
        return ret;
    }

    const RuxaState before = state;
    change(state, value);

    // Applied live and saved, or neither: a signal that ends the run waits for the save, and a
    // kill or a power cut is undone from the journal by the next run.
    const RuxaSignalHold hold;
    RuxaJournal journal;
    const RuxaSetting* setting = ruxaSettingChangedBy(change);
    journal.names.push_back(setting != nullptr ? ruxaSettingKey(*setting)
                                               : std::string(ruxaFunctionKey(func)));
    RuxaSavedKeys keys;
    ret = captureSavedKeys(func, keys);
    if (ret == RV_OK) {
        ret = journalFunction(func, keys, source == RuxaRecordSource::Live ? &before : nullptr,
                              false, journal);
    }
    if (ret == RV_OK) {
        ret = writeJournal(journal);
    }
    if (ret != RV_OK) {
        retInfo.append(" error, save ruxa state fail.");
        return ret;
    }
    RuxaFunctionChange plan;
    plan.func = func;
    plan.source = source;
    plan.live = &state;
    plan.saved = &state;
    plan.keepFileOnly = true;
    RuxaChangeFailure failure;
    ret = commitChange(plan, nullptr, failure);
    if (ret != RV_OK) {
        retInfo.append(failure.step == RuxaChangeStep::Save ? " error, save ruxa state fail."
                                                            : " error, set ruxa state fail.");
        // A failed step is reported, and what it left stays as the command line has always
        // left it (a value the engine took before the save failed stays live): the journal
        // only guards against a run that ends without a word.
        (void)finishJournal();
        return ret;
    }
    ret = finishJournal();
    if (ret != RV_OK) {
        retInfo.append(" error, save ruxa state fail.");
    }
    return ret;
}

}  // namespace tolvek
