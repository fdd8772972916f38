// The ruxacfg front end: the analytics settings for scripts, web pages and provisioning, as
// KEY=VALUE lines or one JSON object, with the ranges of this camera and changes that are
// applied all or nothing.
#ifndef TOLVEK_RUXACFG_H
#define TOLVEK_RUXACFG_H

#include <string>
#include <vector>

#include "LockFile.h"
#include "RuxaApp.h"
#include "RuxaSettingsLock.h"
#include "RuxacfgChange.h"

namespace tolvek {

// Exit statuses, and the status of every typed result.
constexpr int kRuxacfgOk = 0;
constexpr int kRuxacfgFailed = 1;
constexpr int kRuxacfgUsage = 2;
constexpr int kRuxacfgStale = 3;  // the change was made from settings that have changed since

// The lines of every result are for people, without the tool's name: the front end that prints
// one adds its own. A line may hold several, one to a '\n' (what an undo could not give back).

// How a set or import is taken.
struct RuxacfgChangeOptions {
    bool dryRun = false;     // check and describe, change nothing
    std::string ifRevision;  // change only settings of this revision ("": whatever they are)
    bool revision = false;   // read the revision after the run into the result (a JSON result)
};

// What a set or import did.
struct RuxacfgResult {
    int status = kRuxacfgFailed;
    bool parsed = true;  // false: an import's text held malformed lines, and nothing was done
    bool ok = false;
    bool dryRun = false;
    bool stale = false;    // ifRevision named settings that have changed since
    bool applied = false;  // a change reached the camera (and was kept or undone)
    std::string revision;  // after the run, when asked for
    std::vector<RuxacfgDiff> diffs;
    std::vector<RuxacfgRefusal> refusals;
    std::vector<std::string> errors;
    std::vector<std::string> recovered;  // the keys of an interrupted change this run undid
};

// One value of show: a setting of a function's record, a mask choice, or the common mask value,
// with what the camera allows for it now when show was asked for that.
struct RuxacfgShownValue {
    const RuxaSetting* setting = nullptr;  // a setting; else
    const RuxacfgMaskKey* mask = nullptr;  // a mask choice; else
    bool commonMask = false;               // the common mask; none of them: its value
    bool holds = false;                    // it has a value (alarm times of a running OD may not)
    int64_t value = 0;
    int64_t low = 0;  // the range (detail)
    int64_t high = 0;
    bool inRange = true;
    bool locked = false;                // the function's state lets no change through now
    std::string lockedWhy;              // why, in the check's words
    const std::string* name = nullptr;  // a mask choice's file (the common mask's), or "none"
    const std::vector<std::string>* files = nullptr;  // the files it may choose (detail)
    bool offerNone = false;                           // "none" may be chosen now (detail)
    bool cut = false;  // the folder held more entries than the listing examines (detail)
};

struct RuxacfgShownFunction {
    RuxaFunction func = OD;
    std::string error;     // why it could not be read; "" when it was
    bool running = false;  // the engine reported it running
    bool unknown = false;  // the engine did not say whether it runs
    size_t first = 0;      // its values in RuxacfgShown::values
    size_t count = 0;
};

// What show found: each function asked for, the common mask value and the common mask, and
// (with detail) what each value allows now.
struct RuxacfgShown {
    int status = kRuxacfgOk;
    bool detail = false;
    std::string revision;
    std::vector<std::string> recovered;
    bool booted = false;  // a function runs (none running says nothing either way)
    std::vector<RuxacfgShownFunction> functions;
    bool common = false;     // the common mask value and file were asked for, and read
    size_t commonFirst = 0;  // their values in `values`, the value first
    std::vector<RuxacfgShownValue> values;
    std::vector<std::string> errors;

    // Whether any function asked for could be read (or only the common value was asked for).
    bool anyRead() const;
    // Whether there is anything to show: nothing when the common mask or its value, or what
    // the values allow now, could not be read.
    bool document() const { return !functions.empty() || common; }
};

// An upload's (or its dry run's) result.
struct RuxacfgUploadResult {
    std::string name;
    bool dryRun = false;
    bool read = false;      // the file was read: its bytes are in `data`
    bool accepted = false;  // written, or for a dry run would be
    bool replaced = false;  // a file of that name was there
    const std::string* data = nullptr;
    std::vector<std::string> errors;
};

class JsonWriter;

// The JSON result of a set or import, of show, and of an upload, each with a newline.
void appendChangeResult(const RuxacfgResult& result, std::string& out);
void ruxacfgAppendUpload(const RuxacfgUploadResult& result, std::string& out);
// "recovered": the keys of an interrupted change that the run undid first; nothing when none.
void appendRecovered(JsonWriter& json, const std::vector<std::string>& names);
// Lines as the strings of a JSON array, a line that holds several as one string each.
void appendErrorLines(JsonWriter& json, const std::vector<std::string>& lines);

// ruxacfg as a library: each operation reads and changes the camera through the service and
// returns what it found or did; the command line and ruxa-web put it into words. The settings
// lock is the caller's (RuxacfgSession).
class Ruxacfg {
  public:
    Ruxacfg() : mRecords(mApp) {}
    Ruxacfg(const Ruxacfg&) = delete;
    Ruxacfg& operator=(const Ruxacfg&) = delete;

