// Checking a change before anything is touched: the keys and numbers ruxacfg takes, then the
// service's check, whose refusals get their words here.
#include <algorithm>

#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// "allowed 4 to 8 (...)": the range in words, with where its bounds come from.
std::string allowedWords(const RuxaSetting& setting, int64_t low, int64_t high) {
    // Neighbouring bounds read as a choice: 0 and 1 give "allowed 0 or 1", while 4 and 8 give
    // "allowed 4 to 8".
    std::string words =
        "allowed " + ruxacfgNumber(low) + (high == low + 1 ? " or " : " to ") + ruxacfgNumber(high);
    // Tested first, since a setting without an excluded value holds the marker
    // kRuxaNoExcludedValue, which must not be printed as a number.
    if (setting.excluded != kRuxaNoExcludedValue) {
        words += " except " + ruxacfgNumber(setting.excluded);
    }
    // These limits have bounds that move with the sensor, the frame rate or another setting, so
    // the line says what to look at. The numbers themselves are the caller's low and high.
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

// The ruxactl choice of a file of the key's kind, for the hint of an error.
std::string choiceHint(const RuxacfgMaskKey& key, const std::string& name) {
    return "'ruxactl -Q " + ruxacfgNumber(static_cast<int64_t>(key.type)) + "," + name + "'";
}

const RuxacfgMaskKey& maskKeyOf(RuxaMaskType type) {
    for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
        if (key.type == type) {
            return key;
        }
    }
    // A reference has to be returned whatever the kind, so one without a row gets the first row,
    // od.maskFile. Callers should pass only kinds that kRuxacfgMaskKeys holds.
    return kRuxacfgMaskKeys[0];
}

}  // namespace

// Returns the reason why the function's present state locks the setting, or an empty string when
// it does not. The answer is only as fresh as the record passed in.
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
        // Only a function reported as running locks such a setting; one whose state is unknown
        // counts as stopped and gives no reason here.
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

// Records one refusal twice: as a line in errors for people and as a structured entry in
// mRefusals. The caller fills in bounds, names or the blocking setting beforehand; key, value and
// reason are added here. The line escapes control characters, whereas the entry keeps the key and
// value as given. A non-empty `line` replaces the usual "KEY=VALUE: reason".
void RuxacfgChange::refuse(const RuxacfgPair& pair, const std::string& reason,
                           std::vector<std::string>& errors, RuxacfgRefusal refusal,
                           const std::string& line) {
    errors.push_back(line.empty() ? ruxacfgShown(pair.key + "=" + pair.value) + ": " + reason
                                  : line);
    refusal.key = pair.key;
    refusal.value = pair.value;
    refusal.reason = reason;
    mRefusals.push_back(std::move(refusal));
}

