// Resource faults end in one clean line that names the system's reason: a setting file up to the
// stores' bound is read within about three times its size, a larger one is refused by both front
// ends alike, a failed allocation ends the run, and so do descriptors run out and read-only
// folders; nothing changes in any of these.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ReliabilityKit.h"
#include "SimCamera.h"
#include "WritePaths.h"

namespace {

using ruxarel::Command;
using ruxarel::joined;
using ruxatest::RunResult;

constexpr const char kParamFile[] = "/usr/local/tolvek/app/conf/cam.prm";
constexpr size_t kBound = size_t{8} << 20;  // the stores' documented bound

// A run of a built tool, through a program that limits it ("prlimit --as=N"), if any.
RunResult limited(const Command& limit, const Command& argv) {
    Command full = limit;
    full.push_back(ruxarel::tool(argv.at(0)));
    full.insert(full.end(), argv.begin() + 1, argv.end());
    return ruxatest::run(full);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lastLine(const std::string& text) {
    const std::vector<std::string> all = ruxarel::lines(text);
    return all.empty() ? std::string() : all.back();
}

// OD and TA running, every setting file made, a saved parameter file.
class ResourceFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        camera.installSettingFiles();
        camera.start({"OD", "TA"});
        ASSERT_EQ(ruxatest::run({"sysparamctl", "save", "cam", kParamFile}).status, 0);
        prlimit = ruxarel::findProgram("prlimit");
    }
    // Grows the OD setting file with junk keys until it holds about `size` bytes; its size and
    // last line. The text is not kept: a run's peak memory counts what it inherits at its fork.
    std::pair<size_t, std::string> growOdFile(size_t size) const {
        std::string text = camera.settingFile("od");
        text.reserve(size + 64);
        std::string line;
        for (int i = 0; text.size() < size; ++i) {
            line = "junk" + std::to_string(i) + "=xxxxxxxxxxxx\n";
            text += line;
        }
        ruxatest::writeFile(camera.settingPath("od"), text);
        return {text.size(), line};
    }
    bool odFileIs(const std::pair<size_t, std::string>& grown) const {
        const std::string now = camera.settingFile("od");
        return now.size() == grown.first && endsWith(now, grown.second);
    }

    ruxatest::SimCamera camera;
    std::string prlimit;
};

// Both front ends read and write a setting file just under the bound, keep every key of it, and
// need about twice its size in memory (three times at most) on top of what a run needs anyway.
TEST_F(ResourceFaults, LargeSettingFilesCostAboutTwiceTheirSize) {
    const std::vector<Command> commands = {{"ruxactl", "-O"},
                                           {"ruxactl", "-i", "6"},
                                           {"ruxacfg", "show"},
                                           {"ruxacfg", "set", "od.interval=5"}};
    std::vector<long> base;
    for (const Command& c : commands) {
        const RunResult r = ruxatest::run(c);
        ASSERT_EQ(r.status, 0) << joined(c) << ": " << r.err;
        base.push_back(r.maxRssKiB);
    }
    const auto grown = growOdFile(kBound - 512 * 1024);
    const long fileKiB = static_cast<long>(grown.first / 1024);
    for (size_t i = 0; i < commands.size(); ++i) {
        const RunResult r = ruxatest::run(commands[i]);
        EXPECT_EQ(r.status, 0) << joined(commands[i]) << ": " << r.err;
        EXPECT_LE(r.maxRssKiB - base[i], 3 * fileKiB)
            << joined(commands[i]) << ": " << r.maxRssKiB << " KiB for a file of " << fileKiB
            << " KiB (" << base[i] << " KiB without it)";
    }
    EXPECT_EQ(camera.pref(6, "interval"), "5");
    EXPECT_EQ(camera.show("od.interval"), "5");
    // The keys of others stay, in their order; the interval's value is as long as before.
    EXPECT_TRUE(odFileIs(grown));
}

