// A live record that cannot be read. The engine answers a read of a function that is not open
// with some non-zero code, promising no particular one: every failed read sends the setters, the
// mask choice and the reports to the setting file. A function that runs but failed to report
// must then still end with the data of its chosen mask files, or nothing changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "RuxaApp.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using ruxatest::writeFile;
using tolvek::RuxaApp;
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
    EXPECT_EQ(app.setOdInterval(6, retInfo), RV_OK);
    EXPECT_EQ(app.setTaGcSensitivity(7, retInfo), RV_OK);
    EXPECT_EQ(app.setTaAlarmPeriod(8, retInfo), RV_OK);
    EXPECT_EQ(app.setFdSizeUpperLimit(400, retInfo), RV_OK);
    EXPECT_EQ(app.setOdScalingMode(1, retInfo), RV_OK);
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
    EXPECT_EQ(app.setOdAlarmTimes(5, retInfo), RV_NOT_INITIALIZED);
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

// The engine said the function is not open (RV_NOT_INITIALIZED): its setting file is all there
// is. A mask choice is recorded whatever else the file holds, and the function's chosen mask
// files are never read, so one that cannot be loaded blocks nothing.
TEST(StoppedFunction, MaskChoicesAreRecordedAndMaskFilesNeverRead) {
    {
        // The coprocessor booted by the camera's start-up script: no setting file has a record
        // key yet.
        SimCamera cam;
        cam.sim({"boot"});
        cam.sim({"closed-answer", "0xF80000F7"});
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
    cam.sim({"closed-answer", "0xF80000F7"});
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
    EXPECT_EQ(app.setOdInterval(6, retInfo), RV_OK);
    EXPECT_EQ(app.setOdResolution(RUXA_RES_LOW, retInfo), RV_OK);
    EXPECT_EQ(app.enableFdVFlip(1, retInfo), RV_OK);
    EXPECT_EQ(app.setFdSizeUpperLimit(500, retInfo), RV_OK);
    EXPECT_STREQ(retInfo.c_str(), "");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(6, "resolution"), "0");
    EXPECT_EQ(cam.pref(8, "vFlipOn"), "1");
    EXPECT_EQ(cam.pref(8, "maxSize"), "500");
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

// OD and FD running with mask data in every slot, then their live reads fail.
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
    EXPECT_EQ(app.setOdInterval(6, retInfo), RV_OK);
    EXPECT_EQ(app.setFdThresholdRatio(30, retInfo), RV_OK);
    EXPECT_STREQ(retInfo.c_str(), "");
    EXPECT_EQ(cam.show("od.interval"), "6");
    EXPECT_EQ(cam.show("fd.threshRatio"), "30");
    EXPECT_EQ(cam.pref(6, "interval"), "6");
    EXPECT_EQ(cam.pref(8, "threshRatio"), "30");
    EXPECT_EQ(maskSizes(), sizes);

    // A mask choice reaches the running function through the saved record.
    writeFile(cam.root().local(mask("small.dat")), std::string("VMSK") + std::string(80, '\0') +
                                                       std::string("\x08\0\0\0", 4) +
                                                       std::string(40, '\0') + "12345678");
    EXPECT_EQ(app.setRuxaMaskFile(VMSK_MASK, String(mask("small.dat").c_str())), RV_OK);
    EXPECT_EQ(maskSizes(), "8 64 64 64 64 ");
}

TEST_F(FailedLiveRead, MaskDataThatCannotBeEnsuredChangesNothing) {
    // A chosen file that went bad since the function started: its data cannot be handed over.
    writeFile(cam.root().local(mask("vvmf_sample.dat")), "VVMF short");
    writeFile(cam.root().local(mask("vwnd_sample.dat")), "VWND short");
    const std::string engine = cam.sim({"show"}).out;
    const std::string odFile = cam.settingFile("od");
    const std::string fdFile = cam.settingFile("fd");

    RuxaApp app;
    String retInfo;
    EXPECT_EQ(app.setOdInterval(6, retInfo), RV_INVALID_VALUE);
    EXPECT_STREQ(retInfo.c_str(), " error, get saved ruxa state fail.");
    retInfo = String();
    EXPECT_EQ(app.enableFdVFlip(1, retInfo), RV_INVALID_VALUE);
    EXPECT_STREQ(retInfo.c_str(), " error, get saved ruxa state fail.");
    EXPECT_EQ(cam.settingFile("od"), odFile);
    EXPECT_EQ(cam.settingFile("fd"), fdFile);

    // The choice is recorded, but never reported as loaded.
    EXPECT_EQ(app.setRuxaMaskFile(VMSK_DETECT, String(mask("vmsk_sample.dat").c_str())),
              RV_INVALID_VALUE);
    cam.sim({"fail", "clear"});
    EXPECT_EQ(cam.sim({"show"}).out, engine);
}

}  // namespace