// Puts words to one refusal of the service. Its item number indexes both mItems and mPairs, so
// this works only while check() keeps the two in step and the caller's pairs are still alive.
void RuxacfgChange::refuse(const RuxaChangeRefusal& refused, std::vector<std::string>& errors) {
    const RuxaChangeItem& item = mItems[refused.item];
    const RuxacfgPair& pair = *mPairs[refused.item];
    RuxacfgRefusal refusal;
    // Bounds are copied for every rule, but only the branches that pass `refusal` on keep them;
    // the others record a reason alone.
    refusal.range = refused.range;
    refusal.min = refused.low;
    refusal.max = refused.high;
    refusal.excluded = refused.excluded;
    const bool setting = item.kind == RuxaChangeItem::Kind::Setting;
    const RuxaSetting& row = ruxaSetting(item.setting);
    switch (refused.rule) {
        case RuxaChangeRule::Range:
        case RuxaChangeRule::Excluded:
            refuse(pair, "out of range, " + allowedWords(row, refused.low, refused.high), errors,
                   refusal);
            return;
        case RuxaChangeRule::FrameRate:
            refuse(pair, "cannot read the video frame rate, which bounds it", errors);
            return;
        case RuxaChangeRule::NotRunning:
        case RuxaChangeRule::Closed:
        case RuxaChangeRule::Running:
            // The service names just the rule. The words come from the record that check() loaded
            // for this function, which tells a stopped function from one the engine did not
            // report.
            refuse(pair, ruxacfgStateLock(row, mRecords[row.func]), errors);
            return;
        case RuxaChangeRule::LevelAlarm:
            refuse(pair, "a level alarm has no period; set ta.alarmMethod=1 (trigger) with it",
                   errors);
            return;
        // The value at fault is not the one given but one that another setting already holds, so
        // low and high are that setting's bounds and must be worded with its row, not with the
        // item's.
        case RuxaChangeRule::HeldOutOfRange: {
            const RuxaSetting& held = *refused.blockedBy;
            refusal.blockedBy = ruxacfgKey(held);
            refusal.blockedValue = refused.blockedValue;
            const std::string reason =
                ruxacfgKey(held) + " holds " + ruxacfgNumber(refused.blockedValue) +
                ", out of range on this camera now, " +
                allowedWords(held, refused.low, refused.high) + "; give it a new value too";
            // The line names the function's first change as it was taken.
            const std::string given =
                setting ? ruxacfgKey(row) + "=" + ruxacfgNumber(item.value)
                        : ruxacfgKey(maskKeyOf(item.mask)) + "=" + ruxacfgShown(item.name);
            // The line shows the number as parsed, so a value typed as 007 appears as 7, while the
            // recorded refusal still holds 007.
            refuse(pair, reason, errors, refusal, given + ": " + reason);
            return;
        }
        case RuxaChangeRule::BothOdAreasNone:
            refuse(pair,
                   "OD needs a mask or a detect area, and " + ruxacfgKey(maskKeyOf(refused.other)) +
                       " is none too",
                   errors);
            return;
        case RuxaChangeRule::NotListed: {
            // A file choice has no numeric bounds, so the entry carries the list of allowed names
            // instead of a range.
            refusal.range = false;
            refusal.names = true;
            refusal.allowed = refused.allowed;
            std::string words;
            for (const std::string& name : refusal.allowed) {
                words += (words.empty() ? "" : ", ") + name;
            }
            refuse(pair,
                   "not a mask file of this kind, allowed " +
                       (words.empty() ? std::string("none of the mask folder's files") : words),
                   errors, refusal);
            return;
        }
        case RuxaChangeRule::MaskUnreadable:
            refuse(pair, "the file cannot be read as a mask of its kind", errors);
            return;
        case RuxaChangeRule::EngineHoldsOther: {
            const RuxacfgMaskKey& key = maskKeyOf(item.mask);
            const std::string& current = mRecords.mask(key);
            refuse(pair,
                   std::string("the ") + ruxacfgFunctionName(key.func) +
                       " engine holds mask data other than the chosen file's, which a failure "
                       "could not give back; choose the file again with " +
                       choiceHint(key, ruxacfgCarriesName(current) ? current : "NAME") + " first",
                   errors);
            return;
        }
        case RuxaChangeRule::CommonMaskValue:
            // The words use ruxacfg's own constant (0 to 255), while the bounds in the entry come
            // from the service, so the two have to agree.
            refuse(pair, "out of range, allowed 0 to " + ruxacfgNumber(kRuxacfgMaskValMax), errors,
                   refusal);
            return;
    }
}

