// Checking a change before anything is touched: the camera's ranges, the fields that bound each
// other, whether the function's state lets a setting change now, and the mask files a choice may
// name. The order of the rules is the setters' own: a value a setter can judge alone first, the
// record after, so that a refused value never waits on a read.
#include <algorithm>

#include "RuxaSettingsChange.h"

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

// Whether the setting's range follows from the record (the face sizes bound each other).
bool rangeNeedsRecord(const RuxaSetting& setting) {
    return setting.limit == RuxaLimit::FdSizeLower || setting.limit == RuxaLimit::FdSizeUpper;
}

size_t dataSlot(RuxaFunction func) {
    return func == OD ? 0 : 1;
}

}  // namespace

RuxaFunction RuxaSettingsChange::functionOf(const RuxaChangeItem& item) {
    switch (item.kind) {
        case RuxaChangeItem::Kind::Setting:
            return ruxaSetting(item.setting).func;
        case RuxaChangeItem::Kind::Mask:
            return ruxaChoiceFunction(item.mask);
        case RuxaChangeItem::Kind::MaskVal:
        case RuxaChangeItem::Kind::CommonMask:
            break;
    }
    return OD;  // the common mask and its value: no function's own
}

void RuxaSettingsChange::refuse(size_t index, RuxaChangeRule rule, RuxaChangeResult& result,
                                RuxaChangeRefusal refusal) {
    refusal.item = index;
    refusal.rule = rule;
    result.refusals.push_back(std::move(refusal));
}

bool RuxaSettingsChange::readFailed(RuxaFunction func, retval_t code, RuxaChangeResult& result) {
    result.failed = RuxaChangeStep::Read;
    result.func = func;
    result.code = code;
    return false;
}

bool RuxaSettingsChange::loadFor(const RuxaChangeItem& item, RuxaChangeResult& result) {
    const RuxaFunction func = functionOf(item);
    retval_t ret = RV_OK;
    switch (item.kind) {
        case RuxaChangeItem::Kind::Setting:
            ret = mRecords.load(func);
            break;
        case RuxaChangeItem::Kind::Mask:
            ret = mRecords.load(func);
            ret = ret == RV_OK ? mRecords.loadMasks(func) : ret;
            ret = ret == RV_OK ? mRecords.loadMaskFiles(item.mask) : ret;
            break;
        case RuxaChangeItem::Kind::MaskVal:
            ret = mRecords.loadMaskVal();
            break;
        case RuxaChangeItem::Kind::CommonMask:
            ret = mRecords.loadCommonMask();
            ret = ret == RV_OK ? mRecords.loadCommonMaskFiles() : ret;
            break;
    }
    if (ret != RV_OK) {
        return readFailed(func, ret, result);
    }
    // Whether the file lags behind the engine matters only where a value held now is no change.
    if (!isCommon(item) && mOptions.sameIsNoChange) {
        mRecords.loadSaved(func);
    }
    return true;
}

bool RuxaSettingsChange::checkBeforeRead(size_t index, const RuxaChangeItem& item,
                                         RuxaChangeResult& result) {
    const RuxaSetting& setting = ruxaSetting(item.setting);
    // A setting that exists only in a running function: whether it runs comes first, so that a
    // stopped one says so whatever the value.
    if (setting.reach == RuxaReach::Running) {
        (void)mRecords.load(setting.func);
        if (!mRecords[setting.func].running) {
            RuxaChangeRefusal refusal;
            refusal.code = RV_NOT_INITIALIZED;
            refuse(index, RuxaChangeRule::NotRunning, result, refusal);
            return false;
        }
    }
    if (!rangeNeedsRecord(setting)) {
        int64_t low = 0;
        int64_t high = 0;
        if (mApp.getSettingRange(setting, RuxaState{}, low, high) != RV_OK) {
            RuxaChangeRefusal refusal;
            refusal.code = RV_NOT_FOUND;
            refuse(index, RuxaChangeRule::FrameRate, result, refusal);
            return false;
        }
        if (item.value < low || item.value > high || item.value == setting.excluded) {
            RuxaChangeRefusal refusal;
            refusal.range = true;
            refusal.low = low;
            refusal.high = high;
            refusal.excluded = setting.excluded;
            refuse(
                index,
                item.value == setting.excluded ? RuxaChangeRule::Excluded : RuxaChangeRule::Range,
                result, refusal);
            return false;
        }
    }
    // A setting that changes only while the function is open: a closed one has no record to
    // change, and its file is not where the setting lives.
    if (setting.reach == RuxaReach::LiveOnly && !mOptions.sameIsNoChange) {
        (void)mRecords.load(setting.func);
        const RuxaFunctionRecord& record = mRecords[setting.func];
        if (!record.running) {
            RuxaChangeRefusal refusal;
            refusal.code = record.liveRead;
            refuse(index, RuxaChangeRule::Closed, result, refusal);
            return false;
        }
    }
    return true;
}

