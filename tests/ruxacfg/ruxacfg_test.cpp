// ruxacfg as scripts meet it: show and get against the engine and ruxactl's reports, the ranges
// of the camera of the moment, changes checked whole and applied all or nothing, export and
// import, and its usage errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CfgProbe.h"
#include "JsonFlat.h"
#include "JsonOutputs.h"
#include "SimCamera.h"

using ruxatest::cfg;
using ruxatest::everything;
using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

// Boots with the setting files made, then starts the named functions.
void bootAndStart(SimCamera& cam, const std::vector<std::string>& functions) {
    ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
    for (const std::string& f : functions) {
        cam.sim({"viewer", "start", f});
    }
}

// "KEY=VALUE" lines as pairs.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& lines) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start < lines.size()) {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end - start);
        const size_t eq = line.find('=');
        pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        start = end + 1;
    }
    return pairs;
}

// The number after " ... " (or "... ") on the report line that starts with `label`.
std::string reported(const std::string& report, const std::string& label) {
    const size_t at = report.find(label);
    if (at == std::string::npos) {
        return "<absent>";
    }
    const size_t dots = report.find("... ", at);
    const size_t end = report.find('\n', dots);
    return report.substr(dots + 4, end - dots - 4);
}

TEST(RuxacfgShow, JsonAgreesWithLinesEngineAndRuxactl) {
    SimCamera cam;
    bootAndStart(cam, {"OD", "TA", "FD"});
    ASSERT_EQ(cam.ruxactl({"-i", "6", "-d", "9", "-B", "70", "-T", "40", "-e", "200"}).status, 0);

    RunResult lines = cfg({"show"});
    ASSERT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.err, "");
    RunResult json = cfg({"show", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(json.out)) << json.out;

    size_t settings = 0;
    for (const auto& [key, value] : pairsOf(lines.out)) {
        const std::string func = key.substr(0, key.find('.'));
        const std::string field = key.substr(key.find('.') + 1);
        if (field == "running") {
            EXPECT_EQ(flat.values[key], value == "1" ? "true" : "false") << key;
            continue;
        }
        ++settings;
        if (value.empty()) {  // a value the engine holds as none: the alarm times of no viewer
            EXPECT_EQ(key, "od.alarmTimes");
            EXPECT_EQ(flat.values[func + ".settings." + field + ".value"], "null") << key;
            EXPECT_EQ(cam.show(key), "4294967295") << key;
            EXPECT_EQ(cfg({"get", key}).out, "\n");
            continue;
        }
        EXPECT_EQ(flat.values[func + ".settings." + field + ".value"], value) << key;
        // A running function's values are the engine's; the scaling mode is the viewer's
        // while it streams, so the file's value is the one shown. Mask choices and the common
        // mask value are recorded choices, not fields of the engine's records.
        const bool choice = func == "common" ||
                            (field.size() > 4 && field.compare(field.size() - 4, 4, "File") == 0);
        if (func != "dis" && key != "od.scalingMode" && !choice) {
            EXPECT_EQ(cam.show(key), value) << key;
        }
    }
    EXPECT_EQ(settings, 35u);
    EXPECT_EQ(flat.values["dis.running"], "false");

    const std::string od = cam.ruxactl({"-O"}).out;
    const std::string ta = cam.ruxactl({"-a"}).out;
    const std::string fd = cam.ruxactl({"-f"}).out;
    EXPECT_EQ(flat.values["od.settings.interval.value"], reported(od, "OD interval"));
    EXPECT_EQ(flat.values["od.settings.diffImgNum.value"],
              reported(od, "OD different image number"));
    EXPECT_EQ(flat.values["ta.settings.gcRegionSens.value"],
              reported(ta, "TA detect sensitivity of each region"));
    EXPECT_EQ(flat.values["ta.settings.deFocusAlarmTime.value"],
              reported(ta, "TA defocus alarm period"));
    EXPECT_EQ(flat.values["fd.settings.threshRatio.value"], reported(fd, "FD threshold ratio"));
    EXPECT_EQ(flat.values["fd.settings.minSize.value"], reported(fd, "FD minimal size"));
    EXPECT_EQ(flat.values["fd.settings.maxSize.value"], reported(fd, "FD maximum size"));
    // The output flag's hole is listed, not hidden in min and max.
    EXPECT_EQ(flat.values["od.settings.output.values[3]"], "5");
}

