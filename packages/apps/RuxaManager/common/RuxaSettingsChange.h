// One change of any set of settings, mask choices and the common mask value, the same for every
// front end: every item is checked against the rules of its row (ranges, camera limits, the
// function's state, the fields that bound each other) before anything is touched; then each
// function is applied live once with the record the engine is to get, and saved once; on a
// failure what was done is undone when the front end asks for it. The outcome is typed: a front
// end words it as its people expect.
#ifndef TOLVEK_RUXA_SETTINGS_CHANGE_H
#define TOLVEK_RUXA_SETTINGS_CHANGE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "RuxaApp.h"
#include "RuxaChangeRecords.h"
#include "RuxaSettings.h"

namespace tolvek {

// One item of a change.
struct RuxaChangeItem {
    enum class Kind : uint8_t {
        Setting,     // a row of kRuxaSettings and its value
        Mask,        // the choice of a mask file of an OD or FD kind, or RUXA_MASK_NONE
        MaskVal,     // the common mask value
        CommonMask,  // the choice of the common OD/FD mask file, or RUXA_MASK_NONE (cleared)
    };
    Kind kind = Kind::Setting;
    RuxaSettingId setting = RUXA_SET_OD_OUTPUT;
    RuxaMaskType mask = VMSK_MASK;
    int64_t value = 0;
    std::string name;

    static RuxaChangeItem of(RuxaSettingId id, int64_t value) {
        RuxaChangeItem item;
        item.setting = id;
        item.value = value;
        return item;
    }
    static RuxaChangeItem choice(RuxaMaskType type, const std::string& name) {
        RuxaChangeItem item;
        item.kind = Kind::Mask;
        item.mask = type;
        item.name = name;
        return item;
    }
    static RuxaChangeItem maskValue(int64_t value) {
        RuxaChangeItem item;
        item.kind = Kind::MaskVal;
        item.value = value;
        return item;
    }
    static RuxaChangeItem commonMask(const std::string& name) {
        RuxaChangeItem item;
        item.kind = Kind::CommonMask;
        item.mask = MADA;
        item.name = name;
        return item;
    }
};

// How a front end wants its change taken. The defaults are the command line's: every item is a
// change, and a failed step ends it, with what was done before left as it is.
struct RuxaChangeOptions {
    // A value a setting holds now is no change (it needs no particular state, and one that a
    // camera change left out of range is not refused): a camera's own export imports on it. One
    // that the engine has but the setting file lacks is still saved.
    bool sameIsNoChange = false;
    // A function whose record goes to its engine must hold every other setting in the range this
    // camera allows now, or the engine would refuse the record for a value nobody named.
    bool othersInRange = false;
    // On a failure every function already changed gets its previous record back, live and in its
    // file.
    bool undo = false;
    // Check only.
    bool dryRun = false;
};

// Why an item was refused. Each is one rule of the settings table or of the mask choices.
enum class RuxaChangeRule : uint8_t {
    Range,             // outside low..high, the range this camera allows now
    Excluded,          // the value inside the range that names nothing
    FrameRate,         // the frame rate, which bounds the range, cannot be read
    NotRunning,        // the setting exists only while the function runs, and it does not
    Closed,            // the setting changes only while the function is open (DIS), and it is not
    Running,           // the setting changes only while the function is stopped, and it runs
    LevelAlarm,        // the TA alarm period of a level alarm, which has none
    HeldOutOfRange,    // another setting of the function holds a value out of range now
    BothOdAreasNone,   // OD's mask and detect area would both be "none"
    NotListed,         // no mask file of the kind by that name
    MaskUnreadable,    // the chosen file cannot be read as a mask of its kind
    EngineHoldsOther,  // the engine holds mask data other than the chosen file's
    CommonMaskValue,   // the common mask value above 255
};

struct RuxaChangeRefusal {
    size_t item = 0;  // the refused item (HeldOutOfRange: the function's first changed item)
    RuxaChangeRule rule = RuxaChangeRule::Range;
    retval_t code = RV_INVALID_VALUE;  // the result the rule gives a setter
    // Range, Excluded, HeldOutOfRange, CommonMaskValue: the range allowed now.
    bool range = false;
    int64_t low = 0;
    int64_t high = 0;
    int64_t excluded = kRuxaNoExcludedValue;
    // HeldOutOfRange: the setting that holds a value out of range, and the value.
    const RuxaSetting* blockedBy = nullptr;
    int64_t blockedValue = 0;
    // NotListed: the names the kind may take now; BothOdAreasNone: the other area.
    std::vector<std::string> allowed;
    RuxaMaskType other = MADA;
};

// One change the check found: the value it replaces and the new one.
struct RuxaChangeDiff {
    size_t item = 0;
    int64_t oldValue = 0;
    int64_t newValue = 0;
    std::string oldName;  // a mask choice, the common mask's too
    std::string newName;
};

struct RuxaChangeResult {
    std::vector<RuxaChangeRefusal> refusals;  // in the order of the items
    std::vector<RuxaChangeDiff> changes;      // the checked changes, no-changes left out
    RuxaChangeStep failed = RuxaChangeStep::None;
    RuxaFunction func = OD;
    size_t item = 0;
    retval_t code = RV_OK;
    // The system's reason (an errno value) behind the failed step, as far as the process could
    // see it then; 0 when none.
    int err = 0;
    // Journal: the read that failed was of `func`'s setting file (else the journal's own write,
    // or the platform configuration).
    bool journalRead = false;
    // With RuxaChangeOptions::undo: whether anything had been done, the functions undone
    // (newest first) and, by function, what the undo could not give back (kRuxaUndo* bits);
    // whether the journal stays for the next run.
    bool touched = false;
    std::vector<RuxaFunction> undone;
    unsigned undoFaults[4] = {0, 0, 0, 0};
    // The platform configuration (or the engine) could not be given the common mask and its
    // value back.
    bool commonKept = false;
    bool journalKept = false;

