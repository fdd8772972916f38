// Checking a change before anything is touched: keys, numbers, the camera's ranges, pairs of
// fields that bound each other, whether the function's state lets the field change now, and
// the mask files a choice may name.
#include <algorithm>

#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// "allowed 4 to 8 (...)": the range in words, with where its bounds come from.
std::string allowedWords(const RuxaSetting& setting, int64_t low, int64_t high) {
    std::string words =
        "allowed " + ruxacfgNumber(low) + (high == low + 1 ? " or " : " to ") + ruxacfgNumber(high);
    if (setting.excluded != kRuxaNoExcludedValue) {
        words += " except " + ruxacfgNumber(setting.excluded);
    }
    switch (setting.limit) {
        case RuxaLimit::None:
            break;
        case RuxaLimit::OdMinInterval:
            words += " (the shortest interval at this frame rate is " + ruxacfgNumber(low) + ")";
            break;
        case RuxaLimit::FdSizeLower:
            words += " (from the sensor's smallest face up to fd.maxSize)";
            break;
        case RuxaLimit::FdSizeUpper:
            words += " (from fd.minSize up to the sensor's largest face)";
            break;
    }
    return words;
}

}  // namespace

std::string ruxacfgStateLock(const RuxaSetting& setting, const RuxacfgRecord& record) {
    const std::string name = ruxacfgFunctionName(setting.func);
    // A function the engine did not report is taken for stopped (a camera may answer so for a
    // closed function), but the words must not claim it is: the read may have failed.
    const std::string notReported = "the engine did not report " + name +
                                    " as running (it may be stopped, or its state unreadable)";
    switch (setting.reach) {
        case RuxaReach::Running:
            return record.running ? std::string()
                                  : (record.unknown ? notReported : name + " is not running") +
                                        "; this setting exists only while it runs";
        case RuxaReach::LiveOnly:
            return record.running ? std::string()
                                  : (record.unknown ? notReported : name + " is closed") +
                                        "; open it with 'ruxactl -o' (after 'ruxactl -b')";
        case RuxaReach::StoppedOnly:
            return record.running
                       ? name + " is running; this setting changes only while it is stopped"
                       : std::string();
        case RuxaReach::LiveAndFile:
        case RuxaReach::FileOnly:
            break;
    }
    return std::string();
}

void RuxacfgChange::refuse(const RuxacfgPair& pair, const std::string& reason,
                           std::vector<std::string>& errors, RuxacfgRefusal refusal,
                           const std::string& line) {
    errors.push_back(line.empty()
                         ? "ruxacfg: " + ruxacfgShown(pair.key + "=" + pair.value) + ": " + reason
                         : line);
    refusal.key = pair.key;
    refusal.value = pair.value;
    refusal.reason = reason;
    mRefusals.push_back(std::move(refusal));
}

void RuxacfgChange::refuseOutOfRange(const RuxacfgPair& pair, const RuxaSetting& setting,
                                     int64_t low, int64_t high, std::vector<std::string>& errors) {
    RuxacfgRefusal refusal;
    refusal.range = true;
    refusal.min = low;
    refusal.max = high;
    refusal.excluded = setting.excluded;
    refuse(pair, "out of range, " + allowedWords(setting, low, high), errors, refusal);
}

