// A hostile local user and concurrent writers: no run waits without bound, goes on unlocked,
// loses a change, adopts a planted file, blocks on a FIFO or reports success for lost output.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ReliabilityKit.h"
#include "SimCamera.h"
#include "WritePaths.h"

namespace {

using ruxarel::Command;
using ruxatest::RunResult;

constexpr const char kParamFile[] = "/usr/local/tolvek/app/conf/cam.prm";
constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
constexpr const char kStateDir[] = "/var/lib/ruxa-sim/";
constexpr const char kSysparamLock[] = "/var/lock/sysparam.lock";
constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr uid_t kNobody = 65534;

// A run with a guard against hanging for good, and how long it took.
struct Timed {
    RunResult r;
    double seconds = 0;
};

Timed timed(const Command& argv) {
    const std::string& program = argv.at(0);
    Command guarded = {"/usr/bin/timeout", "-s", "KILL", "30",
                       program[0] == '/' ? program : ruxarel::tool(program)};
    guarded.insert(guarded.end(), argv.begin() + 1, argv.end());
    auto start = std::chrono::steady_clock::now();
    Timed t;
    t.r = ruxatest::run(guarded);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

// Runs as an unprivileged user are made with setpriv; without it (or without root) the cases
// that need one are skipped.
bool canRunAsNobody() {
    return geteuid() == 0 && ruxatest::run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", "/bin/true"})
                                     .status == 0;
}

bool heldElsewhere(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

// Another process holding an exclusive lock on a file or directory until destroyed, as this
// user or as nobody.
class LockHolder {
  public:
    LockHolder(const std::string& path, bool asNobody) {
        mPid = fork();
        if (mPid == 0) {
            // No output of its own, and no child of its own (-F): killed, it leaves nothing
            // behind that holds the lock or the test's output open.
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (asNobody) {
                execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534",
                      "--clear-groups", "/usr/bin/flock", "-F", "-x", path.c_str(), "sleep", "60",
                      static_cast<char*>(nullptr));
            } else {
                execl("/usr/bin/flock", "flock", "-F", "-x", path.c_str(), "sleep", "60",
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        for (int i = 0; i < 500 && !heldElsewhere(path); ++i) {
            usleep(10000);
        }
        mHeld = heldElsewhere(path);
    }
    ~LockHolder() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return mHeld; }
    pid_t pid() const { return mPid; }

  private:
    pid_t mPid = -1;
    bool mHeld = false;
};

// A booted camera with OD running and a saved parameter file, open to other users to read.
class HostileCamera : public ::testing::Test {
  protected:
    void SetUp() override {
        camera.installSettingFiles();
        camera.start({"OD"});
        ASSERT_EQ(timed({"sysparamctl", "save", "cam", kParamFile}).r.status, 0);
        ASSERT_EQ(chmod(camera.root().path().c_str(), 0755), 0);
    }
    std::string local(const std::string& cameraPath) const {
        return camera.root().local(cameraPath);
    }

    ruxatest::SimCamera camera;
};

// An unprivileged user can lock nothing that a run waits for: not the setting folder, not the
// engine's folder, not a parameter file.
TEST_F(HostileCamera, LocksOfAnUnprivilegedUserStallNothing) {
    if (!canRunAsNobody()) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    for (const char* target : {kSettingDir, kStateDir, kParamFile}) {
        LockHolder holder(local(target), true);
        ASSERT_TRUE(holder.held()) << target;
        for (const Command& c : std::vector<Command>{
                 {"ruxactl", "-i", "5"},
                 {"sysparamctl", "show", "cam", kParamFile},
                 {"sysparamctl", "edit", "cam", "--file", kParamFile, "VIDEO_FRAME=2"}}) {
            Timed t = timed(c);
            EXPECT_EQ(t.r.status, 0) << target << ": " << ruxarel::joined(c) << ": " << t.r.err;
            EXPECT_LT(t.seconds, 3.0) << target << ": " << ruxarel::joined(c);
        }
    }
    EXPECT_EQ(camera.pref(6, "interval"), "5");
    EXPECT_EQ(camera.show("od.interval"), "5");
}

// The lock of a user who may change a parameter file (its owner; anyone, when the file is open
// to all for writing) is that of a writer: it is waited for, within the bound, as another
// program's lock on the file; only a user who may just read the file is not waited for.
TEST_F(HostileCamera, AParameterFileIsWaitedForWhenItsHolderMayChangeIt) {
    if (!canRunAsNobody()) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    const std::string file = local(kParamFile);
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"nobody's file", kNobody, 0644},
        {"root's file open to all", 0, 0666},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const std::string before = ruxatest::readFile(file);
        LockHolder holder(file, true);
        ASSERT_TRUE(holder.held()) << c.what;
        for (const Command& cmd : std::vector<Command>{
                 {"sysparamctl", "show", "cam", kParamFile},
                 {"sysparamctl", "edit", "cam", "--file", kParamFile, "VIDEO_FRAME=2"}}) {
            Timed t = timed(cmd);
            EXPECT_EQ(t.r.status, 1) << c.what << ": " << ruxarel::joined(cmd);
            EXPECT_EQ(
                t.r.err.rfind(std::string("sysparam: ") + kParamFile + " is locked by process " +
                                  std::to_string(holder.pid()) + "; gave up after 5 s\n",
                              0),
                0u)
                << c.what << ": " << t.r.err;
            EXPECT_GT(t.seconds, 4.5) << c.what << ": " << ruxarel::joined(cmd);
            EXPECT_LT(t.seconds, 15.0) << c.what << ": " << ruxarel::joined(cmd);
        }
        EXPECT_EQ(ruxatest::readFile(file), before) << c.what;
    }
}

// A stuck run that holds a lock: writers give up after the bound with one line naming the lock
// and its holder, and change nothing; requests that cannot write do not wait at all.
TEST_F(HostileCamera, AStuckHolderBoundsTheWaitOfWritersOnly) {
    const std::string settingsLock = local(ruxarel::kLockFile);
    const std::string before = camera.settingFile("od");
    {
        LockHolder holder(settingsLock, false);
        ASSERT_TRUE(holder.held());
        Timed t = timed({"ruxactl", "-i", "5"});
        EXPECT_EQ(t.r.status, 1);
        EXPECT_EQ(t.r.out, "");
        EXPECT_EQ(t.r.err, "settings lock: " + settingsLock + " is locked by process " +
                               std::to_string(holder.pid()) + " (changing); gave up after 5 s\n");
        EXPECT_GT(t.seconds, 4.5);
        EXPECT_LT(t.seconds, 15.0);
        EXPECT_EQ(camera.settingFile("od"), before);
        for (const Command& c : std::vector<Command>{{"ruxactl", "-v"},
                                                     {"ruxactl", "-h"},
                                                     {"ruxactl", "-i", "no-number"},
                                                     {"ruxactl", "-x"}}) {
            Timed quick = timed(c);
            EXPECT_LT(quick.seconds, 2.0) << ruxarel::joined(c);
            EXPECT_EQ(quick.r.err.find("settings lock"), std::string::npos)
                << ruxarel::joined(c) << ": " << quick.r.err;
        }
        // ruxactl's reports read under the lock shared, as ruxacfg's readers: they wait for the
        // holder within the bound, then fail rather than show what may be half of a change.
        for (const Command& c : std::vector<Command>{
                 {"ruxactl", "-O"}, {"ruxactl", "-a", "-D"}, {"ruxactl", "-q", "1"}}) {
            Timed report = timed(c);
            EXPECT_EQ(report.r.status, 1) << ruxarel::joined(c);
            EXPECT_EQ(report.r.out, "") << ruxarel::joined(c);
            EXPECT_EQ(report.r.err, "settings lock: " + settingsLock + " is locked by process " +
                                        std::to_string(holder.pid()) +
                                        " (changing); gave up after 5 s\n")
                << ruxarel::joined(c);
            EXPECT_LT(report.seconds, 15.0) << ruxarel::joined(c);
        }
        // A reader of ruxacfg holds the lock shared: it waits for the holder within the same
        // bound, and then fails rather than show what may be half of a change.
        t = timed({"ruxacfg", "show"});
        EXPECT_EQ(t.r.status, 1);
        EXPECT_EQ(t.r.out, "");
        EXPECT_EQ(t.r.err, "ruxacfg: settings lock: " + settingsLock + " is locked by process " +
                               std::to_string(holder.pid()) + " (changing); gave up after 5 s\n");
        EXPECT_LT(t.seconds, 15.0);
        // A user who may not open root's lock file reads without it, at once (here it gets as
        // far as the frame rate, which only root may read).
        if (canRunAsNobody()) {
            t = timed({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       ruxarel::tool("ruxacfg"), "show", "--json"});
            EXPECT_LT(t.seconds, 2.0);
            EXPECT_EQ(t.r.err.find("settings lock"), std::string::npos) << t.r.err;
            EXPECT_NE(t.r.err.find("ruxacfg: cannot read the video frame rate"), std::string::npos)
                << t.r.err;
        }
    }
    {
        LockHolder holder(local(kSysparamLock), false);
        ASSERT_TRUE(holder.held());
        const std::string file = ruxatest::readFile(local(kParamFile));
        Timed t = timed({"sysparamctl", "edit", "cam", "--file", kParamFile, "VIDEO_FRAME=2"});
        EXPECT_EQ(t.r.status, 1);
        EXPECT_EQ(
            t.r.err.rfind("sysparam: " + local(kSysparamLock) + " is locked by process " +
                              std::to_string(holder.pid()) + " (changing); gave up after 5 s\n",
                          0),
            0u)
            << t.r.err;
        EXPECT_LT(t.seconds, 15.0);
        EXPECT_EQ(ruxatest::readFile(local(kParamFile)), file);
        EXPECT_EQ(timed({"sysparamctl", "show", "cam", kParamFile}).r.status, 0);
    }
}

// A caller that takes its time reading ruxacfg's output (one that reads standard output to its
// end before standard error, say, while standard error is full) holds up nobody's change: the
// output goes out once the settings lock is released.
TEST_F(HostileCamera, AReaderThatDoesNotReadHoldsUpNoChange) {
    constexpr int kLines = 4000;  // far more error text than a pipe holds
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        text += "od.nosuch" + std::to_string(i) + "=1\n";
    }
    const std::string file = camera.root().path() + "/bad.cfg";
    ruxatest::writeFile(file, text);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const std::string tool = ruxarel::tool("ruxacfg");
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        execl(tool.c_str(), "ruxacfg", "import", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    // Its first error bytes are there: it has written all the pipe takes and waits for a reader.
    pollfd ready{err[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20000), 1);
    usleep(300000);
    Timed t = timed({"ruxactl", "-i", "5"});
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<size_t>(n));
    }
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(t.r.status, 0) << t.r.err;
    EXPECT_LT(t.seconds, 4.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), kLines);
}

