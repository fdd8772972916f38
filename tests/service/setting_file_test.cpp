// Setting files: names, built-in defaults, reading with defaults for missing keys, and saving
// with the fixed codec keys and a single commit.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "RuxaApp.h"
#include "RuxaAppTestAccess.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using tolvek::RuxaApp;
using tolvek::RuxaAppTestAccess;

namespace {

using KeyMap = std::map<std::string, std::string>;

// Checks how RuxaApp turns setting files into RuxaState records and back, on a simulated camera. A
// test lays out a function's ini text, calls getSavedRuxaState or saveRuxaState, and compares the
// record, or the keys dumped from the store, with the expected ones; RuxaAppTestAccess reaches the
// default records and the fixed keys. A read starts from the default record and replaces fields
// key by key until one read fails. A save sets the fixed keys, where the function has them, then
// the record's keys, and commits once at the end, so a failure on the way leaves the file as it
// was.
constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
// Both this array and kFileOf are indexed by OD, FD, TA, DIS in that order. The store numbers do
// not rise with the index: FD is store 8 and TA is store 7.
constexpr const char* kStoreOf[] = {"6", "8", "7", "9"};  // by RuxaFunction
constexpr const char* kFileOf[] = {"od", "fd", "ta", "dis"};
// One past the last function, so it must not be used as an index into the two arrays above.
constexpr RuxaFunction kUnknownFunction = static_cast<RuxaFunction>(4);

// A failed call returns this code, so a test can tell a code that was passed on from one that the
// service chose itself.
constexpr retval_t kInjected = RV_IO_ERROR;
const std::string kInjectedText = std::to_string(kInjected);

// A record whose every byte says "not filled", so that a field left alone shows.
RuxaState dirtyRecord() {
    RuxaState state;
    // A 16-bit field left alone then reads 0xA5A5, or 42405, which none of the expected records
    // contains.
    memset(&state, 0xA5, sizeof state);
    return state;
}

// Field by field: the record has padding on a 64-bit build.
void expectOdEq(const RuxaOdState& got, const RuxaOdState& want) {
    EXPECT_EQ(got.output, want.output);
    EXPECT_EQ(got.res, want.res);
    EXPECT_EQ(got.interval, want.interval);
    EXPECT_EQ(got.diffImgNum, want.diffImgNum);
    EXPECT_EQ(got.alarmTimes, want.alarmTimes);
    EXPECT_EQ(got.scalingMode, want.scalingMode);
    // The pairs are walked as one run of 16-bit values starting at doMaxSizeX. The run relies on
    // the eighteen fields standing next to each other in the record, so the count below must
    // follow a change to them.
    const uint16_t* gotSizes = &got.doMaxSizeX;
    const uint16_t* wantSizes = &want.doMaxSizeX;
    for (int i = 0; i < 18; ++i) {  // the nine size, crop and scale pairs
        EXPECT_EQ(gotSizes[i], wantSizes[i]) << "pair field " << i;
    }
    EXPECT_EQ(got.vmfAddr, want.vmfAddr);
    EXPECT_EQ(got.vmfSize, want.vmfSize);
    EXPECT_EQ(got.maskAddr, want.maskAddr);
    EXPECT_EQ(got.maskSize, want.maskSize);
    EXPECT_EQ(got.detAddr, want.detAddr);
    EXPECT_EQ(got.detSize, want.detSize);
}

// Fixture: a camera at 30 fps (minimal OD interval 2) with a 1080p sensor; the service is made
// on demand, after the test has laid out its setting files.
class SettingFileTest : public ::testing::Test {
  protected:
    // Created at the first call and kept for the rest of the test. Settings that the service reads
    // once per object, such as the file names, must be in place before that call or need a second
    // RuxaApp.
    RuxaApp& app() {
        if (!mApp) {
            mApp.reset(new RuxaApp);
        }
        return *mApp;
    }
    // Writes the text straight into the simulated file system, so a test can have missing keys or
    // values that are not numbers. It uses the default file name and replaces the whole file.
    void writeSetting(RuxaFunction func, const std::string& text) {
        ruxatest::writeFile(
            mCamera.root().local(std::string(kSettingDir) + kFileOf[func] + "_stream_1.ini"), text);
    }
    std::string settingText(RuxaFunction func) { return mCamera.settingFile(kFileOf[func]); }
    // Every key of a function's setting file as committed.
    KeyMap dump(RuxaFunction func) {
        KeyMap keys;
        // Asks the simulator instead of the service, so a save is judged without relying on the
        // service's own reading.
        const std::string text = mCamera.sim({"pref", "dump", kStoreOf[func]}).out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t eol = text.find('\n', pos);
            // Each line must end with a newline, as the next search starts at eol + 1. For
            // "codec=od\ninterval=5\n" the first line ends at 8 and the second starts at 9.
            const std::string line = text.substr(pos, eol - pos);
            const size_t eq = line.find('=');
            // Split at the first equals sign, so a value may contain others.
            keys[line.substr(0, eq)] = line.substr(eq + 1);
            pos = eol + 1;
        }
        return keys;
    }
    // The name may be narrowed with a store and a key, as in "Preference_GetInt:6:interval"; other
    // keys then still work.
    void fail(const std::string& call) { mCamera.sim({"fail", call, kInjectedText}); }

