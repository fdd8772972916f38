// The settings reports -O, -a, -f and -D: live settings while a function runs, the setting
// file's otherwise, and the face-size repair of -f.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "SimCamera.h"

using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";

// Differs from the values the engine reports in the live test below, so the source of a report can
// be told from its numbers.
const char kOdFile[] = "flags=5\nresolution=1\ninterval=6\ndiffImgNum=9\nscalingMode=1\n";
// The numbers run from 11 to 20 without repeats, so a report that mixes up two fields cannot
// match.
const char kTaFile[] =
    "dfAlarmMtd=0\ndfAlarmTime=11\ngcRegionSens=12\ngcAreaRate=13\ngcWaitTime=14\n"
    "gcAlarmShape=15\ndfThresh=16\ndfPixelRate=17\ndfAreaRate=18\ndfRepeatTh=19\n"
    "dfAlarmShape=20\n";
// The report for kTaFile, line by line in the same order. Method 0 prints as "Level Alarm" and the
// other values print as they are, so both constants have to change together.
const char kTaReport[] =
    "TA alarm method ... Level Alarm\n"
    "TA defocus alarm period ... 11\n"
    "TA detect sensitivity of each region... 12\n"
    "TA threshold ratio of global change detection... 13\n"
    "TA interval time of global change detection ... 14\n"
    "TA alarm lifetime for every detection ... 15\n"
    "TA detect sensitivity / average contrast of each region ... 16\n"
    "TA detect sensitivity / high contrast pixel amount of each region ... 17\n"
    "TA threshold ratio of de-focus detection ... 18\n"
    "TA false report removal of de-focus detection ... 19\n"
    "TA alarm lifetime of de-focus detection ... 20\n";

// Only the two sizes vary; the other values are fixed and must match the text in fdReport. Here
// almMtd=0 prints as partial face alarm off, sizeChkMtd=1 as size restriction on and angle=1 as
// -90 degree.
std::string fdFile(int minSize, int maxSize) {
    return "vFlipOn=1\ndeadBandOn=1\nalmMtd=0\nsizeChkMtd=1\nminSize=" + std::to_string(minSize) +
           "\nmaxSize=" + std::to_string(maxSize) + "\nfaceTotal=12\nthreshRatio=30\nangle=1\n";
}

std::string fdReport(int minSize, int maxSize) {
    return "FD vertical flip ... on\n"
           "FD blind band ... on\n"
           "FD partial face alarm ... off\n"
           "FD upper limit of number of faces ... 12\n"
           "FD threshold ratio ... 30\n"
           "FD detect angle  ... -90 degree\n"
           "FD size restriction... on\n"
           "FD minimal size... " +
           std::to_string(minSize) + "\nFD maximum size... " + std::to_string(maxSize) + "\n";
}

class ReportsTest : public ::testing::Test {
  protected:
    // A 60 fps camera with an SVGA sensor; its face sizes lie from 40 to 320.
    ReportsTest() : mCamera("RES_SVGA", "0") {}

    // Replaces the whole setting file, so any key not in the text is absent from it afterwards.
    void writeSetting(const std::string& func, const std::string& text) {
        ruxatest::writeFile(mCamera.root().local(std::string(kSettingDir) + func + "_stream_1.ini"),
                            text);
    }
    void expectReport(const std::string& option, const std::string& out) {
        RunResult r = mCamera.ruxactl({option});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
    }

    SimCamera mCamera;
};

TEST_F(ReportsTest, OdFromTheSettingFileWhenNotRunning) {
    // The engine is never started here. The file has no key for the alarm period, which then reads
    // -1, and resolution=1 prints as Middle.
    writeSetting("od", kOdFile);
    // Crop and scale sizes are the engine's alone: without it they read 0.
    expectReport("-O",
                 "OD output ... 5\n"
                 "OD resolution ... Middle\n"
                 "OD interval ... 6\n"
                 "OD different image number ... 9\n"
                 "OD alarm period ... -1\n"
                 "OD crop left-top ... 0, 0\n"
                 "OD crop size ... 0, 0\n"
                 "OD scale size ... 0, 0\n"
                 "OD scaling mode ... Enable\n");
}