// Checks all pairs in two passes and changes nothing on the device. `errors` may already hold
// lines, so success means that none were added, not that it is empty. With an unknown key, a value
// "abc" and a number out of range in one list, the first two are refused in the loop and the third
// by the service, all in one run.
bool RuxacfgChange::check(const std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors) {
    const size_t errorsBefore = errors.size();
    mItems.clear();
    mPairs.clear();
    mRefusals.clear();

    // Keys, values and the records they need first; then the service's check of every
    // well-formed pair, so that one run names every bad pair.
    std::vector<RuxacfgKeyRef> keys;
    for (const RuxacfgPair& pair : pairs) {
        const RuxacfgKeyRef key = ruxacfgLookup(pair.key);
        if (!key.known()) {
            refuse(pair, "unknown key ('ruxacfg show' lists them)", errors, RuxacfgRefusal(),
                   "unknown key '" + ruxacfgShown(pair.key) + "' ('ruxacfg show' lists them)");
            continue;
        }
        // Keys are compared by what they name. A key is remembered only once its pair has passed
        // the whole loop body, so "abc" followed by 5 for the same key gives one error, for the
        // number, and the 5 is still checked.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            refuse(pair, "given more than once", errors, RuxacfgRefusal(),
                   ruxacfgShown(pair.key) + " is given more than once");
            continue;
        }
        RuxaChangeItem item;
        if (key.mask != nullptr) {
            item = RuxaChangeItem::choice(key.mask->type, pair.value);
        } else if (key.commonMask) {
            item = RuxaChangeItem::commonMask(pair.value);
        } else {
            int64_t value = 0;
            // Signs, spaces and empty text fail here, so "-1" is reported as not a decimal number
            // rather than as out of range.
            if (!ruxacfgParseNumber(pair.value, value)) {
                refuse(pair, "not a decimal number", errors);
                continue;
            }
            // key.setting points into kRuxaSettings, so the pointer difference is the row's index,
            // and the table must stay in the order of RuxaSettingId. maskVal is tested first
            // because its key has no row to subtract from.
            item = key.maskVal
                       ? RuxaChangeItem::maskValue(value)
                       : RuxaChangeItem::of(static_cast<RuxaSettingId>(key.setting - kRuxaSettings),
                                            value);
        }
        std::string error;
        // The two common keys belong to no function; OD is a filler for them, and their branches
        // below do not use it.
        const RuxaFunction func = key.setting != nullptr ? key.setting->func
                                  : key.mask != nullptr  ? key.mask->func
                                                         : OD;
        // Loads what the checks and the refusal words read later. Each chain stops at its first
        // failure, so `error` tells of the read that failed.
        const bool loaded =
            key.maskVal ? mRecords.loadMaskVal(error)
            : key.commonMask
                ? mRecords.loadCommonMask(error) && mRecords.loadCommonMaskFiles(error)
                : mRecords.load(func, error) &&
                      (key.mask == nullptr || (mRecords.loadMasks(func, error) &&
                                               mRecords.loadMaskFiles(*key.mask, error)));
        if (!loaded) {
            // A failed read is not the fault of the pair, so it gives a line but no entry among
            // the refusals.
            errors.push_back(error);
            continue;
        }
        // The lists grow together and only for a pair that passed, so item i always belongs to
        // pair i. The stored address points into the caller's vector, not at a copy.
        keys.push_back(key);
        mItems.push_back(item);
        mPairs.push_back(&pair);
    }
    RuxaChangeOptions options;
    options.sameIsNoChange = true;
    options.undo = true;
    // Another setting's value out of range is named only once every pair given is right.
    options.othersInRange = errors.size() == errorsBefore;
    // Runs on the well-formed pairs even when others failed above, so its success alone does not
    // mean that the whole list is right.
    if (!mChange.check(mItems, options, mResult)) {
        for (const RuxaChangeRefusal& refused : mResult.refusals) {
            refuse(refused, errors);
        }
        if (mResult.failed == RuxaChangeStep::Read) {
            // A read failure belongs to a function rather than a pair. No errno is known here, so
            // 0 makes ruxacfgWhy() print the result code alone.
            errors.push_back(std::string("cannot read the ") + ruxacfgFunctionName(mResult.func) +
                             " settings" + ruxacfgWhy(0, mResult.code));
        }
    }
    if (errors.size() != errorsBefore) {
        // Dropping the changes makes diffs() empty after any failure, including one where the
        // service accepted the remaining pairs.
        mResult.changes.clear();
        return false;
    }
    return true;
}

// Turns the changes found by the last check() into keys with old and new values. It looks items up
// by number in mItems, so check() must have run first; an empty list after a successful check
// means that there is nothing to change.
std::vector<RuxacfgDiff> RuxacfgChange::diffs() const {
    std::vector<RuxacfgDiff> diffs;
    for (const RuxaChangeDiff& change : mResult.changes) {
        const RuxaChangeItem& item = mItems[change.item];
        RuxacfgDiff diff;
        switch (item.kind) {
            case RuxaChangeItem::Kind::Mask:
                diff.key = ruxacfgKey(maskKeyOf(item.mask));
                diff.names = true;
                diff.oldName = change.oldName;
                diff.newName = change.newName;
                break;
            case RuxaChangeItem::Kind::MaskVal:
                diff.key = kRuxacfgMaskValKey;
                diff.oldValue = change.oldValue;
                diff.newValue = change.newValue;
                break;
            case RuxaChangeItem::Kind::CommonMask:
                diff.key = kRuxacfgCommonMaskKey;
                diff.names = true;
                diff.oldName = change.oldName;
                diff.newName = change.newName;
                break;
            case RuxaChangeItem::Kind::Setting:
                diff.key = ruxacfgKey(ruxaSetting(item.setting));
                diff.oldValue = change.oldValue;
                diff.newValue = change.newValue;
                break;
        }
        diffs.push_back(std::move(diff));
    }
    return diffs;
}

void RuxacfgChange::describe(std::string& out) const {
    for (const RuxacfgDiff& diff : diffs()) {
        out += diff.key + ": ";
        if (diff.names) {
            // A recorded old name may hold a newline or bytes that are not UTF-8, which would
            // break the one-line form, so such a name is replaced by words.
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
