// Tampering-alarm, face-detection and DIS settings against the simulated camera.
#include <gtest/gtest.h>
#include <string.h>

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

// Runs the TA, FD and DIS setters against a simulated camera and compares three things after each
// call: the returned code and text, the setting file and the engine's live values. Setters with
// fixed bounds are described by a table of rows, which one test walks in full and others search by
// name; the FD size limits and the DIS calls have tests of their own. With the function stopped a
// setter changes the file alone, and with it running it changes engine and file, except for fields
// kept only in the file. Faults injected into the simulator stay until cleared, so their place in
// the sequence matters.
struct Row {
    const char* name;
    const char* func;  // "TA" or "FD"
    Setter setter;
    int64_t low, high;  // low - 1 is not tried when it cannot be passed (unsigned 8-bit)
    // When true, low - 1 is tried as a refusal too. It is false only for setFdThresholdRatio,
    // where the cast to uint8_t would turn -1 into 255.
    bool lowHasPast;
    const char* key;   // setting-file key
    const char* live;  // field of "ruxa-sim show"; null: never applied live
};

// Number of the preference store that belongs to the function; any name other than "TA" is taken
// as FD. The tests use the same numbers directly, with 6 for OD and 9 for DIS.
int store(const char* func) {
    return strcmp(func, "TA") == 0 ? 7 : 8;
}
std::string file(const char* func) {
    return strcmp(func, "TA") == 0 ? "ta" : "fd";
}

// The ten TA setters that take a plain number.
Row taRow(const char* name, tolvek::RuxaSettingId id, int64_t low, int64_t high, const char* key,
          const char* live) {
    return {name,
            "TA",
            [id](RuxaApp& a, int64_t v, String& r) {
                return ruxaSetterOption(a, id, static_cast<int32_t>(v), r);
            },
            low,
            high,
            true,
            key,
            live};
}

// The FD size limits are left out: their bounds come from the record and the sensor.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"setTaAlarmMethod", "TA",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_TA_ALARMMETHOD,
                                     static_cast<RuxaTaAlarmMethod>(v), r);
         },
         0, 1, true, "dfAlarmMtd", "ta.alarmMethod"},
        taRow("setTaAlarmPeriod", tolvek::RUXA_SET_TA_ALARMPERIOD, 0, 300, "dfAlarmTime", nullptr),
        taRow("setTaGcSensitivity", tolvek::RUXA_SET_TA_GCREGIONSENS, 0, 100, "gcRegionSens",
              "ta.gcRegionSens"),
        taRow("setTaGcThreshold", tolvek::RUXA_SET_TA_GCAREARATE, 0, 100, "gcAreaRate",
              "ta.gcAreaRate"),
        taRow("setTaGcInterval", tolvek::RUXA_SET_TA_GCWAITTIME, 0, 300, "gcWaitTime",
              "ta.gcWaitTime"),
        taRow("setTaGcAlarmlifetime", tolvek::RUXA_SET_TA_GCALARMSHAPE, 0, 300, "gcAlarmShape",
              "ta.gcAlarmShape"),
        taRow("setTaDfLevel", tolvek::RUXA_SET_TA_DFTHRESH, 0, 1360, "dfThresh", "ta.dfThresh"),
        taRow("setTaDfAmount", tolvek::RUXA_SET_TA_DFPIXELRATE, 0, 100, "dfPixelRate",
              "ta.dfPixelRate"),
        taRow("setTaDfThreshold", tolvek::RUXA_SET_TA_DFAREARATE, 0, 100, "dfAreaRate",
              "ta.dfAreaRate"),
        taRow("setTaDfRepeatTH", tolvek::RUXA_SET_TA_DFREPEATTH, 0, 300, "dfRepeatTh",
              "ta.dfRepeatTh"),
        taRow("setTaDfAlarmlifetime", tolvek::RUXA_SET_TA_DFALARMSHAPE, 0, 300, "dfAlarmShape",
              "ta.dfAlarmShape"),
        {"enableFdVFlip", "FD",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_FD_VFLIP, static_cast<int32_t>(v), r);
         },
         0, 1, true, "vFlipOn", "fd.verticalFlip"},
        {"enableFdSizeRestrict", "FD",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_FD_SIZERESTRICT, static_cast<int32_t>(v),
                                     r);
         },
         0, 1, true, "sizeChkMtd", "fd.enableSizeRestrict"},
        {"setFdAngle", "FD",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_FD_ANGLE,
                                     static_cast<RuxaFdDetectAngle>(v), r);
         },
         0, 2, true, "angle", "fd.angle"},
        {"setFdThresholdRatio", "FD",
         [](RuxaApp& a, int64_t v, String& r) {
             return ruxaSetterOption(a, tolvek::RUXA_SET_FD_THRESHRATIO, static_cast<uint8_t>(v),
                                     r);
         },
         0, 64, false, "threshRatio", "fd.threshRatio"},
    };
    return table;
}

