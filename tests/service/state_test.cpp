// Live state of the running engine: one instance per function, the OD scaling-mode
// substitution, and records applied through the OD limitation step on a copy.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "RuxaApp.h"
#include "RuxaAppMain.h"
#include "RuxaAppTestAccess.h"
#include "SimCamera.h"
#include "SimEngineEvents.h"

using ruxatest::SimCamera;
using tolvek::RuxaApp;
using tolvek::RuxaAppMain;
using tolvek::RuxaAppTestAccess;
namespace sim = tolvek::sim;

namespace {

// Drives RuxaApp and RuxaAppMain against a simulated camera and checks what the live engine
// returns, what it accepts and which instances it holds. Most OD tests write the setting file,
// start OD so that the engine loads it, then compare the record with what the simulator shows.
// Instance creation and release are read from an event log that outlives the app objects, so the
// fixture clears it before each test. Where releases are checked, the app sits in an inner block
// and is destroyed before the log is read.
constexpr const char kOdSetting[] = "/usr/local/tolvek/app/conf/codec/od_stream_1.ini";
constexpr RuxaFunction kUnknownFunction = static_cast<RuxaFunction>(9);

// The functions whose instances were released, in order.
std::vector<int32_t> releasedFunctions() {
    std::vector<int32_t> funcs;
    for (const sim::InstanceEvent& e : sim::instanceEvents()) {
        if (!e.created) {
            funcs.push_back(e.func);
        }
    }
    return funcs;
}

// Counts creations since the last clear; a release does not lower the number, so it still reads 4
// after four instances are gone.
size_t createdInstances() {
    size_t n = 0;
    for (const sim::InstanceEvent& e : sim::instanceEvents()) {
        n += e.created ? 1 : 0;
    }
    return n;
}

class StateTest : public ::testing::Test {
  protected:
    // The log is shared by the whole process, so events of an earlier test would otherwise be
    // counted here.
    void SetUp() override { sim::clearInstanceEvents(); }
    void writeOdSetting(const std::string& text) {
        ruxatest::writeFile(mCamera.root().local(kOdSetting), text);
    }