TEST_F(ReportsTest, OdFromTheRunningEngine) {
    mCamera.installSettingFiles();
    // Set before the start, while the edits after it reach only the file.
    mCamera.sim({"pref", "set", "6", "scalingMode", "1"});
    mCamera.start({"OD"});
    // The file changes after the engine took it: the report still shows the engine's values,
    // except the scaling mode, which only the file knows while the viewer streams OD.
    mCamera.sim({"pref", "set", "6", "diffImgNum", "3"});
    // Holds all lines but the last, so both expectations below can share it. The image number is
    // the engine's 15, not the 3 just written to the file.
    const std::string before =
        "OD output ... 3\n"
        "OD resolution ... High\n"
        "OD interval ... 4\n"
        "OD different image number ... 15\n"
        "OD alarm period ... -1\n"
        "OD crop left-top ... 0, 0\n"
        "OD crop size ... 0, 0\n"
        "OD scale size ... 160, 120\n";
    expectReport("-O", before + "OD scaling mode ... Enable\n");

    // Changing the file alone changes the last line, with OD still running.
    mCamera.sim({"pref", "set", "6", "scalingMode", "0"});
    expectReport("-O", before + "OD scaling mode ... Disable\n");
}

TEST_F(ReportsTest, ValuesWithoutANamePrintUnknownAndWideNumbersPrintSigned) {
    writeSetting("od", "flags=3\nresolution=3\ninterval=-1\ndiffImgNum=-2\nscalingMode=16\n");
    // Cuts off the first 13 characters, "dfAlarmMtd=0" and its line end, and puts a method without
    // a name in their place.
    writeSetting("ta", "dfAlarmMtd=2\n" + std::string(kTaFile).substr(13));
    // Turns each switch the other way from fdFile and uses an angle without a name. The sizes 40
    // and 320 are exactly this sensor's limits, so no repair interferes.
    writeSetting("fd",
                 "vFlipOn=0\ndeadBandOn=0\nalmMtd=1\nsizeChkMtd=0\nminSize=40\n"
                 "maxSize=320\nfaceTotal=0\nthreshRatio=255\nangle=3\n");
    expectReport("-O",
                 "OD output ... 3\n"
                 "OD resolution ... Unknown\n"
                 "OD interval ... -1\n"
                 "OD different image number ... -2\n"
                 "OD alarm period ... -1\n"
                 "OD crop left-top ... 0, 0\n"
                 "OD crop size ... 0, 0\n"
                 "OD scale size ... 0, 0\n"
                 "OD scaling mode ... Disable\n");
    expectReport("-a", "TA alarm method ... Unknown\n" + std::string(kTaReport).substr(strlen(
                                                             "TA alarm method ... Level Alarm\n")));
    expectReport("-f",
                 "FD vertical flip ... off\n"
                 "FD blind band ... off\n"
                 "FD partial face alarm ... on\n"
                 "FD upper limit of number of faces ... 0\n"
                 "FD threshold ratio ... 255\n"
                 "FD detect angle  ... Unknown\n"
                 "FD size restriction... off\n"
                 "FD minimal size... 40\n"
                 "FD maximum size... 320\n");

    // A negative resolution has no name either. Scaling mode 17 reads as Enable, while 16 above
    // reads as Disable: both are non-zero, so a plain test against zero would not do.
    writeSetting("od", "flags=3\nresolution=-1\ninterval=4\ndiffImgNum=1\nscalingMode=17\n");
    RunResult r = mCamera.ruxactl({"-O"});
    EXPECT_NE(r.out.find("OD resolution ... Unknown\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OD scaling mode ... Enable\n"), std::string::npos) << r.out;
}