bool RuxaSettingsChange::isCurrent(const RuxaChangeItem& item) const {
    if (item.kind != RuxaChangeItem::Kind::Setting) {
        return false;
    }
    const RuxaSetting& setting = ruxaSetting(item.setting);
    return setting.get(mRecords[setting.func].shown) == item.value;
}

bool RuxaSettingsChange::check(const std::vector<RuxaChangeItem>& items,
                               const RuxaChangeOptions& options, RuxaChangeResult& result) {
    mOptions = options;
    mChanges.clear();
    result.refusals.clear();
    result.changes.clear();
    result.failed = RuxaChangeStep::None;

    // What a value alone decides first (where a value the setting holds now is a change), then
    // the records every item needs; a record that cannot be read ends the check.
    std::vector<bool> checked(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        const RuxaChangeItem& item = items[i];
        if (item.kind == RuxaChangeItem::Kind::Setting && !options.sameIsNoChange &&
            !checkBeforeRead(i, item, result)) {
            continue;
        }
        if (!loadFor(item, result)) {
            return false;
        }
        checked[i] = true;
    }
    // Every value goes into the next record first, so that fields that bound each other (the
    // face sizes, the alarm method and its period, OD's mask and detect area) are checked
    // against their new values.
    for (RuxaFunction func : {OD, TA, FD, DIS}) {
        mNext[func] = mRecords[func].shown;
        mNext[func].func = func;
        mLive[func] = mRecords[func].live;
        mLive[func].func = func;
        // An undo gives the engine back the mode it was started with, not the viewer flag that
        // stands for a mode it did not report.
        mUndoLive[func] = mLive[func];
        mUndoLive[func].od.scalingMode &= func == OD ? ~OD_SCALINGMODE_VIEWER_OPEN : ~0u;
    }
    for (int32_t t = VMSK_MASK; t <= VWND; ++t) {
        const RuxaMaskType type = static_cast<RuxaMaskType>(t);
        mNextMask[ruxaChoiceIndex(type)] = mRecords.mask(type);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const RuxaChangeItem& item = items[i];
        if (!checked[i]) {
            continue;
        }
        if (item.kind == RuxaChangeItem::Kind::Setting) {
            const RuxaSetting& setting = ruxaSetting(item.setting);
            setting.set(mNext[setting.func], item.value);
        } else if (item.kind == RuxaChangeItem::Kind::Mask) {
            mNextMask[ruxaChoiceIndex(item.mask)] = item.name;
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!checked[i]) {
            continue;
        }
        switch (items[i].kind) {
            case RuxaChangeItem::Kind::Setting:
                checkSetting(i, items[i], result);
                break;
            case RuxaChangeItem::Kind::Mask:
                checkMask(i, items[i], result);
                break;
            case RuxaChangeItem::Kind::MaskVal:
                checkMaskVal(i, items[i], result);
                break;
            case RuxaChangeItem::Kind::CommonMask:
                checkCommonMask(i, items[i], result);
                break;
        }
    }
    if (result.refusals.empty() && options.othersInRange) {
        checkOthersInRange(result);
    }
    if (!result.refusals.empty()) {
        mChanges.clear();
        return false;
    }
    // The checked changes, with the values they replace.
    for (const Pending& change : mChanges) {
        const RuxaChangeItem& item = *change.what;
        RuxaChangeDiff diff;
        diff.item = change.item;
        switch (item.kind) {
            case RuxaChangeItem::Kind::Setting: {
                const RuxaSetting& setting = ruxaSetting(item.setting);
                const RuxaFunctionRecord& record = mRecords[setting.func];
                // When only the file lags behind, its value is the one that changes.
                diff.oldValue = setting.get(record.shown);
                if (diff.oldValue == item.value && record.savedKnown) {
                    diff.oldValue = setting.get(record.saved);
                }
                diff.newValue = item.value;
                break;
            }
            case RuxaChangeItem::Kind::Mask:
                diff.oldName = mRecords.mask(item.mask);
                diff.newName = item.name;
                break;
            case RuxaChangeItem::Kind::MaskVal:
                diff.oldValue = mRecords.maskVal();
                diff.newValue = item.value;
                break;
            case RuxaChangeItem::Kind::CommonMask:
                diff.oldName = mRecords.commonMask();
                diff.newName = item.name;
                break;
        }
        result.changes.push_back(std::move(diff));
    }
    return true;
}

