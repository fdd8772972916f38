// A live record that cannot be read. The engine answers a read of a function that is not open
// with some non-zero code, promising no particular one: every failed read means the function does
// not run, and sends the setters, the mask choice and the reports to the setting file. Its mask
// files are never read; a change is saved whatever they hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "RuxaApp.h"
#include "RuxaAppMain.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using ruxatest::writeFile;
using tolvek::RuxaApp;
using tolvek::ruxaSetterOption;
using tolvek::String;

namespace {

constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";

class ClosedAnswerTest : public ::testing::TestWithParam<const char*> {};

// The simulator's default, the code a camera's engine was seen to give, and a positive one.
INSTANTIATE_TEST_SUITE_P(Codes, ClosedAnswerTest,
                         ::testing::Values("0xF80000F7", "0xF80000EC", "1"));

TEST_P(ClosedAnswerTest, ClosedFunctionsChangeOnlyTheirSettingFiles) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"boot"});
    cam.sim({"closed-answer", GetParam()});
    const std::string engine = cam.sim({"show"}).out;

    RuxaApp app;
    String retInfo;
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_INTERVAL, 6, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_TA_GCREGIONSENS, 7, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_TA_ALARMPERIOD, 8, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_FD_MAXSIZE, 400, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_SCALINGMODE, 1, retInfo), RV_OK);
    const std::string vmf = std::string(kMaskDir) + "vvmf_sample.dat";
    EXPECT_EQ(app.setRuxaMaskFile(VVMF, String(vmf.c_str())), RV_OK);
    EXPECT_STREQ(retInfo.c_str(), "");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(6, "scalingMode"), "1");
    EXPECT_EQ(cam.pref(6, "vmfDataFile"), vmf);
    EXPECT_EQ(cam.pref(7, "gcRegionSens"), "7");
    EXPECT_EQ(cam.pref(7, "dfAlarmTime"), "8");
    EXPECT_EQ(cam.pref(8, "maxSize"), "400");

    // What needs a running function says so, whatever the code.
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_ALARMTIMES, 5, retInfo),
              RV_NOT_INITIALIZED);
    EXPECT_STREQ(retInfo.c_str(), " error, get OD state fail.");
    EXPECT_EQ(app.enableDisSuppressState(RuxaDisSuppressionState{}), RV_NOT_INITIALIZED);
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

// A mask file whose header names the kind but whose data area is longer than the engine takes:
// listed, and choosable, but never loadable.
std::string tooLongMask(const char* code) {
    return std::string(code) + std::string(80, '\0') + std::string("\x84\x03\0\0", 4) +
           std::string(40, '\0') + std::string(900, 'm');
}

// The engine did not report the function's record, whatever its code: the setting file is all
// there is. A mask choice is recorded whatever else the file holds, and the function's chosen
// mask files are never read, so one that cannot be loaded, or is gone, blocks nothing.
class StoppedFunction : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Codes, StoppedFunction,
                         ::testing::Values("0xF80000F7", "0xF80000EC", "0xF80000F3"));

TEST_P(StoppedFunction, MaskChoicesAreRecordedAndMaskFilesNeverRead) {
    {
        // The coprocessor booted by the camera's start-up script: no setting file has a record
        // key yet.
        SimCamera cam;
        cam.sim({"boot"});
        cam.sim({"closed-answer", GetParam()});
        RuxaApp app;
        const struct {
            RuxaMaskType type;
            const char* file;
            int store;
            const char* key;
        } choices[] = {
            {VMSK_MASK, "vmsk_sample.dat", 6, "maskDataFile"},
            {VMSK_DETECT, "vmsk_sample.dat", 6, "detDataFile"},
            {VVMF, "vvmf_sample.dat", 6, "vmfDataFile"},
            {VDED, "vded_sample.dat", 8, "deadbandFile"},
            {VWND, "vwnd_sample.dat", 8, "windFile"},
        };
        for (const auto& c : choices) {
            const std::string path = std::string(kMaskDir) + c.file;
            EXPECT_EQ(app.setRuxaMaskFile(c.type, String(path.c_str())), RV_OK) << c.key;
            EXPECT_EQ(cam.pref(c.store, c.key), path);
        }
    }
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"boot"});
    cam.sim({"closed-answer", GetParam()});
    writeFile(cam.root().local(std::string(kMaskDir) + "long.dat"), tooLongMask("VMSK"));
    writeFile(cam.root().local(std::string(kMaskDir) + "longded.dat"), tooLongMask("VDED"));
    writeFile(cam.root().local(std::string(kMaskDir) + "gone.dat"), tooLongMask("VVMF"));
    const std::string engine = cam.sim({"show"}).out;
    RuxaApp app;
    const std::string mask = std::string(kMaskDir) + "long.dat";
    const std::string ded = std::string(kMaskDir) + "longded.dat";
    const std::string gone = std::string(kMaskDir) + "gone.dat";
    EXPECT_EQ(app.setRuxaMaskFile(VMSK_MASK, String(mask.c_str())), RV_OK);
    EXPECT_EQ(app.setRuxaMaskFile(VDED, String(ded.c_str())), RV_OK);
    EXPECT_EQ(app.setRuxaMaskFile(VVMF, String(gone.c_str())), RV_OK);
    ASSERT_EQ(unlink(cam.root().local(gone).c_str()), 0);

    String retInfo;
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_INTERVAL, 6, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_RES, RUXA_RES_LOW, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_FD_VFLIP, 1, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_FD_MAXSIZE, 500, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_OUTPUT, 5, retInfo), RV_OK);
    EXPECT_STREQ(retInfo.c_str(), "");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(6, "resolution"), "0");
    EXPECT_EQ(cam.pref(6, "flags"), "5");
    EXPECT_EQ(cam.pref(8, "vFlipOn"), "1");
    EXPECT_EQ(cam.pref(8, "maxSize"), "500");
    // Another file in place of the one that is gone.
    const std::string vmf = std::string(kMaskDir) + "vvmf_sample.dat";
    EXPECT_EQ(app.setRuxaMaskFile(VVMF, String(vmf.c_str())), RV_OK);
    EXPECT_EQ(cam.pref(6, "vmfDataFile"), vmf);
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

