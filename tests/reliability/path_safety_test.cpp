// Links planted where the tools read or write are never followed, files are created only
// exclusively or without following links, and every file gets the permissions meant for it.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ReliabilityKit.h"
#include "RuxaApp.h"
#include "SimCamera.h"
#include "WritePaths.h"

namespace {

using ruxarel::Command;
using ruxarel::joined;

constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char kParamFile[] = "/usr/local/tolvek/app/conf/cam.prm";

mode_t modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool isLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isRegular(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file outside the camera that a planted link points at; it must never change.
class Victim {
  public:
    explicit Victim(const std::string& content)
        : mPath(mDir.path() + "/victim"), mContent(content) {
        ruxatest::writeFile(mPath, content);
        chmod(mPath.c_str(), 0644);
    }
    const std::string& path() const { return mPath; }
    bool untouched() const {
        return ruxatest::readFile(mPath) == mContent && modeOf(mPath) == 0644;
    }

  private:
    ruxarel::ScratchDir mDir;
    std::string mPath;
    std::string mContent;
};

// The camera's own files are never read through a link: a link planted at one is neither
// followed nor replaced, and the run fails saying why, changing nothing.
TEST(PlantedLinks, SettingFileLinkIsNeitherFollowedNorReplaced) {
    ruxatest::SimCamera camera;
    camera.installSettingFiles();
    const std::string od = camera.settingPath("od");
    Victim victim(camera.settingFile("od"));
    ASSERT_EQ(unlink(od.c_str()), 0);
    ASSERT_EQ(symlink(victim.path().c_str(), od.c_str()), 0);

    ruxatest::RunResult r = camera.ruxactl({"-i", "6"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read " + od + ": " + strerror(ELOOP)), std::string::npos) << r.err;
    r = ruxarel::runOn(camera.root().path(),
                       ruxarel::resolved({"ruxacfg", "set", "od.interval=6"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("ruxacfg: cannot read the OD setting file: " + std::string(strerror(ELOOP))),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(victim.untouched());
    EXPECT_TRUE(isLink(od));
}

TEST(PlantedLinks, BootSeedsOverLinksToEmptyOrMissingFiles) {
    ruxatest::SimCamera camera;
    Victim empty("");
    const std::string od = camera.settingPath("od");
    const std::string fd = camera.settingPath("fd");
    ASSERT_EQ(symlink(empty.path().c_str(), od.c_str()), 0);
    ASSERT_EQ(symlink((empty.path() + ".missing").c_str(), fd.c_str()), 0);

    ruxatest::RunResult r = camera.ruxactl({"-b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(empty.untouched());
    EXPECT_FALSE(ruxatest::exists(empty.path() + ".missing"));
    for (const std::string& path : {od, fd}) {
        EXPECT_TRUE(isRegular(path)) << path;
        EXPECT_EQ(modeOf(path), 0600u) << path;
    }
}

TEST(PlantedLinks, StoreAndEngineFilesAreNeitherFollowedNorReplaced) {
    ruxatest::SimCamera camera;
    const ruxatest::TempRoot& root = camera.root();
    const std::string config = root.local("/usr/local/tolvek/app/conf/platform.conf");
    const std::string engine = root.local("/var/lib/ruxa-sim/engine");
    Victim configVictim(ruxatest::readFile(config));
    Victim engineVictim(ruxatest::readFile(engine));
    ASSERT_EQ(unlink(config.c_str()), 0);
    ASSERT_EQ(symlink(configVictim.path().c_str(), config.c_str()), 0);
    ASSERT_EQ(unlink(engine.c_str()), 0);
    ASSERT_EQ(symlink(engineVictim.path().c_str(), engine.c_str()), 0);

    EXPECT_EQ(camera.ruxactl({"-M", "77"}).status, 1);
    ruxatest::RunResult r = camera.ruxactl({"-b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(strerror(ELOOP)), std::string::npos) << r.err;
    EXPECT_TRUE(configVictim.untouched());
    EXPECT_TRUE(engineVictim.untouched());
    EXPECT_TRUE(isLink(config));
    EXPECT_TRUE(isLink(engine));

    // The simulator's own writes of the parameter memory do not go through a link either.
    const std::string memory = root.local("/dev/arm9_map_shared");
    Victim memoryVictim(ruxatest::readFile(memory));
    ASSERT_EQ(unlink(memory.c_str()), 0);
    ASSERT_EQ(symlink(memoryVictim.path().c_str(), memory.c_str()), 0);
    const ruxatest::RunResult fps = ruxarel::runOn(root.path(), {"ruxa-sim", "fps", "2"});
    EXPECT_EQ(fps.status, 1);
    EXPECT_NE(fps.err.find(strerror(ELOOP)), std::string::npos) << fps.err;
    EXPECT_TRUE(memoryVictim.untouched());
}

TEST(PlantedLinks, LogAndLockAreNotWrittenThrough) {
    ruxatest::SimCamera camera;
    const ruxatest::TempRoot& root = camera.root();
    Victim logVictim("log\n");
    Victim lockVictim("lock\n");
    const std::string log = root.local("/var/lib/ruxa-sim/platform.log");
    const std::string lock = root.local(ruxarel::kLockFile);
    ASSERT_EQ(symlink(logVictim.path().c_str(), log.c_str()), 0);
    // A failure with a middleware error number is logged.
    camera.sim({"fail", "Ruxa_Boot", "0xF80000F3", "0x80000001"});
    ruxatest::RunResult r = camera.ruxactl({"-b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(MW errno: 0x80000001)"), std::string::npos) << r.err;
    EXPECT_TRUE(logVictim.untouched());
    // A link at the settings lock fails the run before it changes anything.
    camera.sim({"fail", "clear"});
    unlink(lock.c_str());
    ASSERT_EQ(symlink(lockVictim.path().c_str(), lock.c_str()), 0);
    r = camera.ruxactl({"-b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("settings lock: cannot open the lock file " + lock), std::string::npos)
        << r.err;
    EXPECT_TRUE(lockVictim.untouched());
    EXPECT_TRUE(isLink(lock));
    EXPECT_EQ(camera.show("booted"), "0");
}

TEST(PlantedLinks, MaskFolderLinksAreNeitherListedNorDeleted) {
    ruxatest::SimCamera camera;
    const ruxatest::TempRoot& root = camera.root();
    Victim victim(ruxatest::readFile(root.local(std::string(kMaskDir) + "vmsk_sample.dat")));
    const std::string link = root.local(std::string(kMaskDir) + "planted.dat");
    ASSERT_EQ(symlink(victim.path().c_str(), link.c_str()), 0);

    ruxatest::RunResult list = camera.ruxactl({"-q", "1"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.find("planted.dat"), std::string::npos) << list.out;
    // Not a mask file of any kind: refused, and what it points at stays.
    ruxatest::RunResult del = camera.ruxactl({"-U", "planted.dat"});
    EXPECT_EQ(del.status, 1);
    EXPECT_EQ(del.err, "Delete File error, invalid filename.\n");
    EXPECT_TRUE(isLink(link));
    EXPECT_TRUE(victim.untouched());
}

TEST(PlantedLinks, MaskFileSaveReplacesALinkWithAnOwnerOnlyFile) {
    ruxatest::SimCamera camera;
    const std::string link = camera.root().local(std::string(kMaskDir) + "upload.dat");
    Victim victim("VMSKold");
    ASSERT_EQ(symlink(victim.path().c_str(), link.c_str()), 0);
    tolvek::RuxaApp app;
    const std::string data = "VMSK" + std::string(124, '\0') + "data";
    EXPECT_EQ(app.saveRuxaMaskFile("upload.dat", data.data(), static_cast<uint32_t>(data.size())),
              RV_OK);
    EXPECT_TRUE(victim.untouched());
    EXPECT_TRUE(isRegular(link));
    EXPECT_EQ(ruxatest::readFile(link), data);
    EXPECT_EQ(modeOf(link), 0600u);
}

// The parameter file's temporary name is the file name with the process and thread id: in a
// new process-id namespace the tool is process 1, so the name is known before it runs.
class ParamTempName : public ::testing::Test {
  protected:
    void SetUp() override {
        mUnshare = ruxarel::findProgram("unshare");
        ruxatest::RunResult probe = mUnshare.empty()
                                        ? ruxatest::RunResult()
                                        : ruxatest::run({mUnshare, "--pid", "--fork", "/bin/true"});
        if (probe.status != 0) {
            GTEST_SKIP() << "cannot start a process in a new process-id namespace here";
        }
        ASSERT_EQ(save().status, 0);
        mOld = ruxatest::readFile(file());
    }
    ruxatest::RunResult save() {
        return ruxatest::run(
            {mUnshare, "--pid", "--fork", ruxarel::tool("sysparamctl"), "save", "cam", kParamFile});
    }
    std::string file() const { return mCamera.root().local(kParamFile); }
    std::string tempName() const { return file() + "0001" + "00000001"; }

    ruxatest::SimCamera mCamera;
    std::string mUnshare;
    std::string mOld;
};

// Whatever stands at the temporary name (a link, a second name of another file, a file of
// another user open to all) is removed and the name created afresh: it is never written,
// renamed into place or given its owner or mode to the result.
TEST_F(ParamTempName, NothingPlantedAtTheTemporaryNameIsAdopted) {
    struct Case {
        const char* what;
        int (*plant)(const char* victim, const char* name);
    };
    const Case cases[] = {
        {"a link", [](const char* v, const char* n) { return symlink(v, n); }},
        {"a second name", [](const char* v, const char* n) { return link(v, n); }},
        {"a file of another user",
         [](const char* v, const char* n) {
             (void)v;
             ruxatest::writeFile(n, "planted\n");
             return chmod(n, 0666) | (geteuid() == 0 ? chown(n, 65534, 65534) : 0);
         }},
    };
    const mode_t mode = modeOf(file());
    for (const Case& c : cases) {
        Victim victim("not a parameter file\n");
        ASSERT_EQ(c.plant(victim.path().c_str(), tempName().c_str()), 0) << c.what;
        ruxatest::RunResult r = save();
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_TRUE(victim.untouched()) << c.what;
        EXPECT_FALSE(ruxatest::exists(tempName())) << c.what;
        EXPECT_TRUE(isRegular(file())) << c.what;
        EXPECT_EQ(ruxatest::readFile(file()).size(), mOld.size()) << c.what;
        struct stat st;
        ASSERT_EQ(stat(file().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid()) << c.what;
        EXPECT_EQ(st.st_mode & 07777, mode) << c.what;
    }
}

// Every file a write path creates is created exclusively (a fresh temporary name) or without
// following a link; anything else could be redirected by a link planted beforehand.
TEST(CreatedFiles, NeverThroughALink) {
    std::string strace = ruxarel::findProgram("strace");
    if (strace.empty()) {
        GTEST_SKIP() << "strace is not installed";
    }
    for (const ruxarel::Scenario& s : ruxarel::writePaths()) {
        ruxarel::ScratchDir root;
        ASSERT_EQ(ruxarel::runOn(root.path(), {"ruxa-sim", "init"}).status, 0);
        for (const Command& c : s.setup) {
            ASSERT_EQ(ruxarel::runOn(root.path(), c).status, 0) << joined(c);
        }
        std::string log = root.path() + ".log";
        Command argv = {strace, "-f", "-qq", "-o", log, "-e", "trace=open,openat,creat"};
        Command cmd = ruxarel::resolved(s.command);
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        ASSERT_EQ(ruxarel::runOn(root.path(), argv).status, 0) << joined(s.command);
        std::string text = ruxatest::readFile(log);
        unlink(log.c_str());
        size_t pos = 0;
        while (pos < text.size()) {
            size_t eol = text.find('\n', pos);
            std::string line = text.substr(pos, eol - pos);
            pos = eol == std::string::npos ? text.size() : eol + 1;
            if (line.find(root.path()) == std::string::npos ||
                line.find("O_CREAT") == std::string::npos) {
                continue;
            }
            EXPECT_TRUE(line.find("O_EXCL") != std::string::npos ||
                        line.find("O_NOFOLLOW") != std::string::npos)
                << s.name << ": " << line;
        }
    }
}

// A name that leads to a device or a FIFO is refused without opening what it names: opening a
// device can act on it (a watchdog is armed by an open).
TEST(PlantedLinks, NoDeviceOrFifoIsOpenedByName) {
    std::string strace = ruxarel::findProgram("strace");
    if (strace.empty()) {
        GTEST_SKIP() << "strace is not installed";
    }
    ruxatest::SimCamera camera;
    ASSERT_EQ(ruxarel::runOn(camera.root().path(),
                             ruxarel::resolved({"sysparamctl", "save", "cam", kParamFile}))
                  .status,
              0);
    const std::string conf = "/usr/local/tolvek/app/conf/";
    ASSERT_EQ(symlink("/dev/null", camera.root().local(conf + "device.prm").c_str()), 0);
    ASSERT_EQ(mkfifo(camera.root().local(conf + "fifo.prm").c_str(), 0600), 0);
    for (const char* name : {"device.prm", "fifo.prm"}) {
        const std::string file = conf + name;
        for (const Command& c : std::vector<Command>{{"sysparamctl", "show", "cam", file},
                                                     {"sysparamctl", "kind", file},
                                                     {"sysparamctl", "load", "cam", file},
                                                     {"sysparamctl", "copy", file, kParamFile}}) {
            const std::string log = camera.root().path() + ".log";
            Command argv = {strace, "-f", "-qq", "-o", log, "-e", "trace=open,openat,creat"};
            Command cmd = ruxarel::resolved(c);
            argv.insert(argv.end(), cmd.begin(), cmd.end());
            const ruxatest::RunResult r = ruxarel::runOn(camera.root().path(), argv);
            const std::string text = ruxatest::readFile(log);
            unlink(log.c_str());
            EXPECT_TRUE(r.status != 0 || r.out == "unknown\n") << joined(c);
            // Resolving the name without opening what it names (O_PATH) is the only open.
            size_t pos = 0;
            while ((pos = text.find(name, pos)) != std::string::npos) {
                const size_t start = text.rfind('\n', pos) + 1;
                const std::string line = text.substr(start, text.find('\n', pos) - start);
                EXPECT_NE(line.find("O_PATH"), std::string::npos) << joined(c) << ": " << line;
                pos += line.size();
            }
        }
    }
}

TEST(Permissions, SettingFilesFromTemplatesAreOwnerOnly) {
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    for (const char* f : {"od", "ta", "fd", "dis"}) {
        EXPECT_EQ(modeOf(camera.settingPath(f)), 0600u) << f;
    }
    // A commit keeps the file's permissions.
    ASSERT_EQ(camera.ruxactl({"-i", "6"}).status, 0);
    EXPECT_EQ(modeOf(camera.settingPath("od")), 0600u);
    ASSERT_EQ(chmod(camera.settingPath("ta").c_str(), 0640), 0);
    ASSERT_EQ(camera.ruxactl({"-G", "20"}).status, 0);
    EXPECT_EQ(modeOf(camera.settingPath("ta")), 0640u);
    EXPECT_EQ(modeOf(camera.root().local(ruxarel::kLockFile)), 0600u);
}

TEST(Permissions, NewStoreAndEngineFilesAsTheStandInsDefine) {
    ruxatest::SimCamera camera;
    camera.sim({"pref", "set", "6", "interval", "7"});
    EXPECT_EQ(modeOf(camera.settingPath("od")), 0644u);
    camera.sim({"boot"});
    EXPECT_EQ(modeOf(camera.root().local("/var/lib/ruxa-sim/engine")), 0644u);
    EXPECT_EQ(camera.ruxactl({"-M", "7"}).status, 0);
    EXPECT_EQ(modeOf(camera.root().local("/usr/local/tolvek/app/conf/platform.conf")), 0644u);
}

TEST(Permissions, ParameterFilesFollowTheUmask) {
    ruxatest::SimCamera camera;
    const std::string file = camera.root().local(kParamFile);
    const std::string tool = ruxarel::tool("sysparamctl");
    struct Case {
        const char* umask;
        mode_t mode;
    };
    for (const Case& c :
         {Case{"022", 0644}, Case{"077", 0600}, Case{"000", 0666}, Case{"027", 0640}}) {
        // A new file follows the umask; a file saved over keeps the mode it had.
        unlink(file.c_str());
        for (const std::string& cmd :
             {"save cam " + std::string(kParamFile),
              "edit cam --file " + std::string(kParamFile) + " VIDEO_FRAME=2"}) {
            ruxatest::RunResult r = ruxatest::run(
                {"/bin/sh", "-c", std::string("umask ") + c.umask + "; exec " + tool + " " + cmd});
            ASSERT_EQ(r.status, 0) << cmd << ": " << r.err;
            EXPECT_EQ(modeOf(file), c.mode) << "umask " << c.umask << ", " << cmd;
        }
    }
}

}  // namespace