    // Declared before the service, so the camera exists first and is destroyed last.
    SimCamera mCamera{"RES_1080P", "1"};
    std::unique_ptr<RuxaApp> mApp;
};

TEST_F(SettingFileTest, FileNamesComeFromTheConfigurationOrTheDefaults) {
    EXPECT_STREQ(app().getRuxaSettingFile(OD).c_str(), "od_stream_1.ini");
    EXPECT_STREQ(app().getRuxaSettingFile(FD).c_str(), "fd_stream_1.ini");
    EXPECT_STREQ(app().getRuxaSettingFile(TA).c_str(), "ta_stream_1.ini");
    EXPECT_STREQ(app().getRuxaSettingFile(DIS).c_str(), "dis_stream_1.ini");
    EXPECT_STREQ(app().getRuxaSettingFile(kUnknownFunction).c_str(), "");

    // The configuration is read once per service object.
    mCamera.sim({"pref", "set", "10", "custom.ruxa.setting.dis", "dis_other.ini"});
    // A second object is needed because the one from app() has already taken its names. Replacing
    // the DIS name leaves the TA name at its default.
    RuxaApp configured;
    EXPECT_STREQ(configured.getRuxaSettingFile(DIS).c_str(), "dis_other.ini");
    EXPECT_STREQ(configured.getRuxaSettingFile(TA).c_str(), "ta_stream_1.ini");
}

TEST_F(SettingFileTest, DefaultRecords) {
    RuxaState od = dirtyRecord();
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), OD, od), RV_OK);
    // Value-initialized, so the fields not set below, the sizes and addresses among them, are
    // expected to be zero.
    RuxaOdState odWant{};
    odWant.output = OD_OUTPUT_DO_SO;
    odWant.res = RUXA_RES_HI;
    odWant.interval = 2;  // the smallest the frame rate allows
    odWant.diffImgNum = 15;
    // The alarm period has no key in the file, so this value also comes back from each read of a
    // saved OD record.
    odWant.alarmTimes = 0xFFFFFFFFu;
    EXPECT_EQ(od.func, OD);
    // Also the size, crop and scale pairs carry nothing of the caller's record.
    expectOdEq(od.od, odWant);

    RuxaState fd = dirtyRecord();
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), FD, fd), RV_OK);
    EXPECT_EQ(fd.func, FD);
    EXPECT_FALSE(fd.fd.verticalFlip);
    EXPECT_TRUE(fd.fd.blindBandOn);
    EXPECT_FALSE(fd.fd.alarmPartialDetection);
    EXPECT_FALSE(fd.fd.enableSizeRestrict);
    EXPECT_EQ(fd.fd.minSize, 160u);
    EXPECT_EQ(fd.fd.maxSize, 320u);
    EXPECT_EQ(fd.fd.numFaceUpperLimiter, 32u);
    EXPECT_EQ(fd.fd.threshRatio, 29);
    EXPECT_EQ(fd.fd.angle, ZERO_DEGREE);
    EXPECT_EQ(fd.fd.deadBandAddr, nullptr);
    EXPECT_EQ(fd.fd.deadBandSize, 0u);
    EXPECT_EQ(fd.fd.windAddr, nullptr);
    EXPECT_EQ(fd.fd.windSize, 0u);

    RuxaState ta = dirtyRecord();
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), TA, ta), RV_OK);
    const RuxaTaState taWant = {RUXA_TA_TRIGGER_ALARM, 100, 50, 30, 10, 10, 40, 5, 50, 5, 100};
    EXPECT_EQ(ta.func, TA);
    // Compared as raw bytes, so the whole record counts, and a field added to it is covered
    // without a new line here.
    EXPECT_EQ(memcmp(&ta.ta, &taWant, sizeof taWant), 0);

    RuxaState dis = dirtyRecord();
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), DIS, dis), RV_OK);
    const RuxaDisSuppressionState disWant = {true, true, true, true, true};
    EXPECT_EQ(dis.func, DIS);
    EXPECT_EQ(memcmp(&dis.dis.suppress, &disWant, sizeof disWant), 0);

    RuxaState unknown = dirtyRecord();
    EXPECT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), kUnknownFunction, unknown),
              RV_INVALID_PARAM);
    // The function is written into the record even when it is refused; the dirty bytes would show
    // otherwise.
    EXPECT_EQ(unknown.func, kUnknownFunction);
}