const Row& row(const char* name) {
    for (const Row& r : rows()) {
        if (strcmp(r.name, name) == 0) {
            return r;
        }
    }
    // A mistyped name marks the test as failed without stopping it; the first row is returned only
    // so that the caller has a valid reference.
    ADD_FAILURE() << "no row " << name;
    return rows()[0];
}

Setter lowerLimit() {
    return [](RuxaApp& a, int64_t v, String& r) {
        return ruxaSetterOption(a, tolvek::RUXA_SET_FD_MINSIZE, static_cast<uint32_t>(v), r);
    };
}
Setter upperLimit() {
    return [](RuxaApp& a, int64_t v, String& r) {
        return ruxaSetterOption(a, tolvek::RUXA_SET_FD_MAXSIZE, static_cast<uint32_t>(v), r);
    };
}

// Each setter first with its function stopped (file only), then running (engine and file; the
// running function starts with the value last saved, so each step shows a change), then refusals.
TEST(TaFdSettings, EveryBoundAcceptedStoppedAndRunningOnePastRefusedUntouched) {
    for (const Row& r : rows()) {
        SCOPED_TRACE(r.name);
        SimCamera cam;
        cam.installSettingFiles();
        // Both ends of the range are inclusive: for setTaDfLevel, 0 and then 1360 must be accepted
        // and land in the file.
        for (int64_t value : {r.low, r.high}) {
            Outcome o = call(r.setter, value);
            EXPECT_EQ(o.code, RV_OK) << "stopped " << value << o.text;
            EXPECT_EQ(o.text, "");
            EXPECT_EQ(cam.pref(store(r.func), r.key), std::to_string(value));
        }
        // Changing a stopped function must not boot the coprocessor as a side effect.
        EXPECT_EQ(cam.show("booted"), "0");

        cam.start({r.func});
        // Taken before the running calls, for the row whose value must not show up in the engine.
        const std::string engineBefore = cam.sim({"show"}).out;
        for (int64_t value : {r.low, r.high}) {
            Outcome o = call(r.setter, value);
            EXPECT_EQ(o.code, RV_OK) << "running " << value << o.text;
            EXPECT_EQ(o.text, "");
            EXPECT_EQ(cam.pref(store(r.func), r.key), std::to_string(value));
            if (r.live != nullptr) {
                EXPECT_EQ(cam.show(r.live), std::to_string(value));
            }
        }
        // Applies to setTaAlarmPeriod alone: after both values were saved, the complete engine
        // output must equal the snapshot.
        if (r.live == nullptr) {
            EXPECT_EQ(cam.sim({"show"}).out, engineBefore) << "applied live";
        }

        const std::string fileBefore = cam.settingFile(file(r.func));
        const std::string engine = cam.sim({"show"}).out;
        // With reading, setting and saving all made to fail, a setter that touched the engine or
        // the file before its range test would return one of those errors. Getting
        // RV_INVALID_VALUE shows that the range is tested first.
        for (const char* name :
             {"Ruxa_GetState", "Ruxa_SetState", "Preference_GetInt", "Preference_Commit"}) {
            cam.sim({"fail", name, "0xF80000F3"});
        }
        // For a range of 0 to 100 this gives 101, and -1 is added below where the parameter can
        // carry it.
        std::vector<int64_t> refused = {r.high + 1};
        if (r.lowHasPast) {
            refused.push_back(r.low - 1);
        }
        for (int64_t value : refused) {
            Outcome o = call(r.setter, value);
            EXPECT_EQ(o.code, RV_INVALID_VALUE) << value;
            EXPECT_EQ(o.text, kOutOfRange) << value;
        }
        cam.sim({"fail", "clear"});
        EXPECT_EQ(cam.settingFile(file(r.func)), fileBefore);
        EXPECT_EQ(cam.sim({"show"}).out, engine);
    }
}