// A lock that cannot be opened, or a lock file that is not the tool's own, fails the request:
// no run goes on unlocked, nor out of line (the settings lock's turnstile is refused alike).
TEST_F(HostileCamera, NoRunGoesOnWithoutItsLock) {
    const std::string lock = local(ruxarel::kLockFile);
    const std::string turnstile = lock + ".turn";
    struct Case {
        const char* what;
        void (*plant)(const std::string& path);
        const char* words;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         "cannot open the lock file", false},
        {"another user's file",
         [](const std::string& p) {
             ruxatest::writeFile(p, "");
             ASSERT_EQ(chmod(p.c_str(), 0666), 0);
             ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
         },
         "refusing the lock file", true},
        {"a second name of another file",
         [](const std::string& p) {
             ruxatest::writeFile(p + ".other", "");
             ASSERT_EQ(link((p + ".other").c_str(), p.c_str()), 0);
         },
         "refusing the lock file", false},
    };
    for (const std::string& planted : {lock, turnstile}) {
        for (const Case& c : cases) {
            if (c.needsRoot && geteuid() != 0) {
                continue;  // a file this user plants is its own
            }
            ruxarel::removeTree(lock);
            ruxarel::removeTree(turnstile);
            c.plant(planted);
            const std::string before = camera.settingFile("od");
            const std::string live = camera.show("od.interval");
            for (const Command& command :
                 std::vector<Command>{{"ruxactl", "-i", "5"}, {"ruxacfg", "show"}}) {
                Timed t = timed(command);
                EXPECT_EQ(t.r.status, 1) << planted << ": " << c.what;
                EXPECT_NE(t.r.err.find("settings lock: " + std::string(c.words) + " " + planted),
                          std::string::npos)
                    << c.what << ": " << t.r.err;
            }
            EXPECT_EQ(camera.settingFile("od"), before) << planted << ": " << c.what;
            EXPECT_EQ(camera.show("od.interval"), live) << planted << ": " << c.what;
        }
    }
    ruxarel::removeTree(lock);
    ruxarel::removeTree(turnstile);
    EXPECT_EQ(timed({"ruxactl", "-i", "5"}).r.status, 0);
    struct stat st;
    for (const std::string& made : {lock, turnstile}) {
        ASSERT_EQ(lstat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << made;
    }

    // A camera without a lock folder: the first writer of each lock makes it, and every writer
    // goes on.
    const std::string folder = local("/var/lock");
    ruxarel::removeTree(folder);
    const Timed change = timed({"ruxactl", "-i", "6"});
    EXPECT_EQ(change.r.status, 0) << change.r.err;
    ruxarel::removeTree(folder);
    const Timed edit = timed({"sysparamctl", "edit", "cam", "VIDEO_FRAME=2"});
    EXPECT_EQ(edit.r.status, 0) << edit.r.err;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// FIFOs planted where the tools read or append: nothing blocks, and each step fails in its
// usual words or goes on without the special file.
TEST_F(HostileCamera, FifosBlockNothing) {
    const std::string log = local("/var/lib/ruxa-sim/platform.log");
    unlink(log.c_str());
    ASSERT_EQ(mkfifo(log.c_str(), 0666), 0);
    // A failure with a middleware error number is logged.
    camera.sim({"fail", "Ruxa_SetState:OD", "0xF80000F3", "0x80000001"});
    Timed logged = timed({"ruxactl", "-i", "6"});
    EXPECT_EQ(logged.r.status, 1);
    EXPECT_LT(logged.seconds, 3.0);
    camera.sim({"fail", "clear"});

    const std::string fifo = "/usr/local/tolvek/app/conf/fifo.prm";
    ASSERT_EQ(mkfifo(local(fifo).c_str(), 0666), 0);
    for (const Command& c : std::vector<Command>{{"sysparamctl", "show", "cam", fifo},
                                                 {"sysparamctl", "load", "cam", fifo},
                                                 {"sysparamctl", "copy", fifo, kParamFile},
                                                 {"sysparamctl", "kind", fifo}}) {
        Timed t = timed(c);
        EXPECT_LT(t.seconds, 3.0) << ruxarel::joined(c);
        EXPECT_NE(t.r.status, -1) << ruxarel::joined(c);
    }
    ASSERT_EQ(mkfifo(local(std::string(kMaskDir) + "fifo.dat").c_str(), 0666), 0);
    Timed mask = timed({"ruxactl", "-Q", "1,fifo.dat"});
    EXPECT_EQ(mask.r.status, 1);
    EXPECT_LT(mask.seconds, 3.0);

    // A template replaced by a FIFO: the boot of a camera without setting files fails.
    ruxatest::SimCamera fresh;
    const std::string tmpl = fresh.root().local(std::string(kMaskDir) + "od_stream_1.ini");
    ASSERT_TRUE(ruxatest::exists(tmpl));
    unlink(tmpl.c_str());
    ASSERT_EQ(mkfifo(tmpl.c_str(), 0666), 0);
    Timed boot = timed({"ruxactl", "-b"});
    EXPECT_EQ(boot.r.status, 1);
    EXPECT_NE(boot.r.err.find(" error, fopen fail."), std::string::npos) << boot.r.err;
    EXPECT_LT(boot.seconds, 3.0);
}

// Two editors of one parameter file, or of the parameter memory, at the same time: both
// changes are there after every round.
TEST_F(HostileCamera, ConcurrentParameterEditsLoseNothing) {
    constexpr int kRounds = 12;
    for (bool inFile : {true, false}) {
        int lost = 0;
        for (int round = 0; round < kRounds; ++round) {
            const bool odd = round % 2 != 0;
            char timer[32];
            snprintf(timer, sizeof timer, "SSP_TIMER=0x%08X", 100 + round);
            auto edit = [&](const std::string& pair) {
                Command c = {"sysparamctl", "edit", "cam"};
                if (inFile) {
                    c.insert(c.end(), {"--file", kParamFile});
                }
                c.push_back(pair);
                return timed(c).r.status;
            };
            int a = -1;
            int b = -1;
            std::thread first([&] { a = edit(odd ? "VIDEO_FRAME=1" : "VIDEO_FRAME=2"); });
            std::thread second([&] { b = edit(timer); });
            first.join();
            second.join();
            ASSERT_EQ(a, 0);
            ASSERT_EQ(b, 0);
            Command show = {"sysparamctl", "show", "cam"};
            if (inFile) {
                show.push_back(kParamFile);
            }
            RunResult r = timed(show).r;
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string frame = odd ? "VIDEO_FRAME=30fps\n" : "VIDEO_FRAME=15fps\n";
            if (r.out.find(std::string(timer) + "\n") == std::string::npos ||
                r.out.find(frame) == std::string::npos) {
                ++lost;
            }
        }
        EXPECT_EQ(lost, 0) << (inFile ? "parameter file" : "parameter memory");
    }
}

// A save over an existing parameter file keeps its permissions and, for root, its owner and
// group, whatever the umask.
TEST_F(HostileCamera, ParameterSavesKeepModeAndOwner) {
    const std::string file = local(kParamFile);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    }
    const std::string tool = ruxarel::tool("sysparamctl");
    const std::string name = kParamFile;
    for (const std::string& args : {"edit cam --file " + name + " VIDEO_FRAME=2",
                                    "save cam " + name, "copy " + name + " " + name}) {
        RunResult r = ruxatest::run({"/bin/sh", "-c", "umask 000; exec " + tool + " " + args});
        ASSERT_EQ(r.status, 0) << args << ": " << r.err;
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << args;
        if (geteuid() == 0) {
            EXPECT_EQ(st.st_uid, kNobody) << args;
            EXPECT_EQ(st.st_gid, kNobody) << args;
        }
    }
}

