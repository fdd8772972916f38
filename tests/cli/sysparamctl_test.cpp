// sysparamctl as a user meets it: outputs, exit statuses, the parameter memory and files.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TempRoot.h"

using ruxatest::readFile;
using ruxatest::run;
using ruxatest::RunResult;
using ruxatest::TempRoot;
using ruxatest::writeFile;

namespace {

// The core area starts at 0 and the camera area at 0x1000. The camera area is 32768 (0x8000) bytes
// long, so the image ends at 0x1000 + 0x8000 = 0x9000.
constexpr size_t kCamOffset = 0x1000;
constexpr size_t kImageSize = 0x9000;

// Gives each test its own root directory, in which an ordinary file takes the place of the shared
// memory device. ctl() runs the tool on it as a separate process, and memory() shows what the tool
// really wrote.
class SysparamctlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ruxatest::makeDirs(mRoot.local("/sys/class/block/"));
        ruxatest::makeDirs(mRoot.local("/var/lock/"));
        std::string memory(kImageSize, '\0');
        memory[kCamOffset + 6] = 16;  // 59.94 frames per second
        memory[0] = 1;                // BOOTTYPE NORMAL|MBXNOTIFY
        // Copies the six characters without an end mark; the zero filled image supplies it, so
        // VERSION reads back as exactly "FW 1.0".
        memcpy(&memory[32], "FW 1.0", 6);
        writeFile(image(), memory);
    }

    // Takes the arguments by value because it puts the program name in front of them; the caller's
    // list stays as it was.
    RunResult ctl(std::vector<std::string> args) {
        args.insert(args.begin(), "sysparamctl");
        return run(args);
    }
    std::string image() const { return mRoot.local("/dev/arm9_map_shared"); }
    // Reads the file anew on each call, so a copy taken before a command can be compared with the
    // state after it.
    std::string memory() const { return readFile(image()); }

    TempRoot mRoot;
};