TEST(TaFdSettings, EngineRefusalLeavesEngineAndFileAlone) {
    for (const char* name : {"setTaDfLevel", "setFdAngle"}) {
        const Row& r = row(name);
        SCOPED_TRACE(name);
        SimCamera cam;
        cam.installSettingFiles();
        cam.start({r.func});
        const std::string fileBefore = cam.settingFile(file(r.func));
        const std::string engine = cam.sim({"show"}).out;
        // The suffix limits the fault to this function's engine call. The setter passes the code
        // on as RV_TIMEOUT and ends there, with nothing saved.
        cam.sim({"fail", std::string("Ruxa_SetState:") + r.func, "0xF80000F4"});
        Outcome o = call(r.setter, 1);
        EXPECT_EQ(o.code, RV_TIMEOUT);
        EXPECT_EQ(o.text, " error, set ruxa state fail.");
        cam.sim({"fail", "clear"});
        EXPECT_EQ(cam.settingFile(file(r.func)), fileBefore);
        EXPECT_EQ(cam.sim({"show"}).out, engine);
    }
}

TEST(TaFdSettings, SaveFailureKeepsTheFileByteForByte) {
    struct Case {
        const char* name;
        bool running;
        // Expected text. The alarm period has wording of its own that names TA; the other setters
        // share one message.
        const char* words;
    };
    const std::vector<Case> cases = {
        {"setTaGcInterval", true, " error, save ruxa state fail."},
        {"setTaGcInterval", false, " error, save ruxa state fail."},
        {"setTaAlarmPeriod", false, " error, save TA ruxa state fail."},
        {"enableFdVFlip", true, " error, save ruxa state fail."},
        {"setFdThresholdRatio", false, " error, save ruxa state fail."},
    };
    for (const Case& c : cases) {
        const Row& r = row(c.name);
        SCOPED_TRACE(std::string(c.name) + (c.running ? " running" : " stopped"));
        SimCamera cam;
        cam.installSettingFiles();
        if (c.running) {
            cam.start({r.func});
        }
        const std::string fileBefore = cam.settingFile(file(r.func));
        // Only the commit of this function's store fails, so the read and the engine call before
        // it still succeed.
        cam.sim({"fail", "Preference_Commit:" + std::to_string(store(r.func)), "0xF80000F3"});
        Outcome o = call(r.setter, 1);
        // A failed commit is reported as RV_UNKNOWN, not as the injected code; the same number
        // injected into an engine call comes back as RV_IO_ERROR in the DIS tests.
        EXPECT_EQ(o.code, RV_UNKNOWN);
        EXPECT_EQ(o.text, c.words);
        EXPECT_EQ(cam.settingFile(file(r.func)), fileBefore);
    }
}

TEST(TaFdSettings, NoRecordAnywhere) {
    SimCamera cam;  // no setting files, nothing running
    for (const char* name : {"setTaAlarmMethod", "setTaDfAlarmlifetime", "enableFdVFlip"}) {
        // 1 is within the bounds of all three, so the call gets past the range test and fails at
        // the missing record.
        Outcome o = call(row(name).setter, 1);
        EXPECT_LT(o.code, 0) << name;
        EXPECT_EQ(o.text, " error, get saved ruxa state fail.") << name;
    }
    // The size limits read the record before their range test.
    for (const Setter& s : {lowerLimit(), upperLimit()}) {
        // 5000 lies above every sensor limit used in these tests. If the range were tested first
        // the result would be RV_INVALID_VALUE; the read error shows the order, which is needed
        // because each limit is bounded by the other one in the record.
        Outcome o = call(s, 5000);
        EXPECT_LT(o.code, 0);
        EXPECT_EQ(o.text, " error, get saved ruxa state fail.");
    }
    // The period setter has to read the saved record as well, since the alarm method decides
    // whether a period is allowed.
    Outcome o = call(row("setTaAlarmPeriod").setter, 10);
    EXPECT_LT(o.code, 0);
    EXPECT_EQ(o.text, " error, get TA saved ruxa state fail.");
}