// A parameter file that another user planted in a folder that everyone may write to is not saved
// over (root's data would become that user's), and no save carries the setuid, setgid or sticky
// bit of the file it replaces.
TEST_F(HostileCamera, ParameterSavesHandNoUserAnotherUsersFile) {
    if (!canRunAsNobody()) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    const std::string shared = "/usr/local/tolvek/app/conf/shared/";
    ASSERT_EQ(mkdir(local(shared).c_str(), 0700), 0);
    ASSERT_EQ(chmod(local(shared).c_str(), 01777), 0);
    const std::string planted = shared + "cam.prm";
    const RunResult plant = ruxatest::run(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
         "umask 0 && : >" + local(planted) + " && chmod 6777 " + local(planted)});
    ASSERT_EQ(plant.status, 0) << plant.err;

    Timed refused = timed({"sysparamctl", "save", "cam", planted});
    EXPECT_EQ(refused.r.status, 1);
    EXPECT_EQ(refused.r.err,
              "sysparamctl: open file error: " + planted + ": " + strerror(EACCES) + "\n");
    struct stat st;
    ASSERT_EQ(stat(local(planted).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_size, 0);

    // Root's own file there is saved over, and stays root's.
    ASSERT_EQ(unlink(local(planted).c_str()), 0);
    ASSERT_EQ(timed({"sysparamctl", "save", "cam", planted}).r.status, 0);
    ASSERT_EQ(timed({"sysparamctl", "save", "cam", planted}).r.status, 0);
    ASSERT_EQ(stat(local(planted).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);

    // In a folder that only root may write to, the owner stays and the special bits go.
    const std::string file = local(kParamFile);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(file.c_str(), 06777), 0);
    ASSERT_EQ(timed({"sysparamctl", "save", "cam", kParamFile}).r.status, 0);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
}