    bool ok() const { return refusals.empty() && failed == RuxaChangeStep::None; }
};

// A change against the records of `records` (read as the change needs them, or before by the
// front end, which then shares what it read with the change).
class RuxaSettingsChange {
  public:
    RuxaSettingsChange(RuxaApp& app, RuxaChangeRecords& records) : mApp(app), mRecords(records) {}
    // The live records point into the object's own buffers.
    RuxaSettingsChange(const RuxaSettingsChange&) = delete;
    RuxaSettingsChange& operator=(const RuxaSettingsChange&) = delete;

    // Checks every item; false with the refusals (or the failed read) in `result`. On success the
    // changes are known and nothing has been touched yet.
    bool check(const std::vector<RuxaChangeItem>& items, const RuxaChangeOptions& options,
               RuxaChangeResult& result);
    // Applies the checked changes; false with the failed step in `result`.
    bool apply(RuxaChangeResult& result);

  private:
    struct Pending {
        size_t item;
        const RuxaChangeItem* what;
    };

    bool readFailed(RuxaFunction func, retval_t code, RuxaChangeResult& result);
    bool loadFor(const RuxaChangeItem& item, RuxaChangeResult& result);
    bool checkBeforeRead(size_t index, const RuxaChangeItem& item, RuxaChangeResult& result);
    void checkSetting(size_t index, const RuxaChangeItem& item, RuxaChangeResult& result);
    void checkMask(size_t index, const RuxaChangeItem& item, RuxaChangeResult& result);
    void checkMaskVal(size_t index, const RuxaChangeItem& item, RuxaChangeResult& result);
    void checkCommonMask(size_t index, const RuxaChangeItem& item, RuxaChangeResult& result);
    // The common mask value and the common mask, after every function: the platform
    // configuration keeps a write at once. false with the failed step in `result`.
    bool applyCommon(RuxaChangeResult& result);
    // Whether an item is the common mask's or its value's, which belong to no function.
    static bool isCommon(const RuxaChangeItem& item) {
        return item.kind == RuxaChangeItem::Kind::MaskVal ||
               item.kind == RuxaChangeItem::Kind::CommonMask;
    }
    void checkOthersInRange(RuxaChangeResult& result);
    // Reads the data of a mask choice of a running function (and the data the engine holds now,
    // for an undo); `behind` tells that the engine lacks the chosen file's data.
    bool checkMaskData(size_t index, const RuxaChangeItem& item, bool same,
                       RuxaChangeResult& result, bool& behind);
    void refuse(size_t index, RuxaChangeRule rule, RuxaChangeResult& result,
                RuxaChangeRefusal refusal = RuxaChangeRefusal());
    bool isCurrent(const RuxaChangeItem& item) const;
    static RuxaFunction functionOf(const RuxaChangeItem& item);

    // Keeps what an undo of the function needs, and adds it to the change's journal.
    bool beginFunction(RuxaFunction func, bool masks, std::vector<RuxaChangeUndo>& begun,
                       RuxaJournal& journal, RuxaChangeResult& result);
    bool applyFunction(RuxaChangeUndo& entry, std::vector<RuxaChangeUndo>& undo,
                       RuxaChangeResult& result);
    // A mask choice alone, as the mask operation of the service makes it: recorded, then given
    // to the engine with the engine's own record if the function runs.
    retval_t applyChoices(RuxaFunction func, const std::vector<RuxaMaskStage>& masks,
                          RuxaChangeUndo& undo, RuxaChangeFailure& failure);
    void rollback(const std::vector<RuxaChangeUndo>& undo, RuxaChangeResult& result);

    RuxaApp& mApp;
    RuxaChangeRecords& mRecords;
    RuxaChangeOptions mOptions;
    std::vector<Pending> mChanges;            // only values that differ from the current ones
    RuxaState mNext[4]{};                     // each function's record with every change made
    std::string mNextMask[kRuxaChoiceKinds];  // the mask choices with every change made
    // The live records to apply (with the new mask data) and to give back on an undo (with the
    // data the engine held), by function; the data they point at, OD's and FD's.
    RuxaState mLive[4]{};
    RuxaState mUndoLive[4]{};
    MaskDataBuffers mNewData[2]{};
    MaskDataBuffers mOldData[2]{};
    // What the common mask and its value were before the change, for an undo at once.
    RuxaJournalCommon mCommonBefore;
    bool mCommonTouched = false;
};

// The key of the common mask value, "common.maskVal", and its largest value; the key of the
// common mask file.
constexpr const char kRuxaMaskValKey[] = "common.maskVal";
constexpr const char kRuxaCommonMaskKey[] = "common.maskFile";
constexpr int64_t kRuxaMaskValMax = 255;

}  // namespace tolvek

#endif