TEST(TaFdSettings, AlarmPeriodOnlyWithTriggerAlarmAndOnlyInTheFile) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        SimCamera cam;
        cam.installSettingFiles();
        // Set before the start, so in the running case the engine loads the Level method too.
        cam.sim({"pref", "set", "7", "dfAlarmMtd", "0"});
        if (running) {
            cam.start({"TA"});
        }
        const std::string fileBefore = cam.settingFile("ta");
        Outcome refused = call(row("setTaAlarmPeriod").setter, 10);
        EXPECT_EQ(refused.code, RV_PERMISSION_DENIED);
        EXPECT_EQ(refused.text, " error, cannot set TA AlarmPeriod when TA AlarmMethod is Level.");
        EXPECT_EQ(cam.settingFile("ta"), fileBefore);

        // Switching to method 1, the trigger alarm, lifts the refusal; the same period of 10 then
        // passes.
        ASSERT_EQ(call(row("setTaAlarmMethod").setter, 1).code, RV_OK);
        Outcome o = call(row("setTaAlarmPeriod").setter, 10);
        EXPECT_EQ(o.code, RV_OK) << o.text;
        EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "10");
        // Even while TA runs, the engine stays at the 100 it started with, although the file now
        // says 10. Stopped, it has no such field to show.
        EXPECT_EQ(cam.show("ta.deFocusAlarmTime"), running ? "100" : "<absent>");
    }
}

// The TA alarm period and the FD dead-band switch live in the setting file alone; a later setter
// that saves the live record must not put the engine's stale value back.
TEST(TaFdSettings, FileOnlyFieldsSurviveTheNextLiveSave) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.start({"TA", "FD"});

    ASSERT_EQ(call(row("setTaAlarmPeriod").setter, 42).code, RV_OK);
    // This setter reads the live record, changes one field and saves the record. The live period
    // is still 100, so without carrying the file's value over, the 42 saved just before would be
    // lost.
    Outcome ta = call(row("setTaGcSensitivity").setter, 60);
    ASSERT_EQ(ta.code, RV_OK) << ta.text;
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "42");
    EXPECT_EQ(cam.pref(7, "gcRegionSens"), "60");
    EXPECT_EQ(cam.show("ta.gcRegionSens"), "60");
    EXPECT_EQ(cam.show("ta.deFocusAlarmTime"), "100");  // the engine keeps its own

    // A dead-band mask choice writes the switch to the file only.
    cam.sim({"pref", "set", "8", "deadBandOn", "0"});
    Outcome fd = call(row("enableFdVFlip").setter, 1);
    ASSERT_EQ(fd.code, RV_OK) << fd.text;
    EXPECT_EQ(cam.pref(8, "deadBandOn"), "0");
    EXPECT_EQ(cam.pref(8, "vFlipOn"), "1");
    EXPECT_EQ(cam.show("fd.verticalFlip"), "1");
    // The file's switch is kept in the saved record but is not pushed into the engine, which stays
    // on.
    EXPECT_EQ(cam.show("fd.blindBandOn"), "1");

    // Not running: the saved record is the one changed, so the fields are the file's anyway.
    cam.sim({"shutdown"});
    ASSERT_EQ(call(row("setTaDfLevel").setter, 7).code, RV_OK);
    ASSERT_EQ(call(row("setFdAngle").setter, 1).code, RV_OK);
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "42");
    EXPECT_EQ(cam.pref(8, "deadBandOn"), "0");
}