void RuxaSettingsChange::checkSetting(size_t index, const RuxaChangeItem& item,
                                      RuxaChangeResult& result) {
    const RuxaSetting& setting = ruxaSetting(item.setting);
    const RuxaFunctionRecord& record = mRecords[setting.func];
    const RuxaState& next = mNext[setting.func];

    // The value the setting holds now is never refused where that is no change, even one a
    // camera change has left outside the range: a camera's own export imports on it.
    const bool current = mOptions.sameIsNoChange && isCurrent(item);
    if (mOptions.sameIsNoChange && !current && !checkBeforeRead(index, item, result)) {
        return;
    }
    // A stopped OD has no alarm times to compare with.
    if (mOptions.sameIsNoChange && setting.reach == RuxaReach::Running && !record.running) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_NOT_INITIALIZED;
        refuse(index, RuxaChangeRule::NotRunning, result, refusal);
        return;
    }
    if (!current && rangeNeedsRecord(setting)) {
        // Checked on the record with every change made, so that both sizes can change together.
        int64_t low = 0;
        int64_t high = 0;
        (void)mApp.getSettingRange(setting, next, low, high);  // no frame-rate limit: no failure
        if (item.value < low || item.value > high) {
            RuxaChangeRefusal refusal;
            refusal.range = true;
            refusal.low = low;
            refusal.high = high;
            refuse(index, RuxaChangeRule::Range, result, refusal);
            return;
        }
    }
    // A value the function already has, live and in its file, is no change: it needs no
    // particular state. One the engine has but the file lacks is saved again.
    if (current && (!record.savedKnown || setting.reach == RuxaReach::Running ||
                    setting.get(record.saved) == item.value)) {
        return;
    }
    // Checked on the record with every change made, so that the alarm method and its period
    // can change together.
    if (!ruxaSettingAllowedBy(setting, next)) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_PERMISSION_DENIED;
        refuse(index, RuxaChangeRule::LevelAlarm, result, refusal);
        return;
    }
    if (setting.reach == RuxaReach::StoppedOnly && record.running) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_INVALID_OPERATION;
        refuse(index, RuxaChangeRule::Running, result, refusal);
        return;
    }
    if (setting.reach == RuxaReach::LiveOnly && !record.running) {
        RuxaChangeRefusal refusal;
        refusal.code = record.liveRead;
        refuse(index, RuxaChangeRule::Closed, result, refusal);
        return;
    }
    mChanges.push_back({index, &item});
}

