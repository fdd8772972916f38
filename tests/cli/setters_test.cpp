// The setting options of ruxactl as a user meets them: labels, value conversions, what reaches
// the engine and the setting files, and runs of several options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SimCamera.h"

using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

// Starts with the space that follows an option's label and has no line end, so a test builds the
// full text as label + kOutOfRange + "\n".
const std::string kOutOfRange =
    " error, the input value is out of range, please refer to help information!";

// Each option's label, seen through a failure that every option meets on a camera with the
// coprocessor off and no setting files.
TEST(SetterOptions, LabelsOnFailure) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The ending shared by the failures to read a saved record. The -A, -j, -p, -o and -c rows are
    // written out whole because their wording differs.
    const std::string noRecord = " error, get saved ruxa state fail.\n";
    const std::vector<Case> cases = {
        {{"-t", "1"}, "Enable OD Output" + noRecord},
        {{"-r", "0"}, "Set OD Resolution" + noRecord},
        {{"-i", "6"}, "Set OD Interval" + noRecord},
        {{"-d", "1"}, "Set OD DiffImgNum" + noRecord},
        {{"-A", "0"}, "Set OD AlarmTimes error, get OD state fail.\n"},
        {{"-j", "0"}, "Set OD ScalingMode error, get OD saved ruxa state fail.\n"},
        {{"-m", "0"}, "Set Ta AlarmMethod" + noRecord},
        {{"-p", "0"}, "Set Ta AlarmPeriod error, get TA saved ruxa state fail.\n"},
        {{"-B", "0"}, "Set Ta GcSensitivity" + noRecord},
        {{"-E", "0"}, "Set Ta GcThreshold" + noRecord},
        {{"-G", "0"}, "Set Ta GcInterval" + noRecord},
        {{"-K", "0"}, "Set Ta GcAlarmlifetime" + noRecord},
        {{"-J", "0"}, "Set Ta DfLevel" + noRecord},
        {{"-k", "0"}, "Set Ta DfAmount" + noRecord},
        {{"-L", "0"}, "Set Ta DfThreshold" + noRecord},
        {{"-n", "0"}, "Set Ta DfRepeatTH" + noRecord},
        {{"-N", "0"}, "Set Ta DfAlarmlifetime" + noRecord},
        {{"-V", "0"}, "Enable FD VFlip" + noRecord},
        {{"-R", "0"}, "Enable FD SizeRestrict" + noRecord},
        {{"-C", "320"}, "Set FD SizeUpperLimit" + noRecord},
        {{"-e", "40"}, "Set FD SizeLowerLimit" + noRecord},
        {{"-g", "0"}, "Set FD Angle" + noRecord},
        {{"-T", "0"}, "Set FD ThresholdRatio" + noRecord},
        {{"-o"}, "Open DIS error, ruxa open DIS fail.\n"},
        {{"-c"}, "Close DIS error, ruxa close DIS fail.\n"},
    };
    // One camera serves every row: a failed setter must leave nothing behind, so no row can change
    // the result of a later one.
    SimCamera cam;
    for (const Case& c : cases) {
        RunResult r = cam.ruxactl(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // A setter that could not read its record must not create one either: after all the OD rows
    // above there is still no OD file.
    EXPECT_FALSE(ruxatest::exists(cam.settingPath("od")));
}

// Each option's value reaches its field unchanged (the enumerations as their numbers, -T as
// one byte), in the engine and in the file.
TEST(SetterOptions, ValuesReachEngineAndFile) {
    struct Case {
        std::vector<std::string> args;
        // The number cam.pref() takes to pick a setting file: in these rows 6 holds the OD keys, 7
        // the TA keys and 8 the FD keys.
        int store;
        const char* key;
        const char* live;  // null: not applied live
        const char* value;
    };
    // File keys do not always follow the labels users see. For example -E reports "Ta GcThreshold"
    // but changes gcAreaRate, while -J reports "Ta DfLevel" and changes dfThresh. Check a row here
    // before renaming either side.
    const std::vector<Case> cases = {
        {{"-t", "7"}, 6, "flags", "od.output", "7"},
        {{"-r", "1"}, 6, "resolution", "od.res", "1"},
        {{"-i", "8"}, 6, "interval", "od.interval", "8"},
        {{"-d", "15"}, 6, "diffImgNum", "od.diffImgNum", "15"},
        {{"-m", "0"}, 7, "dfAlarmMtd", "ta.alarmMethod", "0"},
        {{"-B", "100"}, 7, "gcRegionSens", "ta.gcRegionSens", "100"},
        {{"-E", "1"}, 7, "gcAreaRate", "ta.gcAreaRate", "1"},
        {{"-G", "300"}, 7, "gcWaitTime", "ta.gcWaitTime", "300"},
        {{"-K", "2"}, 7, "gcAlarmShape", "ta.gcAlarmShape", "2"},
        {{"-J", "1360"}, 7, "dfThresh", "ta.dfThresh", "1360"},
        {{"-k", "3"}, 7, "dfPixelRate", "ta.dfPixelRate", "3"},
        {{"-L", "99"}, 7, "dfAreaRate", "ta.dfAreaRate", "99"},
        {{"-n", "4"}, 7, "dfRepeatTh", "ta.dfRepeatTh", "4"},
        {{"-N", "0"}, 7, "dfAlarmShape", "ta.dfAlarmShape", "0"},
        {{"-V", "1"}, 8, "vFlipOn", "fd.verticalFlip", "1"},
        {{"-R", "1"}, 8, "sizeChkMtd", "fd.enableSizeRestrict", "1"},
        {{"-C", "960"}, 8, "maxSize", "fd.maxSize", "960"},
        {{"-e", "120"}, 8, "minSize", "fd.minSize", "120"},
        {{"-g", "2"}, 8, "angle", "fd.angle", "2"},
        {{"-T", "64"}, 8, "threshRatio", "fd.threshRatio", "64"},
    };
    SimCamera cam;  // RES_1080P: face sizes 120 to 960
    cam.installSettingFiles();
    // All three functions must run, because each row also reads its value back from the engine;
    // with a stopped function only the file would change.
    cam.start({"OD", "TA", "FD"});
    // The rows share one camera and their values stay set. After -m 0 the alarm method is Level,
    // and -p is refused under Level, so a -p row could not simply be added behind it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RunResult r = cam.ruxactl(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        // A successful setter prints nothing; joining both streams checks this at once and shows
        // whichever text turned up.
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(cam.pref(c.store, c.key), c.value);
        EXPECT_EQ(cam.show(c.live), c.value);
    }
    // Alarm times exist only in the engine.
    RunResult r = cam.ruxactl({"-A", "300"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("od.alarmTimes"), "300");
}

TEST(SetterOptions, StoppedFunctionsChangeTheFileOnly) {
    SimCamera cam;
    cam.installSettingFiles();
    // The order within the OD pair matters: -j 1 saves scaling first, and -r 0 after it must keep
    // the 160 by 90 sizes instead of the 40 wide ones that low resolution gives in the next test.
    RunResult r = cam.ruxactl({"-j", "1", "-p", "300", "-g", "1", "-r", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(cam.pref(6, "scalingMode"), "1");
    EXPECT_EQ(cam.pref(6, "resolution"), "0");
    EXPECT_EQ(cam.pref(6, "doMaxSizeX"), "160");  // scaling on: the largest sizes
    EXPECT_EQ(cam.pref(6, "doMaxSizeY"), "90");
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "300");
    EXPECT_EQ(cam.pref(8, "angle"), "1");
    // Saving settings must not start the coprocessor as a side effect.
    EXPECT_EQ(cam.show("booted"), "0");
}

TEST(SetterOptions, ResolutionLowWithOdStopped) {
    // The width is 40 for both sensors and the height follows the picture's shape: 40 * 3 / 4 =
    // 30, and 40 * 9 / 16 = 22.5, stored as 22 with the fraction dropped.
    for (auto [sensor, height] :
         {std::make_pair("RES_SXGA", "30"), std::make_pair("RES_720P", "22")}) {
        SimCamera cam(sensor);
        cam.installSettingFiles();
        // The installed file holds another resolution, 2, so reading back 0 below proves that the
        // option wrote it.
        RunResult r = cam.ruxactl({"-r", "0"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(cam.pref(6, "resolution"), "0") << sensor;
        EXPECT_EQ(cam.pref(6, "doMaxSizeX"), "40") << sensor;
        EXPECT_EQ(cam.pref(6, "doMaxSizeY"), height) << sensor;
    }
}

TEST(SetterOptions, IntervalBelowTheMinimumAfterTheReport) {
    SimCamera cam("RES_1080P", "32");  // 50 fps: intervals 4 to 8
    cam.installSettingFiles();
    cam.start({"OD"});
    // This run supplies the expected output for the combined run below. The two ASSERTs stop the
    // test here if the report failed or was empty, since comparing two empty texts would prove
    // nothing.
    RunResult report = cam.ruxactl({"-O"});
    ASSERT_EQ(report.status, 0) << report.err;
    ASSERT_NE(report.out, "");
    const std::string file = cam.settingFile("od");

    // Options are carried out one by one, so the report is already printed when -i 3 fails: stdout
    // must equal the earlier report, stderr holds the labelled range error, and the file stays
    // byte for byte the same.
    RunResult r = cam.ruxactl({"-O", "-i", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, report.out);
    EXPECT_EQ(r.err, "Set OD Interval" + kOutOfRange + "\n");
    EXPECT_EQ(cam.settingFile("od"), file);

    // The minimum itself is accepted: with a range of 4 to 8, 3 fails and 4 passes.
    r = cam.ruxactl({"-i", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("od.interval"), "4");
}

TEST(SetterOptions, FaceSizeUpperLimitOnSvga) {
    // The upper limit depends on the sensor. 960 is accepted on RES_1080P in
    // ValuesReachEngineAndFile, while here 321 is one too many and 320 just fits.
    SimCamera cam("RES_SVGA");
    cam.installSettingFiles();  // minSize 160
    RunResult r = cam.ruxactl({"-C", "321"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Set FD SizeUpperLimit" + kOutOfRange + "\n");
    r = cam.ruxactl({"-C", "320"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(8, "maxSize"), "320");
}

TEST(SetterOptions, EngineRefusalWithMiddlewareNumber) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.start({"OD"});
    const std::string file = cam.settingFile("od");
    const std::string engine = cam.sim({"show"}).out;
    // Makes the engine refuse the new OD state with two numbers. The user sees only the second,
    // 0x80000001, in the "MW errno" line; the call's own code is not printed.
    cam.sim({"fail", "Ruxa_SetState:OD", "0xF80000F3", "0x80000001"});
    RunResult r = cam.ruxactl({"-d", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Set OD DiffImgNum error, set ruxa state fail.\n(MW errno: 0x80000001)\n");
    cam.sim({"fail", "clear"});
    // After a refusal neither side may hold the new value 5: the file must not run ahead of the
    // engine, so both are compared with the copies taken before the fault.
    EXPECT_EQ(cam.settingFile("od"), file);
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

TEST(SetterOptions, SaveFailureKeepsTheFile) {
    SimCamera cam;
    cam.installSettingFiles();
    const std::string file = cam.settingFile("od");
    // Only the commit of store 6, the OD file, fails. Reading the record still works, which is why
    // the message speaks of saving and not of getting the state.
    cam.sim({"fail", "Preference_Commit:6", "-134217485"});
    RunResult r = cam.ruxactl({"-i", "6"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Set OD Interval error, save ruxa state fail.\n");
    EXPECT_EQ(cam.settingFile("od"), file);
}

TEST(SetterOptions, AlarmPeriodSurvivesTheNextTaSetterWhileTaRuns) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.start({"TA"});
    ASSERT_EQ(cam.ruxactl({"-p", "42"}).status, 0);
    // The alarm period is held by the file alone, and -B saves the record of the running TA. That
    // save must carry the 42 over from the file, or setting the sensitivity would undo the period.
    RunResult r = cam.ruxactl({"-B", "60"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "42");
    EXPECT_EQ(cam.pref(7, "gcRegionSens"), "60");
}

TEST(SetterOptions, DisOpenLoadsSavedSwitchesAndCloseStops) {
    SimCamera cam;
    cam.installSettingFiles();
    // Store 9 holds the two DIS switches. Only motpow_det is turned off, so suppressSlowMotion
    // must read 0 and suppressLocalMotion 1; different values show that the two are not mixed up.
    cam.sim({"pref", "set", "9", "motpow_det", "false"});
    // -o fails while the coprocessor is off, as LabelsOnFailure shows, so it is booted first. DIS
    // itself is not started here, since opening it is the job of -o.
    cam.sim({"boot"});
    RunResult r = cam.ruxactl({"-o"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(cam.show("dis"), "1");
    EXPECT_EQ(cam.show("dis.suppressSlowMotion"), "0");
    EXPECT_EQ(cam.show("dis.suppressLocalMotion"), "1");

    r = cam.ruxactl({"-c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.show("dis"), "0");

    // With one switch missing, -o opens DIS and then fails to load the saved values. The result is
    // status 1 with DIS still running, so a caller must not read the failure as "closed".
    cam.sim({"pref", "unset", "9", "localmot_det"});
    r = cam.ruxactl({"-o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Open DIS error, get saved ruxa state fail.\n");
    EXPECT_EQ(cam.show("dis"), "1");  // left open
}

TEST(SetterOptions, SeveralOptionsRunInOrderAndStopAtTheFirstFailure) {
    SimCamera cam;
    cam.installSettingFiles();
    // Kept because -B 9 at the end of the run would change this file if the run went on past the
    // failing -A.
    const std::string taFile = cam.settingFile("ta");
    // -d succeeds, -A needs a running OD, -r and -B never run.
    RunResult r = cam.ruxactl({"-d", "5", "-A", "10", "-r", "0", "-B", "9"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Set OD AlarmTimes error, get OD state fail.\n");
    // The options before the failure keep their effect: -d has saved 5 and is not rolled back.
    EXPECT_EQ(cam.pref(6, "diffImgNum"), "5");
    EXPECT_EQ(cam.pref(6, "resolution"), "2");
    EXPECT_EQ(cam.settingFile("ta"), taFile);

    // The order decides: the level alarm set first refuses the period after it.
    r = cam.ruxactl({"-m", "0", "-p", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "Set Ta AlarmPeriod error, cannot set TA AlarmPeriod when TA AlarmMethod is Level.\n");
    EXPECT_EQ(cam.pref(7, "dfAlarmMtd"), "0");
    // The level alarm saved by the previous run is still in force, so -p fails again and the run
    // stops before -m 1 is reached. Only with -m 1 in front, as in the next run, is the period
    // accepted.
    r = cam.ruxactl({"-p", "10", "-m", "1"});
    EXPECT_EQ(r.status, 1);
    r = cam.ruxactl({"-m", "1", "-p", "10", "-E", "70"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "10");
    EXPECT_EQ(cam.pref(7, "gcAreaRate"), "70");
}

}  // namespace

TEST(SetterOptions, ScalingModeKeepsItsFileValueWhileOdRuns) {
    SimCamera cam;
    cam.installSettingFiles();
    // Scaling is saved while OD is stopped, so OD then starts from a record that has it on
    // together with the 160 by 90 sizes.
    RunResult r = cam.ruxactl({"-j", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    cam.start({"OD"});
    // The live record carries the viewer flag on top of the saved mode; a live save must not
    // store it, or the file would no longer say "scaling on".
    r = cam.ruxactl({"-i", "6", "-d", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(6, "scalingMode"), "1");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    // The sizes belong to the scaling mode, so a live save of interval and image number must leave
    // them at their scaling values too.
    EXPECT_EQ(cam.pref(6, "doMaxSizeX"), "160");
    EXPECT_EQ(cam.pref(6, "doMaxSizeY"), "90");
    r = cam.ruxactl({"-O"});
    EXPECT_NE(r.out.find("OD scaling mode ... Enable\n"), std::string::npos) << r.out;
}

// The settings that only the file holds survive a save from a running function even when another
// key of the file cannot be read; a closed function answered with an unusual code is no error.
TEST(SetterOptions, FileOnlySettingsAndClosedFunctions) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.start({"TA"});
    EXPECT_EQ(cam.ruxactl({"-p", "200"}).status, 0);
    // Puts text where a number belongs, in the same file as the alarm period. Setting -E must
    // still succeed and keep the 200, so one unreadable key must not make the save drop the
    // others.
    cam.sim({"pref", "set", "7", "gcWaitTime", "ten"});
    RunResult r = cam.ruxactl({"-E", "40"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "200");
    EXPECT_EQ(cam.pref(7, "gcAreaRate"), "40");

    // The state query now fails with a code, and the setter must take that as "OD is closed" and
    // go on with the file alone, instead of reporting an error to the user.
    cam.sim({"fail", "Ruxa_GetState", "0xF80000EC"});  // OD is not running
    r = cam.ruxactl({"-i", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(cam.pref(6, "interval"), "5");
    EXPECT_EQ(cam.show("od"), "0");
}

// OD does not run, its engine answers the read with a code other than RV_NOT_INITIALIZED, and
// the file it has chosen as its detect area is gone: a function that does not run never has its
// mask files read, so every change is saved as on any stopped function, through either front end.
TEST(SetterOptions, AStoppedFunctionsChosenMaskFilesAreNeverRead) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"boot"});
    cam.sim({"closed-answer", "0xF80000EC"});
    const std::string folder = "/usr/local/tolvek/app/conf/data/ruxa/";
    ASSERT_EQ(cam.pref(6, "detDataFile"), folder + "vmsk_sample.dat");
    ASSERT_EQ(unlink(cam.root().local(folder + "vmsk_sample.dat").c_str()), 0);
    const std::string engine = cam.sim({"show"}).out;

    const std::vector<std::vector<std::string>> runs = {
        {"ruxactl", "-i", "6"},
        {"ruxactl", "-t", "5"},
        {"ruxacfg", "set", "od.diffImgNum=7"},
        {"ruxactl", "-Q", "3,vvmf_sample.dat"},
    };
    for (const std::vector<std::string>& argv : runs) {
        const RunResult r = ruxatest::run(argv);
        EXPECT_EQ(r.status, 0) << argv[1] << ": " << r.err;
        EXPECT_EQ(r.out + r.err, "") << argv[1];
    }
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(6, "flags"), "5");
    EXPECT_EQ(cam.pref(6, "diffImgNum"), "7");
    EXPECT_EQ(cam.pref(6, "vmfDataFile"), folder + "vvmf_sample.dat");
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

// The engine and the setting files as a change leaves them.
std::string engineAndFiles(SimCamera& cam) {
    std::string all = ruxatest::readFile(cam.root().path() + "/var/lib/ruxa-sim/engine");
    for (const char* func : {"od", "ta", "fd", "dis"}) {
        all += std::string("--- ") + func + "\n" + cam.settingFile(func);
    }
    return all;
}

// An option of ruxactl and the same change through ruxacfg leave the engine and the files the
// same: the engine gets the same record (a running OD's scaling mode with the viewer flag, a
// stopped function's saved record, a mask choice with the record as the engine reported it).
TEST(SetterOptions, RuxacfgMakesTheSameChangeAsTheOption) {
    struct Case {
        std::vector<std::string> running;  // started ("DIS": opened)
        std::vector<std::string> prefs;    // OD setting-file keys and values, before
        std::vector<std::string> option;
        std::string pair;
    };
    const std::vector<Case> cases = {
        {{"OD"}, {}, {"-i", "6"}, "od.interval=6"},
        {{"OD"}, {"scalingMode", "1", "resolution", "0"}, {"-i", "6"}, "od.interval=6"},
        {{}, {"scalingMode", "1"}, {"-r", "1"}, "od.res=1"},
        {{"OD"}, {}, {"-A", "30"}, "od.alarmTimes=30"},
        {{}, {}, {"-j", "1"}, "od.scalingMode=1"},
        {{"OD"}, {}, {"-Q", "1,vmsk_sample.dat"}, "od.maskFile=vmsk_sample.dat"},
        {{}, {}, {"-Q", "3,vvmf_sample.dat"}, "od.vmfFile=vvmf_sample.dat"},
        {{"TA"}, {}, {"-B", "70"}, "ta.gcRegionSens=70"},
        {{"TA"}, {}, {"-p", "20"}, "ta.deFocusAlarmTime=20"},
        {{}, {}, {"-B", "70"}, "ta.gcRegionSens=70"},
        {{"FD"}, {}, {"-C", "400"}, "fd.maxSize=400"},
        {{}, {}, {"-V", "1"}, "fd.verticalFlip=1"},
        {{"FD"}, {}, {"-Q", "4,vded_sample.dat"}, "fd.deadBandFile=vded_sample.dat"},
        {{"DIS"}, {}, {"-l", "0"}, "dis.suppressLocalMotion=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option[0] + " " + c.option[1] + " with " +
                     (c.running.empty() ? std::string("nothing") : c.running[0]) + " running");
        std::string outcome[2];
        for (int front = 0; front < 2; ++front) {
            SimCamera cam;
            cam.installSettingFiles();
            for (size_t i = 0; i + 1 < c.prefs.size(); i += 2) {
                cam.sim({"pref", "set", "6", c.prefs[i], c.prefs[i + 1]});
            }
            cam.sim({"boot"});
            for (const std::string& func : c.running) {
                if (func == "DIS") {
                    ASSERT_EQ(cam.ruxactl({"-o"}).status, 0);
                } else {
                    cam.sim({"viewer", "start", func});
                }
            }
            const RunResult r =
                front == 0 ? cam.ruxactl(c.option) : ruxatest::run({"ruxacfg", "set", c.pair});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out + r.err, "");
            outcome[front] = engineAndFiles(cam);
        }
        EXPECT_EQ(outcome[1], outcome[0]);
    }
}
