// A change of several settings, all or nothing: every pair is checked against the camera's
// ranges before anything is touched, then each function is applied live once and saved once;
// a failure undoes every function already changed, live and in its file.
#ifndef TOLVEK_RUXACFG_CHANGE_H
#define TOLVEK_RUXACFG_CHANGE_H

#include <string>
#include <vector>

#include "RuxaApp.h"
#include "RuxaSettings.h"
#include "RuxacfgKeys.h"

namespace tolvek {

// One function as ruxacfg sees it.
struct RuxacfgRecord {
    bool loaded = false;
    bool running = false;
    // The engine could not report the record and did not say the function is stopped: the new
    // saved record goes to the engine, whose answer tells whether the function runs.
    bool unknown = false;
    RuxaState live{};   // the engine's record (running only)
    RuxaState shown{};  // the live record with the file-only fields from the file, or the saved one
    // The setting file's record of a running function, when it could be read: a value the
    // engine has already may still be missing from the file (a run cut short, a failed save).
    bool savedKnown = false;
    RuxaState saved{};
};

// The records of the four functions, read once per run, by RuxaFunction.
class RuxacfgRecords {
  public:
    explicit RuxacfgRecords(RuxaApp& app) : mApp(app) {}
    // Forgets everything read, so that the next reads see the camera as it is now.
    void forget();
    // Reads a function's record unless it is read already; the error line on failure.
    bool load(RuxaFunction func, std::string& error);
    // Reads the setting file of a loaded, running function as well (a change compares with it).
    void loadSaved(RuxaFunction func);
    const RuxacfgRecord& operator[](RuxaFunction func) const { return mRecords[func]; }

    // The mask choices of a function (none for TA and DIS), as its setting file records them.
    bool loadMasks(RuxaFunction func, std::string& error);
    const std::string& mask(const RuxacfgMaskKey& key) const {
        return mMasks[ruxacfgMaskIndex(key)];
    }
    // The files a mask key may choose besides "none" (those the service lists), read
    // once per kind.
    bool loadMaskFiles(const RuxacfgMaskKey& key, std::string& error);
    const std::vector<std::string>& maskFiles(const RuxacfgMaskKey& key) const {
        return mMaskFiles[ruxacfgMaskIndex(key)];
    }
    // Whether the mask folder held more entries than the listing examines: files of the kind may
    // be missing from maskFiles, and are still taken when named.
    bool maskFilesCut(const RuxacfgMaskKey& key) const {
        return mMaskFilesCut[ruxacfgMaskIndex(key)];
    }
    // The common mask value, and how the store holds it (an unreadable or out-of-range value
    // shows as the default, as does a missing one).
    bool loadMaskVal(std::string& error);
    int64_t maskVal() const { return mMaskVal; }
    RuxaMaskValHeld maskValHeld() const { return mMaskValHeld; }

  private:
    std::string readFailure(RuxaFunction func, const char* what, retval_t ret);
    // Adds the key's current file to its listed files when the listing was cut before it.
    void offerCurrent(const RuxacfgMaskKey& key);
    // Lists the mask folder for every key at once; the error line names `key`.
    bool listMaskFolder(const RuxacfgMaskKey& key, std::string& error);

    RuxaApp& mApp;
    RuxacfgRecord mRecords[4];
    bool mMasksLoaded[4] = {false, false, false, false};
    std::string mMasks[kRuxacfgMaskKeyCount];
    bool mMaskFilesLoaded[kRuxacfgMaskKeyCount] = {};
    std::vector<std::string> mMaskFiles[kRuxacfgMaskKeyCount];
    bool mMaskFilesCut[kRuxacfgMaskKeyCount] = {};
    // The folder's listing of every key, taken by loadMaskFiles key by key.
    bool mFolderListed = false;
    std::vector<std::string> mListed[kRuxacfgMaskKeyCount];
    bool mListedCut = false;
    bool mMaskValLoaded = false;
    int64_t mMaskVal = 0;
    RuxaMaskValHeld mMaskValHeld = RuxaMaskValHeld::Absent;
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
    RuxacfgChange(RuxaApp& app, RuxacfgRecords& records) : mApp(app), mRecords(records) {}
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
    struct Change {
        RuxacfgKeyRef key;
        int64_t value;     // a setting or the common mask value
        std::string name;  // a mask choice
        const RuxacfgPair* pair;
    };

    // Refuses a pair: the line "ruxacfg: KEY=VALUE: REASON" (or `line` when given), and the
    // refusal with what the key allows.
    void refuse(const RuxacfgPair& pair, const std::string& reason,
                std::vector<std::string>& errors, RuxacfgRefusal refusal = RuxacfgRefusal(),
                const std::string& line = std::string());
    void refuseOutOfRange(const RuxacfgPair& pair, const RuxaSetting& setting, int64_t low,
                          int64_t high, std::vector<std::string>& errors);
    void checkOne(const Change& change, std::vector<std::string>& errors);
    void checkOthersInRange(std::vector<std::string>& errors);
    void checkMask(const Change& change, std::vector<std::string>& errors);
    void checkMaskVal(const Change& change, std::vector<std::string>& errors);
    // Reads the data of a mask choice (and, for a running function, the data the engine holds
    // now, for an undo); `behind` tells that a running engine lacks the chosen file's data.
    bool checkMaskData(const Change& change, bool same, std::vector<std::string>& errors,
                       bool& behind);
    static RuxaFunction functionOf(const Change& change);
    // Keeps what an undo of the function needs, and adds it to the change's journal.
    bool beginFunction(RuxaFunction func, bool masks, std::vector<RuxaChangeUndo>& begun,
                       RuxaJournal& journal, std::string& error);
    bool applyFunction(RuxaChangeUndo& entry, std::vector<RuxaChangeUndo>& undo,
                       std::string& error);
    bool rollback(const std::vector<RuxaChangeUndo>& undo, std::string& error);

    RuxaApp& mApp;
    RuxacfgRecords& mRecords;
    std::vector<Change> mChanges;  // only values that differ from the current ones
    std::vector<RuxacfgRefusal> mRefusals;
    RuxaState mNext[4]{};                         // each function's record with every change made
    std::string mNextMask[kRuxacfgMaskKeyCount];  // the mask choices with every change made
    // The live records to apply (with the new mask data) and to give back on an undo (with the
    // data the engine held), by function; the data they point at, OD's and FD's.
    RuxaState mLive[4]{};
    RuxaState mUndoLive[4]{};
    MaskDataBuffers mNewData[2]{};
    MaskDataBuffers mOldData[2]{};
};

}  // namespace tolvek

#endif
