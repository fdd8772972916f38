// The settings lock: while one run holds it between reading a record and writing it back, a
// second writer waits instead of running beside it, and neither change is lost; a writer that
// waits for readers is served before the readers that come after it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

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

// Whether process pid waits for a lock on the file at path (`waiting`), or holds one, as the
// kernel lists them ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", a waiter with "-> ").
bool listedForLock(pid_t pid, const std::string& path, bool waiting) {
    struct stat st;
    FILE* locks = fopen("/proc/locks", "re");
    if (stat(path.c_str(), &st) != 0 || locks == nullptr) {
        if (locks != nullptr) {
            fclose(locks);
        }
        return false;
    }
    bool found = false;
    char line[256];
    while (!found && fgets(line, sizeof line, locks) != nullptr) {
        const char* waiter = strstr(line, "-> ");
        const char* fields = waiting             ? (waiter != nullptr ? waiter + 3 : nullptr)
                             : waiter == nullptr ? strchr(line, ' ')
                                                 : nullptr;
        long who = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        found =
            fields != nullptr &&
            sscanf(fields, "%*s %*s %*s %ld %x:%x:%llu", &who, &devMajor, &devMinor, &inode) == 4 &&
            who == pid && inode == st.st_ino && devMajor == major(st.st_dev) &&
            devMinor == minor(st.st_dev);
    }
    fclose(locks);
    return found;
}

// Whether the writer is in line for the lock: blocked on it, or holding the turnstile that runs
// take before it (a writer that cannot block with a timer, as under an emulator, asks again and
// again from inside the turnstile).
bool waitsForLock(pid_t pid, const std::string& path) {
    return listedForLock(pid, path, true) || listedForLock(pid, path + ".turn", false);
}

// The kernel lets a new reader share the lock past a writer that waits for it, so a stream of
// readers could keep a change out until it gave up. A reader that comes after a waiting writer
// waits behind it, and then sees its change.
TEST(SettingsLockTest, AReaderThatComesAfterAWaitingWriterWaitsBehindIt) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.sim({"boot"});
    const std::string lockPath = cam.root().local("/var/lock/ruxactl.lock");
    StartedRun writer;
    StartedRun reader;
    {
        // This process is a reader in the middle of its reads.
        tolvek::RuxaSettingsLock lock;
        ASSERT_TRUE(lock.acquireShared("settings lock"));
        writer = ruxatest::startRun({"ruxactl", "-G", "77"});
        // Bounded; an emulated run takes seconds to start.
        for (int i = 0; i < 3000 && !waitsForLock(writer.pid, lockPath); ++i) {
            usleep(10 * 1000);
        }
        ASSERT_TRUE(waitsForLock(writer.pid, lockPath)) << "the writer never waited";
        reader = ruxatest::startRun({"ruxacfg", "get", "ta.gcWaitTime"});
        EXPECT_FALSE(ruxatest::exitedWithin(reader, kHoldMs))
            << "a reader went past the writer that waited before it";
        EXPECT_FALSE(ruxatest::exitedWithin(writer, 0));
        lock.release();
        EXPECT_FALSE(lock.locked());
        // Released early: the writer goes on while this object still lives.
        EXPECT_TRUE(ruxatest::exitedWithin(writer, 4000));
    }
    const RunResult changed = ruxatest::finishRun(writer);
    EXPECT_EQ(changed.status, 0) << changed.err;
    const RunResult read = ruxatest::finishRun(reader);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "77\n");
}

}  // namespace