TEST_F(SettingFileTest, DefaultOdIntervalFollowsTheFrameRate) {
    // The frame rate is changed before app() creates the service. The default interval then
    // becomes 4, the same minimum that the setter enforces.
    mCamera.sim({"fps", "16"});
    RuxaState od{};
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), OD, od), RV_OK);
    EXPECT_EQ(od.od.interval, 4u);
}

TEST_F(SettingFileTest, ReadsCompleteFilesWithTheirConversions) {
    // doMaxSizeX=7 is there to be ignored: the sizes are computed when saving and are not read
    // back.
    writeSetting(OD,
                 "flags=5\nresolution=1\ninterval=6\ndiffImgNum=9\nscalingMode=1\n"
                 "doMaxSizeX=7\n");
    // The numbers 11 to 20 are all different, so two swapped keys would show in the comparison.
    writeSetting(TA,
                 "dfAlarmMtd=0\ndfAlarmTime=11\ngcRegionSens=12\ngcAreaRate=13\n"
                 "gcWaitTime=14\ngcAlarmShape=15\ndfThresh=16\ndfPixelRate=17\n"
                 "dfAreaRate=18\ndfRepeatTh=19\ndfAlarmShape=20\n");
    // Any non-zero flag is on; the threshold ratio keeps its low 8 bits.
    writeSetting(FD,
                 "vFlipOn=5\ndeadBandOn=0\nalmMtd=1\nsizeChkMtd=-1\nminSize=50\n"
                 "maxSize=600\nfaceTotal=7\nthreshRatio=456\nangle=2\n");
    // Mixes the words true and false with 1 and 0, since both spellings must be read as flags.
    writeSetting(DIS,
                 "localmot_det=false\nillumch_det=true\nedge_det=0\nmotpow_det=1\n"
                 "frdiff_det=false\n");

    RuxaState od = dirtyRecord();
    ASSERT_EQ(app().getSavedRuxaState(OD, od), RV_OK);
    EXPECT_EQ(od.func, OD);
    EXPECT_EQ(od.od.output, OD_OUTPUT_DO_WITH_ALARM);
    EXPECT_EQ(od.od.res, RUXA_RES_MIDDLE);
    EXPECT_EQ(od.od.interval, 6u);
    EXPECT_EQ(od.od.diffImgNum, 9u);
    EXPECT_EQ(od.od.scalingMode, 1u);
    EXPECT_EQ(od.od.alarmTimes, 0xFFFFFFFFu);
    EXPECT_EQ(od.od.doMaxSizeX, 0) << "never read back";

    RuxaState ta = dirtyRecord();
    ASSERT_EQ(app().getSavedRuxaState(TA, ta), RV_OK);
    const RuxaTaState taWant = {RUXA_TA_LEVEL_ALARM, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(memcmp(&ta.ta, &taWant, sizeof taWant), 0);

    RuxaState fd = dirtyRecord();
    ASSERT_EQ(app().getSavedRuxaState(FD, fd), RV_OK);
    EXPECT_TRUE(fd.fd.verticalFlip);
    EXPECT_FALSE(fd.fd.blindBandOn);
    EXPECT_TRUE(fd.fd.alarmPartialDetection);
    EXPECT_TRUE(fd.fd.enableSizeRestrict);
    EXPECT_EQ(fd.fd.minSize, 50u);
    EXPECT_EQ(fd.fd.maxSize, 600u);
    EXPECT_EQ(fd.fd.numFaceUpperLimiter, 7u);
    EXPECT_EQ(fd.fd.threshRatio, 200);  // 0x1C8: every bit of the low byte counts
    EXPECT_EQ(fd.fd.angle, PLUS_90_DEGREE);

    RuxaState dis = dirtyRecord();
    ASSERT_EQ(app().getSavedRuxaState(DIS, dis), RV_OK);
    const RuxaDisSuppressionState disWant = {false, true, false, true, false};
    EXPECT_EQ(memcmp(&dis.dis.suppress, &disWant, sizeof disWant), 0);
}

TEST_F(SettingFileTest, MissingFileGivesTheDefaultRecordAndTheReadsCode) {
    // The defaults are fetched from the service itself, so this test pins the fallback and not the
    // default values.
    RuxaState want{};
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), OD, want), RV_OK);
    RuxaState od = dirtyRecord();
    // The code is negative although the record is completely filled. A caller that needs saved
    // values must look at the code, as the record alone does not tell.
    const retval_t result = app().getSavedRuxaState(OD, od);
    EXPECT_LT(result, 0);
    EXPECT_EQ(od.func, OD);
    expectOdEq(od.od, want.od);
}