// Temporary files that killed writers left behind go with the next write of their kind; a
// temporary file of a writer that is still alive, and every other file, stay.
TEST_F(HostileCamera, LeftoversOfKilledWritersGo) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    char dead[64];
    char alive[64];
    snprintf(dead, sizeof dead, "%s%04X%08X", kParamFile, static_cast<unsigned>(child),
             static_cast<unsigned>(child));
    snprintf(alive, sizeof alive, "%s%04X%08X", kParamFile, static_cast<unsigned>(getpid()),
             static_cast<unsigned>(getpid()));
    const std::string od = camera.settingPath("od");
    const std::string odLeftover =
        od.substr(0, od.rfind('/') + 1) + "." + od.substr(od.rfind('/') + 1) + ".k1LLed";
    const std::vector<std::string> gone = {local(dead), odLeftover};
    const std::vector<std::string> kept = {local(alive), local(std::string(kParamFile) + ".bak"),
                                           od + ".k1LLed"};
    for (const std::string& f : gone) {
        ruxatest::writeFile(f, "left");
    }
    for (const std::string& f : kept) {
        ruxatest::writeFile(f, "kept");
    }
    ASSERT_EQ(timed({"sysparamctl", "save", "cam", kParamFile}).r.status, 0);
    ASSERT_EQ(timed({"ruxactl", "-i", "5"}).r.status, 0);
    for (const std::string& f : gone) {
        EXPECT_FALSE(ruxatest::exists(f)) << f;
    }
    for (const std::string& f : kept) {
        EXPECT_TRUE(ruxatest::exists(f)) << f;
    }

    // The boot's copies of the templates.
    ruxatest::SimCamera fresh;
    const std::string tempLeftover = fresh.root().local(std::string(kSettingDir) + "temp.Ab12Cd");
    ruxatest::writeFile(tempLeftover, "left");
    ASSERT_EQ(fresh.ruxactl({"-b"}).status, 0);
    EXPECT_FALSE(ruxatest::exists(tempLeftover));
}