    SimCamera mCamera{"RES_SXGA", "1"};
};

TEST_F(StateTest, OneInstancePerFunctionCreatedOnFirstUse) {
    RuxaApp app;
    RuxaState state{};
    EXPECT_EQ(createdInstances(), 0u);
    app.getRuxaState(OD, state);
    // The second read of the same function must reuse the first handle: one creation and one
    // handle after two calls.
    app.getRuxaState(OD, state);
    EXPECT_EQ(createdInstances(), 1u);
    EXPECT_EQ(RuxaAppTestAccess::handleCount(app), 1u);
    app.getRuxaState(TA, state);
    EXPECT_EQ(createdInstances(), 2u);
    EXPECT_EQ(RuxaAppTestAccess::handleCount(app), 2u);
}

TEST_F(StateTest, ReportsReleaseTheirInstancesAtExitInFixedOrder) {
    {
        RuxaAppMain main;
        tolvek::String retInfo;
        // DIS is not open: the report fails, but its instance exists all the same.
        testing::internal::CaptureStdout();
        main.getDisInfo(retInfo);
        main.getFdInfo(retInfo);
        main.getOdInfo(retInfo);
        main.getTaInfo(retInfo);
        testing::internal::GetCapturedStdout();
        // Nothing is released between reports; the instances live as long as the object that made
        // them.
        EXPECT_EQ(releasedFunctions(), std::vector<int32_t>{});
    }
    EXPECT_EQ(createdInstances(), 4u);
    // Creation ran DIS, FD, OD, TA, so this order is neither that order nor its reverse: the
    // release sequence is fixed by the code, not by use.
    EXPECT_EQ(releasedFunctions(), (std::vector<int32_t>{OD, TA, FD, DIS}));
}

TEST_F(StateTest, UnusedFunctionsHaveNoInstanceToRelease) {
    {
        RuxaApp app;
        RuxaState state{};
        app.getRuxaState(DIS, state);
        app.getRuxaState(OD, state);
        app.getRuxaState(FD, state);
    }
    // TA was not used and is skipped; the other three keep their places in the fixed order
    // although DIS was created first.
    EXPECT_EQ(releasedFunctions(), (std::vector<int32_t>{OD, FD, DIS}));
}

TEST_F(StateTest, FunctionNotRunningPassesTheEnginesAnswerOn) {
    mCamera.sim({"boot"});
    for (const char* code : {"0xF80000F7", "0xF80000EC"}) {
        mCamera.sim({"closed-answer", code});
        RuxaApp app;
        RuxaState state{};
        // Preset to another function, so the check below proves that the call writes the requested
        // one even when it returns an error.
        state.func = OD;
        EXPECT_EQ(app.getRuxaState(TA, state), static_cast<retval_t>(strtoul(code, nullptr, 16)));
        EXPECT_EQ(state.func, TA);
    }
}

TEST_F(StateTest, UnknownFunctionHasNoInstance) {
    RuxaApp app;
    RuxaState state{};
    EXPECT_EQ(app.getRuxaState(kUnknownFunction, state), RV_OUT_OF_MEMORY);
    EXPECT_EQ(state.func, kUnknownFunction);
    // The setter picks its function from state.func, which the failed read above has set to the
    // unknown value.
    EXPECT_EQ(app.setRuxaState(state), RV_OUT_OF_MEMORY);
    EXPECT_EQ(RuxaAppTestAccess::handleCount(app), 0u);
    EXPECT_EQ(createdInstances(), 0u);
}

TEST_F(StateTest, LiveOdScalingModeComesFromTheFileWithTheViewerFlag) {
    writeOdSetting("flags=3\nresolution=2\ninterval=4\ndiffImgNum=15\nscalingMode=1\n");
    mCamera.start({"OD"});
    RuxaApp app;
    RuxaState state{};
    EXPECT_EQ(app.getRuxaState(OD, state), RV_OK);
    // The file's mode 1 combined with the viewer flag 16 gives 17.
    EXPECT_EQ(state.od.scalingMode, 17u);
    EXPECT_EQ(state.od.interval, 4u);
}

TEST_F(StateTest, LiveOdScalingModeWithAnIncompleteFileFailsWithTheFlagAlone) {
    // The flags key is left out, which makes the read of the saved record fail although
    // scalingMode itself is present.
    writeOdSetting("resolution=2\ninterval=4\ndiffImgNum=15\nscalingMode=1\n");
    mCamera.start({"OD"});
    RuxaApp app;
    RuxaState saved{};
    const retval_t readCode = app.getSavedRuxaState(OD, saved);
    ASSERT_LT(readCode, 0);
    RuxaState state{};
    // The live read hands on the very code that the saved read gave, instead of one of its own.
    EXPECT_EQ(app.getRuxaState(OD, state), readCode);
    // Only the flag 16 is left; the file's 1 is not used once the read has failed.
    EXPECT_EQ(state.od.scalingMode, 16u);
}

TEST_F(StateTest, LiveRecordIsTheEnginesNotTheFiles) {
    writeOdSetting("flags=3\nresolution=2\ninterval=4\ndiffImgNum=15\nscalingMode=0\n");
    mCamera.start({"OD"});
    // Changed after the start, so the file now says 3 while the engine still runs with the 15 it
    // loaded.
    mCamera.sim({"pref", "set", "6", "diffImgNum", "3"});
    RuxaApp app;
    RuxaState state{};
    ASSERT_EQ(app.getRuxaState(OD, state), RV_OK);
    EXPECT_EQ(state.od.diffImgNum, 15u);
    EXPECT_EQ(state.od.scalingMode, 16u);
}

TEST_F(StateTest, OdRecordIsAppliedWithTheLimitationsSizesOnACopy) {
    writeOdSetting("flags=3\nresolution=2\ninterval=4\ndiffImgNum=15\nscalingMode=0\n");
    mCamera.start({"OD"});
    RuxaApp app;
    RuxaState state{};
    ASSERT_EQ(app.getRuxaState(OD, state), RV_OK);
    state.od.res = RUXA_RES_MIDDLE;
    state.od.interval = 6;
    // A value the limitation step replaces: the engine ends up with 80, while the caller's record
    // must still say 7.
    state.od.doMaxSizeX = 7;
    const RuxaState before = state;

    EXPECT_EQ(app.setRuxaState(state), RV_OK);
    EXPECT_EQ(state.od.doMaxSizeX, before.od.doMaxSizeX) << "the caller's record is kept";
    EXPECT_EQ(state.od.objMinSizeX, before.od.objMinSizeX);
    EXPECT_EQ(mCamera.show("od.interval"), "6");
    EXPECT_EQ(mCamera.show("od.doMaxSizeX"), "80");
    EXPECT_EQ(mCamera.show("od.doMaxSizeY"), "60");
    EXPECT_EQ(mCamera.show("od.objMinSizeX"), "1");
}

TEST_F(StateTest, OdRecordFailingTheLimitationNeverReachesTheEngine) {
    writeOdSetting("flags=3\nresolution=2\ninterval=4\ndiffImgNum=15\nscalingMode=0\n");
    mCamera.start({"OD"});
    RuxaApp app;
    RuxaState state{};
    ASSERT_EQ(app.getRuxaState(OD, state), RV_OK);
    // One value below and one above the accepted intervals; 4 and 6 pass in the other tests.
    for (uint32_t interval : {1u, 9u}) {
        state.od.interval = interval;
        const RuxaState before = state;
        EXPECT_EQ(app.setRuxaState(state), RV_INVALID_VALUE) << interval;
        EXPECT_EQ(state.od.interval, before.od.interval);
        EXPECT_EQ(state.od.doMaxSizeX, before.od.doMaxSizeX);
        EXPECT_EQ(mCamera.show("od.interval"), "4");
    }
    // Back to a valid interval, so that the resolution alone can cause the next refusal.
    state.od.interval = 4;
    state.od.res = static_cast<RuxaResolution>(3);
    EXPECT_EQ(app.setRuxaState(state), RV_INVALID_VALUE);
    EXPECT_EQ(mCamera.show("od.res"), "2");
}

TEST_F(StateTest, RecordOfAFunctionNotRunningIsRefusedByTheEngine) {
    mCamera.sim({"boot"});
    RuxaApp app;
    RuxaState state{};
    // Filled by hand with no read first; the engine is booted but TA was not started.
    state.func = TA;
    state.ta.gcAreaRate = 5;
    EXPECT_EQ(app.setRuxaState(state), RV_NOT_INITIALIZED);
}

}  // namespace