bool RuxacfgChange::check(const std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors) {
    const size_t errorsBefore = errors.size();
    mChanges.clear();
    mRefusals.clear();

    // Keys, values and the records they need first; then the ranges of every well-formed pair,
    // so that one run names every bad pair.
    struct Parsed {
        Change change;
        const RuxacfgPair* pair;
    };
    std::vector<Parsed> parsed;
    for (const RuxacfgPair& pair : pairs) {
        const RuxacfgKeyRef key = ruxacfgLookup(pair.key);
        if (!key.known()) {
            refuse(pair, "unknown key ('ruxacfg show' lists them)", errors, RuxacfgRefusal(),
                   "ruxacfg: unknown key '" + ruxacfgShown(pair.key) +
                       "' ('ruxacfg show' lists them)");
            continue;
        }
        bool twice = false;
        for (const Parsed& p : parsed) {
            twice = twice || p.change.key == key;
        }
        if (twice) {
            refuse(pair, "given more than once", errors, RuxacfgRefusal(),
                   "ruxacfg: " + ruxacfgShown(pair.key) + " is given more than once");
            continue;
        }
        Change change{key, 0, std::string(), &pair};
        if (key.mask != nullptr) {
            change.name = pair.value;
        } else if (!ruxacfgParseNumber(pair.value, change.value)) {
            refuse(pair, "not a decimal number", errors);
            continue;
        }
        std::string error;
        const RuxaFunction func = functionOf(change);
        const bool loaded =
            key.maskVal ? mRecords.loadMaskVal(error)
                        : mRecords.load(func, error) &&
                              (key.mask == nullptr || (mRecords.loadMasks(func, error) &&
                                                       mRecords.loadMaskFiles(*key.mask, error)));
        if (!loaded) {
            errors.push_back(error);
            continue;
        }
        if (!key.maskVal) {
            mRecords.loadSaved(func);
        }
        parsed.push_back({change, &pair});
    }
    // Every value goes into the next record first, so that fields that bound each other (the
    // face sizes, the alarm method and its period, OD's mask and detect area) are checked
    // against their new values.
    for (RuxaFunction func : kRuxacfgFunctions) {
        mNext[func] = mRecords[func].shown;
        mLive[func] = mRecords[func].live;
        mUndoLive[func] = mRecords[func].live;
    }
    for (const RuxacfgMaskKey& mask : kRuxacfgMaskKeys) {
        mNextMask[ruxacfgMaskIndex(mask)] = mRecords.mask(mask);
    }
    for (const Parsed& p : parsed) {
        const RuxacfgKeyRef& key = p.change.key;
        if (key.setting != nullptr) {
            key.setting->set(mNext[key.setting->func], p.change.value);
        } else if (key.mask != nullptr) {
            mNextMask[ruxacfgMaskIndex(*key.mask)] = p.change.name;
        }
    }
    for (const Parsed& p : parsed) {
        if (p.change.key.setting != nullptr) {
            checkOne(p.change, errors);
        } else if (p.change.key.mask != nullptr) {
            checkMask(p.change, errors);
        } else {
            checkMaskVal(p.change, errors);
        }
    }
    if (errors.size() == errorsBefore) {
        checkOthersInRange(errors);
    }
    if (errors.size() != errorsBefore) {
        mChanges.clear();
        return false;
    }
    return true;
}

// A function whose new record goes to its engine must hold every other setting in the range the
// camera allows now: a value that a camera change left outside it (a lower frame rate, a smaller
// sensor) would have the engine refuse the whole record, and the refusal would name nothing.
void RuxacfgChange::checkOthersInRange(std::vector<std::string>& errors) {
    for (RuxaFunction func : kRuxacfgFunctions) {
        const RuxacfgRecord& record = mRecords[func];
        const auto first = std::find_if(mChanges.begin(), mChanges.end(), [&](const Change& c) {
            return !c.key.maskVal && functionOf(c) == func;
        });
        // A running function's engine takes no record with a value out of range; OD's setting
        // file, running or not, takes no interval out of range (its save fails).
        const bool live = record.running || record.unknown;
        if (first == mChanges.end() || (!live && func != OD)) {
            continue;
        }
        const std::string given =
            first->key.mask != nullptr
                ? ruxacfgKey(*first->key.mask) + "=" + ruxacfgShown(first->name)
                : ruxacfgKey(*first->key.setting) + "=" + ruxacfgNumber(first->value);
        for (const RuxaSetting& setting : kRuxaSettings) {
            const bool changed =
                std::any_of(mChanges.begin(), mChanges.end(),
                            [&](const Change& c) { return c.key.setting == &setting; });
            int64_t low = 0;
            int64_t high = 0;
            if (setting.func != func || changed || setting.reach == RuxaReach::FileOnly ||
                (!live && setting.limit != RuxaLimit::OdMinInterval) ||
                !ruxaSettingHasValue(setting, mNext[func]) ||
                mApp.getSettingRange(setting, mNext[func], low, high) != RV_OK) {
                continue;
            }
            const int64_t value = setting.get(mNext[func]);
            if (value < low || value > high || value == setting.excluded) {
                RuxacfgRefusal refusal;
                refusal.range = true;
                refusal.min = low;
                refusal.max = high;
                refusal.excluded = setting.excluded;
                refusal.blockedBy = ruxacfgKey(setting);
                refusal.blockedValue = value;
                const std::string reason = ruxacfgKey(setting) + " holds " + ruxacfgNumber(value) +
                                           ", out of range on this camera now, " +
                                           allowedWords(setting, low, high) +
                                           "; give it a new value too";
                refuse(*first->pair, reason, errors, refusal, "ruxacfg: " + given + ": " + reason);
            }
        }
    }
}

