// The settings lock: while one run holds it between reading a record and writing it back, a
// second writer waits instead of running beside it, and neither change is lost.
#include <gtest/gtest.h>

#include "RuxaApp.h"
#include "RuxaSettingsLock.h"
#include "SimCamera.h"

using ruxatest::RunResult;
using ruxatest::SimCamera;
using ruxatest::StartedRun;

namespace {

// Long enough for a writer that ignored the lock to finish, well within a bounded wait.
constexpr int kHoldMs = 500;

TEST(SettingsLockTest, WriterWaitsForTheRunHoldingTheLockAndBothChangesLand) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"boot"});
    StartedRun writer;
    {
        // This process is the first run: it holds the lock across its read-modify-write.
        tolvek::RuxaSettingsLock lock;
        ASSERT_TRUE(lock.acquire());
        tolvek::RuxaApp app;
        RuxaState state{};
        ASSERT_EQ(app.getSavedRuxaState(TA, state), RV_OK);

        writer = ruxatest::startRun({"ruxactl", "-G", "77"});
        EXPECT_FALSE(ruxatest::exitedWithin(writer, kHoldMs))
            << "the second writer ran while the lock was held";

        state.ta.dfRepeatTh = 9;
        EXPECT_EQ(app.saveRuxaState(state), RV_OK);
    }
    RunResult r = ruxatest::finishRun(writer);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(cam.pref(7, "dfRepeatTh"), "9");
    EXPECT_EQ(cam.pref(7, "gcWaitTime"), "77");
}

}  // namespace