TEST(TaFdSettings, KeepFileOnlyFieldsTakesOnlyThoseTwoFromACompleteFile) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"pref", "set", "7", "dfAlarmTime", "42"});
    cam.sim({"pref", "set", "8", "deadBandOn", "0"});

    RuxaState ta{};
    ta.func = TA;
    ta.ta.alarmMethod = RUXA_TA_TRIGGER_ALARM;
    // Differs from the 42 in the file, so the result tells which of the two was kept.
    ta.ta.deFocusAlarmTime = 7;
    // Must come through unchanged: a call that copied the whole saved record would replace it.
    ta.ta.dfThresh = 1234;
    RuxaState fd{};
    fd.func = FD;
    fd.fd.blindBandOn = true;
    fd.fd.minSize = 99;
    RuxaState od{};
    od.func = OD;
    od.od.interval = 77;
    RuxaState dis{};
    // Nothing but the function is set; a DIS record must pass through as it is.
    dis.func = DIS;

    struct Case {
        const char* what;
        RuxaState before;
        RuxaState expected;
    };
    RuxaState taExpected = ta;
    taExpected.ta.deFocusAlarmTime = 42;
    RuxaState fdExpected = fd;
    fdExpected.fd.blindBandOn = false;
    const auto expectKept = [](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            RuxaApp app;
            RuxaState s = c.before;
            app.keepFileOnlyFields(s);
            // Compares the whole record byte by byte, so a change to a field not named in the case
            // fails as well.
            EXPECT_EQ(memcmp(&s, &c.expected, sizeof s), 0) << c.what;
        }
    };
    expectKept({{"TA", ta, taExpected}, {"FD", fd, fdExpected}, {"OD", od, od}, {"DIS", dis, dis}});

    // Each field is read from its own key: another key that cannot be read does not lose it.
    cam.sim({"pref", "set", "7", "dfAlarmShape", "many"});
    cam.sim({"pref", "unset", "8", "angle"});
    cam.sim({"pref", "set", "6", "flags", "x"});
    RuxaState odSaved = od;
    // OD has a field taken from the file too: its scaling mode becomes 1 although flags in the
    // same store cannot be read.
    cam.sim({"pref", "set", "6", "scalingMode", "1"});
    odSaved.od.scalingMode = 1;
    expectKept({{"TA", ta, taExpected}, {"FD", fd, fdExpected}, {"OD", od, odSaved}});

    // Its own key unreadable or absent: nothing says what the file holds, the live value stays.
    cam.sim({"pref", "set", "7", "dfAlarmTime", "forty"});
    cam.sim({"pref", "unset", "8", "deadBandOn"});
    cam.sim({"pref", "set", "6", "scalingMode", ""});
    expectKept({{"TA", ta, ta}, {"FD", fd, fd}, {"OD", od, od}});
}

TEST(FdSizeLimits, SensorLimits) {
    struct Case {
        const char* sensor;
        int64_t min, max;
    };
    // Smallest and largest face size per sensor. With no sensor the limits are 40 and 1280, the
    // same as for RES_VGA.
    const std::vector<Case> cases = {
        {"RES_SVGA", 40, 320},   {"RES_6M", 160, 1280}, {"RES_VGA", 40, 1280},
        {"RES_1080P", 120, 960}, {"none", 40, 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor);
        SimCamera cam(c.sensor == std::string("none") ? "RES_SXGA" : c.sensor);
        // "none" is not passed to the constructor: the camera is built with RES_SXGA and its
        // sensor is taken away afterwards.
        if (c.sensor == std::string("none")) {
            cam.sim({"sensor", "none"});
        }
        cam.installSettingFiles();
        // Wide apart first, so that the other limit is no bound here.
        cam.sim({"pref", "set", "8", "minSize", std::to_string(c.min)});
        cam.sim({"pref", "set", "8", "maxSize", std::to_string(c.max)});
        const std::string fileBefore = cam.settingFile("fd");
        for (auto [setter, value] :
             {std::make_pair(upperLimit(), c.max + 1), std::make_pair(lowerLimit(), c.min - 1)}) {
            Outcome o = call(setter, value);
            EXPECT_EQ(o.code, RV_INVALID_VALUE) << value;
            EXPECT_EQ(o.text, kOutOfRange) << value;
        }
        EXPECT_EQ(cam.settingFile("fd"), fileBefore);
        EXPECT_EQ(call(upperLimit(), c.max).code, RV_OK);
        EXPECT_EQ(call(lowerLimit(), c.min).code, RV_OK);
        EXPECT_EQ(cam.pref(8, "maxSize"), std::to_string(c.max));
        EXPECT_EQ(cam.pref(8, "minSize"), std::to_string(c.min));
    }
}

