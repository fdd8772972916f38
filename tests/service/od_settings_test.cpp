// Object-detection setters against the simulated camera: ranges, the running and stopped
// engine, engine and store failures, and the limits that follow from sensor and frame rate.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RuxaApp.h"
#include "RuxaAppMain.h"
#include "SetterCall.h"
#include "SimCamera.h"

using ruxatest::call;
using ruxatest::kOutOfRange;
using ruxatest::Outcome;
using ruxatest::Setter;
using ruxatest::SimCamera;
using tolvek::RuxaApp;
using tolvek::ruxaSetterOption;
using tolvek::String;

namespace {

// Checks each object-detection setting against one table that gives its setter, accepted range,
// key in store 6 and engine field. A test builds a simulated camera with a sensor and frame-rate
// code, installs the setting files and starts OD if the case needs them, then runs a setter
// through call(). It compares the returned code and text, and after that the saved file and the
// engine's state. Tests pick table rows by index, so the order of the rows is part of the
// contract. Failures are injected by call name and hold until "fail clear".
struct OdRow {
    const char* name;
    Setter setter;
    // Both bounds are accepted values. The signed 64-bit type lets a test form low - 1 = -1 for a
    // range starting at 0 without wrapping.
    int64_t low, high;
    const char* key;   // setting-file key; null: not saved
    const char* live;  // field of "ruxa-sim show"; null: not applied live
    // Set for the alarm times alone: they are refused unless OD runs, so the bounds test starts OD
    // for this row.
    bool needsOdRunning;
    bool needsOdClosed;
};

// At frame-rate code 1 the shortest OD interval is 2.
const std::vector<OdRow>& odRows() {
    // Built once and kept for the whole run, so references to rows stay valid. Indices used below:
    // 0 output flags, 1 resolution, 2 interval, 3 difference images, 4 alarm times, 5 scaling
    // mode. A new row belongs at the end, or these numbers shift.
    static const std::vector<OdRow> rows = {
        {"enableOdOutput",
         [](RuxaApp& a, int64_t v, String& r) {
             // The cast does no range check, so values such as 0 or 8 reach the setter as they are
             // and the refusal has to come from there.
             return ruxaSetterOption(a, tolvek::RUXA_SET_OD_OUTPUT,
                                     static_cast<RuxaOdOutputFlag>(v), r);
         },
         1, 7, "flags", "od.output", false, false},
        {"setOdResolution",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_OD_RES, static_cast<RuxaResolution>(v), r);
         },
         0, 2, "resolution", "od.res", false, false},
        {"setOdInterval",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_OD_INTERVAL, static_cast<uint32_t>(v), r);
         },
         2, 8, "interval", "od.interval", false, false},
        {"setOdDiffImgNumber",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_OD_DIFFIMGNUM, static_cast<int32_t>(v), r);
         },
         1, 15, "diffImgNum", "od.diffImgNum", false, false},
        {"setOdAlarmTimes",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_OD_ALARMTIMES, static_cast<int32_t>(v), r);
         },
         0, 300, nullptr, "od.alarmTimes", true, false},
        {"setOdScalingMode",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_OD_SCALINGMODE, static_cast<int32_t>(v),
                                     r);
         },
         0, 1, "scalingMode", nullptr, false, true},
    };
    return rows;
}

// Every way a refused setter could reach the engine or the store now fails with its own words,
// so a refusal that still shows the range words read and wrote nothing. The alarm-times setter
// reads the live record (and with it the saved scaling mode) before its range test: for it only
// applying and saving are cut off.
void failReadsAndWrites(SimCamera& cam, bool reads) {
    // The names carry no suffix such as ":OD" or ":6", so the failure is not limited to one
    // function or one store.
    std::vector<const char*> calls = {"Ruxa_SetState", "Preference_Commit"};
    if (reads) {
        calls.insert(calls.end(), {"Ruxa_GetState", "Preference_GetInt", "Preference_GetBool"});
    }
    for (const char* name : calls) {
        cam.sim({"fail", name, "0xF80000F3"});
    }
}

