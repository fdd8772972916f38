// The ruxa-sim tool, run as a program on a fresh root.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "Log.h"
#include "TempRoot.h"

namespace {

using ruxatest::exists;
using ruxatest::listDir;
using ruxatest::readFile;
using ruxatest::RunResult;
using ruxatest::TempRoot;
using ruxatest::writeFile;

// Paths as the camera sees them; tests pass them through root.local to reach the file on the host.
// Those ending in a slash are folders to which names are appended directly.
const char kTemplateDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
const char kFirmwareDir[] = "/mnt/ubifs_fw/ruxafw/";
const char kBlockDir[] = "/sys/class/block/";
const char kPlatformConf[] = "/usr/local/tolvek/app/conf/platform.conf";
const char kParamMemory[] = "/dev/arm9_map_shared";
const char kSensorFile[] = "/var/lib/ruxa-sim/sensor";
const char kFaultFile[] = "/var/lib/ruxa-sim/faults";

// The whole output of show for a camera that is not booted. Tests compare it as one text, so an
// added, missing or reordered line is noticed too.
const char kShowOff[] =
    "booted=0\nfirmware=\nconfig=\ndis=0\nod=0\nfd=0\nta=0\ncommonMask.value=0\n"
    "commonMask.file=\n";
// The output right after a plain boot with the default sensor RES_1080P, from which the 1920x1080
// configuration follows.
const char kShowBooted[] =
    "booted=1\nfirmware=/mnt/ubifs_fw/ruxafw/ruxafw.bin\n"
    "config=/mnt/ubifs_fw/ruxafw/vabi_1920x1080.dat\ndis=0\nod=0\nfd=0\nta=0\n"
    "commonMask.value=0\ncommonMask.file=\n";

// The od_stream_1.ini that init writes. Only doMaxSizeY and soMaxSizeY vary with the sensor: 90
// for RES_1080P and RES_720P, 120 for RES_SXGA.
std::string odTemplate(int maxSizeY) {
    std::string y = std::to_string(maxSizeY);
    return "codec=od\ntargetBitrate=4000000\nnotifyDetectNum=1\nnotifyCtrl=0\ndataMode=0\n"
           "scalingMode=0\ndoMaxObjNum=72\ndoSubTh=15\ndoMinSizeX=2\ndoMinSizeY=2\n"
           "soMaxObjNum=72\nsoThTime=10000\nsoMinSizeX=2\nsoMinSizeY=2\nflags=3\nresolution=2\n"
           "doMaxSizeX=160\ndoMaxSizeY=" +
           y + "\nsoMaxSizeX=160\nsoMaxSizeY=" + y +
           "\ninterval=4\ndiffImgNum=15\n"
           "maskDataFile=/usr/local/tolvek/app/conf/data/ruxa/ODMASK_NONE.dummydat\n"
           "detDataFile=/usr/local/tolvek/app/conf/data/ruxa/vmsk_sample.dat\n"
           "vmfDataFile=/usr/local/tolvek/app/conf/data/ruxa/VMF_NONE.dummydat\n";
}

// Reads four bytes with the lowest first, starting from the highest so that each step shifts the
// earlier ones up. The bytes 80 00 00 00 give 128; without the cast a signed char 0x80 would be
// widened to 0xFFFFFF80. The data must reach at least to offset + 3.
uint32_t le32(const std::string& data, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(data[offset + i]);
    }
    return v;
}

// Runs the real program against a fresh root that is still empty. Tests that need a working camera
// use RuxaSimCamera, which calls init first.
class RuxaSimTest : public ::testing::Test {
  protected:
    // Puts the program name and --root in front, so callers give only the command and its
    // arguments. env adds settings to the environment of that one run.
    RunResult sim(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), {"ruxa-sim", "--root", root.path()});
        return ruxatest::run(args, env);
    }
    // A command that must succeed; returns its output.
    std::string ok(std::vector<std::string> args) {
        // sim takes the list by value, so args[0] is still the command in the messages below.
        // Output on stderr counts as a failure even with status 0, so warnings do not go
        // unnoticed.
        RunResult r = sim(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << args[0];
        return r.out;
    }
    // "name=value" lines of ruxa-sim show.
    std::map<std::string, std::string> show() {
        std::map<std::string, std::string> values;
        std::string out = ok({"show"});
        // Splits at the first equals sign, so a value may contain more of them. The loop counts on
        // every line ending in a line break.
        size_t pos = 0;
        while (pos < out.size()) {
            size_t eol = out.find('\n', pos);
            std::string line = out.substr(pos, eol - pos);
            size_t eq = line.find('=');
            values[line.substr(0, eq)] = line.substr(eq + 1);
            pos = eol + 1;
        }
        return values;
    }
    // init leaves the setting folder empty, so this copies the four templates into it. Both
    // folders use the same file names.
    void installSettings() {
        for (const char* f : {"od", "ta", "fd", "dis"}) {
            std::string name = std::string(f) + "_stream_1.ini";
            writeFile(root.local(kSettingDir + name), readFile(root.local(kTemplateDir + name)));
        }
    }
    std::string setting(const char* name) { return root.local(kSettingDir + std::string(name)); }

    TempRoot root;
};