// A function whose new record goes to its engine must hold every other setting in the range the
// camera allows now: a value that a camera change left outside it (a lower frame rate, a smaller
// sensor) would have the engine refuse the whole record, and the refusal would name nothing.
void RuxaSettingsChange::checkOthersInRange(RuxaChangeResult& result) {
    for (RuxaFunction func : {OD, TA, FD, DIS}) {
        const RuxaFunctionRecord& record = mRecords[func];
        const auto first = std::find_if(mChanges.begin(), mChanges.end(), [&](const Pending& c) {
            return !isCommon(*c.what) && functionOf(*c.what) == func;
        });
        // A running function's engine takes no record with a value out of range; OD's setting
        // file, running or not, takes no interval out of range (its save fails).
        if (first == mChanges.end() || (!record.running && func != OD)) {
            continue;
        }
        for (const RuxaSetting& setting : kRuxaSettings) {
            const bool changed =
                std::any_of(mChanges.begin(), mChanges.end(), [&](const Pending& c) {
                    return c.what->kind == RuxaChangeItem::Kind::Setting &&
                           &ruxaSetting(c.what->setting) == &setting;
                });
            int64_t low = 0;
            int64_t high = 0;
            if (setting.func != func || changed || setting.reach == RuxaReach::FileOnly ||
                (!record.running && setting.limit != RuxaLimit::OdMinInterval) ||
                !ruxaSettingHasValue(setting, mNext[func]) ||
                mApp.getSettingRange(setting, mNext[func], low, high) != RV_OK) {
                continue;
            }
            const int64_t value = setting.get(mNext[func]);
            if (value < low || value > high || value == setting.excluded) {
                RuxaChangeRefusal refusal;
                refusal.range = true;
                refusal.low = low;
                refusal.high = high;
                refusal.excluded = setting.excluded;
                refusal.blockedBy = &setting;
                refusal.blockedValue = value;
                refuse(first->item, RuxaChangeRule::HeldOutOfRange, result, refusal);
            }
        }
    }
}

void RuxaSettingsChange::checkMask(size_t index, const RuxaChangeItem& item,
                                   RuxaChangeResult& result) {
    const RuxaMaskType type = item.mask;
    const RuxaFunction func = ruxaChoiceFunction(type);
    // The file chosen now stays acceptable, even one the folder no longer lists.
    const bool same = item.name == mRecords.mask(type);
    if (same && mOptions.sameIsNoChange) {
        bool behind = false;
        if (checkMaskData(index, item, same, result, behind) && behind) {
            mChanges.push_back({index, &item});  // the engine lacks the file's data: again
        }
        return;
    }
    // OD needs at least one of its mask and detect area.
    const RuxaMaskType other = ruxaOtherOdArea(type);
    const bool otherNone = other != MADA && mNextMask[ruxaChoiceIndex(other)] == RUXA_MASK_NONE;
    const std::vector<std::string>& files = mRecords.maskFiles(type);
    // A folder of more entries than the listing examines still lets every file of the kind be
    // chosen: the named file itself is judged.
    const bool listed = same || std::find(files.begin(), files.end(), item.name) != files.end() ||
                        mApp.isRuxaMaskFileOf(type, item.name.c_str());
    if (item.name == RUXA_MASK_NONE && otherNone) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_INVALID_INDEX;
        refusal.other = other;
        refuse(index, RuxaChangeRule::BothOdAreasNone, result, refusal);
        return;
    }
    if (item.name != RUXA_MASK_NONE && !listed) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_NOT_FOUND;
        if (!otherNone) {
            refusal.allowed.push_back(RUXA_MASK_NONE);
        }
        refusal.allowed.insert(refusal.allowed.end(), files.begin(), files.end());
        refuse(index, RuxaChangeRule::NotListed, result, refusal);
        return;
    }
    bool behind = false;
    if (!checkMaskData(index, item, same, result, behind)) {
        return;
    }
    // Choosing a dead-band file switches FD's dead band on, whichever front end chooses it.
    if (type == VDED) {
        mNext[func].fd.blindBandOn = true;
    }
    mChanges.push_back({index, &item});
}

