// The simulated engine and imaging control, called in-process on a fresh camera.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EngineSim.h"
#include "ImagingControl.h"
#include "Log.h"
#include "Ruxa.h"
#include "SimEngineEvents.h"
#include "SimLayout.h"
#include "TempRoot.h"

namespace {

using namespace tolvek::sim;
using ruxatest::RunResult;
using ruxatest::TempRoot;

// Runs the simulated engine and the imaging control inside the test process, each test on its own
// temporary camera root laid out by ruxa-sim init. Three routes meet in one engine state file: the
// Ruxa_ calls, changeEngineState, which stands in for the streaming application, and the ruxa-sim
// command run as another process. Checks read either the record a call reports or the state held
// on disk, since the two can differ on purpose. Order matters: the engine must be booted and a
// function marked as running before that function's state calls succeed.
const char kFirmware[] = "/mnt/ubifs_fw/ruxafw/ruxafw.bin";
const char kConfig[] = "/mnt/ubifs_fw/ruxafw/vabi_1920x1080.dat";

class EngineTest : public ::testing::Test {
  protected:
    // A fatal failure in here makes the framework skip the test body, so no test runs on a root
    // that was not laid out.
    void SetUp() override {
        RunResult r = ruxatest::run({"ruxa-sim", "--root", root.path(), "init"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The error number belongs to the process, not to the camera root. Without the reset, a
        // value left by an earlier test would break the checks that expect 0.
        tolvek_mw_errno = 0;
    }

    // An ASSERT leaves only the function it stands in. If the command fails, the test is marked as
    // failed but its body goes on after the call.
    void sim(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"ruxa-sim", "--root", root.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = ruxatest::run(argv);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Boots and marks a function as started by the streaming application.
    void bootAndStart(std::initializer_list<RuxaFunction> funcs) {
        ASSERT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_OK);
        for (RuxaFunction f : funcs) {
            // No Ruxa_ call used here starts OD, FD or TA, so the flag is set straight in the
            // shared state. DIS is different: Ruxa_OpenDis starts it.
            ASSERT_EQ(changeEngineState([f](EngineState& st) {
                          st.running[f] = true;
                          return RV_OK;
                      }),
                      RV_OK);
        }
    }

    // Reads the held state anew at each call, so a caller that wants several fields of one moment
    // keeps the result. It uses EXPECT because ASSERT needs a function that returns void.
    EngineState state() {
        EngineState st;
        EXPECT_EQ(readEngineState(&st), RV_OK);
        return st;
    }

    TempRoot root;
};

// Creates an instance for the test and releases it at the end.
class Instance {
  public:
    // A constructor cannot hold an ASSERT. If creation fails the handle stays null, and the
    // release at the end then answers an error that nobody looks at.
    Instance() { EXPECT_EQ(Ruxa_CreateInstance(&mHandle), RV_OK); }
    ~Instance() { Ruxa_ReleaseInstance(mHandle); }
    RuxaHandle get() const { return mHandle; }

  private:
    RuxaHandle mHandle = nullptr;
};

TEST_F(EngineTest, BootAndShutdownFollowTheCoprocessorLife) {
    EXPECT_EQ(Ruxa_Shutdown(), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_OpenDis(), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_CloseDis(), RV_NOT_INITIALIZED);

    // Both paths exist and are still refused as not found: one file has no bytes, the other path
    // is a folder.
    ruxatest::writeFile(root.local("/mnt/empty.dat"), "");
    ruxatest::makeDirs(root.local("/mnt/dir.dat/"));
    struct Case {
        const char* firmware;
        const char* config;
        retval_t expected;
    } refused[] = {
        {"/mnt/ubifs_fw/ruxafw/missing.bin", kConfig, RV_NOT_FOUND},
        {kFirmware, "/mnt/empty.dat", RV_NOT_FOUND},
        {kFirmware, "/mnt/dir.dat", RV_NOT_FOUND},
        {"", kConfig, RV_NOT_FOUND},
        {nullptr, kConfig, RV_INVALID_PARAM},
        {kFirmware, nullptr, RV_INVALID_PARAM},
    };
    // These run before the good boot, so the booted flag read after the loop shows that none of
    // the refused calls started the engine.
    for (const Case& c : refused) {
        EXPECT_EQ(Ruxa_Boot(c.firmware, c.config), c.expected)
            << (c.firmware ? c.firmware : "null") << " " << (c.config ? c.config : "null");
    }
    EXPECT_FALSE(state().booted);

    ASSERT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_OK);
    // A second boot is refused even with the same two files. Only a shutdown makes the engine
    // bootable again.
    EXPECT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_INVALID_OPERATION);
    EngineState st = state();
    EXPECT_TRUE(st.booted);
    EXPECT_EQ(st.firmware, kFirmware);
    EXPECT_EQ(st.config, kConfig);