RuxaFunction RuxacfgChange::functionOf(const Change& change) {
    return change.key.setting != nullptr ? change.key.setting->func
           : change.key.mask != nullptr  ? change.key.mask->func
                                         : OD;  // the common mask value: no function's own
}

void RuxacfgChange::checkMask(const Change& change, std::vector<std::string>& errors) {
    const RuxacfgMaskKey& key = *change.key.mask;
    // The file chosen now stays acceptable, even one the folder no longer lists.
    const bool same = change.name == mRecords.mask(key);
    if (same) {
        bool behind = false;
        if (checkMaskData(change, same, errors, behind) && behind) {
            mChanges.push_back(change);  // the engine lacks the chosen file's data: applied again
        }
        return;
    }
    // OD needs at least one of its mask and detect area.
    const RuxacfgMaskKey* other = ruxacfgOtherOdArea(key);
    const bool otherNone =
        other != nullptr && mNextMask[ruxacfgMaskIndex(*other)] == RUXA_MASK_NONE;
    const std::vector<std::string>& files = mRecords.maskFiles(key);
    // A folder of more entries than the listing examines still lets every file of the kind be
    // chosen: the named file itself is judged.
    const bool listed = std::find(files.begin(), files.end(), change.name) != files.end() ||
                        mApp.isRuxaMaskFileOf(key.type, change.name.c_str());
    if (change.name == RUXA_MASK_NONE && otherNone) {
        refuse(*change.pair,
               "OD needs a mask or a detect area, and " + ruxacfgKey(*other) + " is none too",
               errors);
        return;
    }
    if (change.name != RUXA_MASK_NONE && !listed) {
        RuxacfgRefusal refusal;
        refusal.names = true;
        if (!otherNone) {
            refusal.allowed.push_back(RUXA_MASK_NONE);
        }
        refusal.allowed.insert(refusal.allowed.end(), files.begin(), files.end());
        std::string words;
        for (const std::string& name : refusal.allowed) {
            words += (words.empty() ? "" : ", ") + name;
        }
        refuse(*change.pair,
               "not a mask file of this kind, allowed " +
                   (words.empty() ? std::string("none of the mask folder's files") : words),
               errors, refusal);
        return;
    }
    bool behind = false;
    if (!checkMaskData(change, same, errors, behind)) {
        return;
    }
    // Choosing a dead-band file switches FD's dead band on, whichever front end chooses it.
    if (key.type == VDED) {
        mNext[FD].fd.blindBandOn = true;
    }
    mChanges.push_back(change);
}

void RuxacfgChange::checkMaskVal(const Change& change, std::vector<std::string>& errors) {
    if (change.value > kRuxacfgMaskValMax) {
        RuxacfgRefusal refusal;
        refusal.range = true;
        refusal.max = kRuxacfgMaskValMax;
        refuse(*change.pair, "out of range, allowed 0 to " + ruxacfgNumber(kRuxacfgMaskValMax),
               errors, refusal);
        return;
    }
    // A camera that never recorded a value has the default: every use takes it, so the default
    // is no change there, and the camera's own export imports as none. Text that cannot be read
    // is written over, even by the value it shows as.
    if (change.value != mRecords.maskVal() ||
        mRecords.maskValHeld() == RuxaMaskValHeld::Unreadable) {
        mChanges.push_back(change);
    }
}