// Starts each test from a freshly initialised camera. SetUp runs after the fixture is constructed,
// so root is ready, and ok reports a failing init.
class RuxaSimCamera : public RuxaSimTest {
  protected:
    void SetUp() override { ok({"init"}); }
};

TEST_F(RuxaSimTest, InitMakesAFactoryCamera) {
    ok({"init"});
    // The listing is compared in full, so an unexpected extra file fails too. It is in byte order,
    // which puts capitals before small letters.
    EXPECT_EQ(listDir(root.local(kTemplateDir)),
              (std::vector<std::string>{"DEADBAND_NONE.dummydat", "ODMASK_NONE.dummydat",
                                        "VMF_NONE.dummydat", "WIND_NONE.dummydat",
                                        "dis_stream_1.ini", "fd_stream_1.ini", "mada_sample.dat",
                                        "od_stream_1.ini", "ta_stream_1.ini", "vded_sample.dat",
                                        "vmsk_sample.dat", "vvmf_sample.dat", "vwnd_sample.dat"}));
    EXPECT_EQ(readFile(root.local(kTemplateDir + std::string("od_stream_1.ini"))), odTemplate(90));
    EXPECT_EQ(readFile(root.local(kTemplateDir + std::string("ta_stream_1.ini"))),
              "codec=ta\ntargetBitrate=4000000\nnotifyDetectNum=1\nnotifyCtrl=0\n"
              "gcRegionSens=50\ngcAreaRate=30\ngcWaitTime=10\ngcAlarmShape=10\ndfAlarmMtd=1\n"
              "dfAlarmTime=100\ndfThresh=40\ndfPixelRate=5\ndfAreaRate=50\ndfRepeatTh=5\n"
              "dfAlarmShape=100\n");
    EXPECT_EQ(readFile(root.local(kTemplateDir + std::string("fd_stream_1.ini"))),
              "codec=fd\ntargetBitrate=4000000\nnotifyDetectNum=1\nnotifyCtrl=0\nangleMtd=0\n"
              "windSwitch=1\nvFlipOn=0\ndeadBandOn=1\nalmMtd=0\nsizeChkMtd=0\nminSize=160\n"
              "maxSize=320\nfaceTotal=32\nthreshRatio=29\nangle=0\n"
              "deadbandFile=/usr/local/tolvek/app/conf/data/ruxa/DEADBAND_NONE.dummydat\n"
              "windFile=/usr/local/tolvek/app/conf/data/ruxa/WIND_NONE.dummydat\n");
    EXPECT_EQ(readFile(root.local(kTemplateDir + std::string("dis_stream_1.ini"))),
              "localmot_det=true\nillumch_det=true\nedge_det=true\nmotpow_det=true\n"
              "frdiff_det=true\n");

    // The four placeholders have an area of 0 bytes and the five samples one of 64. Both kinds
    // start with the four-letter code.
    struct Mask {
        const char* name;
        const char* code;
        uint32_t areaSize;
    } masks[] = {
        {"ODMASK_NONE.dummydat", "VMSK", 0},   {"VMF_NONE.dummydat", "VVMF", 0},
        {"DEADBAND_NONE.dummydat", "VDED", 0}, {"WIND_NONE.dummydat", "VWND", 0},
        {"mada_sample.dat", "MADA", 64},       {"vmsk_sample.dat", "VMSK", 64},
        {"vvmf_sample.dat", "VVMF", 64},       {"vded_sample.dat", "VDED", 64},
        {"vwnd_sample.dat", "VWND", 64},
    };
    for (const Mask& m : masks) {
        std::string data = readFile(root.local(kTemplateDir + std::string(m.name)));
        // A header of 128 bytes comes before the area, so a placeholder has 128 bytes and a sample
        // 192. The size is asserted because the reads at offsets 80 and 84 need those bytes.
        ASSERT_EQ(data.size(), 128 + m.areaSize) << m.name;
        EXPECT_EQ(data.substr(0, 4), m.code) << m.name;
        EXPECT_EQ(le32(data, 80), 128u) << m.name;
        EXPECT_EQ(le32(data, 84), m.areaSize) << m.name;
    }

    std::vector<std::string> firmware = listDir(root.local(kFirmwareDir));
    // The count and the 13 distinct names checked below together rule out any other file in the
    // folder.
    EXPECT_EQ(firmware.size(), 13u);
    for (const char* name :
         {"ruxafw.bin", "vabi_640x480.dat", "vabi_1280x960.dat", "vabi_1280x1024.dat",
          "vabi_1920x1440.dat", "vabi_2048x1536.dat", "vabi_800x600.dat", "vabi_1280x720.dat",
          "vabi_1920x1080.dat", "vabi_720x480.dat", "vabi_720x576.dat", "vabi_2448x2048.dat",
          "vabi_2736x2200.dat"}) {
        EXPECT_FALSE(readFile(root.local(kFirmwareDir + std::string(name))).empty()) << name;
    }

    std::string memory = readFile(root.local(kParamMemory));
    // Asserted and not just expected, because the next line indexes into the text.
    ASSERT_EQ(memory.size(), 0x9000u);
    EXPECT_EQ(memory[0x1006], 1);  // 30 frames per second
    EXPECT_TRUE(listDir(root.local(kBlockDir)).empty());
    // The configuration has to exist and be empty, which is not the same as being absent.
    EXPECT_TRUE(exists(root.local(kPlatformConf)));
    EXPECT_EQ(readFile(root.local(kPlatformConf)), "");
    EXPECT_TRUE(listDir(root.local(kSettingDir)).empty());
    EXPECT_EQ(readFile(root.local(kSensorFile)), "RES_1080P\n");
    EXPECT_EQ(ok({"show"}), kShowOff);
}