    // Shutdown takes DIS, the functions and the common mask with it.
    ASSERT_EQ(Ruxa_OpenDis(), RV_OK);
    ASSERT_EQ(Ruxa_SetODFDCommonMask(7, "/usr/local/tolvek/app/conf/data/ruxa/mada_sample.dat"),
              RV_OK);
    ASSERT_EQ(changeEngineState([](EngineState& s) {
                  s.running[OD] = s.running[TA] = true;
                  return RV_OK;
              }),
              RV_OK);
    ASSERT_EQ(Ruxa_Shutdown(), RV_OK);
    st = state();
    EXPECT_FALSE(st.booted);
    // Covers the whole array, so it includes DIS, opened by its own call, as well as OD and TA,
    // which were set directly.
    for (bool running : st.running) {
        EXPECT_FALSE(running);
    }
    EXPECT_EQ(st.commonMaskFile, "");
    // The value goes from 7 back to 0 together with the file name, so no half of the mask setting
    // outlives the shutdown.
    EXPECT_EQ(st.commonMaskValue, 0u);
    EXPECT_EQ(Ruxa_Shutdown(), RV_NOT_INITIALIZED);
    EXPECT_EQ(tolvek_mw_errno, 0);  // the engine's own refusals leave it alone
}

TEST_F(EngineTest, DisOpensWithEverySwitchOnAndClosesOnce) {
    ASSERT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_OK);
    Instance dis;
    RuxaState s{};
    s.func = DIS;
    // The codes differ by call: with DIS closed, reading or applying its state says not
    // initialized, while closing it says that DIS is not open.
    EXPECT_EQ(Ruxa_GetState(dis.get(), &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_SetState(dis.get(), &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_CloseDis(), RV_DIS_NOT_OPEN);

    ASSERT_EQ(Ruxa_OpenDis(), RV_OK);
    ASSERT_EQ(Ruxa_GetState(dis.get(), &s), RV_OK);
    EXPECT_TRUE(s.dis.suppress.suppressLocalMotion && s.dis.suppress.suppressIlluminanceChange &&
                s.dis.suppress.suppressPlainBackground && s.dis.suppress.suppressSlowMotion &&
                s.dis.suppress.suppressFrameDifference);

    // One switch is cleared and another is checked to be still on, which shows that the switches
    // are stored one by one.
    s.dis.suppress.suppressSlowMotion = false;
    ASSERT_EQ(Ruxa_SetState(dis.get(), &s), RV_OK);
    // The caller fills in func before a read, because the engine takes from it which member of the
    // record to report.
    RuxaState back{};
    back.func = DIS;
    ASSERT_EQ(Ruxa_GetState(dis.get(), &back), RV_OK);
    EXPECT_FALSE(back.dis.suppress.suppressSlowMotion);
    EXPECT_TRUE(back.dis.suppress.suppressFrameDifference);

    // Opening again starts over with every switch on.
    ASSERT_EQ(Ruxa_OpenDis(), RV_OK);
    ASSERT_EQ(Ruxa_GetState(dis.get(), &back), RV_OK);
    EXPECT_TRUE(back.dis.suppress.suppressSlowMotion);

    ASSERT_EQ(Ruxa_CloseDis(), RV_OK);
    EXPECT_EQ(Ruxa_CloseDis(), RV_DIS_NOT_OPEN);
    EXPECT_EQ(Ruxa_GetState(dis.get(), &back), RV_NOT_INITIALIZED);
}

TEST_F(EngineTest, StateCallsCheckTheirArgumentsAndTheRunningFunction) {
    Instance h;
    RuxaState s{};
    s.func = OD;
    // The engine is not booted yet, and still these calls answer RV_INVALID_PARAM. Arguments are
    // therefore checked before the engine's state, and moving these lines after the boot would
    // lose that proof.
    EXPECT_EQ(Ruxa_GetState(nullptr, &s), RV_INVALID_PARAM);
    EXPECT_EQ(Ruxa_GetState(h.get(), nullptr), RV_INVALID_PARAM);
    EXPECT_EQ(Ruxa_SetState(nullptr, &s), RV_INVALID_PARAM);
    EXPECT_EQ(Ruxa_SetState(h.get(), nullptr), RV_INVALID_PARAM);
    RuxaState bad{};
    // 4 names no function the engine serves, so the cast gives a well-formed record with a bad
    // selector.
    bad.func = static_cast<RuxaFunction>(4);
    EXPECT_EQ(Ruxa_GetState(h.get(), &bad), RV_INVALID_PARAM);
    EXPECT_EQ(Ruxa_SetState(h.get(), &bad), RV_INVALID_PARAM);

    // Not booted, then booted with nothing started.
    EXPECT_EQ(Ruxa_GetState(h.get(), &s), RV_NOT_INITIALIZED);
    bootAndStart({});
    EXPECT_EQ(Ruxa_GetState(h.get(), &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_SetState(h.get(), &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(tolvek_mw_errno, 0);

    // The read of a closed function answers the chosen code; the apply still says "not open".
    sim({"closed-answer", "0xF80000EC"});
    // The chosen code replaces only the answer of the read. 0xF80000EC comes back as
    // RV_CHANNLE_NOT_OPEN, and the error number stays 0 because this is still an ordinary refusal.
    EXPECT_EQ(Ruxa_GetState(h.get(), &s), RV_CHANNLE_NOT_OPEN);
    EXPECT_EQ(Ruxa_SetState(h.get(), &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(tolvek_mw_errno, 0);
    // 0xF80000F7 is RV_NOT_INITIALIZED, the answer the read gave before a code was chosen.
    sim({"closed-answer", "0xF80000F7"});
    EXPECT_EQ(Ruxa_GetState(h.get(), &s), RV_NOT_INITIALIZED);
}

TEST_F(EngineTest, RunningFunctionsTakeRecordsAndReportThemBack) {
    bootAndStart({OD, FD, TA});
    Instance od, fd, ta;

    RuxaState s{};
    s.func = OD;
    s.od.output = OD_OUTPUT_DO;
    s.od.res = RUXA_RES_MIDDLE;
    s.od.interval = 6;
    s.od.diffImgNum = 9;
    s.od.alarmTimes = 30;
    s.od.scalingMode = 1;
    s.od.doMaxSizeX = 80;
    s.od.scaleSizeY = 45;
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    RuxaState back{};
    back.func = OD;
    ASSERT_EQ(Ruxa_GetState(od.get(), &back), RV_OK);
    // The expected record is a copy of what was sent with one field changed, so the byte compare
    // also covers the fields this test never set.
    RuxaState expected = s;
    expected.od.scalingMode = 0xFFFFFFFFu;  // the viewer owns scaling while OD streams
    EXPECT_EQ(memcmp(&back, &expected, sizeof back), 0);
    // Scaling mode 1 was sent, the read reported 0xFFFFFFFF, and the state file still holds 1. The
    // override is made while answering and is not stored.
    EXPECT_EQ(state().record[OD].od.scalingMode, 1u);  // what was given is kept

    RuxaState f{};
    f.func = FD;
    f.fd.verticalFlip = true;
    f.fd.numFaceUpperLimiter = 12;
    f.fd.threshRatio = 200;
    f.fd.angle = PLUS_90_DEGREE;
    f.fd.minSize = 120;
    f.fd.maxSize = 960;
    ASSERT_EQ(Ruxa_SetState(fd.get(), &f), RV_OK);
    RuxaState fback{};
    fback.func = FD;
    ASSERT_EQ(Ruxa_GetState(fd.get(), &fback), RV_OK);
    EXPECT_TRUE(fback.fd.verticalFlip);
    // Never set in the record sent, so it must come back false next to verticalFlip, which was
    // set.
    EXPECT_FALSE(fback.fd.blindBandOn);
    EXPECT_EQ(fback.fd.numFaceUpperLimiter, 12u);
    EXPECT_EQ(fback.fd.threshRatio, 200);
    EXPECT_EQ(fback.fd.angle, PLUS_90_DEGREE);
    EXPECT_EQ(fback.fd.maxSize, 960u);

    RuxaState t{};
    t.func = TA;
    t.ta.alarmMethod = RUXA_TA_LEVEL_ALARM;
    t.ta.dfAlarmShape = 0xFFFFFFFFu;
    t.ta.gcRegionSens = 1360;
    ASSERT_EQ(Ruxa_SetState(ta.get(), &t), RV_OK);
    RuxaState tback{};
    tback.func = TA;
    ASSERT_EQ(Ruxa_GetState(ta.get(), &tback), RV_OK);
    // TA has no field that is overridden on reading: even the 0xFFFFFFFF given for dfAlarmShape
    // comes back unchanged.
    EXPECT_EQ(memcmp(&tback, &t, sizeof t), 0);

    // Only the named member is written: the OD record held before stays as it was.
    ASSERT_EQ(Ruxa_GetState(od.get(), &back), RV_OK);
    EXPECT_EQ(back.od.interval, 6u);
}

// A record the engine already holds is not written again; a changed one is.
TEST_F(EngineTest, AStateFileIsReplacedOnlyWhenTheStateChanges) {
    bootAndStart({OD});
    Instance od;
    const std::string file = root.path() + kEngineStateFile;
    // The inode number tells whether the file was replaced. Time stamps would be a weaker sign,
    // since two writes can fall into the same clock tick.
    auto inode = [&file]() {
        struct stat st;
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        return st.st_ino;
    };
    RuxaState s{};
    s.func = OD;
    s.od.interval = 6;
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    const ino_t written = inode();

    // The same record again: the call succeeds but must leave the file alone, so the inode stays
    // the same.
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    EXPECT_EQ(inode(), written);

    s.od.interval = 7;
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    // One changed field, interval 6 to 7, is enough for a new file to take the old one's place.
    EXPECT_NE(inode(), written);
    EXPECT_EQ(state().record[OD].od.interval, 7u);
}

// A process reads the state file at every call and parses only a text it has not parsed last:
// a rewrite of the same size in place (same inode, likely the same clock tick), a corrupt file
// after a good one, a change by another process and a return to an earlier text are all seen.
TEST_F(EngineTest, EveryReadSeesTheFileAsItIsNow) {
    bootAndStart({OD});
    Instance od;
    RuxaState s{};
    s.func = OD;
    s.od.interval = 6;
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    RuxaState back{};
    back.func = OD;
    ASSERT_EQ(Ruxa_GetState(od.get(), &back), RV_OK);
    ASSERT_EQ(back.od.interval, 6u);

    const std::string engine = root.local(kEngineStateFile);
    const std::string six = ruxatest::readFile(engine);
    std::string seven = six;
    // The newline is part of the search, so that a longer number starting with 6 cannot match. The
    // digit sits 12 characters after the match, and swapping 6 for 7 keeps the length of the text.
    const size_t at = seven.find("od.interval=6\n");
    ASSERT_NE(at, std::string::npos) << six;
    seven[at + strlen("od.interval=")] = '7';
    struct {
        const char* what;
        std::string text;
        retval_t result;
        uint32_t interval;
    } const steps[] = {
        {"rewritten in place, same size", seven, RV_OK, 7},
        {"corrupt after a good read", six + "garbage\n", RV_IO_ERROR, 0},
        {"back to the first text", six, RV_OK, 6},
        {"again the second", seven, RV_OK, 7},
    };
    for (const auto& step : steps) {
        ruxatest::writeFile(engine, step.text);
        // Clearing the record first keeps an interval left by the step before from passing as the
        // answer of this one.
        back = RuxaState{};
        back.func = OD;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Ruxa_GetState(od.get(), &back), step.result) << step.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // Both directions are checked: a good read prints nothing, and a failed one must leave a
        // message.
        EXPECT_EQ(err.empty(), step.result == RV_OK) << step.what << ": " << err;
        if (step.result == RV_OK) {
            EXPECT_EQ(back.od.interval, step.interval) << step.what;
            // The read through the engine call and the direct read of the state must agree, or one
            // of them would be using an older parse.
            EXPECT_EQ(state().record[OD].od.interval, step.interval) << step.what;
        }
    }

    // A change by another process, then one of this process on the text it last parsed.
    sim({"viewer", "stop", "OD"});
    // The stop was made by another process, so this one can learn of it only by reading the file
    // again.
    EXPECT_EQ(Ruxa_GetState(od.get(), &back), RV_NOT_INITIALIZED);
    EXPECT_FALSE(state().running[OD]);
    ASSERT_EQ(changeEngineState([](EngineState& st) {
                  st.running[OD] = true;
                  return RV_OK;
              }),
              RV_OK);
    // No earlier step used 5, so reading it back cannot be the result of an older text that was
    // kept.
    s.od.interval = 5;
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    ASSERT_EQ(Ruxa_GetState(od.get(), &back), RV_OK);
    EXPECT_EQ(back.od.interval, 5u);
}

TEST_F(EngineTest, MaskDataIsCopiedDuringTheCallAndReportedBySize) {
    bootAndStart({OD, FD});
    Instance od, fd;
    std::vector<char> mask(100, 'm');
    std::vector<char> det(3, 'd');
    RuxaState s{};
    s.func = OD;
    s.od.interval = 4;
    s.od.maskAddr = mask.data();
    s.od.maskSize = static_cast<uint32_t>(mask.size());
    s.od.detAddr = det.data();
    s.od.detSize = static_cast<uint32_t>(det.size());
    ASSERT_EQ(Ruxa_SetState(od.get(), &s), RV_OK);
    // The caller's buffers may go away right after the call.
    mask.assign(mask.size(), 'x');
    det.clear();
    det.shrink_to_fit();
    // The buffer now holds x and the other one is gone, so finding the old bytes shows that they
    // were copied inside the call.
    EXPECT_EQ(state().maskData[kOdMask], std::string(100, 'm'));
    EXPECT_EQ(state().maskData[kOdDet], "ddd");

    RuxaState live{};
    live.func = OD;
    ASSERT_EQ(Ruxa_GetState(od.get(), &live), RV_OK);
    // A read gives back sizes but no addresses. A null address with a size above 0 therefore means
    // data the engine holds, which the next step relies on.
    EXPECT_EQ(live.od.maskAddr, nullptr);
    EXPECT_EQ(live.od.detAddr, nullptr);
    EXPECT_EQ(live.od.vmfAddr, nullptr);
    EXPECT_EQ(live.od.maskSize, 100u);
    EXPECT_EQ(live.od.detSize, 3u);
    EXPECT_EQ(live.od.vmfSize, 0u);

    // Handing the live record back keeps the data held; a null pair with size 0 drops it.
    live.od.diffImgNum = 5;
    // The two pairs now differ only in size: the mask keeps null with 100 and is retained, the
    // other becomes null with 0 and is dropped.
    live.od.detSize = 0;
    ASSERT_EQ(Ruxa_SetState(od.get(), &live), RV_OK);
    EngineState st = state();
    EXPECT_EQ(st.maskData[kOdMask], std::string(100, 'm'));
    EXPECT_EQ(st.maskData[kOdDet], "");
    EXPECT_EQ(st.record[OD].od.diffImgNum, 5u);

    // Too much data is refused and changes nothing.
    std::vector<char> huge(kMaxMaskData + 1, 'h');
    live.od.vmfAddr = huge.data();
    live.od.vmfSize = static_cast<uint32_t>(huge.size());
    live.od.diffImgNum = 7;
    EXPECT_EQ(Ruxa_SetState(od.get(), &live), RV_INVALID_PARAM);
    // The refused record also carried diffImgNum 7. The value is still 5, so an oversized mask
    // rejects the whole record and not only its data.
    EXPECT_EQ(state().record[OD].od.diffImgNum, 5u);
    huge.resize(kMaxMaskData);
    // The limit itself is accepted, one byte more was not. The address is taken again after the
    // resize, because resizing a vector may move its data.
    live.od.vmfAddr = huge.data();
    live.od.vmfSize = kMaxMaskData;
    EXPECT_EQ(Ruxa_SetState(od.get(), &live), RV_OK);
    EXPECT_EQ(state().maskData[kOdVmf].size(), kMaxMaskData);

    // FD's pairs behave alike.
    const char wind[] = {0, 1, 2, 0, 4};
    RuxaState f{};
    f.func = FD;
    f.fd.windAddr = const_cast<char*>(wind);
    f.fd.windSize = sizeof wind;
    f.fd.deadBandSize = 9;  // null address: nothing held, nothing kept
    ASSERT_EQ(Ruxa_SetState(fd.get(), &f), RV_OK);
    RuxaState fl{};
    fl.func = FD;
    ASSERT_EQ(Ruxa_GetState(fd.get(), &fl), RV_OK);
    EXPECT_EQ(fl.fd.windSize, 5u);
    EXPECT_EQ(fl.fd.deadBandSize, 0u);
    // The data starts with a zero byte, so the expected string is built with an explicit length.
    // Built from the pointer alone it would be empty.
    EXPECT_EQ(state().maskData[kFdWind], std::string(wind, sizeof wind));

    // Stopping a function drops its data.
    ASSERT_EQ(changeEngineState([](EngineState& e) {
                  e.stop(OD);
                  return RV_OK;
              }),
              RV_OK);
    EXPECT_EQ(state().maskData[kOdMask], "");
    // The FD data survives the stop of OD: held data is dropped per function.
    EXPECT_EQ(state().maskData[kFdWind].size(), 5u);
}

TEST_F(EngineTest, InstancesServeOneFunctionAndReportTheirLife) {
    // The event list is shared by the whole process, so instances made by earlier tests would
    // upset the count below.
    clearInstanceEvents();
    RuxaHandle a = nullptr;
    RuxaHandle b = nullptr;
    RuxaHandle unused = nullptr;
    ASSERT_EQ(Ruxa_CreateInstance(&a), RV_OK);
    ASSERT_EQ(Ruxa_CreateInstance(&b), RV_OK);
    ASSERT_EQ(Ruxa_CreateInstance(&unused), RV_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(Ruxa_CreateInstance(nullptr), RV_INVALID_PARAM);

    RuxaState s{};
    s.func = TA;
    // The call is refused because TA is not running, yet it ties the instance to TA. The FD call
    // on the same handle below depends on that.
    EXPECT_EQ(Ruxa_GetState(a, &s), RV_NOT_INITIALIZED);  // still learns its function
    s.func = FD;
    EXPECT_EQ(Ruxa_SetState(b, &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_GetState(a, &s), RV_INVALID_OPERATION);  // a serves TA only

    EXPECT_EQ(Ruxa_ReleaseInstance(b), RV_OK);
    EXPECT_EQ(Ruxa_ReleaseInstance(unused), RV_OK);
    EXPECT_EQ(Ruxa_ReleaseInstance(a), RV_OK);
    // A handle already released is told apart from null: the first answers RV_INVALID_OBJECT, the
    // second RV_INVALID_PARAM.
    EXPECT_EQ(Ruxa_ReleaseInstance(a), RV_INVALID_OBJECT);
    EXPECT_EQ(Ruxa_ReleaseInstance(nullptr), RV_INVALID_PARAM);
    s.func = TA;
    EXPECT_EQ(Ruxa_GetState(a, &s), RV_INVALID_OBJECT);

    const std::vector<InstanceEvent>& events = instanceEvents();
    // Three creations and three releases. The failed creation with null and the two failed
    // releases add no event.
    ASSERT_EQ(events.size(), 6u);
    // Creations stand in the order a, b, unused, and releases in the order b, unused, a. The
    // creation entries carry functions learned only later, and -1 marks an instance that never
    // learned one.
    const InstanceEvent expected[] = {{true, TA},  {true, FD},  {true, -1},
                                      {false, FD}, {false, -1}, {false, TA}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].created, expected[i].created) << i;
        EXPECT_EQ(events[i].func, expected[i].func) << i;
    }
    clearInstanceEvents();
    EXPECT_TRUE(instanceEvents().empty());
}

TEST_F(EngineTest, CommonMaskNeedsABootedEngineAndAReadableFile) {
    const char sample[] = "/usr/local/tolvek/app/conf/data/ruxa/mada_sample.dat";
    EXPECT_EQ(Ruxa_SetODFDCommonMask(1, sample), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_ClearODFDCommonMask(), RV_NOT_INITIALIZED);
    ASSERT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_OK);
    // 256 is the first value refused and 255, used below, is the largest accepted.
    EXPECT_EQ(Ruxa_SetODFDCommonMask(256, sample), RV_INVALID_PARAM);
    EXPECT_EQ(Ruxa_SetODFDCommonMask(1, nullptr), RV_INVALID_PARAM);
    EXPECT_EQ(Ruxa_SetODFDCommonMask(1, "/usr/local/tolvek/app/conf/data/ruxa/gone.dat"),
              RV_NOT_FOUND);
    EXPECT_EQ(Ruxa_SetODFDCommonMask(1, "/usr/local/tolvek/app/conf/data/ruxa/"), RV_NOT_FOUND);
    // None of the refused calls above may leave a file name behind, even those made on a booted
    // engine.
    EXPECT_EQ(state().commonMaskFile, "");

    ASSERT_EQ(Ruxa_SetODFDCommonMask(255, sample), RV_OK);
    EXPECT_EQ(state().commonMaskValue, 255u);
    EXPECT_EQ(state().commonMaskFile, sample);
    ASSERT_EQ(Ruxa_ClearODFDCommonMask(), RV_OK);
    EXPECT_EQ(state().commonMaskFile, "");
    // Clearing a mask that is already clear succeeds, unlike closing DIS twice.
    EXPECT_EQ(Ruxa_ClearODFDCommonMask(), RV_OK);
}

TEST_F(EngineTest, InjectedFailuresNameACallAFunctionAndAnErrorNumber) {
    bootAndStart({OD, FD});
    Instance od, fd;
    sim({"fail", "Ruxa_GetState:OD", "0xF80000F4", "0x80001234"});
    // Codes may be given as signed decimals: -134217477 is 0xF80000FB, which comes back below as
    // RV_INVALID_OBJECT. Without a function after the name, the failure applies to FD as well.
    sim({"fail", "Ruxa_SetState", "-134217477"});
    sim({"fail", "Ruxa_OpenDis", "0xF8000100"});
    sim({"fail", "ImagingControl_GetSensorResolution", "0xF80000F3", "-2147483647"});

    RuxaState s{};
    s.func = OD;
    EXPECT_EQ(Ruxa_GetState(od.get(), &s), RV_TIMEOUT);
    EXPECT_EQ(static_cast<uint32_t>(tolvek_mw_errno), 0x80001234u);
    // Reset by hand so that the later check for 0 shows that a failure without an error number
    // leaves it untouched.
    tolvek_mw_errno = 0;
    s.func = FD;
    EXPECT_EQ(Ruxa_GetState(fd.get(), &s), RV_OK);  // the selector narrows it to OD
    EXPECT_EQ(Ruxa_SetState(fd.get(), &s), RV_INVALID_OBJECT);
    EXPECT_EQ(Ruxa_OpenDis(), RV_UNKNOWN);
    EXPECT_EQ(tolvek_mw_errno, 0);  // no error number named
    EXPECT_FALSE(state().running[DIS]);

    ImagingControl* control = ImagingControl_Create();
    ASSERT_NE(control, nullptr);
    SensorResolution res = RES_VGA;
    EXPECT_EQ(ImagingControl_GetSensorResolution(control, &res), RV_IO_ERROR);
    // The decimal -2147483647 given above is 0x80000001 when seen as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(tolvek_mw_errno), 0x80000001u);
    ImagingControl_Release(control);

    sim({"fail", "ImagingControl_Create", "1"});
    // This call returns a pointer and has no room for a code, so an injected failure shows up as
    // null.
    EXPECT_EQ(ImagingControl_Create(), nullptr);
    sim({"fail", "Ruxa_CreateInstance", "0xF80000F9"});
    RuxaHandle h = nullptr;
    EXPECT_EQ(Ruxa_CreateInstance(&h), RV_OUT_OF_MEMORY);
    EXPECT_EQ(h, nullptr);
    sim({"fail", "Ruxa_ReleaseInstance", "0xF80000FE"});
    EXPECT_EQ(Ruxa_ReleaseInstance(od.get()), RV_INVALID_OPERATION);

    sim({"fail", "clear"});
    s.func = OD;
    // The failed release just above must not have taken the instance away: once the failures are
    // cleared, the same handle still works.
    EXPECT_EQ(Ruxa_GetState(od.get(), &s), RV_OK);
    // Opens DIS so that the failing Ruxa_CloseDis further down has something to leave open, which
    // the last check reads.
    EXPECT_EQ(Ruxa_OpenDis(), RV_OK);

    // Each engine call can be made to fail, with nothing changed.
    const char* calls[] = {"Ruxa_Boot", "Ruxa_Shutdown", "Ruxa_CloseDis", "Ruxa_SetODFDCommonMask",
                           "Ruxa_ClearODFDCommonMask"};
    for (const char* call : calls) {
        sim({"fail", call, "0xF80000F6"});
    }
    // The engine is already booted and would answer RV_INVALID_OPERATION, so getting the injected
    // code shows that it comes before that check.
    EXPECT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_PERMISSION_DENIED);
    EXPECT_EQ(Ruxa_Shutdown(), RV_PERMISSION_DENIED);
    EXPECT_EQ(Ruxa_CloseDis(), RV_PERMISSION_DENIED);
    EXPECT_EQ(Ruxa_SetODFDCommonMask(1, "/usr/local/tolvek/app/conf/data/ruxa/mada_sample.dat"),
              RV_PERMISSION_DENIED);
    EXPECT_EQ(Ruxa_ClearODFDCommonMask(), RV_PERMISSION_DENIED);
    EngineState st = state();
    EXPECT_TRUE(st.booted);
    EXPECT_TRUE(st.running[DIS]);
}

TEST_F(EngineTest, ImagingControlReportsTheSensorSetting) {
    struct Case {
        const char* file;  // null: no sensor file
        bool created;
        int32_t res;
    } cases[] = {
        {nullptr, true, RES_1080P}, {"RES_PAL\n", true, RES_PAL},
        {"RES_VGA", true, RES_VGA}, {"RES_6M\n", true, RES_6M},
        {"12\n", true, 12},         {"none\n", false, 0},
        {"RES_8K\n", false, 0},     {"\n", false, 0},
        {"255\n", true, 255},       {"256\n", false, 0},
    };
    // Rows cover names and plain numbers, with or without a newline. The number 12 is passed on as
    // it is, 255 is accepted and 256 refused. Only a row that expects a control may have a null
    // file, since the text is compared once creation is expected to fail.
    for (const Case& c : cases) {
        std::string path = root.local(kSensorFile);
        // Removes the file left by the row before, so that the row without a file really finds
        // none.
        unlink(path.c_str());
        if (c.file != nullptr) {
            ruxatest::writeFile(path, c.file);
        }
        testing::internal::CaptureStderr();
        ImagingControl* control = ImagingControl_Create();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(control != nullptr, c.created) << (c.file ? c.file : "no file");
        if (control != nullptr) {
            SensorResolution res = RES_VGA;
            EXPECT_EQ(ImagingControl_GetSensorResolution(control, &res), RV_OK);
            EXPECT_EQ(res, c.res);
            EXPECT_EQ(ImagingControl_GetSensorResolution(control, nullptr), RV_INVALID_PARAM);
            ImagingControl_Release(control);
        }
        // Only a setting that cannot be understood is worth a message.
        bool corrupt = !c.created && strcmp(c.file, "none\n") != 0;
        EXPECT_EQ(!err.empty(), corrupt) << err;
    }
    SensorResolution res = RES_VGA;
    EXPECT_EQ(ImagingControl_GetSensorResolution(nullptr, &res), RV_INVALID_PARAM);
    // Releasing null must do nothing, so the test only has to get past this line.
    ImagingControl_Release(nullptr);
}

// A camera root that cannot be used answers RV_IO_ERROR with one line on standard error.
TEST_F(EngineTest, UnusableStateIsReportedNotFatal) {
    Instance h;
    RuxaState s{};
    s.func = OD;
    // Returns the first error line, so that each caller can look for its own wording. The checks
    // inside are EXPECT because a lambda that returns a value cannot hold an ASSERT.
    auto expectIoError = [&](const char* what) -> std::string {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_IO_ERROR) << what;
        EXPECT_EQ(Ruxa_GetState(h.get(), &s), RV_IO_ERROR) << what;
        EXPECT_EQ(Ruxa_SetState(h.get(), &s), RV_IO_ERROR) << what;
        EXPECT_EQ(Ruxa_Shutdown(), RV_IO_ERROR) << what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(err.empty()) << what;
        // If there is no newline, npos + 1 wraps to 0 and the line becomes empty, which the prefix
        // check below then reports.
        std::string first = err.substr(0, err.find('\n') + 1);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(first.rfind("ruxa engine: ", 0), 0u) << err;
        EXPECT_EQ(first.find('\n'), first.size() - 1) << err;
        return first;
    };

    const std::string engine = root.local(kEngineStateFile);
    // Each text breaks a different rule: a line that is no setting, a flag that is neither 0 nor
    // 1, a value that is no number, an unknown name, bad mask data and a number out of range.
    const char* corrupt[] = {
        "booted=1\ngarbage\n", "booted=2\n",          "booted=1\nod=1\nod.interval=x\n",
        "unknown=1\n",         "od=1\nod.mask=abc\n", "od=1\nod.doMaxSizeX=70000\n",
    };
    for (const char* text : corrupt) {
        ruxatest::writeFile(engine, text);
        std::string line = expectIoError(text);
        EXPECT_NE(line.find("corrupt"), std::string::npos) << line;
        EXPECT_EQ(ruxatest::readFile(engine), text);  // left for a human to look at
    }

    // A missing state file is a camera whose engine never ran.
    unlink(engine.c_str());
    // An absent file answers not initialized, not an I/O error, and the boot that follows succeeds
    // without laying out the root again.
    EXPECT_EQ(Ruxa_GetState(h.get(), &s), RV_NOT_INITIALIZED);
    EXPECT_EQ(Ruxa_Boot(kFirmware, kConfig), RV_OK);

    // No state folder, then no root at all.
    ASSERT_EQ(ruxatest::run({"/bin/rm", "-rf", root.local("/var")}).status, 0);
    // With the folder gone the message has to name the command that lays it out.
    EXPECT_NE(expectIoError("no state folder").find("ruxa-sim init"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImagingControl_Create(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(ruxatest::run({"/bin/rm", "-rf", root.path()}).status, 0);
    EXPECT_NE(expectIoError("no root").find("does not exist"), std::string::npos);
    ruxatest::makeDirs(root.path() + "/");  // for the fixture's clean-up
}

// Processes that change the engine at the same time lose none of each other's changes.
TEST_F(EngineTest, ConcurrentProcessesLoseNoUpdates) {
    bootAndStart({OD, FD, TA});
    constexpr int kRounds = 25;
    std::vector<pid_t> children;
    for (RuxaFunction f : {OD, FD, TA}) {
        // The children inherit the root path and work on the same state file as the parent, each
        // through its own instance.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child counts in a field of its own function: read, add one, write back.
            RuxaHandle h = nullptr;
            // Failures are gathered in a flag because an ASSERT in a child would only return into
            // a second copy of the test runner.
            int bad = Ruxa_CreateInstance(&h) != RV_OK;
            for (int i = 0; i < kRounds && !bad; ++i) {
                RuxaState s{};
                s.func = f;
                bad |= Ruxa_GetState(h, &s) != RV_OK;
                uint32_t* counter = f == OD   ? &s.od.diffImgNum
                                    : f == FD ? &s.fd.minSize
                                              : &s.ta.gcWaitTime;
                // Reading and writing back are two separate calls, so this is correct only because
                // one child alone writes each function's record. What is tested is that writes to
                // other parts of the file do not undo it.
                ++*counter;
                bad |= Ruxa_SetState(h, &s) != RV_OK;
            }
            // Leaves without running destructors. An ordinary return would run the fixture's
            // clean-up in the child and remove the root under the other processes.
            _exit(bad);
        }
        children.push_back(pid);
    }
    // Meanwhile DIS opens and closes, and the common mask changes.
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(Ruxa_OpenDis(), RV_OK);
        ASSERT_EQ(Ruxa_SetODFDCommonMask(static_cast<uint32_t>(i),
                                         "/usr/local/tolvek/app/conf/data/ruxa/mada_sample.dat"),
                  RV_OK);
        ASSERT_EQ(Ruxa_CloseDis(), RV_OK);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child must have ended before the state is read, or the counters could still be on
        // their way to 25.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EngineState st = state();
    // Each counter starts at 0 and gets 25 additions, so a single lost update would leave it at 24
    // or less.
    EXPECT_EQ(st.record[OD].od.diffImgNum, static_cast<uint32_t>(kRounds));
    EXPECT_EQ(st.record[FD].fd.minSize, static_cast<uint32_t>(kRounds));
    EXPECT_EQ(st.record[TA].ta.gcWaitTime, static_cast<uint32_t>(kRounds));
    // The last round of the parent's loop has i = 24, and no child touches the common mask.
    EXPECT_EQ(st.commonMaskValue, static_cast<uint32_t>(kRounds - 1));
    EXPECT_FALSE(st.running[DIS]);
}

}  // namespace
