// DIS: opening and closing the function, and its five suppression switches.
#include "RuxaApp.h"
#include "RuxaSettingsChange.h"

namespace tolvek {

retval_t RuxaApp::enableDisSuppressState(const RuxaDisSuppressionState& suppress) {
    // Unlike the other functions, DIS switches change only while DIS runs: the caller has just
    // read the live record to build `suppress`, and a closed DIS is an error, not a file edit.
    const bool on[] = {suppress.suppressLocalMotion, suppress.suppressIlluminanceChange,
                       suppress.suppressPlainBackground, suppress.suppressSlowMotion,
                       suppress.suppressFrameDifference};
    std::vector<RuxaChangeItem> items;
    for (size_t i = 0; i < sizeof on / sizeof on[0]; ++i) {
        items.push_back(RuxaChangeItem::of(static_cast<RuxaSettingId>(RUXA_SET_DIS_LOCALMOTION + i),
                                           on[i] ? 1 : 0));
    }
    RuxaChangeResult result;
    const retval_t ret = changeSettings(items, RuxaChangeOptions(), result);
    return !result.refusals.empty() ? RV_NOT_INITIALIZED : ret;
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
