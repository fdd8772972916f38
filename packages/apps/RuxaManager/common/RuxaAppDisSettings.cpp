// DIS: opening and closing the function, and its five suppression switches.
#include "RuxaApp.h"
#include "RuxaSignalHold.h"

namespace tolvek {

retval_t RuxaApp::enableDisSuppressState(const RuxaDisSuppressionState& suppress) {
    // Unlike the other functions, DIS switches change only while DIS runs: the caller has just
    // read the live record to build `suppress`, and a closed DIS is an error, not a file edit.
    RuxaState state{};
    if (getRuxaState(DIS, state) != RV_OK) {
        return RV_NOT_INITIALIZED;
    }
    const RuxaState before = state;
    state.dis.suppress = suppress;

    // Applied live and saved, or neither, as every setter: a signal that ends the run waits for
    // the save, and a kill or a power cut between the two is undone from the journal.
    const RuxaSignalHold hold;
    RuxaJournal journal;
    RuxaSavedKeys keys;
    RuxaState saved{};
    const bool savedKnown = getSavedRuxaState(DIS, saved) == RV_OK;
    for (const RuxaSetting& setting : kRuxaSettings) {
        // The switches this change sets: those the engine or the file holds otherwise now.
        if (setting.func == DIS && (setting.get(state) != setting.get(before) ||
                                    (savedKnown && setting.get(state) != setting.get(saved)))) {
            journal.names.push_back(ruxaSettingKey(setting));
        }
    }
    retval_t ret = captureSavedKeys(DIS, keys);
    if (ret == RV_OK) {
        ret = journalFunction(DIS, keys, &before, false, journal);
    }
    if (ret == RV_OK) {
        ret = writeJournal(journal);
    }
    if (ret != RV_OK) {
        return ret;
    }
    ret = setRuxaState(state);
    if (ret == RV_OK) {
        ret = saveRuxaState(state);
    }
    // A failed step is reported as it always was, and what it left stays: the journal only
    // guards against a run that ends without a word.
    const retval_t ended = finishJournal();
    return ret != RV_OK ? ret : ended;
}

retval_t RuxaApp::openDis(String& retInfo) {
    retval_t ret = Ruxa_OpenDis();
    if (ret != RV_OK) {
        retInfo.append(" error, ruxa open DIS fail.");
        return ret;
    }
    // DIS starts with the switches the user saved last. A failure from here on leaves DIS open:
    // closing it again would hide what the user asked for behind an unrelated error.
    RuxaState state{};
    ret = getSavedRuxaState(DIS, state);
    if (ret != RV_OK) {
        retInfo.append(" error, get saved ruxa state fail.");
        return ret;
    }
    ret = setRuxaState(state);
    if (ret != RV_OK) {
        retInfo.append(" error, set ruxa state fail.");
        return ret;
    }
    return RV_OK;
}

retval_t RuxaApp::closeDis(String& retInfo) {
    retval_t ret = Ruxa_CloseDis();
    if (ret != RV_OK) {
        retInfo.append(" error, ruxa close DIS fail.");
        return ret;
    }
    return RV_OK;
}

}  // namespace tolvek