// A mask folder crowded past the entries a listing examines: every mask file of the kind can
// still be chosen by either front end, the current one is marked, and ruxacfg says that its
// list of values was cut.
TEST_F(HostileCamera, ACrowdedMaskFolderHidesNoMaskFile) {
    for (int i = 0; i < 2000; ++i) {
        ruxatest::writeFile(local(std::string(kMaskDir) + "filler_" + std::to_string(i) + ".txt"),
                            "");
    }
    const std::string sample = ruxatest::readFile(local(std::string(kMaskDir) + "vmsk_sample.dat"));
    ruxatest::writeFile(local(std::string(kMaskDir) + "zz_chosen.dat"), sample);
    ruxatest::writeFile(local(std::string(kMaskDir) + "zz_other.dat"), sample);

    const Timed choice = timed({"ruxactl", "-Q", "1,zz_chosen.dat"});
    EXPECT_EQ(choice.r.status, 0) << choice.r.err;
    const Timed list = timed({"ruxactl", "-q", "1"});
    EXPECT_EQ(list.r.status, 0) << list.r.err;
    EXPECT_NE(list.r.out.find("\nzz_chosen.dat *\n"), std::string::npos) << list.r.out;

    const Timed set = timed({"ruxacfg", "set", "od.detFile=zz_other.dat"});
    EXPECT_EQ(set.r.status, 0) << set.r.err;
    const Timed show = timed({"ruxacfg", "show", "--json", "od"});
    EXPECT_NE(show.r.out.find("\"valuesCut\": true"), std::string::npos) << show.r.out;
    // A name that is not a mask file of the kind is still refused.
    EXPECT_EQ(timed({"ruxactl", "-Q", "1,filler_7.txt"}).r.status, 1);
    EXPECT_EQ(timed({"ruxacfg", "set", "od.maskFile=vded_sample.dat"}).r.status, 1);
}

