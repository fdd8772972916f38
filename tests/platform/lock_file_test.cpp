// The bounded lock files: which step refused a lock and why, who holds one and how (read or
// write, from the kernel's list), a wait that ends at its deadline, and a lock given back early.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "LockFile.h"
#include "TempRoot.h"

namespace {

using ruxatest::TempRoot;
using tolvek::LockFile;
using tolvek::LockHolding;
using tolvek::LockOptions;
using tolvek::LockResult;
using tolvek::LockStep;

std::string text(const LockResult& result, const std::string& path) {
    char line[512];
    tolvek::lockFailureText(result, path.c_str(), line, sizeof line);
    return line;
}

// Another process that holds a lock on path, shared or exclusive, until destroyed.
class Holder {
  public:
    Holder(const std::string& path, int how) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        mPid = fork();
        if (mPid == 0) {
            const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            const char byte = fd >= 0 && flock(fd, how) == 0 ? '1' : '0';
            (void)!write(ready[1], &byte, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte = '0';
        mHeld = mPid > 0 && read(ready[0], &byte, 1) == 1 && byte == '1';
        close(ready[0]);
    }
    ~Holder() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return mHeld; }
    pid_t pid() const { return mPid; }

  private:
    pid_t mPid = -1;
    bool mHeld = false;
};

LockOptions waitingMs(int ms, bool shared = false) {
    LockOptions options;
    options.shared = shared;
    options.deadlineMs = tolvek::lockClockMs() + ms;
    return options;
}

TEST(LockFile, EachRefusalNamesItsStep) {
    TempRoot root;
    const std::string dir = root.local("/l/");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "folder").c_str(), 0700), 0);
    ruxatest::writeFile(dir + "other", "");
    ASSERT_EQ(link((dir + "other").c_str(), (dir + "second").c_str()), 0);
    ASSERT_EQ(symlink("other", (dir + "link").c_str()), 0);
    LockOptions makeFolder;
    makeFolder.makeFolder = true;
    LockOptions mayNotOpen;
    mayNotOpen.mayNotOpenIsNoFailure = true;

    struct Case {
        const char* name;
        LockOptions options;
        LockStep failed;
        int err;
        bool locked;
        const char* words;  // the start of the line, after the path for a timed-out lock
    } const cases[] = {
        {"fresh", LockOptions(), LockStep::None, 0, true, ""},
        {"folder", LockOptions(), LockStep::Open, EISDIR, false, "cannot open the lock file "},
        {"link", LockOptions(), LockStep::Open, ELOOP, false, "cannot open the lock file "},
        {"second", LockOptions(), LockStep::Refused, 0, false, "refusing the lock file "},
        {"none/lock", LockOptions(), LockStep::Open, ENOENT, false, "cannot open the lock file "},
        {"none/lock", mayNotOpen, LockStep::None, ENOENT, false, ""},
        {"made/lock", makeFolder, LockStep::None, 0, true, ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir + c.name;
        LockFile lock;
        const LockResult result = lock.acquire(path.c_str(), c.options);
        EXPECT_EQ(result.failed, c.failed) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(result.skipped, c.failed == LockStep::None && !c.locked) << c.name;
        EXPECT_EQ(lock.locked(), c.locked) << c.name;
        EXPECT_EQ(text(result, path).rfind(c.words + (c.words[0] ? path : ""), 0), 0u)
            << c.name << ": " << text(result, path);
        struct stat st;
        if (c.locked) {
            ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.name;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
        }
    }
    // The file that the link points at, and the other name's file, are not the lock's.
    EXPECT_EQ(ruxatest::readFile(dir + "other"), "");
    LockFile unnamed;
    const LockResult tooLong = unnamed.acquire(nullptr);
    EXPECT_EQ(tooLong.failed, LockStep::Open);
    EXPECT_EQ(text(tooLong, "x"), "cannot open the lock file x: File name too long");
}

// A lock held by another process: a writer gives up at its deadline and learns who holds it and
// how; a reader shares a reader's lock at once.
TEST(LockFile, AHeldLockNamesItsHolderAndHowItHoldsIt) {
    TempRoot root;
    const std::string path = root.local("/held.lock");
    ruxatest::writeFile(path, "");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    struct Case {
        int how;
        LockHolding holding;
        const char* words;
    } const cases[] = {
        {LOCK_SH, LockHolding::Reading, " (reading); gave up after 5 s"},
        {LOCK_EX, LockHolding::Writing, " (changing); gave up after 5 s"},
    };
    for (const Case& c : cases) {
        Holder holder(path, c.how);
        ASSERT_TRUE(holder.held());
        const auto start = std::chrono::steady_clock::now();
        LockFile lock;
        const LockResult result = lock.acquire(path.c_str(), waitingMs(300));
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(lock.locked());
        EXPECT_EQ(result.failed, LockStep::TimedOut);
        EXPECT_EQ(result.holder.pid, holder.pid());
        EXPECT_EQ(result.holder.holding, c.holding);
        EXPECT_EQ(text(result, path),
                  path + " is locked by process " + std::to_string(holder.pid()) + c.words);
        EXPECT_GT(waited, 0.25);
        EXPECT_LT(waited, 2.0);
        LockFile reader;
        EXPECT_EQ(reader.acquire(path.c_str(), waitingMs(0, true)).ok(), c.how == LOCK_SH);
    }
}

// A lock given back before the end of its holder's life is free at once; while held, even this
// process's second try fails when its deadline has passed, without waiting.
TEST(LockFile, ReleaseFreesTheLockAtOnce) {
    TempRoot root;
    const std::string path = root.local("/mine.lock");
    LockFile first;
    ASSERT_TRUE(first.acquire(path.c_str()).ok());
    LockFile second;
    const LockResult held = second.acquire(path.c_str(), waitingMs(0));
    EXPECT_EQ(held.failed, LockStep::TimedOut);
    EXPECT_EQ(held.holder.pid, getpid());
    first.release();
    EXPECT_FALSE(first.locked());
    EXPECT_TRUE(second.acquire(path.c_str(), waitingMs(0)).ok());
    EXPECT_TRUE(second.locked());
}

}  // namespace