TEST_F(RuxaSimTest, InitTakesTheSensorAndTheFrameRate) {
    struct Case {
        std::vector<std::string> args;
        const char* sensor;
        int maxSizeY;
        int fps;
    } cases[] = {
        {{"--sensor", "RES_SXGA", "--fps", "0x20"}, "RES_SXGA\n", 120, 0x20},
        {{"--sensor=RES_720P", "--fps=16"}, "RES_720P\n", 90, 16},
        {{"--fps", "0"}, "RES_1080P\n", 90, 0},
        {{"--sensor", "none"}, "none\n", 90, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"init"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // All cases use the same root, so each init also has to undo the last one: the third gives
        // no sensor and must return from RES_720P to RES_1080P.
        ok(args);
        EXPECT_EQ(readFile(root.local(kSensorFile)), c.sensor);
        EXPECT_EQ(readFile(root.local(kTemplateDir + std::string("od_stream_1.ini"))),
                  odTemplate(c.maxSizeY));
        EXPECT_EQ(static_cast<unsigned char>(readFile(root.local(kParamMemory))[0x1006]), c.fps);
    }
}

TEST_F(RuxaSimCamera, InitResetsOnlyWhatTheSimulatorOwns) {
    // The steps up to the next init change each kind of state once: settings, engine, faults,
    // configuration, card, frame rate, sensor, templates and log. A reset that forgets one of them
    // fails below.
    installSettings();
    ok({"boot"});
    ok({"viewer", "start", "OD"});
    ok({"fail", "Ruxa_Boot", "1"});
    ok({"pref", "set", "10", "custom.ruxa.fw", "/tmp/fw"});
    ok({"sdcard", "on"});
    ok({"fps", "0"});
    ok({"sensor", "RES_PAL"});
    // A foreign file inside a folder that belongs to the simulator has to disappear, whereas the
    // notes under /home/user have to survive.
    writeFile(root.local(kTemplateDir + std::string("mine.dat")), "VMSK");
    writeFile(root.local("/var/lib/ruxa-sim/platform.log"), "5\ttag\ttext\n");
    writeFile(root.local("/home/user/notes.txt"), "keep me");

    ok({"init"});
    EXPECT_EQ(ok({"show"}), kShowOff);
    EXPECT_TRUE(listDir(root.local(kSettingDir)).empty());
    EXPECT_FALSE(exists(root.local(kTemplateDir + std::string("mine.dat"))));
    EXPECT_FALSE(exists(root.local(kFaultFile)));
    EXPECT_EQ(ok({"log"}), "");
    EXPECT_EQ(readFile(root.local(kPlatformConf)), "");
    EXPECT_TRUE(listDir(root.local(kBlockDir)).empty());
    EXPECT_EQ(readFile(root.local(kParamMemory))[0x1006], 1);
    EXPECT_EQ(readFile(root.local(kSensorFile)), "RES_1080P\n");
    EXPECT_EQ(readFile(root.local("/home/user/notes.txt")), "keep me");
}

TEST_F(RuxaSimCamera, RefusedCommandsSayWhyInOneLine) {
    // The camera is initialised but never booted here, which is why shutdown and viewer start OD
    // are refused. The other rows have unknown names, numbers out of range, missing or surplus
    // arguments, or files that do not exist.
    const std::vector<std::vector<std::string>> refused = {
        {"bogus"},
        {"sensor"},
        {"sensor", "RES_8K"},
        {"sensor", "256"},
        {"fps", "256"},
        {"fps", "-1"},
        {"fps", "0xZZ"},
        {"sdcard", "maybe"},
        {"boot", "/mnt/ubifs_fw/ruxafw/ruxafw.bin"},
        {"boot", "/mnt/nothing.bin", "/mnt/ubifs_fw/ruxafw/vabi_640x480.dat"},
        {"shutdown"},
        {"viewer", "start", "OD"},
        {"viewer", "start", "DIS"},
        {"viewer", "pause", "OD"},
        {"fail", "Ruxa_Boot"},
        {"fail", "Ruxa_Boot", "12abc"},
        {"fail", "Ruxa_Boot", "0x100000000"},
        {"fail", "Ruxa_Boot", "1", "zero"},
        {"fail", "Ruxa Boot", "1"},
        {"fail", "Ruxa_GetState:", "1"},
        {"pref", "get", "5", "key"},
        {"pref", "get", "10", "absent"},
        {"pref", "set", "6", "a=b", "1"},
        {"pref", "set", "6", "key"},
        {"pref", "dump"},
        {"init", "--color", "red"},
        {"init", "--fps"},
        {"log", "extra"},
        {"run"},
        {"run", "--", "/nonexistent/program"},
    };
    for (const auto& args : refused) {
        RunResult r = sim(args);
        // Names the command and its first argument, so a failure message tells which row it
        // belongs to.
        std::string what = args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        // rfind with position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(r.err.rfind("ruxa-sim: ", 0), 0u) << what << ": " << r.err;
        // If the first line break is also the last character, the message is exactly one complete
        // line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
    }
    // A refused command must change nothing: no fault was recorded and the engine state is as init
    // left it.
    EXPECT_FALSE(exists(root.local(kFaultFile)));
    EXPECT_EQ(ok({"show"}), kShowOff);
}

TEST_F(RuxaSimCamera, BrokenFilesAreExplainedInOneLine) {
    // The engine state and the configuration are broken at once. Setting stores depend on the
    // configuration too, so pref set 6 fails although its own file is not touched.
    writeFile(root.local("/var/lib/ruxa-sim/engine"), "booted=7\n");
    writeFile(root.local(kPlatformConf), "no equals sign\n");
    const std::vector<std::vector<std::string>> commands = {
        {"show"},
        {"boot"},
        {"shutdown"},
        {"viewer", "stop", "TA"},
        {"pref", "get", "10", "k"},
        {"pref", "set", "6", "k", "v"},
    };
    for (const auto& args : commands) {
        RunResult r = sim(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args[0] << ": " << r.err;
    }
    ok({"init"});  // init repairs the camera
    EXPECT_EQ(ok({"show"}), kShowOff);
}

TEST_F(RuxaSimTest, TheRootComesFromTheOptionOrTheEnvironment) {
    // Without --root: TOLVEK_ROOT, which TempRoot has set.
    RunResult r = ruxatest::run({"ruxa-sim", "init"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists(root.local(kSensorFile)));
    // The option is given in its equals form and with a slash at the end, and has to lead to the
    // same camera.
    r = ruxatest::run({"ruxa-sim", "--root=" + root.path() + "/", "show"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kShowOff);

    // message is only a part of the error text, so it is searched for and not compared as a whole.
    struct Case {
        std::vector<std::string> argv;
        std::vector<std::string> env;
        const char* message;
    } cases[] = {
        {{"ruxa-sim", "show"}, {"TOLVEK_ROOT="}, "ruxa-sim: no camera root"},
        {{"ruxa-sim", "--root"}, {}, "ruxa-sim: --root needs a folder"},
        {{"ruxa-sim", "--root", root.path() + "/none", "show"}, {}, "ruxa-sim: no camera root"},
        {{"ruxa-sim", "--root", root.path() + "/var", "show"}, {}, "is not a simulated camera"},
        {{"ruxa-sim", "--root", "/", "init"}, {}, "ruxa-sim: refusing / as the camera root"},
        {{"ruxa-sim"}, {}, "ruxa-sim: no command given"},
    };
    for (const Case& c : cases) {
        r = ruxatest::run(c.argv, c.env);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The refused command must not have created the folder it was pointed at.
    EXPECT_FALSE(exists(root.path() + "/none"));

    r = ruxatest::run({"ruxa-sim", "help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: ruxa-sim [--root DIR] COMMAND", 0), 0u);
}

TEST_F(RuxaSimCamera, BootAndShutdownLikeTheStartUpScript) {
    ok({"boot"});
    EXPECT_EQ(ok({"show"}), kShowBooted);
    // A second boot is an error and not a silent success, and it leaves the first one in force,
    // since the shutdown below still works.
    RunResult again = sim({"boot"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "ruxa-sim: boot: the coprocessor is already booted\n");
    ok({"shutdown"});
    EXPECT_EQ(ok({"show"}), kShowOff);
    EXPECT_EQ(sim({"shutdown"}).err, "ruxa-sim: shutdown: the coprocessor is not booted\n");

    // The configuration follows the sensor; explicit files are taken as given.
    ok({"sensor", "RES_PAL"});
    ok({"boot"});
    // RES_PAL selects the 720x576 file, where the default sensor selected 1920x1080.
    EXPECT_EQ(show()["config"], "/mnt/ubifs_fw/ruxafw/vabi_720x576.dat");
    ok({"shutdown"});
    // The two files are given in the wrong roles on purpose. They exist, so boot records the first
    // as firmware and the second as configuration without looking at their content.
    ok({"boot", "/mnt/ubifs_fw/ruxafw/vabi_640x480.dat", "/mnt/ubifs_fw/ruxafw/ruxafw.bin"});
    EXPECT_EQ(show()["firmware"], "/mnt/ubifs_fw/ruxafw/vabi_640x480.dat");
    ok({"shutdown"});
    ok({"sensor", "none"});
    // Without a sensor, and with one known only by number, no configuration can be chosen, so a
    // boot without explicit files is refused.
    EXPECT_EQ(sim({"boot"}).status, 1);
    ok({"sensor", "12"});
    EXPECT_EQ(sim({"boot"}).status, 1);

    // An injected engine failure does not stop the start-up script.
    ok({"sensor", "RES_1080P"});
    // The fault would make Ruxa_Boot fail for a program under test. The tool's own boot succeeds
    // all the same and leaves the normal booted state.
    ok({"fail", "Ruxa_Boot", "0xF80000F3"});
    ok({"boot"});
    EXPECT_EQ(ok({"show"}), kShowBooted);
}

TEST_F(RuxaSimCamera, ViewerLoadsTheSettingFilesAndTheirMasks) {
    installSettings();
    EXPECT_EQ(sim({"viewer", "start", "OD"}).err,
              "ruxa-sim: viewer start OD: the coprocessor is not booted\n");
    ok({"boot"});
    // Most values set here differ from the template, so the numbers shown later must come from the
    // file and not from the defaults.
    ok({"pref", "set", "6", "interval", "6"});
    ok({"pref", "set", "6", "flags", "5"});
    ok({"pref", "set", "6", "resolution", "1"});
    ok({"pref", "set", "6", "scalingMode", "1"});
    ok({"pref", "set", "6", "maskDataFile", std::string(kTemplateDir) + "vmsk_sample.dat"});
    // This file does not exist. The viewer still starts and shows a size of 0 for it.
    ok({"pref", "set", "6", "vmfDataFile", std::string(kTemplateDir) + "gone.dat"});
    ok({"pref", "unset", "6", "diffImgNum"});
    ok({"viewer", "start", "OD"});
    std::map<std::string, std::string> v = show();
    EXPECT_EQ(v["od"], "1");
    EXPECT_EQ(v["od.output"], "5");
    EXPECT_EQ(v["od.res"], "1");
    EXPECT_EQ(v["od.interval"], "6");
    EXPECT_EQ(v["od.diffImgNum"], "15");  // missing: the default
    EXPECT_EQ(v["od.scalingMode"], "1");
    // 4294967295 is 2 to the power of 32 minus 1, so the value is printed unsigned. The setting
    // file has no key for it.
    EXPECT_EQ(v["od.alarmTimes"], "4294967295");
    EXPECT_EQ(v["od.doMaxSizeY"], "90");
    // The mask is 64 bytes: the data area of the sample counts, without its header of 128 bytes.
    EXPECT_EQ(v["od.maskSize"], "64");
    // detDataFile was not changed, and the template already names a sample with a data area.
    EXPECT_EQ(v["od.detSize"], "64");
    EXPECT_EQ(v["od.vmfSize"], "0");

    ok({"pref", "set", "8", "vFlipOn", "5"});
    ok({"pref", "set", "8", "threshRatio", "300"});
    ok({"pref", "set", "8", "deadbandFile", std::string(kTemplateDir) + "vded_sample.dat"});
    ok({"viewer", "start", "FD"});
    v = show();
    // vFlipOn was set to 5, and the engine keeps it as a flag that is 0 or 1.
    EXPECT_EQ(v["fd.verticalFlip"], "1");
    // 300 does not fit in one byte, so 300 - 256 = 44 remains.
    EXPECT_EQ(v["fd.threshRatio"], "44");
    EXPECT_EQ(v["fd.deadBandSize"], "64");
    EXPECT_EQ(v["fd.windSize"], "0");  // the placeholder holds no data

    // TA without a setting file starts from the defaults; the whole show output then.
    ok({"viewer", "stop", "OD"});
    // The second stop below finds FD already stopped and still succeeds. start is stricter and
    // needs a booted camera.
    ok({"viewer", "stop", "FD"});
    ok({"viewer", "stop", "FD"});
    // With the file gone the viewer uses built-in defaults, and the values expected below are
    // those of the TA template.
    unlink(setting("ta_stream_1.ini").c_str());
    ok({"viewer", "start", "TA"});
    EXPECT_EQ(ok({"show"}),
              "booted=1\nfirmware=/mnt/ubifs_fw/ruxafw/ruxafw.bin\n"
              "config=/mnt/ubifs_fw/ruxafw/vabi_1920x1080.dat\ndis=0\nod=0\nfd=0\nta=1\n"
              "ta.alarmMethod=1\nta.deFocusAlarmTime=100\nta.gcRegionSens=50\n"
              "ta.gcAreaRate=30\nta.gcWaitTime=10\nta.gcAlarmShape=10\nta.dfThresh=40\n"
              "ta.dfPixelRate=5\nta.dfAreaRate=50\nta.dfRepeatTh=5\nta.dfAlarmShape=100\n"
              "commonMask.value=0\ncommonMask.file=\n");
    ok({"shutdown"});
    // Shutdown also ends the TA viewer that was still running, so its lines disappear from the
    // output.
    EXPECT_EQ(ok({"show"}), kShowOff);
}

TEST_F(RuxaSimCamera, SensorFrameRateAndSdCardChangeTheCamera) {
    ok({"sensor", "RES_PAL"});
    EXPECT_EQ(readFile(root.local(kSensorFile)), "RES_PAL\n");
    // The number 12 has no name and is stored as it is, while 7 is stored under its name
    // RES_1080P.
    ok({"sensor", "12"});
    EXPECT_EQ(readFile(root.local(kSensorFile)), "12\n");
    ok({"sensor", "7"});
    EXPECT_EQ(readFile(root.local(kSensorFile)), "RES_1080P\n");
    ok({"sensor", "none"});
    EXPECT_EQ(readFile(root.local(kSensorFile)), "none\n");

    // The memory is kept from before the change. Putting the old byte back into the new copy and
    // comparing the two proves that only offset 0x1006 was written.
    std::string before = readFile(root.local(kParamMemory));
    ok({"fps", "0x10"});
    std::string after = readFile(root.local(kParamMemory));
    EXPECT_EQ(after[0x1006], 0x10);
    after[0x1006] = before[0x1006];
    EXPECT_EQ(after, before);  // nothing else changed
    // 33 without a prefix is decimal, while 0x10 above is hex and means 16.
    ok({"fps", "33"});
    EXPECT_EQ(readFile(root.local(kParamMemory))[0x1006], 33);

    const std::string card = root.local(kBlockDir + std::string("mmcblk0"));
    ok({"sdcard", "on"});
    EXPECT_TRUE(exists(card));
    // Switching on twice and off twice has to succeed, so a script need not know the current
    // state.
    ok({"sdcard", "on"});
    ok({"sdcard", "off"});
    EXPECT_FALSE(exists(card));
    ok({"sdcard", "off"});
    writeFile(card, "");  // a plain file counts as a card too
    ok({"sdcard", "off"});
    EXPECT_FALSE(exists(card));
}

TEST_F(RuxaSimCamera, FailAppendsEntriesAndClearRemovesThem) {
    ok({"fail", "Ruxa_GetState:OD", "0xF80000F7"});
    ok({"fail", "Preference_GetInt:6:interval", "-134217480", "0x80000010"});
    ok({"fail", "ImagingControl_Create", "1"});
    // Entries are appended in the order given, with their numbers kept as typed: hex stays hex and
    // a negative decimal stays decimal.
    EXPECT_EQ(readFile(root.local(kFaultFile)),
              "Ruxa_GetState:OD 0xF80000F7\n"
              "Preference_GetInt:6:interval -134217480 0x80000010\n"
              "ImagingControl_Create 1\n");
    ok({"fail", "clear"});
    EXPECT_EQ(readFile(root.local(kFaultFile)), "");
}

// A failure that could never fire would let a failure test pass without testing anything.
TEST_F(RuxaSimCamera, FailRefusesWhatCannotFire) {
    // args is the refused command, and err the complete message, which is compared exactly.
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Zero is refused in both spellings because it means success. Call names are case sensitive,
    // so Ruxa_boot is unknown. The selector must suit the call: a function for the state calls, a
    // store id for Preference_Commit, and an id with an optional key for Preference_GetInt.
    const Case cases[] = {
        {{"fail", "Ruxa_Boot", "0"}, "ruxa-sim: fail: code 0 is success, not a failure\n"},
        {{"fail", "Ruxa_Boot", "0x0"}, "ruxa-sim: fail: code 0 is success, not a failure\n"},
        {{"fail", "NoSuchCall", "-5"},
         "ruxa-sim: fail: NoSuchCall: no such call in the simulated platform (fail --list shows "
         "them)\n"},
        {{"fail", "Ruxa_boot", "-5"},
         "ruxa-sim: fail: Ruxa_boot: no such call in the simulated platform (fail --list shows "
         "them)\n"},
        {{"fail", "Ruxa_GetState:XX", "-5"},
         "ruxa-sim: fail: Ruxa_GetState:XX: this call takes a function as selector: OD, FD, TA "
         "or DIS\n"},
        {{"fail", "Ruxa_SetState:OD:interval", "-5"},
         "ruxa-sim: fail: Ruxa_SetState:OD:interval: this call takes a function as selector: OD, "
         "FD, TA or DIS\n"},
        {{"fail", "Ruxa_Boot:OD", "-5"},
         "ruxa-sim: fail: Ruxa_Boot:OD: this call takes no selector\n"},
        {{"fail", "Preference_Commit:6:interval", "-5"},
         "ruxa-sim: fail: Preference_Commit:6:interval: this call takes a store id as selector: "
         "6, 7, 8, 9 or 10\n"},
        {{"fail", "Preference_GetInt:5", "-5"},
         "ruxa-sim: fail: Preference_GetInt:5: this call takes a store id (6, 7, 8, 9 or 10), "
         "optionally :KEY\n"},
        {{"closed-answer", "0"},
         "ruxa-sim: closed-answer: code 0 is success; a closed function answers a failure\n"},
        {{"closed-answer", "soon"},
         "ruxa-sim: closed-answer: bad code soon (decimal, negative or 0x hex)\n"},
    };
    for (const Case& c : cases) {
        RunResult r = sim(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    // None of the refused commands may have left an entry behind.
    EXPECT_FALSE(exists(root.local(kFaultFile)));

    // Every call listed takes an entry, with the selectors it names.
    const std::string list = ok({"fail", "--list"});
    EXPECT_NE(list.find("Ruxa_GetState[:OD|FD|TA|DIS]\n"), std::string::npos) << list;
    EXPECT_NE(list.find("Preference_GetInt[:ID[:KEY]]\n"), std::string::npos) << list;
    EXPECT_EQ(list.rfind("Ruxa_Boot\n", 0), 0u) << list;
    size_t pos = 0;
    int calls = 0;
    while (pos < list.size()) {
        const size_t eol = list.find('\n', pos);
        const std::string line = list.substr(pos, eol - pos);
        pos = eol + 1;
        // Lines that start with "ID:" explain the selector and do not name a call.
        if (line.rfind("ID:", 0) == 0) {
            continue;
        }
        // Cuts the line at the bracket, so "Preference_GetInt[:ID[:KEY]]" becomes
        // "Preference_GetInt". A line without a bracket is used whole, because find then gives
        // npos.
        ok({"fail", line.substr(0, line.find('[')), "-1"});
        ++calls;
    }
    // A fixed count catches a list that is cut short, which the loop alone would accept. It has to
    // change whenever a call is added to or removed from the list.
    EXPECT_EQ(calls, 22);
}

TEST_F(RuxaSimCamera, PrefReadsAndWritesTheStoresOnDisk) {
    ok({"pref", "set", "10", "custom.ruxa.fw", "/mnt/other.bin"});
    ok({"pref", "set", "10", "persistent.ruxa.maskVal", "12"});
    EXPECT_EQ(readFile(root.local(kPlatformConf)),
              "custom.ruxa.fw=/mnt/other.bin\npersistent.ruxa.maskVal=12\n");
    EXPECT_EQ(ok({"pref", "get", "10", "custom.ruxa.fw"}), "/mnt/other.bin\n");
    // An empty value is still a value: get prints an empty line and succeeds, while an absent key
    // makes it fail without output.
    ok({"pref", "set", "10", "custom.ruxa.fw", ""});
    EXPECT_EQ(ok({"pref", "get", "10", "custom.ruxa.fw"}), "\n");
    ok({"pref", "unset", "10", "custom.ruxa.fw"});
    // Removing a key that is already gone is no error.
    ok({"pref", "unset", "10", "custom.ruxa.fw"});
    EXPECT_EQ(ok({"pref", "dump", "10"}), "persistent.ruxa.maskVal=12\n");
    RunResult absent = sim({"pref", "get", "10", "custom.ruxa.fw"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, "");

    // A setting store is the file the configuration names; injected failures do not apply.
    ok({"fail", "Preference_GetString", "0xF80000F3"});
    ok({"fail", "Preference_Commit", "0xF80000F3"});
    EXPECT_EQ(ok({"pref", "dump", "6"}), "");
    ok({"pref", "set", "6", "interval", "6"});
    EXPECT_EQ(readFile(setting("od_stream_1.ini")), "interval=6\n");
    // Store 10 holds the file name for store 6, so from now on the same pref command goes to
    // od_other.ini. The old file keeps its content and is not merged into the new one.
    ok({"pref", "set", "10", "custom.ruxa.setting.od", "od_other.ini"});
    ok({"pref", "set", "6", "flags", "1"});
    EXPECT_EQ(readFile(setting("od_other.ini")), "flags=1\n");
    EXPECT_EQ(ok({"pref", "dump", "6"}), "flags=1\n");
    EXPECT_EQ(readFile(setting("od_stream_1.ini")), "interval=6\n");
}

TEST_F(RuxaSimCamera, LogShowsThePlatformLog) {
    EXPECT_EQ(ok({"log"}), "");
    // Written from the test process itself. It reaches the log the tool reads because both use the
    // same root.
    LogPrint(5, "[unit][func][line 3]", "first %d\n", 1);
    LogPrint(3, "tag", "second");
    EXPECT_EQ(ok({"log"}), "5\t[unit][func][line 3]\tfirst 1\n3\ttag\tsecond\n");
}

TEST_F(RuxaSimCamera, RunHandsTheRootToTheCommand) {
    // TOLVEK_ROOT is set to another folder, but the root from --root must win and be what the
    // command sees. The command's own exit status 3 is passed on.
    RunResult r = sim({"run", "--", "/bin/sh", "-c", "echo \"$TOLVEK_ROOT\"; exit 3"},
                      {"TOLVEK_ROOT=/elsewhere"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, root.path() + "\n");
    // The same call without "--", which is optional. The file test succeeds only if the variable
    // leads to the initialised camera.
    r = sim({"run", "/bin/sh", "-c", "test -f \"$TOLVEK_ROOT/var/lib/ruxa-sim/sensor\""});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