// OD and FD running with mask data in every slot, then their live reads fail. A failed read
// means the function does not run: the setters change the saved record and hand it to the
// engine, which takes it as it does run; it then gets the data of its chosen mask files again.
// A mask choice is recorded and nothing is loaded.
class FailedLiveRead : public ::testing::Test {
  protected:
    void SetUp() override {
        cam.installSettingFiles();
        cam.sim({"pref", "set", "6", "maskDataFile", mask("vmsk_sample.dat")});
        cam.sim({"pref", "set", "6", "vmfDataFile", mask("vvmf_sample.dat")});
        cam.sim({"pref", "set", "8", "deadbandFile", mask("vded_sample.dat")});
        cam.sim({"pref", "set", "8", "windFile", mask("vwnd_sample.dat")});
        cam.start({"OD", "FD"});
        cam.sim({"fail", "Ruxa_GetState", "0xF80000F3"});
    }
    static std::string mask(const std::string& name) { return kMaskDir + name; }
    std::string maskSizes() {
        std::string out;
        for (const char* f :
             {"od.maskSize", "od.detSize", "od.vmfSize", "fd.deadBandSize", "fd.windSize"}) {
            out += cam.show(f) + " ";
        }
        return out;
    }
    SimCamera cam;
};

TEST_F(FailedLiveRead, RunningFunctionsKeepTheirMaskData) {
    const std::string sizes = maskSizes();
    ASSERT_EQ(sizes, "64 64 64 64 64 ");
    RuxaApp app;
    String retInfo;
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_INTERVAL, 6, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_FD_THRESHRATIO, 30, retInfo), RV_OK);
    EXPECT_STREQ(retInfo.c_str(), "");
    EXPECT_EQ(cam.show("od.interval"), "6");
    EXPECT_EQ(cam.show("fd.threshRatio"), "30");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(8, "threshRatio"), "30");
    EXPECT_EQ(maskSizes(), sizes);

    // A mask choice is recorded; the engine, which did not report a record, is not given it.
    writeFile(cam.root().local(mask("small.dat")), std::string("VMSK") + std::string(80, '\0') +
                                                       std::string("\x08\0\0\0", 4) +
                                                       std::string(40, '\0') + "12345678");
    EXPECT_EQ(app.setRuxaMaskFile(VMSK_MASK, String(mask("small.dat").c_str())), RV_OK);
    EXPECT_EQ(cam.pref(6, "maskDataFile"), mask("small.dat"));
    EXPECT_EQ(maskSizes(), sizes);
}

TEST_F(FailedLiveRead, ChosenFilesThatCannotBeReadBlockNoChange) {
    // A chosen file that went bad since the function started: the change is made all the same,
    // as for a function that does not run.
    writeFile(cam.root().local(mask("vvmf_sample.dat")), "VVMF short");
    writeFile(cam.root().local(mask("vwnd_sample.dat")), "VWND short");

    RuxaApp app;
    String retInfo;
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_OD_INTERVAL, 6, retInfo), RV_OK);
    EXPECT_EQ(ruxaSetterOption(app, tolvek::RUXA_SET_FD_VFLIP, 1, retInfo), RV_OK);
    EXPECT_STREQ(retInfo.c_str(), "");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(8, "vFlipOn"), "1");
    EXPECT_EQ(cam.show("od.interval"), "6");
    EXPECT_EQ(cam.show("fd.verticalFlip"), "1");

    const std::string engine = cam.sim({"show"}).out;
    EXPECT_EQ(app.setRuxaMaskFile(VMSK_DETECT, String(mask("vmsk_sample.dat").c_str())), RV_OK);
    EXPECT_EQ(cam.pref(6, "detDataFile"), mask("vmsk_sample.dat"));
    cam.sim({"fail", "clear"});
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

}  // namespace