bool RuxaSettingsChange::checkMaskData(size_t index, const RuxaChangeItem& item, bool same,
                                       RuxaChangeResult& result, bool& behind) {
    const RuxaMaskType type = item.mask;
    const RuxaFunction func = ruxaChoiceFunction(type);
    const RuxaFunctionRecord& record = mRecords[func];
    const size_t slot = dataSlot(func);
    behind = false;
    // A function that does not run reads its files when it starts: they are never read here.
    if (!record.running) {
        return true;
    }
    if (mApp.attachRuxaMaskChoice(mLive[func], type, String(item.name.c_str()), mNewData[slot]) !=
        RV_OK) {
        // The file chosen now may have left the folder, or been spoiled, after the engine took
        // it: choosing it again keeps what the engine holds, as a stopped function keeps its
        // choice, so that the camera's own export still imports.
        if (same) {
            return true;
        }
        RuxaChangeRefusal refusal;
        refusal.code = RV_INVALID_VALUE;
        refuse(index, RuxaChangeRule::MaskUnreadable, result, refusal);
        return false;
    }
    // What the engine holds now must be known for an undo: no data, the data of the file chosen
    // now, or (a run cut short after its live apply) the data of the new file already. The
    // engine reports sizes only: the size tells which.
    const uint32_t held = maskSize(record.live, type);
    const std::string& current = mRecords.mask(type);
    const auto holds = [&](const std::string& name) {
        return mApp.attachRuxaMaskChoice(mUndoLive[func], type, String(name.c_str()),
                                         mOldData[slot]) == RV_OK &&
               maskSize(mUndoLive[func], type) == held;
    };
    if (held != 0 && !holds(current) && !holds(item.name)) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_INVALID_OBJECT;
        refuse(index, RuxaChangeRule::EngineHoldsOther, result, refusal);
        return false;
    }
    behind = maskSize(mLive[func], type) != held;
    return true;
}

void RuxaSettingsChange::checkMaskVal(size_t index, const RuxaChangeItem& item,
                                      RuxaChangeResult& result) {
    if (item.value < 0 || item.value > kRuxaMaskValMax) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_INVALID_PARAM;
        refusal.range = true;
        refusal.low = 0;
        refusal.high = kRuxaMaskValMax;
        refuse(index, RuxaChangeRule::CommonMaskValue, result, refusal);
        return;
    }
    // A camera that never recorded a value has the default: every use takes it, so the default
    // is no change there, and the camera's own export imports as none. Text that cannot be read
    // is written over, even by the value it shows as.
    if (!mOptions.sameIsNoChange || item.value != mRecords.maskVal() ||
        mRecords.maskValHeld() == RuxaMaskValHeld::Unreadable) {
        mChanges.push_back({index, &item});
    }
}

// The common mask by the command line's rule for it: a file of its kind in the mask folder, or
// "none" to clear it. The engine cannot be asked which mask it holds: the recorded choice is the
// one a change compares with.
void RuxaSettingsChange::checkCommonMask(size_t index, const RuxaChangeItem& item,
                                         RuxaChangeResult& result) {
    const bool same = item.name == mRecords.commonMask();
    if (same && mOptions.sameIsNoChange) {
        return;
    }
    const std::vector<std::string>& files = mRecords.commonMaskFiles();
    if (item.name != RUXA_MASK_NONE &&
        std::find(files.begin(), files.end(), item.name) == files.end() &&
        !mApp.isRuxaMaskFileOf(MADA, item.name.c_str())) {
        RuxaChangeRefusal refusal;
        refusal.code = RV_NOT_FOUND;
        refusal.allowed.push_back(RUXA_MASK_NONE);
        refusal.allowed.insert(refusal.allowed.end(), files.begin(), files.end());
        refuse(index, RuxaChangeRule::NotListed, result, refusal);
        return;
    }
    mChanges.push_back({index, &item});
}

}  // namespace tolvek