TEST(FdSizeLimits, EachLimitIsBoundedByTheOther) {
    SimCamera cam("RES_6M");  // sensor limits 160 and 1280
    cam.installSettingFiles();
    cam.start({"FD"});
    // Lowered first, to a value inside 160 to 1280, so that it becomes the tighter bound for the
    // lower limit.
    ASSERT_EQ(call(upperLimit(), 200).code, RV_OK);
    // 201 is fine for the sensor and is refused only because the saved upper limit is 200.
    Outcome o = call(lowerLimit(), 201);
    EXPECT_EQ(o.code, RV_INVALID_VALUE);
    EXPECT_EQ(o.text, kOutOfRange);
    ASSERT_EQ(call(lowerLimit(), 200).code, RV_OK);  // equal limits: one face size
    EXPECT_EQ(cam.show("fd.minSize"), "200");
    EXPECT_EQ(cam.show("fd.maxSize"), "200");
    // The same rule from the other side: 199 is above the sensor's 160 but below the lower limit
    // of 200.
    o = call(upperLimit(), 199);
    EXPECT_EQ(o.code, RV_INVALID_VALUE);
    EXPECT_EQ(o.text, kOutOfRange);
    EXPECT_EQ(cam.pref(8, "minSize"), "200");
    EXPECT_EQ(cam.pref(8, "maxSize"), "200");
}

// Values are given by position, so the order of the arguments matters.
RuxaDisSuppressionState switches(bool a, bool b, bool c, bool d, bool e) {
    return RuxaDisSuppressionState{a, b, c, d, e};
}

TEST(DisSettings, OpenLoadsTheSavedSwitchesCloseStops) {
    SimCamera cam;
    cam.installSettingFiles();
    // Two switches are turned off so that values loaded from the file can be told from all
    // switches being on: edge_det shows up as suppressPlainBackground 0 and frdiff_det as
    // suppressFrameDifference 0.
    cam.sim({"pref", "set", "9", "edge_det", "false"});
    cam.sim({"pref", "set", "9", "frdiff_det", "false"});
    cam.sim({"boot"});
    {
        RuxaApp app;
        String retInfo;
        ASSERT_EQ(app.openDis(retInfo), RV_OK) << retInfo.c_str();
        EXPECT_STREQ(retInfo.c_str(), "");
    }
    // Read after the app is gone: DIS stays open in the engine when the object that opened it is
    // destroyed.
    EXPECT_EQ(cam.show("dis"), "1");
    EXPECT_EQ(cam.show("dis.suppressLocalMotion"), "1");
    EXPECT_EQ(cam.show("dis.suppressIlluminanceChange"), "1");
    EXPECT_EQ(cam.show("dis.suppressPlainBackground"), "0");
    EXPECT_EQ(cam.show("dis.suppressSlowMotion"), "1");
    EXPECT_EQ(cam.show("dis.suppressFrameDifference"), "0");
    const std::string fileBefore = cam.settingFile("dis");
    {
        RuxaApp app;
        String retInfo;
        // A different app object closes it, so the open state belongs to the engine and not to the
        // caller. Closing leaves the saved switches alone.
        EXPECT_EQ(app.closeDis(retInfo), RV_OK);
        EXPECT_STREQ(retInfo.c_str(), "");
    }
    EXPECT_EQ(cam.show("dis"), "0");
    EXPECT_EQ(cam.settingFile("dis"), fileBefore);
}