// A camera root, or a folder in it, that another user owns or may change is not adopted by
// ruxa-sim init: that user could swap a folder and have root's runs write where they choose.
TEST(SimulatedRoot, AnotherUsersIsNotAdopted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a folder of another user";
    }
    ruxarel::ScratchDir scratch;
    const std::string root = scratch.path() + "/cam";
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(ruxatest::run({"ruxa-sim", "--root", root, "init"}).status, 0);
    struct Case {
        const char* what;
        std::string folder;
        uid_t owner;
        mode_t mode;
        bool adopted;
    };
    const Case cases[] = {
        {"a root of another user", root, kNobody, 0755, false},
        {"a folder of another user", root + "/dev", kNobody, 0755, false},
        {"a folder everyone may write to", root + "/usr", 0, 0777, false},
        {"a shared folder with the sticky bit", root + "/tmp", 0, 01777, true},
    };
    for (const Case& c : cases) {
        struct stat before;
        ASSERT_EQ(stat(c.folder.c_str(), &before), 0);
        ASSERT_EQ(chown(c.folder.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(c.folder.c_str(), c.mode), 0);
        const RunResult r = ruxatest::run({"ruxa-sim", "--root", root, "init"});
        EXPECT_EQ(r.status, c.adopted ? 0 : 1) << c.what << ": " << r.err;
        if (!c.adopted) {
            EXPECT_NE(r.err.find("refusing the camera root"), std::string::npos) << r.err;
        }
        ASSERT_EQ(chown(c.folder.c_str(), before.st_uid, before.st_gid), 0);
        ASSERT_EQ(chmod(c.folder.c_str(), before.st_mode & 07777), 0);
    }
}