TEST_F(SettingFileTest, ReadingStopsAtTheFirstMissingKey) {
    // OD: diffImgNum missing; scalingMode is in the file but comes after it.
    writeSetting(OD, "flags=1\nresolution=0\ninterval=7\nscalingMode=1\n");
    // The first three fields come from the file. The read of diffImgNum fails, so it keeps 15, and
    // scalingMode keeps 0 although the file says 1.
    RuxaState od = dirtyRecord();
    EXPECT_LT(app().getSavedRuxaState(OD, od), 0);
    EXPECT_EQ(od.od.output, OD_OUTPUT_DO);
    EXPECT_EQ(od.od.res, RUXA_RES_LOW);
    EXPECT_EQ(od.od.interval, 7u);
    EXPECT_EQ(od.od.diffImgNum, 15u);
    EXPECT_EQ(od.od.scalingMode, 0u);
    EXPECT_EQ(od.od.alarmTimes, 0xFFFFFFFFu);

    // TA: read in its own order, which is not the order the keys are written in.
    writeSetting(TA, "dfAlarmMtd=0\ndfAlarmTime=99\ngcAreaRate=1\ndfThresh=2\n");
    RuxaState ta = dirtyRecord();
    EXPECT_LT(app().getSavedRuxaState(TA, ta), 0);
    // Only the method and the time come from the file. The missing gcRegionSens ends the reading,
    // so gcAreaRate stays 30 instead of 1 and dfThresh stays 40 instead of 2.
    const RuxaTaState taWant = {RUXA_TA_LEVEL_ALARM, 99, 50, 30, 10, 10, 40, 5, 50, 5, 100};
    EXPECT_EQ(memcmp(&ta.ta, &taWant, sizeof taWant), 0);

    // A value that is not a number is a failed read too.
    writeSetting(FD,
                 "vFlipOn=1\ndeadBandOn=0\nalmMtd=1\nsizeChkMtd=1\nminSize=big\n"
                 "maxSize=600\nfaceTotal=7\nthreshRatio=3\nangle=2\n");
    // The four flags are read before minSize=big ends the reading. The valid maxSize=600 after it
    // is not used, so both sizes stay at their defaults of 160 and 320.
    RuxaState fd = dirtyRecord();
    EXPECT_LT(app().getSavedRuxaState(FD, fd), 0);
    EXPECT_TRUE(fd.fd.verticalFlip);
    EXPECT_FALSE(fd.fd.blindBandOn);
    EXPECT_TRUE(fd.fd.alarmPartialDetection);
    EXPECT_TRUE(fd.fd.enableSizeRestrict);
    EXPECT_EQ(fd.fd.minSize, 160u);
    EXPECT_EQ(fd.fd.maxSize, 320u);
    EXPECT_EQ(fd.fd.numFaceUpperLimiter, 32u);
    EXPECT_EQ(fd.fd.threshRatio, 29);
    EXPECT_EQ(fd.fd.angle, ZERO_DEGREE);

    writeSetting(DIS, "localmot_det=false\nillumch_det=false\nmotpow_det=false\n");
    RuxaState dis = dirtyRecord();
    EXPECT_LT(app().getSavedRuxaState(DIS, dis), 0);
    // edge_det is missing, so motpow_det stays true although the file says false: it is read after
    // the gap.
    const RuxaDisSuppressionState disWant = {false, false, true, true, true};
    EXPECT_EQ(memcmp(&dis.dis.suppress, &disWant, sizeof disWant), 0);
}