// Past the bound, both front ends fail alike, with the store's line naming the file and the
// bound, without reading it into memory; nothing changes.
TEST_F(ResourceFaults, AFileOverTheBoundIsRefusedByBothFrontEnds) {
    const RunResult small = ruxatest::run({"ruxactl", "-i", "6"});
    ASSERT_EQ(small.status, 0) << small.err;
    const auto grown = growOdFile(kBound + 1);
    const std::string storeLine = "preference store: " + camera.settingPath("od") +
                                  " is larger than 8 MiB; the file is not used\n";
    const std::vector<std::pair<Command, std::string>> cases = {
        {{"ruxactl", "-O"}, "Get OD Info error, cannot get OD state.\n"},
        {{"ruxactl", "-i", "5"}, "Set OD Interval error, get saved ruxa state fail.\n"},
        {{"ruxacfg", "show", "od"},
         "ruxacfg: cannot read the OD setting file (RV_IO_ERROR: a read or a write failed)\n"},
        {{"ruxacfg", "set", "od.interval=5"},
         "ruxacfg: cannot read the OD setting file (RV_IO_ERROR: a read or a write failed)\n"},
    };
    for (const auto& [command, words] : cases) {
        const RunResult r = ruxatest::run(command);
        EXPECT_EQ(r.status, 1) << joined(command);
        EXPECT_NE(r.err.find(storeLine), std::string::npos) << joined(command) << ": " << r.err;
        EXPECT_TRUE(endsWith(r.err, words)) << joined(command) << ": " << r.err;
        EXPECT_LT(r.maxRssKiB, small.maxRssKiB + 2048) << joined(command);
    }
    EXPECT_TRUE(odFileIs(grown));
    EXPECT_EQ(camera.show("od.interval"), "6");
}

// Under a memory limit that leaves too little for a large file, a run ends with one line and
// status 1, never an abort, and the file is as it was.
TEST_F(ResourceFaults, AFailedAllocationEndsTheRunCleanly) {
    if (prlimit.empty()) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    const std::vector<Command> commands = {
        {"ruxactl", "-O"}, {"ruxactl", "-i", "6"}, {"ruxacfg", "set", "od.interval=6"}};
    // The least address space each run needs on the camera as it is, in MiB steps.
    std::vector<long> least;
    for (const Command& c : commands) {
        long mib = 4;
        while (mib < 256 &&
               limited({prlimit, "--as=" + std::to_string(mib << 20)}, c).status != 0) {
            ++mib;
        }
        ASSERT_LT(mib, 256) << joined(c);
        least.push_back(mib);
    }
    const auto grown = growOdFile(kBound - 512 * 1024);
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        const RunResult r = limited({prlimit, "--as=" + std::to_string((least[i] + 2) << 20)}, c);
        EXPECT_EQ(r.status, 1) << joined(c) << ": " << r.err;
        EXPECT_TRUE(endsWith(r.err, c[0] + ": out of memory\n")) << joined(c) << ": " << r.err;
    }
    EXPECT_TRUE(odFileIs(grown));
}

