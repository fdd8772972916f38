// A change of several settings, all or nothing, through the service's change: every pair is
// checked against the camera's ranges before anything is touched, then each function is applied
// live once and saved once; a failure undoes every function already changed, live and in its
// file. Here: the pairs as ruxacfg takes them, and the words of what was refused or failed.
#ifndef TOLVEK_RUXACFG_CHANGE_H
#define TOLVEK_RUXACFG_CHANGE_H

#include <string>
#include <vector>

#include "RuxaApp.h"
#include "RuxaChangeRecords.h"
#include "RuxaSettings.h"
#include "RuxaSettingsChange.h"
#include "RuxacfgKeys.h"

namespace tolvek {

// One function as ruxacfg sees it.
using RuxacfgRecord = RuxaFunctionRecord;

// The records of the four functions, read once per run, by RuxaFunction: the service's, with the
// error line of a read that fails and the mask choices by ruxacfg's keys.
class RuxacfgRecords : public RuxaChangeRecords {
  public:
    explicit RuxacfgRecords(RuxaApp& app) : RuxaChangeRecords(app) {}
    using RuxaChangeRecords::load;
    using RuxaChangeRecords::loadCommonMask;
    using RuxaChangeRecords::loadCommonMaskFiles;
    using RuxaChangeRecords::loadMaskFiles;
    using RuxaChangeRecords::loadMasks;
    using RuxaChangeRecords::loadMaskVal;
    using RuxaChangeRecords::mask;
    using RuxaChangeRecords::maskFiles;
    using RuxaChangeRecords::maskFilesCut;

    // Reads a function's record unless it is read already; the error line on failure.
    bool load(RuxaFunction func, std::string& error);
    bool loadMasks(RuxaFunction func, std::string& error);
    const std::string& mask(const RuxacfgMaskKey& key) const { return mask(key.type); }
    bool loadMaskFiles(const RuxacfgMaskKey& key, std::string& error);
    const std::vector<std::string>& maskFiles(const RuxacfgMaskKey& key) const {
        return maskFiles(key.type);
    }
    bool maskFilesCut(const RuxacfgMaskKey& key) const { return maskFilesCut(key.type); }
    bool loadMaskVal(std::string& error);
    bool loadCommonMask(std::string& error);
    bool loadCommonMaskFiles(std::string& error);

  private:
    std::string readFailure(RuxaFunction func, const char* what, retval_t ret);
};

// Why the function's present state lets no change of the setting through ("OD is running; this
// setting changes only while it is stopped"), or "" when it does: the words of a refused change
// and of a field a page shows locked.
std::string ruxacfgStateLock(const RuxaSetting& setting, const RuxacfgRecord& record);

struct RuxacfgPair {
    std::string key;    // as given
    std::string value;  // as given
};

// A pair that a check refused, as a program reads it: the words of its line, and what the key
// allows now where that is known.
struct RuxacfgRefusal {
    std::string key;     // as given
    std::string value;   // as given
    std::string reason;  // the words after "KEY=VALUE: " of its line
    bool range = false;  // min and max hold the range this camera allows now
    int64_t min = 0;
    int64_t max = 0;
    int64_t excluded = kRuxaNoExcludedValue;  // a hole in the range
    bool names = false;                       // a mask choice: the names it may take now
    std::vector<std::string> allowed;
    // Another key whose held value is out of range, and so blocks the change until it is given
    // a new one (its range in min, max and excluded).
    std::string blockedBy;
    int64_t blockedValue = 0;
};

// One change a check found (old and new value), for the results of a run.
struct RuxacfgDiff {
    std::string key;
    bool names = false;  // a mask choice: oldName and newName; else oldValue and newValue
    int64_t oldValue = 0;
    int64_t newValue = 0;
    std::string oldName;
    std::string newName;
};

class RuxacfgChange {
  public:
    RuxacfgChange(RuxaApp& app, RuxacfgRecords& records)
        : mApp(app), mRecords(records), mChange(app, records) {}
    // The live records point into the object's own buffers.
    RuxacfgChange(const RuxacfgChange&) = delete;
    RuxacfgChange& operator=(const RuxacfgChange&) = delete;

    // Checks every pair; each refused pair adds one line to `errors`, and its refusal to
    // refusals(). On success the changes are known and nothing has been touched yet.
    bool check(const std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors);
    const std::vector<RuxacfgRefusal>& refusals() const { return mRefusals; }
    // The checked changes, with the values they replace.
    std::vector<RuxacfgDiff> diffs() const;
    // "KEY: OLD -> NEW" lines of the checked changes.
    void describe(std::string& out) const;
    // Applies the checked changes; on failure every function changed is restored and `error`
    // says what failed.
    bool apply(std::string& error);

  private:
    // Refuses a pair: the line "ruxacfg: KEY=VALUE: REASON" (or `line` when given), and the
    // refusal with what the key allows.
    void refuse(const RuxacfgPair& pair, const std::string& reason,
                std::vector<std::string>& errors, RuxacfgRefusal refusal = RuxacfgRefusal(),
                const std::string& line = std::string());
    // The words of a refusal of the service, on the pair it names.
    void refuse(const RuxaChangeRefusal& refusal, std::vector<std::string>& errors);

    RuxaApp& mApp;
    RuxacfgRecords& mRecords;
    RuxaSettingsChange mChange;
    std::vector<RuxaChangeItem> mItems;
    std::vector<const RuxacfgPair*> mPairs;  // by item
    std::vector<RuxacfgRefusal> mRefusals;
    RuxaChangeResult mResult;
};

}  // namespace tolvek

#endif