TEST(DisSettings, OpenAndCloseFailures) {
    struct Case {
        const char* what;
        bool booted;
        // Either empty or exactly two strings, the call to fail and the code it returns.
        std::vector<std::string> fail;
        bool close;
        const char* words;
        const char* disAfter;
    };
    // Opening goes in steps: open DIS, read the saved switches, set them in the engine. A failure
    // in the first step leaves DIS at 0, a failure in a later one leaves it at 1, and the text
    // tells which step failed.
    const std::vector<Case> cases = {
        {"open, coprocessor off", false, {}, false, " error, ruxa open DIS fail.", "0"},
        {"close, coprocessor off", false, {}, true, " error, ruxa close DIS fail.", "0"},
        {"open, saved switches unreadable",
         true,
         {"Preference_GetBool:9", "0xF80000F3"},
         false,
         " error, get saved ruxa state fail.",
         "1"},
        {"open, engine refuses the switches",
         true,
         {"Ruxa_SetState:DIS", "0xF80000F3"},
         false,
         " error, set ruxa state fail.",
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam;
        cam.installSettingFiles();
        if (c.booted) {
            cam.sim({"boot"});
        }
        if (!c.fail.empty()) {
            cam.sim({"fail", c.fail[0], c.fail[1]});
        }
        RuxaApp app;
        String retInfo;
        retval_t code = c.close ? app.closeDis(retInfo) : app.openDis(retInfo);
        EXPECT_LT(code, 0);
        // Only the injected faults have a known code to compare; with the coprocessor off the code
        // just has to be negative.
        if (!c.fail.empty()) {
            EXPECT_EQ(code, RV_IO_ERROR);
        }
        EXPECT_STREQ(retInfo.c_str(), c.words);
        cam.sim({"fail", "clear"});
        EXPECT_EQ(cam.show("dis"), c.disAfter);  // a half-done open is not undone
    }
}

TEST(DisSettings, SuppressionSwitchesOnlyWhileDisRuns) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"boot"});
    const std::string fileBefore = cam.settingFile("dis");
    {
        RuxaApp app;
        // The engine is booted but DIS was not opened, so the call is refused and the file must
        // stay as it was.
        EXPECT_EQ(app.enableDisSuppressState(switches(false, true, false, true, false)),
                  RV_NOT_INITIALIZED);
    }
    EXPECT_EQ(cam.settingFile("dis"), fileBefore);

    // Stays active for both calls in the next block. The open fails only when it sets the
    // switches, so DIS is left open, and the second call then gets RV_IO_ERROR from the engine
    // instead of RV_NOT_INITIALIZED.
    cam.sim({"fail", "Ruxa_SetState:DIS", "0xF80000F3"});
    {
        RuxaApp app;
        String retInfo;
        ASSERT_EQ(app.openDis(retInfo), RV_IO_ERROR);
        EXPECT_EQ(app.enableDisSuppressState(switches(false, true, false, true, false)),
                  RV_IO_ERROR);
    }
    cam.sim({"fail", "clear"});
    EXPECT_EQ(cam.settingFile("dis"), fileBefore);

    {
        RuxaApp app;
        // No new open is needed: DIS is still running from the failed open above, and with the
        // fault cleared the switches reach both engine and file.
        EXPECT_EQ(app.enableDisSuppressState(switches(false, true, false, true, false)), RV_OK);
    }
    EXPECT_EQ(cam.show("dis.suppressLocalMotion"), "0");
    EXPECT_EQ(cam.show("dis.suppressSlowMotion"), "1");
    // DIS switches are stored as the words true and false, unlike the FD switches, which are
    // stored as 0 and 1.
    EXPECT_EQ(cam.pref(9, "localmot_det"), "false");
    EXPECT_EQ(cam.pref(9, "illumch_det"), "true");
    EXPECT_EQ(cam.pref(9, "edge_det"), "false");
    EXPECT_EQ(cam.pref(9, "motpow_det"), "true");
    EXPECT_EQ(cam.pref(9, "frdiff_det"), "false");

    cam.sim({"fail", "Preference_Commit:9", "0xF80000F3"});
    const std::string saved = cam.settingFile("dis");
    {
        RuxaApp app;
        // The engine takes the switches before the commit fails, so this error leaves engine and
        // file different: all on in the engine, the earlier mix in the file.
        EXPECT_EQ(app.enableDisSuppressState(switches(true, true, true, true, true)), RV_UNKNOWN);
    }
    EXPECT_EQ(cam.settingFile("dis"), saved);
    EXPECT_EQ(cam.show("dis.suppressLocalMotion"), "1");  // applied before the save failed
}

}  // namespace