// Counts only lines that end in a newline: "a\nb" gives just "a". Output whose last line is cut
// short therefore fails the line counts below.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST_F(SysparamctlTest, GetPrintsKeywordAndText) {
    // Shows the different kinds of text: a raw byte with a name (16 is 59.94fps), flags joined
    // with '|', a plain number as eight hex digits, a name for the value zero (MSPIF), and MEDIA,
    // which depends on the SD card's entry under /sys.
    const struct {
        const char* keyword;
        const char* out;
    } cases[] = {
        {"VIDEO_FRAME", "VIDEO_FRAME=59.94fps\n"},
        {"BOOTTYPE", "BOOTTYPE=NORMAL|MBXNOTIFY\n"},
        {"LOG_ADR", "LOG_ADR=0x00000000\n"},
        {"CAM_SSP", "CAM_SSP=MSPIF\n"},
        {"MEDIA", "MEDIA=NAND\n"},
    };
    for (const auto& c : cases) {
        RunResult r = ctl({"get", c.keyword});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(SysparamctlTest, FrameRateSetBySimulatorIsRead) {
    // The simulator and sysparamctl must agree on where the frame rate is kept. The fixture
    // already stores 16, so it is the later change to 0x20, read as 50fps, that proves the
    // simulator's write arrives.
    ASSERT_EQ(run({"ruxa-sim", "init"}).status, 0);
    RunResult fps = run({"ruxa-sim", "fps", "16"});
    ASSERT_EQ(fps.status, 0) << fps.err;
    RunResult r = ctl({"get", "VIDEO_FRAME"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "VIDEO_FRAME=59.94fps\n");
    ASSERT_EQ(run({"ruxa-sim", "fps", "0x20"}).status, 0);
    EXPECT_EQ(ctl({"get", "VIDEO_FRAME"}).out, "VIDEO_FRAME=50fps\n");
}

TEST_F(SysparamctlTest, GetFailuresUseTheLibraryMessages) {
    RunResult r = ctl({"get", "VIDEO_FRAMES"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sysparamctl: unknown keyword: VIDEO_FRAMES\n");
    // VERSION is a real record that "show core" prints, yet get does not find it. Its message must
    // differ from the one for a name that does not exist.
    r = ctl({"get", "VERSION"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sysparamctl: record not found\n");
}

TEST_F(SysparamctlTest, ShowCameraAreaPrints26Lines) {
    RunResult r = ctl({"show", "cam"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = splitLines(r.out);
    // An ASSERT, because the fixed indexes below would read past the end of a shorter list. The
    // first, seventh and last lines together pin the order of the records.
    ASSERT_EQ(lines.size(), 26u) << r.out;
    EXPECT_EQ(lines[0], "CAM_MODE=0x00000000");
    EXPECT_EQ(lines[6], "VIDEO_FRAME=59.94fps");
    EXPECT_EQ(lines[25], "POSTCAP_C=0x00000000");
}

TEST_F(SysparamctlTest, ShowCoreAreaWithAFormat) {
    // The doubled backslashes reach the tool as the two characters backslash and t, so the tool
    // itself must turn them into a tab and a newline.
    RunResult r = ctl({"show", "core", "--format", "%s\\t%s\\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines[0], "BOOTTYPE\tNORMAL|MBXNOTIFY");
    EXPECT_EQ(lines[4], "VERSION\tFW 1.0");
    EXPECT_EQ(lines[101], "CPU3_BOOT_TIMEOUT\t0x00000000");

    // The joined spelling ends the option's name at the first '='; the second one belongs to the
    // format. %d is refused because name and value are both texts, and the empty stdout shows that
    // this is found before the first line is printed.
    r = ctl({"show", "core", "--format=%s=%d\\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sysparamctl: invalid format string\n");
}

TEST_F(SysparamctlTest, MediaFollowsTheSdCard) {
    EXPECT_EQ(ctl({"media"}).out, "MEDIA=NAND\n");
    // An empty file is enough: the card counts as present when its block device entry exists,
    // whatever it contains.
    writeFile(mRoot.local("/sys/class/block/mmcblk0"), "");
    RunResult r = ctl({"media", "--format", "boot from %s\\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The format has a single %s, which takes the first of the two texts, the name MEDIA and not
    // the value SD-CARD.
    EXPECT_EQ(r.out, "boot from MEDIA\n");
    EXPECT_EQ(ctl({"media"}).out, "MEDIA=SD-CARD\n");
}

TEST_F(SysparamctlTest, EditWithAReadOnlyRecordChangesNothing) {
    const std::string before = memory();
    // The record that may be written comes first and the read only one second, so unchanged memory
    // proves that the whole edit is refused and not just its second part.
    RunResult r = ctl({"edit", "core", "BOOTTYPE=2", "VERSION=0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sysparamctl: read only record\n");
    EXPECT_EQ(memory(), before);
}

TEST_F(SysparamctlTest, EditChangesSharedMemory) {
    RunResult r = ctl({"edit", "cam", "VIDEO_FRAME=25fps", "SSP_TIMER=0x1234"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string after = memory();
    // The name 25fps is stored as the raw value 33 in byte 6 of the camera area.
    EXPECT_EQ(after[kCamOffset + 6], 33);
    // SSP_TIMER is a 16 bit field at offset 18 with the low byte first: 0x1234 is stored as 34 12.
    EXPECT_EQ(after.substr(kCamOffset + 18, 2), "\x34\x12");
    EXPECT_EQ(ctl({"get", "VIDEO_FRAME"}).out, "VIDEO_FRAME=25fps\n");
    // Values can also be given by name in the core area, and names that do not exclude each other
    // can be joined with '|'.
    r = ctl({"edit", "core", "CAM_SIOBUSY=GPIOB_BIT3", "CAM_SSP=SPH|TISF"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ctl({"get", "CAM_SIOBUSY"}).out, "CAM_SIOBUSY=GPIOB_BIT3\n");
    EXPECT_EQ(ctl({"get", "CAM_SSP"}).out, "CAM_SSP=SPH|TISF\n");
}

// Every argument is parsed before anything is written.
TEST_F(SysparamctlTest, BadEditArgumentsChangeNothing) {
    const std::string before = memory();
    // In each row the refused argument is the last one, which lets args.back() name the case. An
    // unknown name wins over a value that is too large (NO_SUCH=4294967296), an unknown value name
    // such as 31fps counts as an unknown keyword, and BOOTTYPE is not found in cam because it is a
    // core record.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"edit", "cam", "VIDEO_FRAME=1", "NO_SUCH=1"},
         "sysparamctl: unknown keyword: NO_SUCH=1\n"},
        {{"edit", "cam", "VIDEO_FRAME=31fps"}, "sysparamctl: unknown keyword: VIDEO_FRAME=31fps\n"},
        {{"edit", "cam", "VIDEO_FRAME=-1"}, "sysparamctl: unknown keyword: VIDEO_FRAME=-1\n"},
        // A value the field cannot hold whole is refused with the field's range, never cut.
        {{"edit", "core", "LOG_ADR=4294967296"},
         "sysparamctl: out of range (0 to 4294967295): LOG_ADR=4294967296\n"},
        {{"edit", "cam", "VIDEO_FRAME=256"},
         "sysparamctl: out of range (0 to 255): VIDEO_FRAME=256\n"},
        {{"edit", "cam", "SSP_TIMER=70000"},
         "sysparamctl: out of range (0 to 65535): SSP_TIMER=70000\n"},
        {{"edit", "cam", "SSP_TIMER=0x100000000"},
         "sysparamctl: out of range (0 to 65535): SSP_TIMER=0x100000000\n"},
        {{"edit", "core", "TRACE=1"}, "sysparamctl: out of range (0 or 2): TRACE=1\n"},
        {{"edit", "core", "NO_SUCH=4294967296"},
         "sysparamctl: unknown keyword: NO_SUCH=4294967296\n"},
        {{"edit", "core", "CAM_SSP=TISF|NMF"},
         "sysparamctl: exclusive keywords: CAM_SSP=TISF|NMF\n"},
        {{"edit", "cam", "BOOTTYPE=2"}, "sysparamctl: record not found\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        RunResult r = ctl(args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.err, c.err);
        // Compared after each row, so the single copy taken at the start stays a valid baseline
        // for the next one.
        EXPECT_EQ(memory(), before) << args.back();
    }
}

TEST_F(SysparamctlTest, SaveMakesAParameterFile) {
    RunResult r = ctl({"save", "cam", "/F"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string file = readFile(mRoot.local("/F"));
    // 128 bytes of header and the 32768 bytes of the camera area: 128 + 32768 = 32896.
    ASSERT_EQ(file.size(), 32896u);
    EXPECT_EQ(file.substr(0, 4), "CAPA");
    // Behind the header the file holds the camera area byte for byte.
    EXPECT_EQ(file.substr(128), memory().substr(kCamOffset, 32768));
    EXPECT_EQ(ctl({"save", "core", "/G"}).status, 0);
    EXPECT_EQ(readFile(mRoot.local("/G")).size(), 896u);
}

TEST_F(SysparamctlTest, KindNamesTheFile) {
    ASSERT_EQ(ctl({"save", "core", "/core.prm"}).status, 0);
    ASSERT_EQ(ctl({"save", "cam", "/cam.prm"}).status, 0);
    writeFile(mRoot.local("/other"), std::string(200, 'x'));
    // The header's code is the kind, whatever follows it.
    const std::string core = readFile(mRoot.local("/core.prm"));
    writeFile(mRoot.local("/core-short.prm"), core.substr(0, core.size() - 1));
    writeFile(mRoot.local("/header.prm"), readFile(mRoot.local("/cam.prm")).substr(0, 128));
    const struct {
        const char* file;
        const char* out;
    } cases[] = {
        {"/core.prm", "corefw\n"}, {"/cam.prm", "camfw\n"},         {"/other", "unknown\n"},
        {"/missing", "unknown\n"}, {"/core-short.prm", "corefw\n"}, {"/header.prm", "camfw\n"},
    };
    for (const auto& c : cases) {
        RunResult r = ctl({"kind", c.file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.file;
    }
}

TEST_F(SysparamctlTest, FilesRoundTripThroughEditCopyShowAndLoad) {
    ASSERT_EQ(ctl({"save", "cam", "/a.prm"}).status, 0);
    // With --file the edit goes to the parameter file alone; memory keeps 59.94fps until the load
    // further down brings in the 50fps.
    RunResult r = ctl({"edit", "cam", "--file", "/a.prm", "VIDEO_FRAME=50fps"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(ctl({"copy", "/a.prm", "/b.prm"}).status, 0);
    EXPECT_EQ(readFile(mRoot.local("/b.prm")), readFile(mRoot.local("/a.prm")));
    r = ctl({"show", "cam", "/b.prm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(splitLines(r.out).at(6), "VIDEO_FRAME=50fps");
    EXPECT_EQ(ctl({"get", "VIDEO_FRAME"}).out, "VIDEO_FRAME=59.94fps\n") << "memory untouched";
    ASSERT_EQ(ctl({"load", "cam", "/b.prm"}).status, 0);
    EXPECT_EQ(ctl({"get", "VIDEO_FRAME"}).out, "VIDEO_FRAME=50fps\n");

    // A file can be loaded only into the area it was saved from: /b.prm holds a camera area, so
    // core refuses it.
    r = ctl({"load", "core", "/b.prm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sysparamctl: wrong file: /b.prm\n");
    // A file that cannot be opened is named as the camera sees it.
    const std::vector<std::pair<std::vector<std::string>, std::string>> unopened = {
        {{"show", "core", "/missing"}, "/missing"},
        {{"load", "cam", "/missing"}, "/missing"},
        {{"save", "cam", "/no/such/dir/c.prm"}, "/no/such/dir/c.prm"},
        {{"edit", "cam", "--file", "/missing", "VIDEO_FRAME=25fps"}, "/missing"},
        {{"copy", "/missing", "/c.prm"}, "/missing to /c.prm"},
    };
    for (const auto& [args, named] : unopened) {
        r = ctl(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "sysparamctl: open file error: " + named + ": " + strerror(ENOENT) + "\n")
            << args[0];
    }
}

// A file padded after its area (by a copy tool or a flash layer) is the same file.
TEST_F(SysparamctlTest, APaddedFileShowsAndLoadsAsItsTwin) {
    ASSERT_EQ(ctl({"save", "cam", "/twin.prm"}).status, 0);
    ASSERT_EQ(ctl({"edit", "cam", "--file", "/twin.prm", "VIDEO_FRAME=25fps"}).status, 0);
    writeFile(mRoot.local("/padded.prm"),
              readFile(mRoot.local("/twin.prm")) + std::string(65536 - 32896, '\xFF'));
    RunResult twin = ctl({"show", "cam", "/twin.prm"});
    RunResult padded = ctl({"show", "cam", "/padded.prm"});
    EXPECT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(padded.out, twin.out);
    EXPECT_EQ(ctl({"kind", "/padded.prm"}).out, "camfw\n");
    RunResult load = ctl({"load", "cam", "/padded.prm"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(ctl({"get", "VIDEO_FRAME"}).out, "VIDEO_FRAME=25fps\n");
}

// Another program that takes a parameter file's lock (an exclusive flock of the file it opens),
// holds it for a while and, before letting go, changes the file as a save does: a new file with
// the payload byte at `offset` set to `value`, renamed over the name. It exits 0 when nobody
// replaced the file while it held the lock. A hold of -1 never lets go.
class LockingProgram {
  public:
    LockingProgram(const std::string& path, int holdMs, size_t offset = 0, char value = 0) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        mPid = fork();
        if (mPid == 0) {
            close(ready[0]);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) {
                _exit(2);
            }
            if (holdMs < 0) {
                for (;;) {
                    pause();
                }
            }
            usleep(static_cast<useconds_t>(holdMs) * 1000);
            struct stat held;
            struct stat named;
            const bool replaced = fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 ||
                                  held.st_ino != named.st_ino;
            std::string bytes = readFile(path);
            bytes.at(128 + offset) = value;
            writeFile(path + ".new", bytes);
            _exit(rename((path + ".new").c_str(), path.c_str()) != 0 ? 3 : replaced ? 1 : 0);
        }
        close(ready[1]);
        char byte;
        mHeld = mPid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~LockingProgram() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    LockingProgram(const LockingProgram&) = delete;
    LockingProgram& operator=(const LockingProgram&) = delete;

    bool held() const { return mHeld; }
    pid_t pid() const { return mPid; }
    // Its exit status, once it has let go.
    int finish() {
        int status = 0;
        const bool ended = waitpid(mPid, &status, 0) == mPid;
        mPid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t mPid = -1;
    bool mHeld = false;
};

// Every load and save of a parameter file waits while another program holds the file's lock:
// what is read is the file as that program left it, and nothing replaces the file under it.
TEST_F(SysparamctlTest, ParameterFilesWaitForTheirOwnLock) {
    ASSERT_EQ(ctl({"save", "cam", "/F"}).status, 0);
    const std::string saved = readFile(mRoot.local("/F"));
    const std::string path = mRoot.local("/F");
    const struct {
        std::vector<std::string> args;
        std::function<void(const RunResult&)> check;
    } cases[] = {
        {{"show", "cam", "/F"},
         [](const RunResult& r) { EXPECT_EQ(splitLines(r.out).at(6), "VIDEO_FRAME=25fps"); }},
        {{"load", "cam", "/F"},
         [this](const RunResult&) { EXPECT_EQ(memory()[kCamOffset + 6], 33); }},
        {{"edit", "cam", "--file", "/F", "SSP_TIMER=0x1234"},
         [this](const RunResult&) {
             const std::string file = readFile(mRoot.local("/F"));
             EXPECT_EQ(file[128 + 6], 33) << "the other program's change is lost";
             EXPECT_EQ(file.substr(128 + 18, 2), "\x34\x12");
         }},
        {{"save", "cam", "/F"},
         [&](const RunResult&) { EXPECT_EQ(readFile(path).substr(128), saved.substr(128)); }},
    };
    for (const auto& c : cases) {
        writeFile(path, saved);
        writeFile(image(),
                  std::string(kImageSize, '\0').replace(kCamOffset, 32768, saved.substr(128)));
        LockingProgram other(path, 700, 6, 33);  // VIDEO_FRAME 25fps
        ASSERT_TRUE(other.held());
        RunResult r = ctl(c.args);
        EXPECT_EQ(other.finish(), 0) << c.args[0] << ": the file was replaced under its lock";
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.args[0];
        c.check(r);
    }
}

// A holder that never lets go: each run gives up after the bound with the library's line
// naming the holder and an open error, and changes nothing.
TEST_F(SysparamctlTest, AStuckHolderOfAFileFailsTheRunAfterTheBound) {
    ASSERT_EQ(ctl({"save", "cam", "/F"}).status, 0);
    const std::string file = readFile(mRoot.local("/F"));
    const std::string before = memory();
    LockingProgram stuck(mRoot.local("/F"), -1);
    ASSERT_TRUE(stuck.held());
    const std::vector<std::string> commands[] = {
        {"show", "cam", "/F"},
        {"load", "cam", "/F"},
        {"edit", "cam", "--file", "/F", "VIDEO_FRAME=25fps"},
        {"save", "cam", "/F"},
    };
    for (const auto& args : commands) {
        const auto start = std::chrono::steady_clock::now();
        RunResult r = ctl(args);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err, "sysparam: /F is locked by process " + std::to_string(stuck.pid()) +
                             "; gave up after 5 s\nsysparamctl: open file error: /F: " +
                             strerror(EWOULDBLOCK) + "\n")
            << args[0];
        EXPECT_GT(seconds, 4.5) << args[0];
        EXPECT_LT(seconds, 15.0) << args[0];
        EXPECT_EQ(readFile(mRoot.local("/F")), file) << args[0];
        EXPECT_EQ(memory(), before) << args[0];
    }
    // The kind is no load: it does not wait.
    EXPECT_EQ(ctl({"kind", "/F"}).out, "camfw\n");
}

// The editors' lock, held for good, fails a change the same way: an open error, never a
// "Linux system error".
TEST_F(SysparamctlTest, AStuckHolderOfTheEditorsLockFailsAChangeWithAnOpenError) {
    const std::string lock = mRoot.local("/var/lock/sysparam.lock");
    writeFile(lock, "");
    ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
    const std::string before = memory();
    LockingProgram stuck(lock, -1);
    ASSERT_TRUE(stuck.held());
    RunResult r = ctl({"edit", "cam", "VIDEO_FRAME=25fps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sysparam: " + lock + " is locked by process " + std::to_string(stuck.pid()) +
                         " (changing); gave up after 5 s\nsysparamctl: open file error: " +
                         strerror(EWOULDBLOCK) + "\n");
    EXPECT_EQ(memory(), before);
}

TEST_F(SysparamctlTest, WithoutTheMapDeviceReadsAndEditsFail) {
    // Deleting the image makes opening the device fail with ENOENT, the error expected in the
    // first message line.
    ASSERT_EQ(unlink(image().c_str()), 0);
    // Two lines are expected: this one, without the program's name, and after it the tool's own
    // "shared memory error".
    const std::string openError =
        std::string("arm9_map_shared device file open error: ") + strerror(ENOENT) + "\n";
    const std::vector<std::string> commands[] = {
        {"get", "VIDEO_FRAME"}, {"get", "BOOTTYPE"},         {"show", "cam"},
        {"show", "core"},       {"edit", "cam", "WDMODE=1"}, {"save", "core", "/F"},
    };
    for (const auto& command : commands) {
        RunResult r = ctl(command);
        EXPECT_EQ(r.status, 1) << command[0];
        EXPECT_EQ(r.out, "") << command[0];
        EXPECT_EQ(r.err, openError + "sysparamctl: shared memory error\n") << command[0];
    }
    // The failed save must not leave an empty or partial file that could later be taken for a real
    // one.
    EXPECT_FALSE(ruxatest::exists(mRoot.local("/F")));
}

TEST_F(SysparamctlTest, UsageErrorsExitWith2) {
    // Status 2 is for a command line that makes no sense, 1 for a sensible command that failed. So
    // "edit cam VIDEO_FRAME", with no '=', is a usage error, while an unknown name in "NO_SUCH=1"
    // is a failure. The last row shows that get does not take --format.
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"get"},
        {"get", "A", "B"},
        {"show"},
        {"show", "both"},
        {"show", "cam", "--format"},
        {"show", "cam", "--bogus"},
        {"edit", "cam"},
        {"edit", "cam", "VIDEO_FRAME"},
        {"save", "cam"},
        {"copy", "/a"},
        {"kind"},
        {"get", "VIDEO_FRAME", "--format", "%s"},
    };
    for (const auto& args : cases) {
        RunResult r = ctl(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: sysparamctl"), std::string::npos);
    }
    RunResult help = ctl({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with start position 0 can match only at the very beginning, so this checks that the
    // help starts with the usage line.
    EXPECT_EQ(help.out.rfind("usage: sysparamctl", 0), 0u);
}

TEST_F(SysparamctlTest, OutputThatCannotBeWrittenIsAFailure) {
#ifdef RUXA_EMULATOR
    GTEST_SKIP() << "the shell that redirects the output is not a program of the emulated CPU";
#endif
    // Writing to /dev/full fails with "no space left" on Linux. This open only finds out whether
    // the device exists; the shell opens it again for the redirection.
    int full = open("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    close(full);
    // Output is often buffered, so the write error may appear only at the end of the run; the tool
    // must still notice it and exit with 1. The shell is needed to point stdout at the device
    // while stderr is still captured.
    RunResult r =
        run({"/bin/sh", "-c", std::string(RUXA_BIN_DIR) + "/sysparamctl show cam >/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sysparamctl: write error: No space left on device\n");
    // Showing a file: the failed write is the output's, not the file's, which is not named.
    ASSERT_EQ(ctl({"save", "cam", "/a.prm"}).status, 0);
    RunResult shown = run(
        {"/bin/sh", "-c", std::string(RUXA_BIN_DIR) + "/sysparamctl show cam /a.prm >/dev/full"});
    EXPECT_EQ(shown.status, 1);
    // The same message as without a file, with no mention of /a.prm, because reading that file
    // went well.
    EXPECT_EQ(shown.err, r.err);
}

}  // namespace
