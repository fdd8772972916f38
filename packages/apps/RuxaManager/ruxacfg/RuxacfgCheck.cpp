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

bool RuxacfgChange::check(const std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors) {
    const size_t errorsBefore = errors.size();
    mChanges.clear();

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
            errors.push_back("ruxacfg: unknown key '" + ruxacfgShown(pair.key) +
                             "' ('ruxacfg show' lists them)");
            continue;
        }
        bool twice = false;
        for (const Parsed& p : parsed) {
            twice = twice || p.change.key == key;
        }
        if (twice) {
            errors.push_back("ruxacfg: " + ruxacfgShown(pair.key) + " is given more than once");
            continue;
        }
        Change change{key, 0, std::string()};
        if (key.mask != nullptr) {
            change.name = pair.value;
        } else if (!ruxacfgParseNumber(pair.value, change.value)) {
            errors.push_back("ruxacfg: " + ruxacfgShown(pair.key + "=" + pair.value) +
                             ": not a decimal number");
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
        const std::string text = ruxacfgShown(p.pair->key + "=" + p.pair->value);
        if (p.change.key.setting != nullptr) {
            checkOne(p.change, text, errors);
        } else if (p.change.key.mask != nullptr) {
            checkMask(p.change, text, errors);
        } else {
            checkMaskVal(p.change, text, errors);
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
                errors.push_back("ruxacfg: " + given + ": " + ruxacfgKey(setting) + " holds " +
                                 ruxacfgNumber(value) + ", out of range on this camera now, " +
                                 allowedWords(setting, low, high) + "; give it a new value too");
            }
        }
    }
}

RuxaFunction RuxacfgChange::functionOf(const Change& change) {
    return change.key.setting != nullptr ? change.key.setting->func
           : change.key.mask != nullptr  ? change.key.mask->func
                                         : OD;  // the common mask value: no function's own
}

void RuxacfgChange::checkMask(const Change& change, const std::string& text,
                              std::vector<std::string>& errors) {
    const RuxacfgMaskKey& key = *change.key.mask;
    // The file chosen now stays acceptable, even one the folder no longer lists.
    const bool same = change.name == mRecords.mask(key);
    if (same) {
        bool behind = false;
        if (checkMaskData(change, same, text, errors, behind) && behind) {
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
        errors.push_back("ruxacfg: " + text + ": OD needs a mask or a detect area, and " +
                         ruxacfgKey(*other) + " is none too");
        return;
    }
    if (change.name != RUXA_MASK_NONE && !listed) {
        std::string words = otherNone ? "" : std::string(RUXA_MASK_NONE);
        for (const std::string& file : files) {
            words += (words.empty() ? "" : ", ") + file;
        }
        errors.push_back("ruxacfg: " + text + ": not a mask file of this kind, allowed " +
                         (words.empty() ? std::string("none of the mask folder's files") : words));
        return;
    }
    bool behind = false;
    if (!checkMaskData(change, same, text, errors, behind)) {
        return;
    }
    // Choosing a dead-band file switches FD's dead band on, whichever front end chooses it.
    if (key.type == VDED) {
        mNext[FD].fd.blindBandOn = true;
    }
    mChanges.push_back(change);
}

void RuxacfgChange::checkMaskVal(const Change& change, const std::string& text,
                                 std::vector<std::string>& errors) {
    if (change.value > kRuxacfgMaskValMax) {
        errors.push_back("ruxacfg: " + text + ": out of range, allowed 0 to " +
                         ruxacfgNumber(kRuxacfgMaskValMax));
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

void RuxacfgChange::checkOne(const Change& change, const std::string& text,
                             std::vector<std::string>& errors) {
    const RuxaSetting& setting = *change.key.setting;
    const RuxacfgRecord& record = mRecords[setting.func];
    const RuxaState& next = mNext[setting.func];
    const char* name = ruxacfgFunctionName(setting.func);

    // The value the key holds now is never refused, even one a camera change has left outside
    // the range: a camera's own export imports on it.
    const bool current = setting.get(record.shown) == change.value;
    int64_t low = 0;
    int64_t high = 0;
    if (!current && mApp.getSettingRange(setting, next, low, high) != RV_OK) {
        errors.push_back("ruxacfg: " + text +
                         ": cannot read the video frame rate, which bounds it");
        return;
    }
    if (!current &&
        (change.value < low || change.value > high || change.value == setting.excluded)) {
        errors.push_back("ruxacfg: " + text + ": out of range, " +
                         allowedWords(setting, low, high));
        return;
    }
    // A function the engine did not report is taken for stopped (a camera may answer so for a
    // closed function), but the line must not claim it is: the read may have failed.
    const std::string notReported = std::string(": the engine did not report ") + name +
                                    " as running (it may be stopped, or its state unreadable)";
    // A stopped OD has no alarm times to compare with.
    if (setting.reach == RuxaReach::Running && !record.running) {
        errors.push_back(
            "ruxacfg: " + text +
            (record.unknown ? notReported : ": " + std::string(name) + " is not running") +
            "; this setting exists only while it runs");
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
        errors.push_back("ruxacfg: " + text +
                         ": a level alarm has no period; set ta.alarmMethod=1 (trigger) with it");
        return;
    }
    switch (setting.reach) {
        case RuxaReach::LiveAndFile:
        case RuxaReach::FileOnly:
        case RuxaReach::Running:
            break;
        case RuxaReach::LiveOnly:
            if (!record.running) {
                errors.push_back(
                    "ruxacfg: " + text +
                    (record.unknown ? notReported : ": " + std::string(name) + " is closed") +
                    "; open it with 'ruxactl -o' (after 'ruxactl -b')");
                return;
            }
            break;
        case RuxaReach::StoppedOnly:
            if (record.running) {
                errors.push_back("ruxacfg: " + text + ": " + name +
                                 " is running; this setting changes only while it is stopped");
                return;
            }
            break;
    }
    mChanges.push_back(change);
}

void RuxacfgChange::describe(std::string& out) const {
    for (const Change& change : mChanges) {
        if (change.key.mask != nullptr) {
            const std::string& old = mRecords.mask(*change.key.mask);
            out += ruxacfgKey(*change.key.mask) + ": " +
                   (ruxacfgCarriesName(old) ? old : std::string("(a name a line cannot carry)")) +
                   " -> " + change.name + "\n";
            continue;
        }
        if (change.key.maskVal) {
            out += std::string(kRuxacfgMaskValKey) + ": " + ruxacfgNumber(mRecords.maskVal()) +
                   " -> " + ruxacfgNumber(change.value) + "\n";
            continue;
        }
        const RuxaSetting& setting = *change.key.setting;
        const RuxacfgRecord& record = mRecords[setting.func];
        // When only the file lags behind, its value is the one that changes.
        int64_t old = setting.get(record.shown);
        if (old == change.value && record.savedKnown) {
            old = setting.get(record.saved);
        }
        out += ruxacfgKey(setting) + ": ";
        out += ruxacfgNumber(old) + " -> " + ruxacfgNumber(change.value) + "\n";
    }
}

}  // namespace tolvek