TEST(RuxacfgShow, StoppedFunctionsShowTheirFilesAndGetPrintsBareValues) {
    SimCamera cam;
    bootAndStart(cam, {});
    ASSERT_EQ(cam.ruxactl({"-i", "8", "-C", "640"}).status, 0);
    RunResult r = cfg({"get", "od.interval", "fd.maxSize", "od.running", "dis.suppressSlowMotion"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "8\n640\n0\n1\n");
    // Alarm times exist only in a running OD.
    r = cfg({"show", "od"});
    EXPECT_EQ(r.out.find("alarmTimes"), std::string::npos);
    r = cfg({"get", "od.interval", "od.alarmTimes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "ruxacfg: od.alarmTimes: OD is not running; this setting exists only while it runs\n");
}

// Whether the coprocessor is booted and whether a function runs are said only when known: the
// platform has no question for the first, so only a running function proves it; a state the
// engine could not report is null (empty in the lines and in get), not "stopped".
TEST(RuxacfgShow, BootedAndRunningAreNeverGuessed) {
    SimCamera cam;
    bootAndStart(cam, {});
    struct Case {
        const char* step;
        const char* booted;
        const char* odRunning;
        const char* disRunning;
    };
    const Case cases[] = {
        {"booted, nothing runs", "null", "false", "false"},
        {"OD started", "true", "true", "false"},
        {"DIS unreadable", "true", "true", "null"},
        {"OD stopped, DIS unreadable", "null", "false", "null"},
    };
    for (const Case& c : cases) {
        const std::string step = c.step;
        if (step == "OD started") {
            cam.sim({"viewer", "start", "OD"});
        } else if (step == "DIS unreadable") {
            cam.sim({"fail", "Ruxa_GetState:DIS", "0xF80000F3"});
        } else if (step == "OD stopped, DIS unreadable") {
            cam.sim({"viewer", "stop", "OD"});
        }
        const RunResult r = cfg({"show", "--json"});
        EXPECT_EQ(r.status, 0) << step << ": " << r.err;
        ruxatest::JsonFlat flat;
        ASSERT_TRUE(flat.parse(r.out)) << r.out;
        EXPECT_EQ(flat.values["booted"], c.booted) << step;
        EXPECT_EQ(flat.values["od.running"], c.odRunning) << step;
        EXPECT_EQ(flat.values["dis.running"], c.disRunning) << step;
    }
    EXPECT_NE(cfg({"show", "dis"}).out.find("dis.running=\n"), std::string::npos);
    EXPECT_EQ(cfg({"get", "dis.running", "od.running"}).out, "\n0\n");

    // A field the state locks says why, in the words a change of it gets.
    cam.sim({"fail", "clear"});
    cam.sim({"viewer", "start", "OD"});
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(cfg({"show", "--json"}).out));
    for (const std::string pair : {"od.scalingMode=1", "dis.suppressSlowMotion=0"}) {
        const std::string func = pair.substr(0, pair.find('.'));
        const std::string field = pair.substr(func.size() + 1, pair.find('=') - func.size() - 1);
        const RunResult r = cfg({"set", pair});
        EXPECT_EQ(r.err, "ruxacfg: " + pair + ": " +
                             flat.values[func + ".settings." + field + ".locked"] + "\n");
    }
    EXPECT_EQ(flat.values.count("od.settings.alarmTimes.locked"), 0u);
    EXPECT_EQ(flat.values.count("od.settings.interval.locked"), 0u);
}

TEST(RuxacfgShow, RangesFollowTheSensorAndTheFrameRate) {
    struct Case {
        const char* sensor;
        const char* fps;
        const char* intervalMin;
        const char* faceMin;
        const char* faceMax;
    };
    const Case cases[] = {
        {"RES_1080P", "1", "2", "120", "960"},
        {"RES_1080P", "0", "4", "120", "960"},
        {"RES_5M", "32", "4", "140", "1120"},
        {"RES_5M", "2", "2", "140", "1120"},
    };
    SimCamera cam;
    bootAndStart(cam, {});
    for (const Case& c : cases) {
        cam.sim({"sensor", c.sensor});
        cam.sim({"fps", c.fps});
        RunResult r = cfg({"show", "--json", "od", "fd"});
        ruxatest::JsonFlat flat;
        ASSERT_TRUE(flat.parse(r.out)) << r.out;
        const std::string at = std::string(c.sensor) + " fps " + c.fps;
        EXPECT_EQ(flat.values["od.settings.interval.min"], c.intervalMin) << at;
        EXPECT_EQ(flat.values["od.settings.interval.max"], "8") << at;
        EXPECT_EQ(flat.values["fd.settings.minSize.min"], c.faceMin) << at;
        EXPECT_EQ(flat.values["fd.settings.maxSize.max"], c.faceMax) << at;
        // Each face limit is bounded by the other one.
        EXPECT_EQ(flat.values["fd.settings.minSize.max"], "320") << at;
        EXPECT_EQ(flat.values["fd.settings.maxSize.min"], "160") << at;

        // The same bounds decide a change: one below is refused in words, the bound is taken.
        const int low = std::stoi(c.intervalMin);
        r = cfg({"set", "od.interval=" + std::to_string(low - 1)});
        EXPECT_EQ(r.status, 1) << at;
        EXPECT_EQ(r.err, "ruxacfg: od.interval=" + std::to_string(low - 1) +
                             ": out of range, allowed " + c.intervalMin +
                             " to 8 (the shortest interval at this frame rate is " + c.intervalMin +
                             ")\n")
            << at;
        EXPECT_EQ(cfg({"set", std::string("od.interval=") + c.intervalMin}).status, 0) << at;
        EXPECT_EQ(cfg({"get", "od.interval"}).out, std::string(c.intervalMin) + "\n") << at;
    }
}

TEST(RuxacfgSet, RefusedPairsChangeNothingAndAreAllNamed) {
    SimCamera cam;
    bootAndStart(cam, {"OD", "TA"});
    const std::string before = everything(cam);
    RunResult r =
        cfg({"set", "od.interval=6", "ta.gcRegionSens=101", "fd.angle=x", "od.nope=1",
             "fd.minSize=100", "fd.maxSize=150", "ta.alarmMethod=0", "ta.deFocusAlarmTime=20",
             "od.scalingMode=1", "dis.suppressSlowMotion=0", "od.interval=7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "ruxacfg: fd.angle=x: not a decimal number\n"
              "ruxacfg: unknown key 'od.nope' ('ruxacfg show' lists them)\n"
              "ruxacfg: od.interval is given more than once\n"
              "ruxacfg: ta.gcRegionSens=101: out of range, allowed 0 to 100\n"
              "ruxacfg: fd.minSize=100: out of range, allowed 120 to 150 (from the sensor's "
              "smallest face up to fd.maxSize)\n"
              "ruxacfg: ta.deFocusAlarmTime=20: a level alarm has no period; set "
              "ta.alarmMethod=1 (trigger) with it\n"
              "ruxacfg: od.scalingMode=1: OD is running; this setting changes only while it is "
              "stopped\n"
              "ruxacfg: dis.suppressSlowMotion=0: DIS is closed; open it with 'ruxactl -o' (after "
              "'ruxactl -b')\n");
    EXPECT_EQ(everything(cam), before);
}

TEST(RuxacfgSet, ChangesReachEngineAndFilesOfEveryFunction) {
    SimCamera cam;
    bootAndStart(cam, {"OD", "TA"});
    ASSERT_EQ(cam.ruxactl({"-o"}).status, 0);
    RunResult r =
        cfg({"set", "od.interval=6", "od.diffImgNum=3", "od.alarmTimes=30", "ta.gcRegionSens=70",
             "ta.deFocusAlarmTime=50", "ta.dfThresh=1360", "fd.minSize=240", "fd.maxSize=480",
             "fd.verticalFlip=1", "dis.suppressSlowMotion=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    // Live where the function runs; the TA alarm period and the stopped FD only in the file.
    EXPECT_EQ(cam.show("od.interval"), "6");
    EXPECT_EQ(cam.show("od.alarmTimes"), "30");
    EXPECT_EQ(cam.show("ta.gcRegionSens"), "70");
    EXPECT_EQ(cam.show("ta.deFocusAlarmTime"), "100");
    EXPECT_EQ(cam.show("dis.suppressSlowMotion"), "0");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(7, "gcRegionSens"), "70");
    EXPECT_EQ(
        cfg({"get", "ta.deFocusAlarmTime", "fd.minSize", "fd.maxSize", "fd.verticalFlip"}).out,
        "50\n240\n480\n1\n");
    // What ruxactl reports agrees.
    EXPECT_EQ(reported(cam.ruxactl({"-f"}).out, "FD minimal size"), "240");
}

// A value that a camera change left outside the range (a lower frame rate raises the shortest
// interval) is shown as it is and marked, keeps being accepted as it is (the camera's own export
// imports), and a change that would hand it to the engine names it instead of failing there.
TEST(RuxacfgSet, AValueACameraChangeLeftOutOfRange) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    ASSERT_EQ(cfg({"set", "od.interval=2"}).status, 0);
    cam.sim({"fps", "0"});
    RunResult r = cfg({"show", "--json", "od"});
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(r.out)) << r.out;
    EXPECT_EQ(flat.values["od.settings.interval.value"], "2");
    EXPECT_EQ(flat.values["od.settings.interval.min"], "4");
    EXPECT_EQ(flat.values["od.settings.interval.inRange"], "false");
    EXPECT_EQ(flat.values.count("od.settings.diffImgNum.inRange"), 0u);
    const std::string before = everything(cam);

    r = cfg({"set", "od.diffImgNum=3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: od.diffImgNum=3: od.interval holds 2, out of range on this camera now, "
              "allowed 4 to 8 (the shortest interval at this frame rate is 4); give it a new "
              "value too\n");
    const std::string file = cam.root().path() + "/od.txt";
    ruxatest::writeFile(file, cfg({"export", "od"}).out);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", file, "--dry-run"},
          std::vector<std::string>{"import", file},
          std::vector<std::string>{"set", "od.interval=2"}}) {
        r = cfg(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << args[0];
    }
    EXPECT_EQ(everything(cam), before);
    r = cfg({"set", "od.interval=5", "od.diffImgNum=3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("od.interval"), "5");
    EXPECT_EQ(cam.show("od.diffImgNum"), "3");
}

// The results a program reads with --json: what changed (old and new), each refused pair with
// what its key allows now, the errors, and the revision after the run, which the next change may
// pass to --if-revision.
TEST(RuxacfgSet, ResultsAsJson) {
    SimCamera cam;
    bootAndStart(cam, {"OD", "TA"});
    const auto parsed = [](const RunResult& r) {
        ruxatest::JsonFlat flat;
        EXPECT_TRUE(flat.parse(r.out)) << r.out;
        return flat.values;
    };
    const auto revision = [&] { return parsed(cfg({"show", "--json"}))["revision"]; };

    // A change made: old and new of a number and of a mask choice, and the revision after it.
    RunResult r = cfg({"set", "--json", "od.interval=6", "od.maskFile=vmsk_sample.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto got = parsed(r);
    EXPECT_EQ(got["ok"], "true");
    EXPECT_EQ(got["changes[0].key"], "od.interval");
    EXPECT_EQ(got["changes[0].old"], "4");
    EXPECT_EQ(got["changes[0].new"], "6");
    EXPECT_EQ(got["changes[1].old"], "none");
    EXPECT_EQ(got["changes[1].new"], "vmsk_sample.dat");
    const std::string after = got["revision"];
    EXPECT_EQ(after, revision());
    EXPECT_EQ(cfg({"set", "--if-revision", after, "od.diffImgNum=3"}).status, 0);

    // Refused pairs, each with what its key allows; nothing changes, and the revision is the one
    // the camera still has.
    const std::string before = everything(cam);
    const std::string now = revision();
    r = cfg(
        {"set", "--json", "od.nope=1", "ta.gcRegionSens=101", "od.output=4", "od.detFile=x.dat"});
    EXPECT_EQ(r.status, 1);
    got = parsed(r);
    EXPECT_EQ(got["ok"], "false");
    EXPECT_EQ(got["revision"], now);
    EXPECT_EQ(got.count("changes[0].key"), 0u);
    EXPECT_EQ(got["refused[0].key"], "od.nope");
    EXPECT_EQ(got["refused[0].reason"], "unknown key ('ruxacfg show' lists them)");
    EXPECT_EQ(got["refused[1].key"], "ta.gcRegionSens");
    EXPECT_EQ(got["refused[1].value"], "101");
    EXPECT_EQ(got["refused[1].min"] + ".." + got["refused[1].max"], "0..100");
    EXPECT_EQ(got["refused[2].values[3]"], "5");  // the output flag's hole
    EXPECT_EQ(got["refused[3].values[0]"], "none");
    EXPECT_EQ(got["refused[3].values[1]"], "vmsk_sample.dat");
    EXPECT_EQ(got["errors[1]"], "ta.gcRegionSens=101: out of range, allowed 0 to 100");
    EXPECT_EQ(r.err.find("ruxacfg: ta.gcRegionSens=101: out of range"), r.err.find('\n') + 1);
    EXPECT_EQ(everything(cam), before);

    // A key that a camera change left out of range blocks a change of its function, and says so.
    ASSERT_EQ(cfg({"set", "od.interval=2"}).status, 0);
    cam.sim({"fps", "0"});
    got = parsed(cfg({"set", "--json", "od.diffImgNum=4"}));
    EXPECT_EQ(got["refused[0].key"], "od.diffImgNum");
    EXPECT_EQ(got["refused[0].blockedBy.key"], "od.interval");
    EXPECT_EQ(got["refused[0].blockedBy.value"], "2");
    EXPECT_EQ(got["refused[0].min"] + ".." + got["refused[0].max"], "4..8");
    ASSERT_EQ(cfg({"set", "od.interval=4"}).status, 0);

    // A dry run lists what it would change; a stale revision changes nothing (exit 3); a change
    // that fails and is undone lists no change, and its error.
    got = parsed(cfg({"set", "--json", "--dry-run", "ta.gcRegionSens=71"}));
    EXPECT_EQ(got["dryRun"], "true");
    EXPECT_EQ(got["changes[0].new"], "71");
    r = cfg({"import", "--json", "--if-revision", now, "-"});
    EXPECT_EQ(r.status, 3);
    got = parsed(r);
    EXPECT_EQ(got["stale"], "true");
    EXPECT_EQ(got["errors[0]"].rfind("the settings changed since revision " + now, 0), 0u);
    cam.sim({"fail", "Ruxa_SetState:TA", "0xF80000F3"});
    r = cfg({"set", "--json", "ta.gcRegionSens=72"});
    cam.sim({"fail", "clear"});
    EXPECT_EQ(r.status, 1);
    got = parsed(r);
    EXPECT_EQ(got.count("changes[0].key"), 0u);
    EXPECT_EQ(got["errors[0]"],
              "the engine refused the new TA settings (RV_IO_ERROR: a read or a write failed); "
              "nothing was changed");
    EXPECT_EQ(got["revision"], revision());

    // get: the values read by key (none as null, whether a function runs as a boolean), and the
    // errors of the others.
    r = cfg({"get", "--json", "od.alarmTimes", "od.running", "od.maskFile", "od.alarmTimes",
             "od.nope"});
    EXPECT_EQ(r.status, 1);
    got = parsed(r);
    EXPECT_EQ(got["values.od.alarmTimes"], "null");
    EXPECT_EQ(got["values.od.running"], "true");
    EXPECT_EQ(got["values.od.maskFile"], "vmsk_sample.dat");
    EXPECT_EQ(got["errors[0]"], "unknown key 'od.nope' ('ruxacfg show' lists them)");
    EXPECT_EQ(got["revision"], revision());
}

// OD's setting file takes no interval out of range even while OD is stopped: another change of a
// stopped OD names the interval a lower frame rate left behind, instead of failing at the save.
TEST(RuxacfgSet, AStoppedOdsIntervalLeftOutOfRangeIsNamed) {
    SimCamera cam;
    bootAndStart(cam, {});
    ASSERT_EQ(cfg({"set", "od.interval=2"}).status, 0);
    cam.sim({"fps", "32"});
    const std::string before = everything(cam);
    RunResult r = cfg({"set", "od.vmfFile=vvmf_sample.dat", "od.diffImgNum=3", "fd.angle=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: od.vmfFile=vvmf_sample.dat: od.interval holds 2, out of range on this "
              "camera now, allowed 4 to 8 (the shortest interval at this frame rate is 4); give it "
              "a new value too\n");
    EXPECT_EQ(everything(cam), before);
    // A stopped function's other values are the engine's business only when it starts.
    cam.sim({"sensor", "RES_VGA"});
    ASSERT_EQ(cfg({"set", "fd.minSize=40"}).status, 0);
    cam.sim({"sensor", "RES_6M"});
    r = cfg({"set", "od.interval=2", "od.diffImgNum=3", "fd.angle=1"});
    EXPECT_EQ(r.status, 1) << "50 frames per second still";
    r = cfg({"set", "od.interval=5", "od.diffImgNum=3", "fd.angle=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cfg({"get", "od.interval", "od.diffImgNum", "fd.minSize", "fd.angle"}).out,
              "5\n3\n40\n1\n");
}

// A function that cannot be read leaves the others shown: its error in the JSON and on standard
// error, exit 1; an export stays whole or nothing.
TEST(RuxacfgShow, AFunctionThatCannotBeReadLeavesTheOthersShown) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    ASSERT_EQ(unlink(cam.settingPath("dis").c_str()), 0);
    const std::string line =
        "cannot read the DIS setting file: No such file or directory (a boot with 'ruxactl -b' "
        "makes it from its template)";
    RunResult r = cfg({"show", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ruxacfg: " + line + "\n");
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(r.out)) << r.out;
    EXPECT_EQ(flat.values["dis.error"], line);
    EXPECT_EQ(flat.values["od.running"], "true");
    EXPECT_EQ(flat.values["fd.settings.minSize.value"], cam.pref(8, "minSize"));
    r = cfg({"show"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("dis."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ta.running=0\n"), std::string::npos) << r.out;
    r = cfg({"export"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

// A function whose state the engine cannot report is taken for stopped, as the camera may answer
// so for a closed one; but the line does not claim that it is closed or not running.
TEST(RuxacfgSet, AStateTheEngineCannotReportIsNotGuessed) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    ASSERT_EQ(cam.ruxactl({"-o"}).status, 0);
    const std::string before = everything(cam);
    // A value other than the one it holds: that one would be no change, whatever the state.
    const std::string other = cfg({"get", "dis.suppressSlowMotion"}).out == "1\n" ? "0" : "1";
    struct Case {
        std::string func;
        std::string pair;
        std::string hint;
    };
    const Case cases[] = {
        {"DIS", "dis.suppressSlowMotion=" + other,
         "open it with 'ruxactl -o' (after 'ruxactl -b')"},
        {"OD", "od.alarmTimes=30", "this setting exists only while it runs"},
    };
    for (const Case& c : cases) {
        cam.sim({"fail", "Ruxa_GetState:" + c.func, "0xF80000F3"});
        const RunResult r = cfg({"set", c.pair});
        EXPECT_EQ(r.status, 1) << c.pair;
        EXPECT_EQ(r.err, "ruxacfg: " + c.pair + ": the engine did not report " + c.func +
                             " as running (it may be stopped, or its state unreadable); " + c.hint +
                             "\n");
        cam.sim({"fail", "clear"});
    }
    EXPECT_EQ(everything(cam), before);
}

// The revision of show names everything it reports; a change guarded by one that is no longer
// the settings' own (changed by either front end since) changes nothing and exits 3.
TEST(RuxacfgSet, ARevisionGuardsAgainstUnseenChanges) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    const auto revision = [](const std::vector<std::string>& args) {
        ruxatest::JsonFlat flat;
        const RunResult r = cfg(args);
        EXPECT_TRUE(flat.parse(r.out)) << r.out;
        return flat.values["revision"];
    };
    const std::string first = revision({"show", "--json"});
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(revision({"show", "--json", "od"}), first) << "whichever functions are shown";
    EXPECT_EQ(revision({"show", "--json"}), first) << "the same settings, the same revision";

    RunResult r = cfg({"set", "od.interval=6", "--if-revision", first});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string second = revision({"show", "--json"});
    EXPECT_NE(second, first);
    r = cfg({"set", "--if-revision", first, "od.interval=7"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "ruxacfg: the settings changed since revision " + first + " (now " + second +
                         "); nothing was changed\n");
    EXPECT_EQ(cam.show("od.interval"), "6");

    ASSERT_EQ(cam.ruxactl({"-d", "5"}).status, 0);
    const std::string third = revision({"show", "--json"});
    EXPECT_NE(third, second) << "a change of the other front end counts too";
    const std::string file = cam.root().path() + "/od.txt";
    ruxatest::writeFile(file, "od.interval=7\n");
    EXPECT_EQ(cfg({"import", file, "--if-revision", second}).status, 3);
    r = cfg({"import", file, "--if-revision", third});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("od.interval"), "7");
    EXPECT_EQ(cfg({"set", "od.interval=8", "--if-revision"}).status, 2);
}

// A failure of the second function (TA, after OD) restores OD live and in its file.
TEST(RuxacfgSet, FailureOfALaterFunctionUndoesTheEarlierOnes) {
    struct Case {
        const char* call;
        const char* err;
    };
    const Case cases[] = {
        {"Ruxa_SetState:TA",
         "ruxacfg: the engine refused the new TA settings (RV_IO_ERROR: a read or a write failed); "
         "every change was undone\n"},
        {"Preference_Commit:7",
         "ruxacfg: cannot save the TA setting file (RV_UNKNOWN: the platform failed without naming "
         "why); every change was undone\n"},
    };
    for (const Case& c : cases) {
        SimCamera cam;
        bootAndStart(cam, {"OD", "TA"});
        const std::string before = everything(cam);
        cam.sim({"fail", c.call, "0xF80000F3"});
        RunResult r = cfg({"set", "od.interval=6", "od.diffImgNum=3", "ta.gcRegionSens=70"});
        cam.sim({"fail", "clear"});
        EXPECT_EQ(r.status, 1) << c.call;
        EXPECT_EQ(r.err, c.err) << c.call;
        EXPECT_EQ(everything(cam), before) << c.call;
    }
}

// OD runs but the engine cannot report its record: it is taken for stopped, and the change
// reaches it through the saved record, as ruxactl's setters do; taking it, the engine shows that
// it runs, and gets the data of the chosen mask files again. An engine that cannot take it (no
// instance can be made) refuses the change before the file is touched.
TEST(RuxacfgSet, AFunctionThatCannotReportItsRecordStillGetsTheChange) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    const std::string maskSize = cam.show("od.maskSize");
    cam.sim({"fail", "Ruxa_GetState:OD", "0xF80000F3"});
    RunResult r = cfg({"set", "od.interval=6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(cam.show("od.interval"), "6");
    EXPECT_EQ(cam.show("od.maskSize"), maskSize);
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    cam.sim({"fail", "clear"});

    const std::string before = everything(cam);
    cam.sim({"fail", "Ruxa_CreateInstance", "0xF80000F3"});
    r = cfg({"set", "od.interval=7"});
    cam.sim({"fail", "clear"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: the engine refused the new OD settings (RV_OUT_OF_MEMORY: out of memory or "
              "engine instances); nothing was "
              "changed\n");
    EXPECT_EQ(everything(cam), before);
}

// The engine may hold a value that its file lacks (a run cut short by a power cut, a ruxactl
// setter whose save failed): setting that value saves it, it is not "no change".
TEST(RuxacfgSet, AValueTheFileLacksIsSavedEvenWhenTheEngineHasIt) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    cam.sim({"pref", "set", "6", "interval", "7"});
    ASSERT_EQ(cam.show("od.interval"), "4");
    RunResult r = cfg({"set", "od.interval=4", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "od.interval: 7 -> 4\n");
    EXPECT_EQ(cam.pref(6, "interval"), "7");
    r = cfg({"set", "od.interval=4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(6, "interval"), "4");
    EXPECT_EQ(cam.show("od.interval"), "4");
    EXPECT_EQ(cfg({"set", "od.interval=4", "--dry-run"}).out, "");
}

constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";

// A copy of a sample mask file under another name; `cut` shortens it, `byte` changes one byte of
// its data.
void copyMask(SimCamera& cam, const std::string& from, const std::string& to, size_t cut = 0,
              char byte = 0) {
    const std::string dir = cam.root().path() + kMaskDir;
    std::string data = ruxatest::readFile(dir + from);
    data.resize(data.size() - cut);
    if (byte != 0) {
        data[130] = byte;
    }
    ruxatest::writeFile(dir + to, data);
}

// The engine's data of a mask area as hex, as its state file keeps it ("" when it holds none).
std::string engineMask(SimCamera& cam, const std::string& name) {
    const std::string engine = ruxatest::readFile(cam.root().path() + "/var/lib/ruxa-sim/engine");
    const std::string key = "\n" + name + "=";
    const size_t at = engine.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + key.size();
    return engine.substr(from, engine.find('\n', from) - from);
}

// A mask file's data area as hex.
std::string fileMask(SimCamera& cam, const std::string& name) {
    const std::string data = ruxatest::readFile(cam.root().path() + kMaskDir + name);
    std::string hex;
    for (size_t i = 128; i < data.size(); ++i) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[static_cast<unsigned char>(data[i]) >> 4];
        hex += kDigits[static_cast<unsigned char>(data[i]) & 15];
    }
    return hex;
}

// Mask choices and the common mask value: checked whole (OD keeps a mask or a detect area,
// judged on the new values of both), then one live apply and one save per function.
TEST(RuxacfgMasks, ChoicesAreCheckedWholeAndReachEngineAndFiles) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    const std::string before = everything(cam);
    // A fresh camera: OD mask none, detect area the sample.
    RunResult r = cfg({"set", "od.detFile=none", "od.vmfFile=nope.dat",
                       "fd.windFile=vmsk_sample.dat", "common.maskVal=256", "od.interval=6"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: od.detFile=none: OD needs a mask or a detect area, and od.maskFile is "
              "none too\n"
              "ruxacfg: od.vmfFile=nope.dat: not a mask file of this kind, allowed none, "
              "vvmf_sample.dat\n"
              "ruxacfg: fd.windFile=vmsk_sample.dat: not a mask file of this kind, allowed none, "
              "vwnd_sample.dat\n"
              "ruxacfg: common.maskVal=256: out of range, allowed 0 to 255\n");
    EXPECT_EQ(everything(cam), before);

    // Swapping the two areas is allowed: the rule holds for the new pair. A dead-band choice
    // switches the dead band on, as ruxactl's does.
    cam.sim({"pref", "set", "8", "deadBandOn", "0"});
    r = cfg({"set", "od.detFile=none", "od.maskFile=vmsk_sample.dat", "od.vmfFile=vvmf_sample.dat",
             "fd.windFile=vwnd_sample.dat", "fd.deadBandFile=vded_sample.dat", "common.maskVal=7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("od.maskSize"), "64");
    EXPECT_EQ(cam.show("od.detSize"), "0");
    EXPECT_EQ(cam.show("od.vmfSize"), "64");
    EXPECT_EQ(cam.pref(6, "detDataFile"),
              "/usr/local/tolvek/app/conf/data/ruxa/ODMASK_NONE.dummydat");
    EXPECT_EQ(cam.pref(8, "windFile"), "/usr/local/tolvek/app/conf/data/ruxa/vwnd_sample.dat");
    EXPECT_EQ(cam.pref(10, "persistent.ruxa.maskVal"), "7");
    EXPECT_EQ(cam.pref(8, "deadBandOn"), "1");
    EXPECT_EQ(cfg({"get", "od.maskFile", "od.detFile", "fd.windFile", "common.maskVal"}).out,
              "vmsk_sample.dat\nnone\nvwnd_sample.dat\n7\n");
    // ruxactl marks the same choice, and its next common mask takes the value.
    EXPECT_NE(cam.ruxactl({"-q", "1"}).out.find("vmsk_sample.dat *"), std::string::npos);
    ASSERT_EQ(cam.ruxactl({"-Q", "0,mada_sample.dat"}).status, 0);
    EXPECT_EQ(cam.show("commonMask.value"), "7");

    // While the OD mask is none, the detect area is offered without "none".
    ASSERT_EQ(cfg({"set", "od.maskFile=none", "od.detFile=vmsk_sample.dat"}).status, 0);
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(cfg({"show", "--json", "od", "common"}).out));
    EXPECT_EQ(flat.values["od.settings.detFile.values[0]"], "vmsk_sample.dat");
    EXPECT_EQ(flat.values.count("od.settings.detFile.values[1]"), 0u);
    EXPECT_EQ(flat.values["od.settings.maskFile.values[0]"], "none");
    EXPECT_EQ(flat.values["common.settings.maskVal.max"], "255");
    EXPECT_EQ(flat.values.count("ta.running"), 0u);

    // Each area gets its own file's bytes.
    copyMask(cam, "vmsk_sample.dat", "vmsk_b.dat", 0, 'x');
    ASSERT_EQ(cfg({"set", "od.maskFile=vmsk_b.dat", "od.detFile=vmsk_sample.dat"}).status, 0);
    EXPECT_EQ(engineMask(cam, "od.mask"), fileMask(cam, "vmsk_b.dat"));
    EXPECT_EQ(engineMask(cam, "od.det"), fileMask(cam, "vmsk_sample.dat"));
    EXPECT_NE(fileMask(cam, "vmsk_b.dat"), fileMask(cam, "vmsk_sample.dat"));
}

// Both tools take the command line's rule for mask names: a planted file with another name is
// neither listed by ruxactl (where a newline would forge a line) nor offered or taken by ruxacfg.
TEST(RuxacfgMasks, NamesOutsideTheCommandLinesRuleAreNeverListed) {
    SimCamera cam;
    bootAndStart(cam, {});
    const std::vector<std::string> planted = {"mid space.dat",   "a=b.dat",         "#hash.dat",
                                              "fake\nentry.dat", "caf\xc3\xa9.dat", "two.dots.dat"};
    for (const std::string& name : planted) {
        copyMask(cam, "vmsk_sample.dat", name);
    }
    RunResult r = cam.ruxactl({"-q", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kMaskDir) + ":\nvmsk_sample.dat\n");
    r = cfg({"show", "--json", "od"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& name : planted) {
        EXPECT_EQ(r.out.find(name.substr(0, 4)), std::string::npos) << name;
        r = cfg({"set", "od.maskFile=" + name});
        EXPECT_EQ(r.status, 1) << name;
        r = cfg({"show", "--json", "od"});
    }
}

// What a file or the platform configuration holds may be broken, and the engine may lack the
// data of the file its setting file names: none of it gets through, or stops a repair.
TEST(RuxacfgMasks, BrokenFilesAndAnEngineBehindItsFile) {
    SimCamera cam;
    bootAndStart(cam, {"OD", "FD"});
    copyMask(cam, "vmsk_sample.dat", "vmsk_short.dat", 30);
    copyMask(cam, "vmsk_sample.dat", "vmsk_\xff.dat");
    const std::string before = everything(cam);
    RunResult r = cfg({"set", "od.maskFile=vmsk_short.dat"});
    EXPECT_EQ(
        r.err,
        "ruxacfg: od.maskFile=vmsk_short.dat: the file cannot be read as a mask of its kind\n");
    // A name that is not UTF-8 is neither offered nor taken.
    r = cfg({"show", "--json", "od"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("\xff"), std::string::npos);
    EXPECT_NE(r.out.find("vmsk_short.dat"), std::string::npos);
    EXPECT_EQ(cfg({"set", "od.vmfFile=vmsk_\xff.dat"}).status, 1);
    EXPECT_EQ(everything(cam), before);

    // A ruxactl choice the engine refused leaves the file ahead of the engine: the same name
    // again is a change, and an undo gives the engine back no data, as it had.
    cam.sim({"fail", "Ruxa_SetState:OD", "0xF80000F3"});
    cam.ruxactl({"-Q", "1,vmsk_sample.dat"});
    cam.sim({"fail", "clear"});
    ASSERT_EQ(engineMask(cam, "od.mask"), "");
    const std::string behind = everything(cam);
    cam.sim({"fail", "Ruxa_SetState:FD", "0xF80000F3"});
    r = cfg({"set", "od.maskFile=vmsk_sample.dat", "fd.windFile=vwnd_sample.dat"});
    cam.sim({"fail", "clear"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(everything(cam), behind);
    r = cfg({"set", "od.maskFile=vmsk_sample.dat", "--dry-run"});
    EXPECT_EQ(r.out, "od.maskFile: vmsk_sample.dat -> vmsk_sample.dat\n");
    ASSERT_EQ(cfg({"set", "od.maskFile=vmsk_sample.dat"}).status, 0);
    EXPECT_EQ(engineMask(cam, "od.mask"), fileMask(cam, "vmsk_sample.dat"));

    // A stored mask value that cannot be read shows as the one taken, and setting it writes it.
    cam.sim({"pref", "set", "10", "persistent.ruxa.maskVal", "abc"});
    EXPECT_EQ(cfg({"get", "common.maskVal"}).out, "128\n");
    ASSERT_EQ(cfg({"set", "common.maskVal=128"}).status, 0);
    EXPECT_EQ(cam.pref(10, "persistent.ruxa.maskVal"), "128");
}

// A chosen file removed from the folder or spoiled behind the tools' backs stays the choice of a
// running function: naming it again, as the camera's own export does, is no change. Choosing
// such a file anew is still refused.
TEST(RuxacfgMasks, AChosenFileThatCannotBeReadAnyMoreStaysTheChoice) {
    SimCamera cam;
    bootAndStart(cam, {"OD", "FD"});
    copyMask(cam, "vmsk_sample.dat", "vmsk_gone.dat");
    copyMask(cam, "vwnd_sample.dat", "vwnd_bad.dat");
    ASSERT_EQ(cfg({"set", "od.maskFile=vmsk_gone.dat", "fd.windFile=vwnd_bad.dat"}).status, 0);
    const std::string dir = cam.root().path() + kMaskDir;
    ASSERT_EQ(unlink((dir + "vmsk_gone.dat").c_str()), 0);
    ruxatest::writeFile(dir + "vwnd_bad.dat", "spoiled");
    const std::string before = everything(cam);

    const std::string file = cam.root().path() + "/settings.txt";
    RunResult r = cfg({"export"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nod.maskFile=vmsk_gone.dat\n"), std::string::npos) << r.out;
    ruxatest::writeFile(file, r.out);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", file, "--dry-run"},
          std::vector<std::string>{"import", file}}) {
        r = cfg(args);
        EXPECT_EQ(r.status, 0) << args.back() << ": " << r.err;
        EXPECT_EQ(r.out, "") << args.back();
    }
    EXPECT_EQ(everything(cam), before);
    // Named with another change, the engine keeps the data it took.
    r = cfg({"set", "od.maskFile=vmsk_gone.dat", "fd.windFile=vwnd_bad.dat", "od.interval=6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("od.interval"), "6");
    EXPECT_EQ(cam.show("od.maskSize"), "64");

    r = cfg({"set", "od.detFile=vmsk_gone.dat", "od.interval=4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: od.detFile=vmsk_gone.dat: not a mask file of this kind, allowed none, "
              "vmsk_sample.dat\n");
    EXPECT_EQ(cam.show("od.interval"), "6");
}

// A failure after OD took its new mask data gives OD its previous data back, live and in its
// file; so does a refused write of the common mask value, which comes last.
TEST(RuxacfgMasks, AFailureUndoesTheMaskDataToo) {
    const char* calls[] = {"Ruxa_SetState:FD", "Preference_SetInt:10"};
    for (const char* call : calls) {
        SimCamera cam;
        bootAndStart(cam, {"OD", "FD"});
        const std::string before = everything(cam);
        cam.sim({"fail", call, "0xF80000F3"});
        RunResult r = cfg({"set", "od.maskFile=vmsk_sample.dat", "od.detFile=none",
                           "fd.windFile=vwnd_sample.dat", "common.maskVal=7"});
        cam.sim({"fail", "clear"});
        EXPECT_EQ(r.status, 1) << call;
        EXPECT_NE(r.err.find("; every change was undone\n"), std::string::npos) << r.err;
        EXPECT_EQ(everything(cam), before) << call;
    }
}

// The common mask as ruxacfg chooses it is the common mask ruxactl -Q 0 chooses, with the value
// set beside it: the same engine, the same records, whether or not its functions run.
TEST(RuxacfgCommonMask, ChoosesAndClearsAsRuxactlDoes) {
    const std::vector<std::vector<std::string>> starts = {{"OD", "FD"}, {}};
    for (const std::vector<std::string>& running : starts) {
        SCOPED_TRACE(running.empty() ? "booted, nothing running" : "OD and FD running");
        // What each step leaves, through one tool on its own camera.
        const auto steps = [&](bool ruxactl) {
            SimCamera cam;
            bootAndStart(cam, running);
            std::vector<std::string> after;
            RunResult r = ruxactl
                              ? cam.ruxactl({"-M", "9", "-Q", "0,mada_sample.dat"})
                              : cfg({"set", "common.maskVal=9", "common.maskFile=mada_sample.dat"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(cam.show("commonMask.file"), std::string(kMaskDir) + "mada_sample.dat");
            EXPECT_EQ(cam.show("commonMask.value"), "9");
            after.push_back(everything(cam));
            r = ruxactl ? cam.ruxactl({"-Q", "0,none"}) : cfg({"set", "common.maskFile=none"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(cam.show("commonMask.file"), "");
            after.push_back(everything(cam));
            return after;
        };
        EXPECT_EQ(steps(false), steps(true));
    }
}

// The key in every reading and writing command: show, get, export and import (a camera's own
// export is no change, another's gives the engine the mask), and a name of another kind refused.
TEST(RuxacfgCommonMask, ShownExportedImportedAndRefused) {
    std::string exported;
    {
        SimCamera cam;
        bootAndStart(cam, {"OD", "FD"});
        EXPECT_EQ(cfg({"get", "common.maskFile"}).out, "none\n");
        const std::string before = everything(cam);
        for (const char* name : {"vmsk_sample.dat", "nope.dat", "../mada_sample.dat"}) {
            const std::string pair = std::string("common.maskFile=") + name;
            RunResult r = cfg({"set", pair});
            EXPECT_EQ(r.status, 1) << name;
            EXPECT_EQ(r.err, "ruxacfg: " + pair +
                                 ": not a mask file of this kind, allowed none, mada_sample.dat\n");
        }
        EXPECT_EQ(everything(cam), before);

        ASSERT_EQ(cfg({"set", "common.maskFile=mada_sample.dat"}).status, 0);
        EXPECT_EQ(cfg({"get", "common.maskFile", "common.maskVal"}).out, "mada_sample.dat\n128\n");
        EXPECT_NE(cfg({"show", "common"}).out.find("common.maskFile=mada_sample.dat\n"),
                  std::string::npos);
        ruxatest::JsonFlat flat;
        ASSERT_TRUE(flat.parse(cfg({"show", "--json", "common"}).out));
        EXPECT_EQ(flat.values["common.settings.maskFile.value"], "mada_sample.dat");
        EXPECT_EQ(flat.values["common.settings.maskFile.values[0]"], "none");
        EXPECT_EQ(flat.values["common.settings.maskFile.values[1]"], "mada_sample.dat");
        EXPECT_EQ(flat.values.count("common.settings.maskFile.values[2]"), 0u);
        // ruxactl marks the same choice.
        EXPECT_NE(cam.ruxactl({"-q", "0"}).out.find("mada_sample.dat *"), std::string::npos);

        exported = cfg({"export"}).out;
        EXPECT_NE(exported.find("\ncommon.maskVal=128\ncommon.maskFile=mada_sample.dat\n"),
                  std::string::npos)
            << exported;
        const std::string file = cam.root().path() + "/settings.txt";
        ruxatest::writeFile(file, exported);
        RunResult r = cfg({"import", "--dry-run", file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }
    SimCamera fresh;
    bootAndStart(fresh, {});
    const std::string file = fresh.root().path() + "/settings.txt";
    ruxatest::writeFile(file, exported);
    RunResult r = cfg({"import", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fresh.show("commonMask.file"), std::string(kMaskDir) + "mada_sample.dat");
    EXPECT_EQ(fresh.pref(10, "persistent.ruxa.maskDataFile"),
              std::string(kMaskDir) + "mada_sample.dat");
    EXPECT_EQ(cfg({"export"}).out, exported);
}

// As with ruxactl -Q 0, a coprocessor that is not booted takes no common mask; ruxacfg changes
// all or nothing, so neither the value set with it nor a cleared record stays.
TEST(RuxacfgCommonMask, AnEngineThatRefusesLeavesEverythingAsItWas) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    ASSERT_EQ(cfg({"set", "common.maskFile=mada_sample.dat"}).status, 0);
    copyMask(cam, "mada_sample.dat", "mada_b.dat");
    cam.sim({"shutdown"});
    const std::string before = everything(cam);
    for (const char* choice : {"common.maskFile=none", "common.maskFile=mada_b.dat"}) {
        RunResult r = cfg({"set", "common.maskVal=9", choice});
        EXPECT_EQ(r.status, 1) << choice;
        EXPECT_NE(r.err.find("ruxacfg: cannot choose common.maskFile"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; every change was undone\n"), std::string::npos) << r.err;
        EXPECT_EQ(everything(cam), before) << choice;
    }
}

TEST(RuxacfgImport, ExportImportExportGivesTheSameText) {
    std::string exported;
    {
        SimCamera cam("RES_1080P", "1");
        bootAndStart(cam, {"FD"});
        ASSERT_EQ(cfg({"set", "od.interval=2", "od.res=1", "od.output=5", "od.scalingMode=1",
                       "ta.alarmMethod=1", "ta.deFocusAlarmTime=7", "ta.dfAreaRate=0", "fd.angle=2",
                       "fd.minSize=120", "fd.maxSize=960", "fd.threshRatio=64",
                       "od.maskFile=vmsk_sample.dat", "od.detFile=none",
                       "fd.deadBandFile=vded_sample.dat", "common.maskVal=9"})
                      .status,
                  0);
        RunResult r = cfg({"export"});
        ASSERT_EQ(r.status, 0);
        exported = r.out;
    }
    EXPECT_NE(exported.find("od.output=5\n"), std::string::npos);
    EXPECT_EQ(exported.find("running"), std::string::npos);
    EXPECT_EQ(exported.find("alarmTimes"), std::string::npos);

    SimCamera fresh("RES_1080P", "1");
    bootAndStart(fresh, {"FD"});
    ASSERT_NE(cfg({"export"}).out, exported);
    const std::string file = fresh.root().path() + "/settings.txt";
    ruxatest::writeFile(file, "# from another camera\n\n" + exported);
    RunResult r = cfg({"import", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cfg({"export"}).out, exported);
    EXPECT_EQ(fresh.show("fd.angle"), "2");
    EXPECT_EQ(fresh.show("fd.deadBandSize"), "64");
    EXPECT_EQ(fresh.pref(10, "persistent.ruxa.maskVal"), "9");
}

// A level alarm has no period to change, but the period it keeps is no change: the camera's own
// export imports. A new period with a level alarm is refused, and with a trigger alarm taken.
TEST(RuxacfgImport, ALevelAlarmCameraImportsItsOwnExport) {
    SimCamera cam;
    bootAndStart(cam, {});
    ASSERT_EQ(cfg({"set", "ta.alarmMethod=0"}).status, 0);
    const std::string file = cam.root().path() + "/settings.txt";
    ruxatest::writeFile(file, cfg({"export"}).out);
    RunResult r = cfg({"import", "--dry-run", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("ta."), std::string::npos) << r.out;

    r = cfg({"set", "ta.deFocusAlarmTime=7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: ta.deFocusAlarmTime=7: a level alarm has no period; set "
              "ta.alarmMethod=1 (trigger) with it\n");
    r = cfg({"set", "ta.deFocusAlarmTime=7", "ta.alarmMethod=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "7");
}

// A camera that never recorded a common mask value has the default, which every use of it takes:
// the default is no change there, so its own export imports as none. Another value is recorded,
// and so is the default over text that cannot be read.
TEST(RuxacfgImport, TheDefaultMaskValueIsNoChangeWhereNoneIsRecorded) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    ASSERT_EQ(cam.pref(10, "persistent.ruxa.maskVal"), "<absent>");
    const std::string before = everything(cam);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "common.maskVal=128", "--dry-run"},
          std::vector<std::string>{"set", "common.maskVal=128"}}) {
        const RunResult r = cfg(args);
        EXPECT_EQ(r.status, 0) << args.back() << ": " << r.err;
        EXPECT_EQ(r.out + r.err, "") << args.back();
    }
    EXPECT_EQ(everything(cam), before);

    struct Case {
        const char* stored;  // nullptr: absent
        const char* value;
        const char* described;
        const char* recorded;
    };
    const Case cases[] = {
        {nullptr, "9", "common.maskVal: 128 -> 9\n", "9"},
        {"300", "128", "common.maskVal: 128 -> 128\n", "128"},
        {"abc", "128", "common.maskVal: 128 -> 128\n", "128"},
    };
    for (const Case& c : cases) {
        if (c.stored != nullptr) {
            cam.sim({"pref", "set", "10", "persistent.ruxa.maskVal", c.stored});
        }
        const std::string pair = std::string("common.maskVal=") + c.value;
        EXPECT_EQ(cfg({"set", pair, "--dry-run"}).out, c.described) << pair;
        EXPECT_EQ(cfg({"set", pair}).status, 0) << pair;
        EXPECT_EQ(cam.pref(10, "persistent.ruxa.maskVal"), c.recorded) << pair;
        cam.sim({"pref", "unset", "10", "persistent.ruxa.maskVal"});
    }
}

TEST(RuxacfgImport, DryRunPrintsTheChangesAndChangesNothing) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    const std::string before = everything(cam);
    const std::string file = cam.root().path() + "/settings.txt";
    ruxatest::writeFile(file, "# comment\n\n  od.interval = 6  \nod.res=2\r\nta.gcRegionSens=70\n");
    RunResult r = cfg({"import", file, "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "od.interval: 4 -> 6\nta.gcRegionSens: 50 -> 70\n");
    EXPECT_EQ(everything(cam), before);

    ruxatest::writeFile(file, "od.interval=6\nnonsense\nod.res=9\n");
    r = cfg({"import", file, "--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ruxacfg: " + file + ":2: not KEY=VALUE\n");
    // "-" reads standard input.
#ifndef RUXA_EMULATOR
    ruxatest::writeFile(file, "od.interval=6\n");
    r = ruxatest::run(
        {"/bin/sh", "-c", std::string(RUXA_BIN_DIR) + "/ruxacfg import - --dry-run <" + file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "od.interval: 4 -> 6\n");
#endif
    r = cfg({"import", cam.root().path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ruxacfg: cannot read " + cam.root().path() + ": not a regular file or a pipe\n");
    EXPECT_EQ(everything(cam), before);
}

// What scripts expect of a command-line tool: a version, "--" before words that look like
// options, an import through a link, /dev/stdin or with a byte order mark, and every error on one
// line whatever the given text holds.
TEST(RuxacfgUsage, TheConventionsOfCommandLineTools) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    RunResult r = cfg({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("ruxacfg ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;

    r = cfg({"set", "--dry-run", "--", "od.interval=6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "od.interval: 4 -> 6\n");
    r = cfg({"set", "--", "--dry-run"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ruxacfg: '--dry-run' is not KEY=VALUE");

    const std::string file = cam.root().path() + "/settings.txt";
    const std::string link = cam.root().path() + "/link.txt";
    ruxatest::writeFile(file, "\xEF\xBB\xBFod.interval=6\n");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& name : {file, link}) {
        r = cfg({"import", name, "--dry-run"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, "od.interval: 4 -> 6\n") << name;
    }
#ifndef RUXA_EMULATOR
    r = ruxatest::run(
        {"/bin/sh", "-c",
         "cat " + file + " | " + RUXA_BIN_DIR + "/ruxacfg import /dev/stdin --dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "od.interval: 4 -> 6\n");
#endif

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"set", "od.interval=6\nod.res=2"},
         "ruxacfg: od.interval=6\\nod.res=2: not a decimal number\n"},
        {{"set", "od.\tx=1"}, "ruxacfg: unknown key 'od.\\tx' ('ruxacfg show' lists them)\n"},
        {{"get", "od.\x1b[2J"}, "ruxacfg: unknown key 'od.\\x1B[2J' ('ruxacfg show' lists them)\n"},
        {{"import", file + "\nmissing"},
         "ruxacfg: cannot read " + file + "\\nmissing: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        r = cfg(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(cam.show("od.interval"), "4");
}

// Readers (show, get, export, a dry run) share the lock: they never hold up each other, and
// they wait for a change to end, so that what they report is the settings before it or after
// it. A change waits for readers within the same bound, and says so in ruxacfg's own words.
TEST(RuxacfgUsage, ReadersShareTheLockAndWaitForAChange) {
    SimCamera cam;
    bootAndStart(cam, {});
    const std::string lockPath = cam.root().local("/var/lock/ruxactl.lock");
    const int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Another open of the file, in a root of this test's own: the tool's lock conflicts.
    ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
    RunResult r = cfg({"set", "od.interval=6", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "od.interval: 4 -> 6\n");
    EXPECT_EQ(cfg({"get", "od.interval"}).out, "4\n");
    EXPECT_EQ(cfg({"export", "od"}).status, 0);
    r = cfg({"set", "od.interval=6"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("ruxacfg: settings lock: " + lockPath + " is locked by ", 0), 0u)
        << r.err;
    EXPECT_EQ(cam.pref(6, "interval"), "4");

    // A change in progress (this test, holding the lock exclusively, writes the file and lets
    // go): a reader started meanwhile reports the value after it.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    std::thread change([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cam.sim({"pref", "set", "6", "interval", "7"});
        flock(fd, LOCK_UN);
    });
    const auto started = std::chrono::steady_clock::now();
    r = cfg({"get", "od.interval"});
    const auto waited = std::chrono::steady_clock::now() - started;
    change.join();
    close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "7\n");
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

// An upload of a mask file takes the service's rules, those the web endpoint takes: the name
// rule, a mask file's bytes, never over a file chosen now; the file is replaced whole.
TEST(RuxacfgMasks, UploadsTakeTheServicesRules) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    const std::string folder = cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/");
    const std::string data = ruxatest::readFile(folder + "vmsk_sample.dat");
    const std::string file = cam.root().path() + "/upload.dat";
    ruxatest::writeFile(file, data);
    RunResult r = cfg({"upload", "area_1.dat", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ruxatest::readFile(folder + "area_1.dat"), data);
    r = ruxatest::runWithInput({"ruxacfg", "upload", "area_2.dat", "-"}, data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ruxatest::readFile(folder + "area_2.dat"), data);
    ASSERT_EQ(cfg({"set", "od.maskFile=area_1.dat"}).status, 0);

    const std::string spoiled = "XXXX" + data.substr(4);
    ruxatest::writeFile(file + ".bad", spoiled);
    ruxatest::writeFile(file + ".big", std::string(70 * 1024, 'V'));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"upload", "area_1.dat", file},
         "ruxacfg: area_1.dat is chosen now, and a chosen file is never overwritten; give the "
         "new mask another name"},
        {{"upload", "../area_3.dat", file},
         "ruxacfg: ../area_3.dat: not a mask file's name (letters, digits and underscores, then "
         ".dat)"},
        {{"upload", "area_3.txt", file},
         "ruxacfg: area_3.txt: not a mask file's name (letters, digits and underscores, then "
         ".dat)"},
        {{"upload", "area_3.dat", file + ".bad"},
         "ruxacfg: " + file +
             ".bad: not a mask file (it begins with MADA, VMSK, VVMF, VDED or VWND and holds its "
             "whole header and data area)"},
        {{"upload", "area_3.dat", file + ".big"},
         "ruxacfg: cannot read " + file + ".big: larger than 64 KiB"},
    };
    const std::string before = everything(cam) + ruxatest::readFile(folder + "area_1.dat");
    for (const Case& c : cases) {
        r = cfg(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err + "\n");
        EXPECT_FALSE(ruxatest::exists(folder + "area_3.dat"));
        EXPECT_EQ(everything(cam) + ruxatest::readFile(folder + "area_1.dat"), before);
    }
}

// The bash completion offers exactly the keys the tool shows, in its order.
TEST(RuxacfgShow, CompletionOffersTheToolsKeys) {
    SimCamera cam;
    bootAndStart(cam, {"OD"});
    std::string keys;
    for (const auto& [key, value] : pairsOf(cfg({"show"}).out)) {
        if (key.find(".running") == std::string::npos) {
            keys += (keys.empty() ? "" : " ") + key;
        }
    }
    const std::string script =
        ruxatest::readFile(std::string(RUXA_SOURCE_DIR) + "/packaging/completion/ruxacfg");
    const std::string start = "_ruxacfg_keys=\"";
    const size_t from = script.find(start) + start.size();
    std::string listed = script.substr(from, script.find('"', from) - from);
    for (char& c : listed) {
        c = c == '\n' ? ' ' : c;
    }
    EXPECT_EQ(listed, keys);
}

TEST(RuxacfgUsage, ErrorsAndExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string firstErrLine;  // "" when standard error stays empty
    };
    const Case cases[] = {
        {{}, 2, "ruxacfg: no command given"},
        {{"frob"}, 2, "ruxacfg: unknown command 'frob'"},
        {{"show", "xx"}, 2, "ruxacfg: unknown function 'xx' (od, ta, fd, dis or common)"},
        {{"show", "--yaml"}, 2, "ruxacfg: unknown option '--yaml'"},
        {{"get"}, 2, "ruxacfg: get needs at least one KEY"},
        {{"set"}, 2, "ruxacfg: set needs at least one KEY=VALUE"},
        {{"set", "od.interval"}, 2, "ruxacfg: 'od.interval' is not KEY=VALUE"},
        {{"import"}, 2, "ruxacfg: import needs one FILE, or - for standard input"},
        {{"get", "od.nope"}, 1, "ruxacfg: unknown key 'od.nope' ('ruxacfg show' lists them)"},
        {{"show"},
         1,
         "ruxacfg: cannot read the OD setting file: No such file or directory (a boot with "
         "'ruxactl -b' makes it from its template)"},
        {{"--help"}, 0, ""},
    };
    SimCamera cam;  // never booted: no setting files
    for (const Case& c : cases) {
        RunResult r = cfg(c.args);
        const std::string at = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << at;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstErrLine) << at;
        // A usage error shows the usage on standard error, help on standard output.
        const std::string& usageStream = c.status == 2 ? r.err : r.out;
        EXPECT_EQ(usageStream.find("usage: ruxacfg show") != std::string::npos, c.status != 1)
            << at;
    }
}

// A script must never take a cut list for the whole one.
TEST(RuxacfgUsage, OutputThatCannotBeWrittenIsAFailure) {
#ifdef RUXA_EMULATOR
    GTEST_SKIP() << "the shell that redirects the output is not a program of the emulated CPU";
#endif
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    close(full);
    SimCamera cam;
    bootAndStart(cam, {});
    RunResult r = ruxatest::run(
        {"/bin/sh", "-c", std::string(RUXA_BIN_DIR) + "/ruxacfg show --json >/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ruxacfg: cannot write the output\n");
}

}  // namespace