TEST_F(ReportsTest, TaFromTheSettingFileAndFromTheRunningEngine) {
    writeSetting("ta", kTaFile);
    expectReport("-a", kTaReport);

    // The engine takes kTaFile at its start, so the later change of dfThresh to 99 must not appear
    // in the report.
    mCamera.start({"TA"});
    mCamera.sim({"pref", "set", "7", "dfThresh", "99"});
    expectReport("-a", kTaReport);
}

TEST_F(ReportsTest, FdFromTheSettingFileAndFromTheRunningEngine) {
    // Both sizes lie within 40 to 320 and in order, so the report shows them without a repair.
    writeSetting("fd", fdFile(50, 300));
    expectReport("-f", fdReport(50, 300));

    mCamera.start({"FD"});
    mCamera.sim({"pref", "set", "8", "faceTotal", "1"});
    expectReport("-f", fdReport(50, 300));
}

// The sizes as written to the file, then the sizes expected both in the report and in the file
// afterwards.
struct RepairCase {
    const char* sensor;
    int minSize;
    int maxSize;
    int shownMin;
    int shownMax;
};

// Not based on ReportsTest, because each case needs a camera with its own sensor, built in the
// test body.
class FdRepairTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(FdRepairTest, SizesOutsideTheSensorsLimitsAreRepairedAndSaved) {
    const RepairCase& c = GetParam();
    SimCamera camera(c.sensor, "1");
    ruxatest::writeFile(camera.settingPath("fd"), fdFile(c.minSize, c.maxSize));

