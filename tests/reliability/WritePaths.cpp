/*
 * Holds the write-path scenarios as plain data, together with the helpers that prepare and judge
 * them. A scenario is used in the order of its fields: makeReady() brings a fresh camera root to
 * the starting state, then the command under test runs, then its checks. The power-cut list is
 * built on top of the general one, so a scenario added to writePaths() is also in powerCutPaths().
 * The lock-file helpers edit a TreeVerdict after judge() has filled it.
 */
#include "WritePaths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ReliabilityKit.h"

namespace ruxarel {

constexpr const char kParamFile[] = "/usr/local/tolvek/app/conf/cam.prm";

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

namespace {

// These vectors are built during static initialisation, so another source file's static
// initialiser must not call writePaths(): it could run before they exist.
const Command kShow = {"ruxa-sim", "show"};
const Command kBoot = {"ruxactl", "-b"};

// The id is a store number as text: 6 holds OD's settings, 7 TA's, 8 FD's and 9 DIS's.
Command dump(const char* id) {
    return {"ruxa-sim", "pref", "dump", id};
}

}  // namespace

std::vector<Scenario> writePaths() {
    const Command startOd = {"ruxa-sim", "viewer", "start", "OD"};
    // Serves as setup step and as tested command in param_file_save: the file is first saved at
    // fps 2, then fps goes to 1, so the tested save replaces an existing file made under another
    // setting.
    const Command saveParams = {"sysparamctl", "save", "cam", kParamFile};
    // Entries are filled by position, in the order of Scenario's fields. An omitted last field
    // leaves `whole` empty; setter_od_running names even its single key there, because file and
    // running engine can differ.
    return {
        {"setter_od_stopped",
         {kBoot},
         {"ruxactl", "-i", "6"},
         {{"ruxactl", "-O"}, dump("6")},
         true},
        {"setter_od_running",
         {kBoot, startOd},
         {"ruxactl", "-i", "6"},
         {{"ruxactl", "-O"}, kShow, dump("6")},
         true,
         {"od.interval"}},
        {"setter_ta_running",
         {kBoot, {"ruxa-sim", "viewer", "start", "TA"}},
         {"ruxactl", "-G", "77"},
         {{"ruxactl", "-a"}, kShow, dump("7")},
         true},
        {"boot_fresh_camera",
         {},
         kBoot,
         {kShow, dump("6"), dump("7"), dump("8"), dump("9")},
         false},
        // A boot must never replace setting files that hold the user's settings.
        {"boot_keeps_settings",
         {kBoot, {"ruxactl", "-i", "6", "-d", "9"}, {"ruxactl", "-s"}},
         kBoot,
         {{"ruxactl", "-O"}, kShow, dump("7"), dump("8"), dump("9")},
         false},
        {"mask_choice_od_running",
         {kBoot, startOd},
         {"ruxactl", "-Q", "1,vmsk_sample.dat"},
         {{"ruxactl", "-q", "1"}, kShow, dump("6")},
         true},
        {"common_mask_choice",
         {kBoot},
         {"ruxactl", "-Q", "0,mada_sample.dat"},
         {{"ruxactl", "-q", "0"}, kShow},
         true},
        {"common_mask_value", {}, {"ruxactl", "-M", "77"}, {dump("10")}, true},
        {"mask_delete", {}, {"ruxactl", "-U", "vmsk_sample.dat"}, {{"ruxactl", "-q", "1"}}, false},
        {"dis_open", {kBoot}, {"ruxactl", "-o"}, {kShow, dump("9")}, false},
        {"dis_switch",
         {kBoot, {"ruxactl", "-o"}},
         {"ruxactl", "-l", "0"},
         {kShow, {"ruxactl", "-D"}, dump("9")},
         true},
        {"param_file_save",
         {{"ruxa-sim", "fps", "2"}, saveParams, {"ruxa-sim", "fps", "1"}},
         saveParams,
         {{"sysparamctl", "show", "cam", kParamFile}},
         true},
        {"param_file_edit",
         {{"ruxa-sim", "fps", "2"}, saveParams},
         {"sysparamctl", "edit", "cam", "--file", kParamFile, "VIDEO_FRAME=1"},
         {{"sysparamctl", "show", "cam", kParamFile}},
         true},
        {"store_commit",
         {kBoot},
         {"ruxa-sim", "pref", "set", "6", "interval", "7"},
         {dump("6"), {"ruxactl", "-O"}},
         true},
        {"engine_state_viewer_start", {kBoot}, startOd, {kShow, {"ruxactl", "-O"}}, false},
    };
}

std::vector<Scenario> powerCutPaths() {
    const char kOtherFile[] = "/usr/local/tolvek/app/conf/cam2.prm";
    const Command saveParams = {"sysparamctl", "save", "cam", kParamFile};
    std::vector<Scenario> paths = writePaths();
    // Parameter memory is not a file: nothing of it has to last, but the run must not harm
    // the files beside it.
    paths.push_back({"param_memory_edit",
                     {},
                     {"sysparamctl", "edit", "cam", "VIDEO_FRAME=2"},
                     {{"sysparamctl", "get", "VIDEO_FRAME"}},
                     true});
    // The source is saved at fps 2 and the destination at fps 1, so the copy has to replace an
    // existing file rather than create one.
    paths.push_back({"param_file_copy",
                     {{"ruxa-sim", "fps", "2"},
                      saveParams,
                      {"ruxa-sim", "fps", "1"},
                      {"sysparamctl", "save", "cam", kOtherFile}},
                     {"sysparamctl", "copy", kParamFile, kOtherFile},
                     {{"sysparamctl", "show", "cam", kOtherFile}},
                     true});
    // ruxacfg writes several setting files in one run: each is replaced whole, and a cut
    // between two of them leaves some functions changed: the next run undoes that, and the
    // command run again makes the whole change.
    const Command startTa = {"ruxa-sim", "viewer", "start", "TA"};
    // The last list must name the same keys as the command sets; a key missing there would not be
    // held to all-old-or-all-new.
    paths.push_back({"ruxacfg_set",
                     {kBoot, {"ruxa-sim", "viewer", "start", "OD"}, startTa},
                     {"ruxacfg", "set", "od.interval=6", "od.maskFile=vmsk_sample.dat",
                      "ta.gcRegionSens=70", "common.maskVal=9"},
                     {{"ruxacfg", "show"}, kShow, dump("6"), dump("7"), dump("10")},
                     true,
                     {"od.interval", "od.maskFile", "ta.gcRegionSens", "common.maskVal"}});
    // Only OD is started here, so the TA and FD keys are changed while those functions are not
    // running.
    paths.push_back(
        {"ruxacfg_import",
         {kBoot, {"ruxa-sim", "viewer", "start", "OD"}},
         {"ruxacfg", "import", RUXA_RELIABILITY_DATA_DIR "/ruxacfg-import.cfg"},
         {{"ruxacfg", "show"}, kShow, dump("6"), dump("7"), dump("8")},
         true,
         {"od.interval", "od.diffImgNum", "ta.gcRegionSens", "ta.dfThresh", "fd.threshRatio"}});
    return paths;
}

// A failed ASSERT returns from this function only, so a caller has to check for a fatal failure
// itself before going on.
void makeReady(const Scenario& s, const std::string& root) {
    ASSERT_EQ(runOn(root, {"ruxa-sim", "init"}).status, 0);
    for (const Command& c : s.setup) {
        ruxatest::RunResult r = runOn(root, c);
        ASSERT_EQ(r.status, 0) << joined(c) << ": " << r.err;
    }
}

bool isLockFile(const std::string& cameraPath) {
    for (const std::string suffix : {".lock", ".lock.turn"}) {
        // The length test comes first because the subtraction would wrap around on a shorter path.
        // For "/var/lock/ruxactl.lock", 22 characters, the comparison starts at 22 - 5 = 17 and
        // matches. A path ending in ".lock.turn" does not end in ".lock", hence the second suffix.
        if (cameraPath.size() > suffix.size() &&
            cameraPath.compare(cameraPath.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

// Edits only the `lost` list, so a lock file reported as torn or left over still makes the verdict
// unclean.
void forgiveMissingLock(TreeVerdict* verdict) {
    std::vector<std::string>& lost = verdict->lost;
    lost.erase(std::remove_if(lost.begin(), lost.end(), isLockFile), lost.end());
}

// For messages only: words are not quoted, so an argument containing a space looks like two.
std::string joined(const Command& c) {
    std::string s;
    for (const std::string& w : c) {
        s += (s.empty() ? "" : " ") + w;
    }
    return s;
}

// Needs at least one word, since the first is read unchecked. A first word containing a slash is
// taken as a path and kept.
Command resolved(const Command& c) {
    Command out = c;
    if (out[0].find('/') == std::string::npos) {
        out[0] = ruxarel::tool(out[0]);
    }
    return out;
}

}  // namespace ruxarel
