// The ruxacfg front end: the analytics settings for scripts, web pages and provisioning, as
// KEY=VALUE lines or one JSON object, with the ranges of this camera and changes that are
// applied all or nothing.
#ifndef TOLVEK_RUXACFG_H
#define TOLVEK_RUXACFG_H

#include <string>
#include <vector>

#include "LockFile.h"
#include "RuxaApp.h"
#include "RuxacfgChange.h"

namespace tolvek {

// What a set or import did, as its JSON result tells it.
struct RuxacfgResult {
    bool ok = false;
    bool dryRun = false;
    bool stale = false;    // --if-revision named settings that have changed since
    bool applied = false;  // a change reached the camera (and was kept or undone)
    std::string revision;  // after the run
    std::vector<RuxacfgDiff> diffs;
    std::vector<RuxacfgRefusal> refusals;
    std::vector<std::string> errors;     // the run's lines for standard error
    std::vector<std::string> recovered;  // the keys of an interrupted change this run undid
};

class JsonWriter;

// Appends the JSON result of a set or import, and a newline.
void appendChangeResult(const RuxacfgResult& result, std::string& out);
// "recovered": the keys of an interrupted change that the run undid first; nothing when none.
void appendRecovered(JsonWriter& json, const std::vector<std::string>& names);
// Lines for standard error as the strings of a JSON array: without the tool's name, and a line
// that holds several (an undo's) as one string each.
void appendErrorLines(JsonWriter& json, const std::vector<std::string>& lines);

// Exit statuses.
constexpr int kRuxacfgOk = 0;
constexpr int kRuxacfgFailed = 1;
constexpr int kRuxacfgUsage = 2;
constexpr int kRuxacfgStale = 3;  // --if-revision named settings that have changed since

class Ruxacfg {
  public:
    Ruxacfg() : mRecords(mApp) {}
    Ruxacfg(const Ruxacfg&) = delete;
    Ruxacfg& operator=(const Ruxacfg&) = delete;

    // Runs one command; `out` receives standard output, `errors` the lines for standard error.
    int run(int argc, char** argv, std::string& out, std::vector<std::string>& errors);
    // What "import -" reads in place of standard input (a front end that has the text already).
    void setInput(const std::string* text) { mInput = text; }
    // The service, for what a front end does under the lock before the command (settling an
    // interrupted change).
    RuxaApp& app() { return mApp; }
    // The keys of an interrupted change undone before the command: its JSON says so.
    void setRecovered(const std::vector<std::string>& names) { mRecovered = names; }

    // How a command holds the settings lock: a change exclusively; a reader (show, get, export,
    // a dry run) shared, so that it sees one moment of every setting; usage and --version not.
    enum class Hold { None, Shared, Exclusive };
    static Hold hold(int argc, char** argv);
    static const char* usage();

  private:
    enum class View { Lines, Json, Export };

    // `common`: the common mask value too.
    int show(const std::vector<RuxaFunction>& funcs, bool common, View view, std::string& out,
             std::vector<std::string>& errors);
    // Reads what show needs. A function that cannot be read gets its error line, and its words
    // in mUnreadable; false when any could not be read, `commonRead` false when the common mask
    // value could not.
    bool loadShown(const std::vector<RuxaFunction>& funcs, bool common, bool& commonRead,
                   std::vector<std::string>& errors);
    // `json`: one object of the values read and the errors, in place of the bare values.
    int get(const std::vector<std::string>& keys, bool json, std::string& out,
            std::vector<std::string>& errors);
    // `json`: one object of what was changed (or would be, for a dry run), what was refused and
    // why, the errors and the revision after, in place of the dry run's lines.
    int change(const std::vector<RuxacfgPair>& pairs, bool dryRun, const std::string& ifRevision,
               bool json, std::string& out, std::vector<std::string>& errors);
    int changeSettings(const std::vector<RuxacfgPair>& pairs, bool dryRun,
                       const std::string& ifRevision, RuxacfgResult& result, std::string& out,
                       std::vector<std::string>& errors);
    // The revision of everything show reports: a digest of it, the same for every run that sees
    // the same settings, states, mask choices and errors.
    std::string revision();
    // The revision as the camera holds it now, read again after a change.
    std::string revisionNow();
    void appendLines(const std::vector<RuxaFunction>& funcs, bool common, View view,
                     std::string& out);
    bool appendJson(const std::vector<RuxaFunction>& funcs, bool common, std::string& out,
                    std::vector<std::string>& errors);

    RuxaApp mApp;
    RuxacfgRecords mRecords;
    const std::string* mInput = nullptr;
    std::vector<std::string> mRecovered;
    std::string mUnreadable[4];  // by RuxaFunction: why show could not read it, or ""
};

// Runs one ruxacfg command as the tool does: under the settings lock its command needs (a change
// exclusively, a reader shared), with the service's stores open only while the lock is held.
// Returns when the lock is released, so that output goes out after it. A lock that cannot be
// taken fails the run with kRuxacfgFailed; `lock` then tells why (the lock wrote its line to
// standard error), and is ok() otherwise. A change that an earlier run left half made is undone
// first; the lines that say so go to `notes` when given, else to `errors`.
int ruxacfgRun(int argc, char** argv, std::string& out, std::vector<std::string>& errors,
               LockResult* lock = nullptr, const std::string* input = nullptr,
               std::vector<std::string>* notes = nullptr);

// Splits "KEY=VALUE"; false when there is no '='.
bool ruxacfgSplitPair(const std::string& text, RuxacfgPair& pair);
// The pairs of an import file: "#" comments and blank lines skipped, spaces around a line
// ignored; each malformed line adds an error naming `source` and the line number.
bool ruxacfgParseImport(const std::string& text, const std::string& source,
                        std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors);

}  // namespace tolvek

#endif