    RunResult r = camera.ruxactl({"-f"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, fdReport(c.shownMin, c.shownMax));
    EXPECT_EQ(camera.pref(8, "minSize"), std::to_string(c.shownMin));
    EXPECT_EQ(camera.pref(8, "maxSize"), std::to_string(c.shownMax));
    // The whole record was saved, with the fixed keys.
    EXPECT_EQ(camera.pref(8, "codec"), "fd");
    // A key the repair has no reason to change must come through the rewrite with its old value.
    EXPECT_EQ(camera.pref(8, "faceTotal"), "12");
}

// A size out of range is replaced by its own limit, not the nearest one: with 40 to 1280, a
// minimum of 2000 becomes 40 and a maximum of 30 becomes 1280. Sizes in range but in the wrong
// order keep the minimum and raise the maximum to it, so 600 and 500 become 600 and 600. The
// limits depend on the sensor: the maximum stops at 320 for RES_SVGA, and the minimum starts at
// 160 for RES_6M.
INSTANTIATE_TEST_SUITE_P(Cases, FdRepairTest,
                         ::testing::Values(RepairCase{"RES_VGA", 30, 2000, 40, 1280},
                                           RepairCase{"RES_VGA", 600, 500, 600, 600},
                                           RepairCase{"RES_VGA", 2000, 30, 40, 1280},
                                           RepairCase{"RES_SVGA", 160, 640, 160, 320},
                                           RepairCase{"RES_6M", 100, 1280, 160, 1280}));

TEST(FdRepair, SizesInRangeAndInOrderLeaveTheFileAlone) {
    SimCamera camera("RES_VGA", "1");
    const std::string path = camera.settingPath("fd");
    // Exactly the two limits for this sensor, which count as in range.
    const std::string text = fdFile(40, 1280);
    ruxatest::writeFile(path, text);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    RunResult r = camera.ruxactl({"-f"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, fdReport(40, 1280));
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(ruxatest::readFile(path), text);
    // Equal text does not prove that nothing was written. A file replaced by a new one would
    // usually show another inode, and one rewritten in place a later modification time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(FdRepair, LiveRecordIsSavedWithTheFilesOwnDeadBandAndNotApplied) {
    SimCamera camera("RES_VGA", "1");
    // Both sizes are out of range when the engine starts, so its live record needs the repair as
    // well.
    ruxatest::writeFile(camera.settingPath("fd"), fdFile(30, 2000));
    camera.start({"FD"});
    // Changed in the file only, as the mask commands do: the engine still has it on.
    camera.sim({"pref", "set", "8", "deadBandOn", "0"});
    camera.sim({"pref", "set", "8", "faceTotal", "5"});

    RunResult r = camera.ruxactl({"-f"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The report says the blind band is on, as in the live record, although the file now has it
    // off.
    EXPECT_EQ(r.out, fdReport(40, 1280));
    EXPECT_EQ(camera.pref(8, "minSize"), "40");
    EXPECT_EQ(camera.pref(8, "maxSize"), "1280");
    // The one value taken from the file when saving. Writing the engine's 1 here would undo a
    // change made by a mask command.
    EXPECT_EQ(camera.pref(8, "deadBandOn"), "0");
    EXPECT_EQ(camera.pref(8, "faceTotal"), "12") << "the rest is the live record";
    // The repair reaches the report and the file only; the running engine keeps the sizes it
    // started with.
    EXPECT_EQ(camera.show("fd.minSize"), "30");
    EXPECT_EQ(camera.show("fd.maxSize"), "2000");
}

TEST_F(ReportsTest, DisOnlyWhileOpen) {
    RunResult r = mCamera.ruxactl({"-D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Get DIS Info error, cannot get DIS state.\n");

    mCamera.installSettingFiles();
    // The values alternate, so a report that swaps two neighbouring switches fails.
    writeSetting("dis",
                 "localmot_det=false\nillumch_det=true\nedge_det=false\n"
                 "motpow_det=true\nfrdiff_det=false\n");
    // Booted and with a complete setting file, but DIS is still closed: unlike the other reports,
    // -D does not fall back to the file.
    mCamera.sim({"boot"});
    r = mCamera.ruxactl({"-D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Get DIS Info error, cannot get DIS state.\n");

    // Opening DIS makes the engine take the switches from the file, which is what the report then
    // shows.
    r = mCamera.ruxactl({"-o"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectReport("-D",
                 "DIS suppress local motion ... off\n"
                 "DIS suppress illuminance change ... on\n"
                 "DIS suppress plain background ... off\n"
                 "DIS suppress slow motion ... on\n"
                 "DIS suppress frame difference ... off\n");
}

TEST_F(ReportsTest, WithNeitherLiveNorSavedStateEachReportFailsInItsOwnWords) {
    // The messages are compared exactly, including the different spelling of "Ta" and "TA" within
    // one line.
    const struct {
        const char* option;
        const char* err;
    } cases[] = {
        {"-O", "Get OD Info error, cannot get OD state.\n"},
        {"-a", "Get Ta Info error, cannot get TA state.\n"},
        {"-f", "Get FD Info error, cannot get FD state.\n"},
    };
    for (const auto& c : cases) {
        RunResult r = mCamera.ruxactl({c.option});
        EXPECT_EQ(r.status, 1) << c.option;
        EXPECT_EQ(r.out, "") << c.option;
        EXPECT_EQ(r.err, c.err);
    }
    // An incomplete file is no saved state either.
    writeSetting("ta", "dfAlarmMtd=0\n");
    // One key out of eleven is not enough: the report is refused as a whole, with no partial
    // output and the same message as for a missing file.
    RunResult r = mCamera.ruxactl({"-a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Get Ta Info error, cannot get TA state.\n");
}

TEST_F(ReportsTest, ReportsRunInTheOrderGivenAndAFailureEndsTheRun) {
    writeSetting("od", kOdFile);
    writeSetting("ta", kTaFile);
    // DIS is closed, so the middle report fails. The output of -a before it stays, and -O is not
    // run although its setting file is complete.
    RunResult r = mCamera.ruxactl({"-a", "-D", "-O"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kTaReport);
    EXPECT_EQ(r.err, "Get DIS Info error, cannot get DIS state.\n");
}

}  // namespace