TEST(OdSettings, EveryBoundAcceptedAndOnePastRefusedUntouched) {
    for (const OdRow& row : odRows()) {
        SCOPED_TRACE(row.name);
        // Frame-rate code "1" matches the table, whose lowest interval is 2. Another code could
        // raise that bound to 4.
        SimCamera cam("RES_SXGA", "1");
        cam.installSettingFiles();
        if (row.needsOdRunning) {
            cam.start({"OD"});
        }
        // Both ends are tried on the same camera, low first, so the file and engine snapshots
        // taken afterwards hold the high value.
        for (int64_t value : {row.low, row.high}) {
            Outcome o = call(row.setter, value);
            EXPECT_EQ(o.code, RV_OK) << value << o.text;
            EXPECT_EQ(o.text, "");
            if (row.key != nullptr) {
                EXPECT_EQ(cam.pref(6, row.key), std::to_string(value));
            }
            if (row.needsOdRunning) {
                EXPECT_EQ(cam.show(row.live), std::to_string(value));
            }
        }
        const std::string file = cam.settingFile("od");
        const std::string engine = cam.sim({"show"}).out;
        failReadsAndWrites(cam, !row.needsOdRunning);
        // One step outside on each side: 1 and 9 for the interval, 0 and 16 for the difference
        // images. The expected words come from the range test, so they also show that none of the
        // injected failures was met.
        for (int64_t value : {row.low - 1, row.high + 1}) {
            Outcome o = call(row.setter, value);
            EXPECT_EQ(o.code, RV_INVALID_VALUE) << value;
            EXPECT_EQ(o.text, kOutOfRange) << value;
        }
        // Lifted before the comparison, so that the snapshots are read back with no injected
        // failure active.
        cam.sim({"fail", "clear"});
        EXPECT_EQ(cam.settingFile("od"), file);
        EXPECT_EQ(cam.sim({"show"}).out, engine);
    }
}

TEST(OdSettings, OutputFlagFourHasItsOwnWords) {
    SimCamera cam("RES_SXGA", "1");
    cam.installSettingFiles();
    const std::string file = cam.settingFile("od");
    failReadsAndWrites(cam, true);
    // 4 lies inside the accepted range 1 to 7, so a plain range test would let it through. Reads
    // fail here as well, which shows that it is refused before the saved record is fetched.
    Outcome o = call(odRows()[0].setter, 4);
    EXPECT_EQ(o.code, RV_INVALID_VALUE);
    EXPECT_EQ(o.text, " error, invalid OD output flag value, please refer to help information!");
    cam.sim({"fail", "clear"});
    EXPECT_EQ(cam.settingFile("od"), file);
}

// Every apply-and-save setter, with OD running and with OD stopped.
TEST(OdSettings, RunningChangesEngineAndFileStoppedChangesFileOnly) {
    struct Change {
        size_t row;
        int64_t value;
    };
    // Pairs of row index and new value: output 5, resolution 1, interval 6, difference images 9.
    const std::vector<Change> changes = {{0, 5}, {1, 1}, {2, 6}, {3, 9}};
    for (bool running : {true, false}) {
        SimCamera cam("RES_SXGA", "1");
        cam.installSettingFiles();
        if (running) {
            cam.start({"OD"});
        }
        // The changes build up on one camera. Each setter has to keep what the earlier ones
        // stored, which the checks after the loop confirm.
        for (const Change& c : changes) {
            const OdRow& row = odRows()[c.row];
            SCOPED_TRACE(std::string(row.name) + (running ? " running" : " stopped"));
            Outcome o = call(row.setter, c.value);
            ASSERT_EQ(o.code, RV_OK) << o.text;
            EXPECT_EQ(o.text, "");
            EXPECT_EQ(cam.pref(6, row.key), std::to_string(c.value));
            // With OD stopped the engine has no such field, so "<absent>" proves that the value
            // went to the file alone.
            EXPECT_EQ(cam.show(row.live), running ? std::to_string(c.value) : "<absent>");
        }
        // The whole record was applied and saved each time: nothing else moved.
        EXPECT_EQ(cam.pref(6, "flags"), "5");
        EXPECT_EQ(cam.pref(6, "resolution"), "1");
        EXPECT_EQ(cam.pref(6, "interval"), "6");
        EXPECT_EQ(cam.pref(6, "diffImgNum"), "9");
        // The largest sizes follow from the resolution: on this sensor resolution 1 gives 80 by
        // 60, where resolution 0 gives 40 by 30.
        EXPECT_EQ(cam.pref(6, "doMaxSizeX"), "80");
        EXPECT_EQ(cam.pref(6, "doMaxSizeY"), "60");
        if (running) {
            EXPECT_EQ(cam.show("od.doMaxSizeX"), "80");
            EXPECT_EQ(cam.show("od.soMaxSizeY"), "60");
        }
    }
}