TEST_F(SettingFileTest, AFailedReadPassesItsOwnCodeOn) {
    writeSetting(OD, "flags=1\nresolution=0\ninterval=7\ndiffImgNum=3\nscalingMode=1\n");
    // Only this one key fails. The resolution read before it is kept, while the interval falls
    // back to 2 and diffImgNum to 15, not the 3 in the file.
    fail("Preference_GetInt:6:interval");
    RuxaState od = dirtyRecord();
    // The exact code is expected here, not just a negative one: the read's code must not be
    // replaced on the way out.
    EXPECT_EQ(app().getSavedRuxaState(OD, od), kInjected);
    EXPECT_EQ(od.od.res, RUXA_RES_LOW);
    EXPECT_EQ(od.od.interval, 2u);
    EXPECT_EQ(od.od.diffImgNum, 15u);
}

TEST_F(SettingFileTest, UnknownFunctionIsRefused) {
    RuxaState state = dirtyRecord();
    EXPECT_EQ(app().getSavedRuxaState(kUnknownFunction, state), RV_INVALID_PARAM);
    EXPECT_EQ(state.func, kUnknownFunction);
    // Set again so that the save is tested with an unknown function whatever the read above left
    // in the record.
    state.func = kUnknownFunction;
    EXPECT_EQ(app().saveRuxaState(state), RV_INVALID_PARAM);
    EXPECT_EQ(RuxaAppTestAccess::saveDefaultRuxaData(app(), kUnknownFunction), RV_INVALID_PARAM);
}

TEST_F(SettingFileTest, SavesOdWithFixedKeysAndTheLimitationsSizes) {
    RuxaState state{};
    state.func = OD;
    state.od.output = OD_OUTPUT_SO;
    state.od.res = RUXA_RES_LOW;
    state.od.interval = 5;
    state.od.diffImgNum = 8;
    state.od.alarmTimes = 10;
    // Low resolution with scaling on tells the two size rules apart: 160 by 90 can only come from
    // scaling, as low resolution alone gives 40 by 22 here.
    state.od.scalingMode = 1;
    // A size that must not reach the file: the save computes its own. It must also still be 7 in
    // the caller's record afterwards.
    state.od.doMaxSizeX = 7;
    const RuxaState before = state;
    ASSERT_EQ(app().saveRuxaState(state), RV_OK);
    expectOdEq(state.od, before.od);  // the caller's record is kept

    // Scaling on: the sizes of the high-resolution 16:9 picture. The alarm period has no key;
    // scalingMode ends with the record's value, not the fixed 0.
    const KeyMap want = {
        {"codec", "od"},          {"targetBitrate", "4000000"},
        {"notifyDetectNum", "1"}, {"notifyCtrl", "0"},
        {"dataMode", "0"},        {"scalingMode", "1"},
        {"doMaxObjNum", "72"},    {"doSubTh", "15"},
        {"doMinSizeX", "2"},      {"doMinSizeY", "2"},
        {"soMaxObjNum", "72"},    {"soThTime", "10000"},
        {"soMinSizeX", "2"},      {"soMinSizeY", "2"},
        {"flags", "2"},           {"resolution", "0"},
        {"doMaxSizeX", "160"},    {"doMaxSizeY", "90"},
        {"soMaxSizeX", "160"},    {"soMaxSizeY", "90"},
        {"interval", "5"},        {"diffImgNum", "8"},
    };
    // The whole map is compared, so an unexpected extra key, such as one for the alarm period,
    // fails as well.
    EXPECT_EQ(dump(OD), want);

    // Reading back shows what a save loses: the alarm period of 10 returns as the default, while
    // interval and scaling mode survive.
    RuxaState back = dirtyRecord();
    ASSERT_EQ(app().getSavedRuxaState(OD, back), RV_OK);
    EXPECT_EQ(back.od.alarmTimes, 0xFFFFFFFFu);
    EXPECT_EQ(back.od.interval, 5u);
    EXPECT_EQ(back.od.scalingMode, 1u);
}