    // The functions' settings (and with `common` the common mask and its value); `detail`: the
    // ranges, locks and mask files each allows now, and the revision. A function that cannot be
    // read has its error and the others are shown; status kRuxacfgFailed then.
    RuxacfgShown show(const std::vector<RuxaFunction>& funcs, bool common, bool detail);
    // The settings an import sets on any camera, as KEY=VALUE pairs: all or none.
    int exportSettings(const std::vector<RuxaFunction>& funcs, bool common,
                       std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors);
    RuxacfgResult set(const std::vector<RuxacfgPair>& pairs, const RuxacfgChangeOptions& options);
    // An import file's text; `source` names it in the lines of malformed ones.
    RuxacfgResult import(const std::string& text, const std::string& source,
                         const RuxacfgChangeOptions& options);
    // A mask file's bytes into the mask folder by the service's rules; `source` names them in
    // the line of a refusal.
    RuxacfgUploadResult upload(const std::string& name, const std::string& data,
                               const std::string& source, bool dryRun);

    // The lines of show: KEY=VALUE (with FUNC.running), or an export's; and show's JSON.
    static void appendShowLines(const RuxacfgShown& shown, std::string& out);
    static void appendExport(const std::vector<RuxacfgPair>& pairs, std::string& out);
    static void appendShowJson(const RuxacfgShown& shown, std::string& out);
    // `json`: one object of the values read and the errors, in place of the bare values.
    int get(const std::vector<std::string>& keys, bool json, std::string& out,
            std::vector<std::string>& errors);

    // The service, for what a front end does under the lock first (settling an interrupted
    // change) and for the mask folder's listing.
    RuxaApp& app() { return mApp; }
    // The keys of an interrupted change undone before the operations: their results say so.
    void setRecovered(const std::vector<std::string>& names) { mRecovered = names; }

  private:
    // Reads what show needs. A function that cannot be read gets its error line, and its words
    // in mUnreadable; false when any could not be read, `commonRead` false when the common mask
    // value could not.
    bool loadShown(const std::vector<RuxaFunction>& funcs, bool common, bool& commonRead,
                   std::vector<std::string>& errors);
    int changeSettings(const std::vector<RuxacfgPair>& pairs, const RuxacfgChangeOptions& options,
                       RuxacfgResult& result);
    RuxacfgResult change(const std::vector<RuxacfgPair>& pairs, const RuxacfgChangeOptions& options,
                         std::vector<std::string> errors);
    // The revision of everything show reports: a digest of it, the same for every run that sees
    // the same settings, states, mask choices and errors.
    std::string revision();
    // The revision as the camera holds it now, read again after a change.
    std::string revisionNow();

    RuxaApp mApp;
    RuxacfgRecords mRecords;
    std::vector<std::string> mRecovered;
    std::string mUnreadable[4];  // by RuxaFunction: why show could not read it, or ""
};

// How an operation holds the settings lock: a change exclusively; a reader (show, get, export,
// masks, a dry run) shared, so that it sees one moment of every setting.
enum class RuxacfgHold { None, Shared, Exclusive };

// The settings lock as `hold` needs it, taken at construction and held for the object's life,
// with the service's stores open only while it is held; a change that an earlier run left half
// made is undone first. `tool` begins the lines that say so, and the lock's own.
class RuxacfgSession {
  public:
    RuxacfgSession(RuxacfgHold hold, const char* tool);
    RuxacfgSession(const RuxacfgSession&) = delete;
    RuxacfgSession& operator=(const RuxacfgSession&) = delete;

    // Whether the lock was taken and nothing waits to be settled: the operations may run.
    bool ok() const { return mOk; }
    // Why the lock was not taken (ok() when it was).
    const LockResult& lock() const { return mLock; }
    // The lines of an interrupted change undone first (or of one that could not be), each
    // beginning with the tool's name.
    const std::vector<std::string>& notes() const { return mNotes; }
    Ruxacfg& cfg() { return mCfg; }

  private:
    static bool take(RuxaSettingsLock& lock, RuxacfgHold hold, const char* what);

    // In this order: the lock is taken before the service opens its stores, and released after
    // they are closed.
    std::string mWhat;
    RuxaSettingsLock mSettingsLock;
    bool mTaken;
    LockResult mLock;
    bool mOk = false;
    std::vector<std::string> mNotes;
    Ruxacfg mCfg;
};

// Runs one command line of ruxacfg as the tool does, under the lock its command needs; returns
// when the lock is released, so that output goes out after it. `out` receives standard output,
// `errors` the lines for standard error, each with the tool's name.
int ruxacfgRun(int argc, char** argv, std::string& out, std::vector<std::string>& errors);
// How the command of a command line holds the lock.
RuxacfgHold ruxacfgHold(int argc, char** argv);

// Splits "KEY=VALUE"; false when there is no '='.
bool ruxacfgSplitPair(const std::string& text, RuxacfgPair& pair);
// The pairs of an import file: "#" comments and blank lines skipped, spaces around a line
// ignored; each malformed line adds an error naming `source` and the line number.
bool ruxacfgParseImport(const std::string& text, const std::string& source,
                        std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors);

}  // namespace tolvek

#endif
