// What a change of settings has made of a camera, read without the settings lock: the values of
// its keys in the setting files and, for each running function, in the engine. A test reads it
// right after a change was cut short, before any next run could settle it, and again after.
#ifndef RUXA_RELIABILITY_CHANGE_STATE_H
#define RUXA_RELIABILITY_CHANGE_STATE_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ruxarel {

// The undo journal that a change keeps in the settings folder from before its first write to
// its commit point, and the name it is written under before it is renamed into place.
constexpr const char kChangeJournal[] = "/usr/local/tolvek/app/conf/codec/ruxa-change.journal";
constexpr const char kChangeJournalTmp[] =
    "/usr/local/tolvek/app/conf/codec/ruxa-change.journal.tmp";
// Either of the journal's names.
bool isChangeJournal(const std::string& cameraPath);

// "file od.interval" -> "6" and, while OD runs, "engine od.interval" -> "6"; a camera path given
// as a key stands for that file's bytes ("bytes /usr/..."). "<absent>" for a missing value.
using ChangeState = std::map<std::string, std::string>;

// The state of `keys` (ruxacfg's key names, or camera paths) on the camera under `root`: the
// setting files read directly, the engine through "ruxa-sim show".
ChangeState readChangeState(const std::string& root, const std::vector<std::string>& keys);

enum class Whole { Old, New, Mixed };
// Whether every value of `now` is as `before`, or every one as `after`.
Whole wholeness(const ChangeState& now, const ChangeState& before, const ChangeState& after);
// The values of `now` that are not as before, each with its old and new value.
std::string describeChange(const ChangeState& now, const ChangeState& before,
                           const ChangeState& after);
// The keys whose running engine holds another value than the setting file; "" when none.
std::string engineFileDisagreement(const ChangeState& state);

// The lines of a run's standard error that say an interrupted change was undone
// ("TOOL: an interrupted change was undone: K1, K2"), the keys they name, and the other lines.
struct RecoveryReport {
    int lines = 0;
    std::set<std::string> keys;
    std::vector<std::string> otherLines;
};
RecoveryReport recoveryReport(const std::string& err, const std::string& tool);

}  // namespace ruxarel

#endif