TEST(OdSettings, EngineRefusalLeavesEngineAndFileAlone) {
    SimCamera cam("RES_SXGA", "1");
    cam.installSettingFiles();
    cam.start({"OD"});
    const std::string file = cam.settingFile("od");
    const std::string engine = cam.sim({"show"}).out;
    cam.sim({"fail", "Ruxa_SetState:OD", "0xF80000F3"});
    // Row 5 is left out because the scaling mode is refused while OD runs, before the engine is
    // asked. low + 1 is in range for the others: 2, 1, 3, 2 and 1.
    for (size_t row : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(odRows()[row].name);
        Outcome o = call(odRows()[row].setter, odRows()[row].low + 1);
        EXPECT_EQ(o.code, RV_IO_ERROR);
        EXPECT_EQ(o.text, " error, set ruxa state fail.");
    }
    cam.sim({"fail", "clear"});
    EXPECT_EQ(cam.settingFile("od"), file);
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

TEST(OdSettings, SaveFailureKeepsTheFileByteForByte) {
    struct Case {
        size_t row;
        bool running;
        const char* words;
    };
    // Row 4 appears only with OD running and row 5 only with OD stopped, since each is refused in
    // the other state. Row 4 can fail here although alarm times are not in the file, because its
    // setter saves the record as well.
    const std::vector<Case> cases = {
        {3, true, " error, save ruxa state fail."},
        {3, false, " error, save ruxa state fail."},
        {4, true, " error, save ruxa state fail."},
        {5, false, " error, save OD ruxa state fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(odRows()[c.row].name) + (c.running ? " running" : " stopped"));
        SimCamera cam("RES_SXGA", "1");
        cam.installSettingFiles();
        if (c.running) {
            cam.start({"OD"});
        }
        const std::string file = cam.settingFile("od");
        cam.sim({"fail", "Preference_Commit:6", "0xF80000F3"});
        // 1 is a valid value for rows 3, 4 and 5, so nothing but the failed commit can stop the
        // call.
        Outcome o = call(odRows()[c.row].setter, 1);
        // The injected code is not passed on here. A failed save gives RV_UNKNOWN, while an engine
        // refusal with the same number gives RV_IO_ERROR.
        EXPECT_EQ(o.code, RV_UNKNOWN);
        EXPECT_EQ(o.text, c.words);
        EXPECT_EQ(cam.settingFile("od"), file);
        if (c.running) {
            // The engine took the value before the save failed.
            EXPECT_EQ(cam.show(odRows()[c.row].live), "1");
        }
    }
}

TEST(OdSettings, NoRecordAnywhere) {
    SimCamera cam("RES_SXGA", "1");  // no setting files, nothing running
    for (size_t row : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(odRows()[row].name);
        // 2 is in range for all four rows, being the lowest interval and the highest resolution,
        // so the missing record is the sole reason to fail.
        Outcome o = call(odRows()[row].setter, 2);
        EXPECT_LT(o.code, 0);
        EXPECT_EQ(o.text, " error, get saved ruxa state fail.");
    }
    Outcome o = call(odRows()[5].setter, 1);
    EXPECT_LT(o.code, 0);
    EXPECT_EQ(o.text, " error, get OD saved ruxa state fail.");
    // A setter that finds no record must not create a file with one field and made-up values for
    // the rest.
    EXPECT_FALSE(ruxatest::exists(cam.settingPath("od")));
}

TEST(OdSettings, AlarmTimesNeedRunningOdBeforeAnyRangeTest) {
    SimCamera cam("RES_SXGA", "1");
    cam.installSettingFiles();
    const std::string file = cam.settingFile("od");
    // 10 is in range and 500 is above the limit of 300, yet both get the same answer. The state of
    // OD is therefore looked at before the value.
    for (int64_t value : {10, 500}) {
        Outcome o = call(odRows()[4].setter, value);
        EXPECT_EQ(o.code, RV_NOT_INITIALIZED);
        EXPECT_EQ(o.text, " error, get OD state fail.");
    }
    EXPECT_EQ(cam.settingFile("od"), file);
}

TEST(OdSettings, AlarmTimesAreNeverSaved) {
    SimCamera cam("RES_SXGA", "1");
    cam.installSettingFiles();
    cam.start({"OD"});
    Outcome o = call(odRows()[4].setter, 120);
    ASSERT_EQ(o.code, RV_OK) << o.text;
    EXPECT_EQ(cam.show("od.alarmTimes"), "120");
    // Searches the raw file text, so the key would be found wherever it had been written.
    EXPECT_EQ(cam.settingFile("od").find("alarmTimes"), std::string::npos);
}

TEST(OdSettings, ScalingModeRefusedWhileOdRuns) {
    SimCamera cam("RES_SXGA", "1");
    cam.installSettingFiles();
    cam.start({"OD"});
    const std::string file = cam.settingFile("od");
    Outcome o = call(odRows()[5].setter, 1);
    // The value 1 is valid, so the refusal comes from the running function alone. It has a code of
    // its own, not the one for a bad value.
    EXPECT_EQ(o.code, RV_INVALID_OPERATION);
    EXPECT_EQ(o.text, " error, cannot set OD scaling mode when OD function is opened.");
    EXPECT_EQ(cam.settingFile("od"), file);
}

TEST(OdSettings, ShortestIntervalFollowsTheFrameRate) {
    struct Case {
        const char* fps;
        uint32_t shortest;
    };
    // Codes 0, 16 and 32 make 4 the shortest interval, and codes 1, 2 and 48 make it 2. The upper
    // end is 8 for all six.
    const std::vector<Case> cases = {{"0", 4}, {"16", 4}, {"32", 4}, {"1", 2}, {"2", 2}, {"48", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("frame-rate code ") + c.fps);
        SimCamera cam("RES_SXGA", c.fps);
        cam.installSettingFiles();
        const Setter& setInterval = odRows()[2].setter;
        Outcome below = call(setInterval, c.shortest - 1);
        EXPECT_EQ(below.code, RV_INVALID_VALUE);
        EXPECT_EQ(below.text, kOutOfRange);
        Outcome above = call(setInterval, 9);
        EXPECT_EQ(above.code, RV_INVALID_VALUE);
        // Storing 8 first means that the later read of the shortest value can come only from the
        // last call, and not from what the setting file held at the start.
        EXPECT_EQ(call(setInterval, 8).code, RV_OK);
        Outcome at = call(setInterval, c.shortest);
        EXPECT_EQ(at.code, RV_OK) << at.text;
        EXPECT_EQ(cam.pref(6, "interval"), std::to_string(c.shortest));
    }
}

TEST(OdSettings, IntervalWithoutFrameRate) {
    SimCamera cam("RES_SXGA", "1");
    cam.installSettingFiles();
    const std::string file = cam.settingFile("od");
    // Without this file the frame rate cannot be read, so no lower bound can be worked out. The 6
    // used next is valid for both possible minimums, which rules out the value as the cause.
    ASSERT_EQ(remove(cam.root().local("/dev/arm9_map_shared").c_str()), 0);
    Outcome o = call(odRows()[2].setter, 6);
    EXPECT_EQ(o.code, RV_NOT_FOUND);
    EXPECT_EQ(o.text, " error, get minimal available interval fail.");
    EXPECT_EQ(cam.settingFile("od"), file);
}

TEST(OdSettings, LargestSizesFollowResolutionScalingAndPictureFormat) {
    struct Case {
        const char* sensor;
        int scalingMode;
        const char* x;
        const char* y;
    };
    // Resolution 0 (low) is set after the scaling mode: scaling on overrides it.
    const std::vector<Case> cases = {
        {"RES_SXGA", 0, "40", "30"},  {"RES_VGA", 0, "40", "30"},    {"RES_1080P", 0, "40", "22"},
        {"RES_720P", 0, "40", "22"},  {"RES_SXGA", 1, "160", "120"}, {"RES_1080P", 1, "160", "90"},
        {"RES_720P", 1, "160", "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sensor) + " scaling " + std::to_string(c.scalingMode));
        SimCamera cam(c.sensor, "1");
        cam.installSettingFiles();
        Outcome s = call(odRows()[5].setter, c.scalingMode);
        ASSERT_EQ(s.code, RV_OK) << s.text;
        Outcome r = call(odRows()[1].setter, 0);
        ASSERT_EQ(r.code, RV_OK) << r.text;
        // The resolution is stored as asked even when scaling overrides it for the sizes, so it
        // takes effect again once scaling is off.
        EXPECT_EQ(cam.pref(6, "resolution"), "0");
        EXPECT_EQ(cam.pref(6, "scalingMode"), std::to_string(c.scalingMode));
        EXPECT_EQ(cam.pref(6, "doMaxSizeX"), c.x);
        EXPECT_EQ(cam.pref(6, "doMaxSizeY"), c.y);
        EXPECT_EQ(cam.pref(6, "soMaxSizeX"), c.x);
        EXPECT_EQ(cam.pref(6, "soMaxSizeY"), c.y);
    }
}

// A stored record that the limits of the moment reject blocks every setter that applies it,
// until the setter of the offending field replaces it.
TEST(OdSettings, RecordRejectedByTheLimitsBlocksUntilRepaired) {
    struct Case {
        const char* what;
        std::vector<std::string> breakIt;  // ruxa-sim command run after the setting files exist
        size_t repairRow;
        int64_t repairValue;
    };
    // Each case makes a good record invalid from outside the setters. In the first, interval 2 is
    // stored and code 32 then raises the minimum to 4. In the second, resolution 3 is written
    // straight to the store, one above the highest allowed.
    const std::vector<Case> cases = {
        {"interval below the new minimum", {"fps", "32"}, 2, 4},
        {"resolution out of range", {"pref", "set", "6", "resolution", "3"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam("RES_SXGA", "1");
        cam.installSettingFiles();
        ASSERT_EQ(call(odRows()[2].setter, 2).code, RV_OK);  // interval 2 is fine at code 1
        cam.sim(c.breakIt);
        const std::string file = cam.settingFile("od");
        // 1 is valid for each of these rows, so the refusal comes from the record as a whole. The
        // row that would repair the record is skipped, since its setter replaces the bad field and
        // succeeds.
        for (size_t row : {0u, 1u, 3u}) {
            if (row == c.repairRow) {
                continue;
            }
            SCOPED_TRACE(odRows()[row].name);
            Outcome o = call(odRows()[row].setter, 1);
            EXPECT_EQ(o.code, RV_INVALID_VALUE);
            EXPECT_EQ(o.text, " error, set ruxa state fail.");
        }
        // Scaling on would not look at the resolution; off, the save runs into the same limits.
        Outcome scaling = call(odRows()[5].setter, 0);
        EXPECT_EQ(scaling.code, RV_UNKNOWN);
        EXPECT_EQ(scaling.text, " error, save OD ruxa state fail.");
        // Compared after all the refused setters, so none of them may have saved its own field
        // beside the bad one.
        EXPECT_EQ(cam.settingFile("od"), file);

        // The setter puts the new value into the record before the limits are applied, so the
        // record it submits is valid. The difference-image setter, blocked until now, then works
        // again.
        Outcome repair = call(odRows()[c.repairRow].setter, c.repairValue);
        ASSERT_EQ(repair.code, RV_OK) << repair.text;
        Outcome after = call(odRows()[3].setter, 7);
        EXPECT_EQ(after.code, RV_OK) << after.text;
        EXPECT_EQ(cam.pref(6, "diffImgNum"), "7");
    }
}

}  // namespace