// A user who may not read the setting files is told so, not that the files are missing.
TEST_F(HostileCamera, AReaderWithoutRightsIsToldWhy) {
    if (!canRunAsNobody()) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    ASSERT_EQ(chmod(camera.settingPath("od").c_str(), 0600), 0);
    const RunResult r = ruxatest::run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups", ruxarel::tool("ruxacfg"), "show", "od"});
    EXPECT_EQ(r.status, 1);
    const std::string words =
        std::string("ruxacfg: cannot read the OD setting file: ") + strerror(EACCES) + " (";
    const size_t last = r.err.rfind("ruxacfg: ");
    ASSERT_NE(last, std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(last, words.size(), words), 0) << r.err;
    EXPECT_EQ(r.err.find("makes it from its template"), std::string::npos) << r.err;
}

// -U never deletes a mask file when the current file of a kind that lists it cannot be read.
TEST_F(HostileCamera, DeleteRefusesWhenTheCurrentFileCannotBeRead) {
    const std::string od = camera.settingPath("od");
    const std::string saved = camera.settingFile("od");
    ASSERT_EQ(unlink(od.c_str()), 0);
    ASSERT_EQ(mkdir(od.c_str(), 0700), 0);  // read fails: not a regular file
    const std::string mask = local(std::string(kMaskDir) + "vmsk_sample.dat");
    ASSERT_TRUE(ruxatest::exists(mask));
    Timed t = timed({"ruxactl", "-U", "vmsk_sample.dat"});
    EXPECT_EQ(t.r.status, 1);
    // The store's own line says what it could not read; the delete fails in its own words.
    const std::string words = "Delete File error, invalid filename.\n";
    ASSERT_GE(t.r.err.size(), words.size());
    EXPECT_EQ(t.r.err.substr(t.r.err.size() - words.size()), words) << t.r.err;
    EXPECT_TRUE(ruxatest::exists(mask));
    // Once the file reads again, a mask file that is not current goes.
    ASSERT_EQ(rmdir(od.c_str()), 0);
    ruxatest::writeFile(od, saved);
    ruxatest::writeFile(local(std::string(kMaskDir) + "spare.dat"), ruxatest::readFile(mask));
    EXPECT_EQ(timed({"ruxactl", "-U", "spare.dat"}).r.status, 0);
}

// Output that never reached its reader is a failure of every tool.
TEST(LostOutput, IsAFailureWithOneLine) {
    if (!ruxatest::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    ruxatest::SimCamera camera;
    camera.installSettingFiles();
    camera.start({"OD"});
    struct Case {
        Command command;
        const char* redirect;
        const char* err;
    };
    const Case cases[] = {
        {{"ruxactl", "-O"}, ">/dev/full", "ruxactl: write error: No space left on device\n"},
        {{"ruxactl", "-h"}, ">/dev/full", "ruxactl: write error: No space left on device\n"},
        {{"ruxactl", "-q", "1"}, ">/dev/full", "ruxactl: write error: No space left on device\n"},
        {{"ruxactl", "-v"}, ">&-", "ruxactl: write error: Bad file descriptor\n"},
        {{"ruxa-sim", "show"}, ">/dev/full", "ruxa-sim: write error: No space left on device\n"},
        {{"sysparamctl", "show", "cam"},
         ">/dev/full",
         "sysparamctl: write error: No space left on device\n"},
    };
    for (const Case& c : cases) {
        std::string line = "exec";
        for (const std::string& word : c.command) {
            line += " " + (&word == &c.command[0] ? ruxarel::tool(word) : word);
        }
        RunResult r = ruxatest::run({"/bin/sh", "-c", line + " " + c.redirect});
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(r.err, c.err) << line;
    }
}

}  // namespace