TEST_F(SettingFileTest, SavesOdSizesOfTheResolutionWhenScalingIsNotExactlyOn) {
    RuxaState state{};
    state.func = OD;
    state.od.res = RUXA_RES_LOW;
    state.od.interval = 2;
    // Only the value 1 counts as scaling on. With 17 the sizes follow the low resolution, 40 by
    // 22, yet 17 itself is saved unchanged.
    state.od.scalingMode = 17;
    state.od.doMaxSizeX = 7;
    ASSERT_EQ(app().saveRuxaState(state), RV_OK);
    EXPECT_EQ(mCamera.pref(6, "doMaxSizeX"), "40");
    EXPECT_EQ(mCamera.pref(6, "doMaxSizeY"), "22");
    EXPECT_EQ(mCamera.pref(6, "scalingMode"), "17");
}

TEST_F(SettingFileTest, SavesTaFdAndDis) {
    // Keys another part of the tool keeps in the same file stay.
    writeSetting(FD,
                 "vFlipOn=5\ndeadBandOn=1\nalmMtd=0\nsizeChkMtd=0\nminSize=50\n"
                 "maxSize=600\nfaceTotal=7\nthreshRatio=300\nangle=1\nwindFile=w.dat\n");
    // The record comes from the file, so the save also shows the conversions: vFlipOn=5 becomes 1,
    // and threshRatio=300, or 0x12C, keeps its low byte 0x2C and is written as 44.
    RuxaState fd{};
    ASSERT_EQ(app().getSavedRuxaState(FD, fd), RV_OK);
    // The one real change in the record, seen below as sizeChkMtd going from 0 to 1.
    fd.fd.enableSizeRestrict = true;
    ASSERT_EQ(app().saveRuxaState(fd), RV_OK);
    const KeyMap fdWant = {
        {"codec", "fd"},          {"targetBitrate", "4000000"},
        {"notifyDetectNum", "1"}, {"notifyCtrl", "0"},
        {"angleMtd", "0"},        {"windSwitch", "1"},
        {"vFlipOn", "1"},         {"deadBandOn", "1"},
        {"almMtd", "0"},          {"sizeChkMtd", "1"},
        {"minSize", "50"},        {"maxSize", "600"},
        {"faceTotal", "7"},       {"threshRatio", "44"},
        {"angle", "1"},           {"windFile", "w.dat"},
    };
    EXPECT_EQ(dump(FD), fdWant);

    RuxaState ta{};
    ta.func = TA;
    // Values 21 to 30 in field order, each different, so a value saved under the wrong key would
    // show.
    ta.ta = {RUXA_TA_LEVEL_ALARM, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
    ASSERT_EQ(app().saveRuxaState(ta), RV_OK);
    const KeyMap taWant = {
        {"codec", "ta"},       {"targetBitrate", "4000000"}, {"notifyDetectNum", "1"},
        {"notifyCtrl", "0"},   {"gcRegionSens", "22"},       {"gcAreaRate", "23"},
        {"gcWaitTime", "24"},  {"gcAlarmShape", "25"},       {"dfAlarmMtd", "0"},
        {"dfAlarmTime", "21"}, {"dfThresh", "26"},           {"dfPixelRate", "27"},
        {"dfAreaRate", "28"},  {"dfRepeatTh", "29"},         {"dfAlarmShape", "30"},
    };
    EXPECT_EQ(dump(TA), taWant);

    RuxaState dis{};
    dis.func = DIS;
    ASSERT_EQ(app().saveRuxaState(dis), RV_OK);
    // DIS has no fixed keys such as codec or targetBitrate: its five flags are the whole file.
    const KeyMap disWant = {{"localmot_det", "false"},
                            {"illumch_det", "false"},
                            {"edge_det", "false"},
                            {"motpow_det", "false"},
                            {"frdiff_det", "false"}};
    EXPECT_EQ(dump(DIS), disWant);
}

// A saved record of every function, and the setting file as it was before.
struct FailedSave {
    const char* what;
    // A call name for fail(), narrowed by store and key where the case needs one particular step.
    const char* fault;  // injected platform failure, or null
    // Kept apart from the fault because it changes the state of the camera instead of making one
    // call fail.
    bool sensorGone;
    RuxaFunction func;
};

class FailedSaveTest : public SettingFileTest, public ::testing::WithParamInterface<FailedSave> {};

TEST_P(FailedSaveTest, CommitsNothing) {
    const FailedSave& c = GetParam();
    // Indexed by RuxaFunction, so the texts must stay in the order OD, FD, TA, DIS. TA and DIS
    // need only one key, as the file serves just for the comparison.
    const char* files[] = {"flags=1\nresolution=0\ninterval=7\ndiffImgNum=3\nscalingMode=0\n",
                           ("vFlipOn=0\ndeadBandOn=1\nalmMtd=0\nsizeChkMtd=0\nminSize=50\n"
                            "maxSize=600\nfaceTotal=7\nthreshRatio=3\nangle=1\n"),
                           "dfAlarmMtd=0\n", "localmot_det=true\n"};
    writeSetting(c.func, files[c.func]);
    const std::string before = settingText(c.func);

    RuxaState state{};
    // Fetched before the fault is set, so that the fault can only strike the save and the record
    // itself is valid.
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), c.func, state), RV_OK);
    if (c.fault != nullptr) {
        fail(c.fault);
    }
    if (c.sensorGone) {
        mCamera.sim({"sensor", "none"});
    }
    // Every cause comes out as the same code, so a caller cannot tell a missing sensor from a
    // failed commit.
    EXPECT_EQ(app().saveRuxaState(state), RV_UNKNOWN) << c.what;
    EXPECT_EQ(settingText(c.func), before) << c.what;
}

