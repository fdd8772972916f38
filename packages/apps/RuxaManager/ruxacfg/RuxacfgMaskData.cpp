// The data of mask choices, read while a change is checked: a file that cannot be read as a mask
// of its kind is refused before anything is touched, the running engine gets the very bytes
// that were checked, and an undo gives it back the data it held.
#include "RuxacfgChange.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// The size of a kind's data in a live record (the engine reports sizes, never addresses).
uint32_t maskSize(const RuxaState& state, RuxaMaskType type) {
    switch (type) {
        case VMSK_MASK:
            return state.od.maskSize;
        case VMSK_DETECT:
            return state.od.detSize;
        case VVMF:
            return state.od.vmfSize;
        case VDED:
            return state.fd.deadBandSize;
        case VWND:
            return state.fd.windSize;
        default:
            return 0;
    }
}

// The ruxactl choice of a file of the key's kind, for the hint of an error.
std::string choiceHint(const RuxacfgMaskKey& key, const std::string& name) {
    return "'ruxactl -Q " + ruxacfgNumber(static_cast<int64_t>(key.type)) + "," + name + "'";
}

}  // namespace

bool RuxacfgChange::checkMaskData(const Change& change, bool same, std::vector<std::string>& errors,
                                  bool& behind) {
    const RuxacfgMaskKey& key = *change.key.mask;
    const RuxacfgRecord& record = mRecords[key.func];
    const size_t slot = key.func == OD ? 0 : 1;
    behind = false;
    // A stopped function reads its files when it starts: re-choosing the current one changes
    // nothing, whatever the file holds now.
    if (same && !record.running) {
        return true;
    }
    if (mApp.attachRuxaMaskChoice(mLive[key.func], key.type, String(change.name.c_str()),
                                  mNewData[slot]) != RV_OK) {
        // The file chosen now may have left the folder, or been spoiled, after the engine took
        // it: choosing it again keeps what the engine holds, as a stopped function keeps its
        // choice, so that the camera's own export still imports.
        if (same) {
            return true;
        }
        refuse(*change.pair, "the file cannot be read as a mask of its kind", errors);
        return false;
    }
    if (!record.running) {
        return true;
    }
    // What the engine holds now must be known for an undo: no data, the data of the file chosen
    // now, or (a run cut short after its live apply) the data of the new file already. The
    // engine reports sizes only: the size tells which.
    const uint32_t held = maskSize(record.live, key.type);
    const std::string& current = mRecords.mask(key);
    const auto holds = [&](const std::string& name) {
        return mApp.attachRuxaMaskChoice(mUndoLive[key.func], key.type, String(name.c_str()),
                                         mOldData[slot]) == RV_OK &&
               maskSize(mUndoLive[key.func], key.type) == held;
    };
    if (held != 0 && !holds(current) && !holds(change.name)) {
        refuse(*change.pair,
               std::string("the ") + ruxacfgFunctionName(key.func) +
                   " engine holds mask data other than the chosen file's, which a failure could "
                   "not give back; choose the file again with " +
                   choiceHint(key, ruxacfgCarriesName(current) ? current : "NAME") + " first",
               errors);
        return false;
    }
    behind = maskSize(mLive[key.func], key.type) != held;
    return true;
}

}  // namespace tolvek
