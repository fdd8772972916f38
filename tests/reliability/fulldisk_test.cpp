// A real full disk: the camera lives on a small memory file system that is filled up (all of
// its space, or all of its inodes) before a write path runs. The run must fail with a message
// and leave every file as it was, with no temporary file and no lock left; once space is freed,
// the same command completes the change.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReliabilityKit.h"
#include "WritePaths.h"

namespace {

using ruxarel::Command;
using ruxarel::joined;
using ruxarel::Scenario;
using ruxarel::Tree;

constexpr const char kFiller[] = "/filler";

// A memory file system mounted on a fresh directory.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& options) {
        mMounted = ruxarel::privateMounts() &&
                   mount("tmpfs", mDir.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
        mError = mMounted ? 0 : errno;
    }
    ~SmallDisk() {
        if (mMounted) {
            umount2(mDir.path().c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mMounted; }
    int error() const { return mError; }
    const std::string& path() const { return mDir.path(); }

  private:
    ruxarel::ScratchDir mDir;
    bool mMounted = false;
    int mError = 0;
};

// Fills every free block with one file; returns its size.
size_t fillSpace(const std::string& root) {
    std::string path = root + kFiller;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    std::string block(4096, 'x');
    size_t total = 0;
    for (;;) {
        ssize_t n = write(fd, block.data(), block.size());
        if (n <= 0) {
            break;
        }
        total += static_cast<size_t>(n);
    }
    close(fd);
    return total;
}

// Uses up every free inode with empty files; returns how many.
int fillInodes(const std::string& root) {
    mkdir((root + kFiller).c_str(), 0700);
    int count = 0;
    for (;; ++count) {
        std::string path = root + kFiller + "/" + std::to_string(count);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            break;
        }
        close(fd);
    }
    return count;
}

Tree withoutFiller(Tree tree) {
    for (auto it = tree.begin(); it != tree.end();) {
        it = it->first.rfind(kFiller, 0) == 0 ? tree.erase(it) : std::next(it);
    }
    return tree;
}

struct FullCase {
    Scenario scenario;
    bool inodes;  // run out of inodes rather than of space
};

void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.scenario.name << (c.inodes ? " without inodes" : " without space");
}

std::vector<FullCase> cases() {
    std::vector<FullCase> out;
    for (const Scenario& s : ruxarel::writePaths()) {
        out.push_back({s, false});
        out.push_back({s, true});
    }
    return out;
}

class FullDiskTest : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullDiskTest, FailsCleanlyAndRecovers) {
    const Scenario& s = GetParam().scenario;
    const bool inodes = GetParam().inodes;
    // The inode limit is lowered once the camera is made.
    SmallDisk disk("size=1m,mode=0755");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a memory file system here (" << strerror(disk.error())
                     << "); the injected ENOSPC failures stand for a full disk";
    }
    const std::string root = disk.path();
    ASSERT_EQ(ruxarel::runOn(root, {"ruxa-sim", "init"}).status, 0);
    for (const Command& c : s.setup) {
        ruxatest::RunResult r = ruxarel::runOn(root, c);
        ASSERT_EQ(r.status, 0) << joined(c) << ": " << r.err;
    }
    const Tree before = ruxarel::snapshot(root);

    // What the command does on a disk with room.
    ruxarel::ScratchDir roomy;
    ruxarel::copyTree(root, roomy.path());
    ruxatest::RunResult clean = ruxarel::runOn(roomy.path(), s.command);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const Tree after = ruxarel::snapshot(roomy.path());

    if (inodes) {
        // Allow as many inodes as the camera uses and one more (the filler's directory).
        struct statvfs fs;
        ASSERT_EQ(statvfs(root.c_str(), &fs), 0);
        std::string options = "size=1m,nr_inodes=" + std::to_string(fs.f_files - fs.f_ffree + 1);
        ASSERT_EQ(mount("tmpfs", root.c_str(), "tmpfs", MS_REMOUNT, options.c_str()), 0)
            << strerror(errno);
        fillInodes(root);
        ASSERT_EQ(statvfs(root.c_str(), &fs), 0);
        ASSERT_EQ(fs.f_ffree, 0u);
    } else {
        fillSpace(root);
    }
    ruxatest::RunResult r = ruxarel::runOn(root, s.command);
    Tree now = withoutFiller(ruxarel::snapshot(root));
    std::string name =
        std::string("full disk ") + s.name + (inodes ? " (no inodes)" : " (no space)");
    if (r.status == 0) {
        // Removing a file needs no room: the run may succeed, and then completely.
        ruxarel::TreeVerdict done = ruxarel::judge(now, {after});
        ruxarel::forgiveMissingLock(&done);
        ruxarel::reportFigures(name + " | succeeded | " +
                               (done.clean() ? "complete" : "INCOMPLETE"));
        EXPECT_TRUE(done.clean()) << joined(s.command)
                                  << " on a full disk succeeded:" << done.describe();
        return;
    }
    EXPECT_FALSE(r.err.empty()) << joined(s.command) << ": status " << r.status
                                << " without a message";
    ruxarel::TreeVerdict verdict = ruxarel::judge(now, {before, after});
    ruxarel::reportFigures(name + " | failed: " + r.err.substr(0, r.err.find('\n')) + " | torn " +
                           std::to_string(verdict.torn.size()) + " | temporary files left " +
                           std::to_string(verdict.leftovers.size()));
    // A file already as the command leaves it needs no new version; the settings lock is made
    // even on a full disk when an inode is free.
    EXPECT_TRUE(verdict.clean()) << joined(s.command) << " on a full disk:" << verdict.describe()
                                 << "\nstderr: " << r.err;
    std::vector<std::string> held = ruxarel::heldLocks(root);
    EXPECT_TRUE(held.empty()) << "still locked: " << held.front();
    for (const Command& c : s.checks) {
        ruxatest::RunResult next = ruxarel::runOn(root, c);
        EXPECT_EQ(next.status, 0) << "after the full disk, " << joined(c) << ": " << next.err;
    }

    // Room again: the same command completes the change.
    ruxarel::removeTree(root + kFiller);
    if (inodes) {
        ASSERT_EQ(mount("tmpfs", root.c_str(), "tmpfs", MS_REMOUNT, "size=1m,nr_inodes=10000"), 0);
    }
    ruxatest::RunResult again = ruxarel::runOn(root, s.command);
    EXPECT_EQ(again.status, 0) << "with room again: " << again.err;
    ruxarel::TreeVerdict done = ruxarel::judge(ruxarel::snapshot(root), {after});
    EXPECT_TRUE(done.clean()) << "with room again:" << done.describe();
}

INSTANTIATE_TEST_SUITE_P(WritePaths, FullDiskTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FullCase>& info) {
                             return std::string(info.param.scenario.name) +
                                    (info.param.inodes ? "_no_inodes" : "_no_space");
                         });

}  // namespace