// The cases stop the save at different points, from the sensor needed for the OD sizes, through
// the codec text, a fixed key and a record key, to the commit. Keys already set by then must not
// reach the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSaveTest,
    ::testing::Values(FailedSave{"sensor unreadable", nullptr, true, OD},
                      FailedSave{"codec text", "StrCreate", false, TA},
                      FailedSave{"fixed key", "Preference_SetInt:6:soThTime", false, OD},
                      FailedSave{"record key", "Preference_SetInt:8:maxSize", false, FD},
                      FailedSave{"dis key", "Preference_SetBool:9:frdiff_det", false, DIS},
                      FailedSave{"commit", "Preference_Commit:7", false, TA}));

TEST_F(SettingFileTest, OdRecordWithAnIntervalOutOfRangeIsNotSaved) {
    RuxaState state{};
    ASSERT_EQ(RuxaAppTestAccess::getDefaultRuxaState(app(), OD, state), RV_OK);
    // 9 is one above the highest interval, 8; the rest of the record is the valid default. No file
    // was laid out, so its absence afterwards proves that nothing was committed.
    state.od.interval = 9;
    EXPECT_EQ(app().saveRuxaState(state), RV_UNKNOWN);
    EXPECT_FALSE(ruxatest::exists(mCamera.settingPath("od")));
}

TEST_F(SettingFileTest, FixedKeysAloneAreNotCommitted) {
    for (RuxaFunction func : {OD, FD, TA, DIS}) {
        // The call succeeds but only sets the keys. The commit belongs to the full save, so the
        // loop below must find no file.
        EXPECT_EQ(RuxaAppTestAccess::saveDefaultRuxaData(app(), func), RV_OK);
    }
    for (const char* file : kFileOf) {
        EXPECT_FALSE(ruxatest::exists(mCamera.settingPath(file))) << file;
    }
    fail("StrCreate");
    // The code differs from the injected one: a failed text creation is reported as
    // RV_OUT_OF_MEMORY.
    EXPECT_EQ(RuxaAppTestAccess::saveDefaultRuxaData(app(), FD), RV_OUT_OF_MEMORY);
    EXPECT_EQ(RuxaAppTestAccess::saveDefaultRuxaData(app(), DIS), RV_OK) << "needs no text";
    // The text failure is still in force, but DIS creates no text, so this key is the only thing
    // that can fail, and its own code is passed on.
    fail("Preference_SetBool:9:edge_det");
    EXPECT_EQ(RuxaAppTestAccess::saveDefaultRuxaData(app(), DIS), RV_IO_ERROR);
}

}  // namespace
