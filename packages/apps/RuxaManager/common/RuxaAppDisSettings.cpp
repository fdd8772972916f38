// DIS: opening and closing the function, and its five suppression switches.
#include "RuxaApp.h"

namespace tolvek {

retval_t RuxaApp::enableDisSuppressState(const RuxaDisSuppressionState& suppress) {
    // Unlike the other functions, DIS switches change only while DIS runs: the caller has just
    // read the live record to build `suppress`, and a closed DIS is an error, not a file edit.
    RuxaState state{};
    if (getRuxaState(DIS, state) != RV_OK) {
        return RV_NOT_INITIALIZED;
    }
    state.dis.suppress = suppress;
    retval_t ret = setRuxaState(state);
    if (ret != RV_OK) {
        return ret;
    }
    return saveRuxaState(state);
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
