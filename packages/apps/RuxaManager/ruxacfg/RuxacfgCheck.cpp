// Checking a change before anything is touched: keys, numbers, the camera's ranges, pairs of
// fields that bound each other, and whether the function's state lets the field change now.
#include "RuxacfgChange.h"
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

    // Keys, numbers and the records they need first; then the ranges of every well-formed pair,
    // so that one run names every bad pair.
    struct Parsed {
        const RuxaSetting* setting;
        int64_t value;
        const RuxacfgPair* pair;
    };
    std::vector<Parsed> parsed;
    for (const RuxacfgPair& pair : pairs) {
        const RuxaSetting* setting = ruxacfgFindKey(pair.key);
        if (setting == nullptr) {
            errors.push_back("ruxacfg: unknown key '" + pair.key + "' ('ruxacfg show' lists them)");
            continue;
        }
        bool twice = false;
        for (const Parsed& p : parsed) {
            twice = twice || p.setting == setting;
        }
        if (twice) {
            errors.push_back("ruxacfg: " + pair.key + " is given more than once");
            continue;
        }
        int64_t value = 0;
        if (!ruxacfgParseNumber(pair.value, value)) {
            errors.push_back("ruxacfg: " + pair.key + "=" + pair.value + ": not a decimal number");
            continue;
        }
        std::string error;
        if (!mRecords.load(setting->func, error)) {
            errors.push_back(error);
            continue;
        }
        mRecords.loadSaved(setting->func);
        parsed.push_back({setting, value, &pair});
    }
    // Every value goes into the next record first, so that fields that bound each other (the
    // face sizes, the alarm method and its period) are checked against their new values.
    for (RuxaFunction func : kRuxacfgFunctions) {
        mNext[func] = mRecords[func].shown;
    }
    for (const Parsed& p : parsed) {
        p.setting->set(mNext[p.setting->func], p.value);
    }
    for (const Parsed& p : parsed) {
        checkOne({p.setting, p.value}, p.pair->key + "=" + p.pair->value, errors);
    }
    if (errors.size() != errorsBefore) {
        mChanges.clear();
        return false;
    }
    return true;
}

void RuxacfgChange::checkOne(const Change& change, const std::string& text,
                             std::vector<std::string>& errors) {
    const RuxaSetting& setting = *change.setting;
    const RuxacfgRecord& record = mRecords[setting.func];
    const RuxaState& next = mNext[setting.func];
    const char* name = ruxacfgFunctionName(setting.func);

    int64_t low = 0;
    int64_t high = 0;
    if (mApp.getSettingRange(setting, next, low, high) != RV_OK) {
        errors.push_back("ruxacfg: " + text +
                         ": cannot read the video frame rate, which bounds it");
        return;
    }
    if (change.value < low || change.value > high || change.value == setting.excluded) {
        errors.push_back("ruxacfg: " + text + ": out of range, " +
                         allowedWords(setting, low, high));
        return;
    }
    if (&setting == &ruxaSetting(RUXA_SET_TA_ALARMPERIOD) &&
        next.ta.alarmMethod == RUXA_TA_LEVEL_ALARM) {
        errors.push_back("ruxacfg: " + text +
                         ": a level alarm has no period; set ta.alarmMethod=1 (trigger) with it");
        return;
    }
    // A stopped OD has no alarm times to compare with.
    if (setting.reach == RuxaReach::Running && !record.running) {
        errors.push_back("ruxacfg: " + text + ": " + name +
                         " is not running; this setting exists only while it runs");
        return;
    }
    // A value the function already has, live and in its file, is no change: it needs no
    // particular state. One the engine has but the file lacks is saved again.
    if (setting.get(record.shown) == change.value &&
        (!record.savedKnown || setting.reach == RuxaReach::Running ||
         setting.get(record.saved) == change.value)) {
        return;
    }
    switch (setting.reach) {
        case RuxaReach::LiveAndFile:
        case RuxaReach::FileOnly:
        case RuxaReach::Running:
            break;
        case RuxaReach::LiveOnly:
            if (!record.running) {
                errors.push_back("ruxacfg: " + text + ": " + name +
                                 " is closed; open it with 'ruxactl -o' (after 'ruxactl -b')");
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
        const RuxaSetting& setting = *change.setting;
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