void RuxacfgChange::checkOne(const Change& change, std::vector<std::string>& errors) {
    const RuxaSetting& setting = *change.key.setting;
    const RuxacfgRecord& record = mRecords[setting.func];
    const RuxaState& next = mNext[setting.func];

    // The value the key holds now is never refused, even one a camera change has left outside
    // the range: a camera's own export imports on it.
    const bool current = setting.get(record.shown) == change.value;
    int64_t low = 0;
    int64_t high = 0;
    const RuxacfgPair& pair = *change.pair;
    if (!current && mApp.getSettingRange(setting, next, low, high) != RV_OK) {
        refuse(pair, "cannot read the video frame rate, which bounds it", errors);
        return;
    }
    if (!current &&
        (change.value < low || change.value > high || change.value == setting.excluded)) {
        refuseOutOfRange(pair, setting, low, high, errors);
        return;
    }
    // A stopped OD has no alarm times to compare with.
    if (setting.reach == RuxaReach::Running && !record.running) {
        refuse(pair, ruxacfgStateLock(setting, record), errors);
        return;
    }
    // A value the function already has, live and in its file, is no change: it needs no
    // particular state. One the engine has but the file lacks is saved again.
    if (current && (!record.savedKnown || setting.reach == RuxaReach::Running ||
                    setting.get(record.saved) == change.value)) {
        return;
    }
    // Checked on the record with every change made, so that the alarm method and its period
    // can change together.
    if (!ruxaSettingAllowedBy(setting, next)) {
        refuse(pair, "a level alarm has no period; set ta.alarmMethod=1 (trigger) with it", errors);
        return;
    }
    switch (setting.reach) {
        case RuxaReach::LiveAndFile:
        case RuxaReach::FileOnly:
        case RuxaReach::Running:
            break;
        case RuxaReach::LiveOnly:
        case RuxaReach::StoppedOnly: {
            const std::string why = ruxacfgStateLock(setting, record);
            if (!why.empty()) {
                refuse(pair, why, errors);
                return;
            }
            break;
        }
    }
    mChanges.push_back(change);
}

std::vector<RuxacfgDiff> RuxacfgChange::diffs() const {
    std::vector<RuxacfgDiff> diffs;
    for (const Change& change : mChanges) {
        RuxacfgDiff diff;
        if (change.key.mask != nullptr) {
            diff.key = ruxacfgKey(*change.key.mask);
            diff.names = true;
            diff.oldName = mRecords.mask(*change.key.mask);
            diff.newName = change.name;
        } else if (change.key.maskVal) {
            diff.key = kRuxacfgMaskValKey;
            diff.oldValue = mRecords.maskVal();
            diff.newValue = change.value;
        } else {
            const RuxaSetting& setting = *change.key.setting;
            const RuxacfgRecord& record = mRecords[setting.func];
            diff.key = ruxacfgKey(setting);
            // When only the file lags behind, its value is the one that changes.
            diff.oldValue = setting.get(record.shown);
            if (diff.oldValue == change.value && record.savedKnown) {
                diff.oldValue = setting.get(record.saved);
            }
            diff.newValue = change.value;
        }
        diffs.push_back(std::move(diff));
    }
    return diffs;
}

void RuxacfgChange::describe(std::string& out) const {
    for (const RuxacfgDiff& diff : diffs()) {
        out += diff.key + ": ";
        if (diff.names) {
            out +=
                (ruxacfgCarriesName(diff.oldName) ? diff.oldName
                                                  : std::string("(a name a line cannot carry)")) +
                " -> " + diff.newName + "\n";
        } else {
            out += ruxacfgNumber(diff.oldValue) + " -> " + ruxacfgNumber(diff.newValue) + "\n";
        }
    }
}

}  // namespace tolvek