// With descriptors run out, a failed run says so in its own line and never blames the engine or
// a missing file.
TEST_F(ResourceFaults, RunningOutOfDescriptorsIsNamed) {
    if (prlimit.empty()) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    const std::string reason = strerror(EMFILE);
    const std::vector<Command> commands = {
        {"ruxacfg", "set", "od.interval=6", "ta.gcRegionSens=7"},
        {"ruxacfg", "set", "common.maskVal=9"},
        {"sysparamctl", "show", "cam", kParamFile},
        {"sysparamctl", "save", "cam", "/usr/local/tolvek/app/conf/cam2.prm"},
        {"ruxa-sim", "viewer", "start", "FD"},
    };
    for (const Command& c : commands) {
        int failures = 0;
        // From the fewest descriptors a program loads with, up to enough for every run.
        for (int n = 4; n <= 10; ++n) {
            const std::string limit = std::to_string(n);
            const RunResult r = limited({prlimit, "--nofile=" + limit + ":" + limit}, c);
            if (r.status == 0) {
                continue;
            }
            ++failures;
            EXPECT_NE(r.err.find(reason), std::string::npos) << joined(c) << " (" << n << ")";
            EXPECT_EQ(r.err.find("engine refused"), std::string::npos)
                << joined(c) << " (" << n << "): " << r.err;
            EXPECT_EQ(r.err.find("makes it from its template"), std::string::npos)
                << joined(c) << " (" << n << "): " << r.err;
            if (c[0] == "ruxacfg") {  // its own line says it, not only the platform's
                EXPECT_NE(lastLine(r.err).find(reason), std::string::npos)
                    << joined(c) << " (" << n << "): " << r.err;
            }
        }
        EXPECT_GT(failures, 0) << joined(c) << " never ran out";
    }
}

// A folder bound read-only over itself, until destroyed.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const std::string& path) : mPath(path) {
        mMounted = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mMounted &&
            mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            umount2(path.c_str(), MNT_DETACH);
            mMounted = false;
        }
    }
    ~ReadOnlyFolder() {
        if (mMounted) {
            umount2(mPath.c_str(), MNT_DETACH);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool mounted() const { return mMounted; }

  private:
    std::string mPath;
    bool mMounted = false;
};

// A setting folder or a parameter file's folder that is read-only: every writer fails naming
// it, and the engine keeps what it had.
TEST_F(ResourceFaults, ReadOnlyFoldersAreNamed) {
    if (!ruxarel::privateMounts()) {
        GTEST_SKIP() << "cannot make private mounts here (needs root)";
    }
    const std::string params = "/usr/local/tolvek/app/conf/ro/";
    ASSERT_EQ(mkdir(camera.root().local(params).c_str(), 0755), 0);
    ASSERT_EQ(ruxatest::run({"sysparamctl", "save", "cam", params + "cam.prm"}).status, 0);
    const std::string od = camera.settingFile("od");
    const std::string interval = camera.show("od.interval");
    ReadOnlyFolder settings(camera.root().local("/usr/local/tolvek/app/conf/codec"));
    ReadOnlyFolder paramFolder(camera.root().local(params));
    ASSERT_TRUE(settings.mounted() && paramFolder.mounted()) << strerror(errno);
    const std::string reason = strerror(EROFS);

    // A change cannot journal its undo in a read-only settings folder: it does not start.
    RunResult r = ruxatest::run({"ruxacfg", "set", "od.interval=7", "ta.gcRegionSens=7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.err).rfind(
                  "ruxacfg: cannot write the undo journal of the change: " + reason + " (", 0),
              0u)
        << r.err;
    EXPECT_EQ(camera.show("od.interval"), interval);
    // The command line's setter gives its own text after the line that names the reason.
    r = ruxatest::run({"ruxactl", "-i", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ruxactl: cannot write the undo journal of the change: " + reason +
                         "\nSet OD Interval error, save ruxa state fail.\n");
    EXPECT_EQ(camera.show("od.interval"), interval);
    const std::vector<std::pair<Command, std::string>> writes = {
        {{"sysparamctl", "save", "cam", params + "new.prm"}, params + "new.prm"},
        {{"sysparamctl", "edit", "cam", "--file", params + "cam.prm", "VIDEO_FRAME=25fps"},
         params + "cam.prm"},
    };
    for (const auto& [c, file] : writes) {
        r = ruxatest::run(c);
        EXPECT_EQ(r.status, 1) << joined(c);
        EXPECT_EQ(r.err, "sysparamctl: open file error: " + file + ": " + reason + "\n")
            << joined(c);
    }
    r = ruxatest::run({"ruxa-sim", "pref", "set", "6", "interval", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_EQ(camera.settingFile("od"), od);
}

}  // namespace
