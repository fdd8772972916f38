// Boot of the coprocessor and the setting files seeded from templates, against the simulated
// camera; the replace-by-rename writer with real write failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "FsyncRecorder.h"
#include "RuxaApp.h"
#include "SimCamera.h"

using ruxatest::exists;
using ruxatest::listDir;
using ruxatest::makeDirs;
using ruxatest::readFile;
using ruxatest::SimCamera;
using ruxatest::writeFile;
using tolvek::RuxaApp;
using tolvek::String;

namespace {

// Runs RuxaApp against a simulated camera whose files live under a local root. The app is given
// camera paths, and the checks turn them into local ones before they look at the disk.
// Preferences, the sensor and forced failures are set through sim(), and what reached the engine
// is read back with show(). The tests go from saveFile to genDefParamFile and then to boot. The
// camera outlives the RuxaApp objects made within a test, so a test that boots more than once
// shuts the engine down in between.
constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
constexpr const char kTemplateDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char kFirmwareDir[] = "/mnt/ubifs_fw/ruxafw/";
const char* const kSettingNames[] = {"od_stream_1.ini", "fd_stream_1.ini", "ta_stream_1.ini",
                                     "dis_stream_1.ini"};

// The framework builds a new fixture for each test, so every test starts with its own camera and
// no preference, file or booted engine carries over from another one.
class BootDefaultFilesTest : public ::testing::Test {
  protected:
    std::string local(const std::string& cameraPath) const { return mCam.root().local(cameraPath); }
    std::string setting(const std::string& name) const { return local(kSettingDir + name); }
    std::string tmpl(const std::string& name) const { return local(kTemplateDir + name); }
    // A search with rfind from position 0 can match only at the very start, so this tests for a
    // prefix: "temp.1" is reported, "x.temp.1" is not.
    void expectNoTemporaryFile(const std::string& cameraDir) {
        for (const std::string& n : listDir(local(cameraDir))) {
            EXPECT_NE(n.rfind("temp.", 0), 0u) << "temporary file left: " << n;
        }
    }

    SimCamera mCam;
};

// ---- saveFile

TEST_F(BootDefaultFilesTest, SaveFileWritesOwnerOnlyFileThroughARename) {
    RuxaApp app;
    const std::string dest = std::string(kSettingDir) + "x.ini";
    // The length is passed separately and leaves out the terminator: "A=1\n" counts as 4.
    EXPECT_EQ(app.saveFile(dest.c_str(), kSettingDir, "A=1\n", 4), RV_OK);
    EXPECT_EQ(readFile(local(dest)), "A=1\n");
    struct stat st;
    ASSERT_EQ(stat(local(dest).c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits: 0100600
    // compares as 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Replacing keeps nothing of the old content.
    EXPECT_EQ(app.saveFile(dest.c_str(), kSettingDir, "B", 1), RV_OK);
    EXPECT_EQ(readFile(local(dest)), "B");
    expectNoTemporaryFile(kSettingDir);
}

TEST_F(BootDefaultFilesTest, SaveFileFailuresLeaveTheDestinationAndNoTemporaryFile) {
    RuxaApp app;
    const std::string dest = std::string(kSettingDir) + "x.ini";
    writeFile(local(dest), "old");

    // The folder of the temporary file does not exist, so nothing can be written, and saveFile
    // must not create the folder either.
    EXPECT_EQ(app.saveFile("/no/such/dir/x.ini", "/no/such/dir/", "A", 1), RV_NOT_FOUND);
    EXPECT_FALSE(exists(local("/no/such/dir/x.ini")));

    // A length of 0 counts as a failed write, so a setting file cannot be replaced by one without
    // content.
    EXPECT_EQ(app.saveFile(dest.c_str(), kSettingDir, "A", 0), RV_IO_ERROR);
    EXPECT_EQ(readFile(local(dest)), "old");

    // The rename cannot replace a directory that has content.
    const std::string dirDest = std::string(kSettingDir) + "busy";
    writeFile(local(dirDest + "/inside"), "x");
    // Here the failure comes at the last step, when the temporary file is already written, so the
    // folder check below proves that it is removed even this late.
    EXPECT_EQ(app.saveFile(dirDest.c_str(), kSettingDir, "A", 1), RV_UNKNOWN);
    EXPECT_EQ(readFile(local(dirDest + "/inside")), "x");
    expectNoTemporaryFile(kSettingDir);
}

TEST_F(BootDefaultFilesTest, SaveFileThatCannotWriteEverythingReportsIoError) {
    RuxaApp app;
    const std::string dest = std::string(kSettingDir) + "x.ini";
    writeFile(local(dest), "old");
    const std::string big(64 * 1024, 'z');

    // A file-size limit makes the kernel refuse the write part way.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write fails
    // with an error that saveFile can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // The limit lets through 1000 of the 65536 bytes. Just the soft limit is lowered, because a
    // process without privileges may raise it again up to the unchanged hard limit.
    limited.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    retval_t ret =
        app.saveFile(dest.c_str(), kSettingDir, big.data(), static_cast<int32_t>(big.size()));
    // The limit and the signal handler apply to the whole process, so both are restored before the
    // first check; otherwise later tests and their output files would run into them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ret, RV_IO_ERROR);
    EXPECT_EQ(readFile(local(dest)), "old");
    expectNoTemporaryFile(kSettingDir);
}

TEST_F(BootDefaultFilesTest, SaveFileFlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    RuxaApp app;
    const std::string dest = std::string(kSettingDir) + "x.ini";
    writeFile(local(dest), "old");
    struct stat before;
    struct stat after;
    struct stat dir;
    // A rename gives the path the inode of the temporary file, so the inode found there tells old
    // from new. It has to be noted before saveFile replaces it.
    ASSERT_EQ(stat(local(dest).c_str(), &before), 0);
    ruxatest::FsyncRecorder recorder(local(dest));
    ASSERT_EQ(app.saveFile(dest.c_str(), kSettingDir, "A=1\n", 4), RV_OK);
    ASSERT_EQ(stat(local(dest).c_str(), &after), 0);
    ASSERT_EQ(stat(local(kSettingDir).c_str(), &dir), 0);
    // The second argument fixes the order: the new file must be flushed while the path still leads
    // to the old inode, and the folder once it leads to the new one. Without the first flush, a
    // power loss could leave the new name with incomplete content; without the second, the rename
    // itself could be lost.
    EXPECT_TRUE(recorder.flushed(after, before.st_ino)) << "new content not flushed before it "
                                                           "replaced the old file";
    EXPECT_TRUE(recorder.flushed(dir, after.st_ino)) << "folder not flushed after the rename";
}

TEST_F(BootDefaultFilesTest, SaveFileWhoseFlushFailsKeepsTheOldFile) {
    RuxaApp app;
    const std::string dest = std::string(kSettingDir) + "x.ini";
    writeFile(local(dest), "old");
    retval_t ret;
    {
        // The recorder lives just for the saveFile call, so the checks after the block run without
        // it.
        ruxatest::FsyncRecorder recorder;
        recorder.failFileFlushes();
        ret = app.saveFile(dest.c_str(), kSettingDir, "A=1\n", 4);
    }
    EXPECT_EQ(ret, RV_IO_ERROR);
    // The flush comes before the rename, so when it fails the destination has not been touched
    // yet.
    EXPECT_EQ(readFile(local(dest)), "old");
    expectNoTemporaryFile(kSettingDir);
}

// ---- genDefParamFile

TEST_F(BootDefaultFilesTest, MissingSettingFilesAreCopiedFromTemplates) {
    RuxaApp app;
    String info("Boot");
    EXPECT_EQ(app.genDefParamFile(info), RV_OK);
    // On success genDefParamFile adds nothing to the text it was given.
    EXPECT_STREQ(info.c_str(), "Boot");
    for (const char* name : kSettingNames) {
        const std::string t = readFile(tmpl(name));
        // Without this check, a template and a copy that both read as empty would compare equal
        // and the test would pass for nothing.
        ASSERT_FALSE(t.empty()) << name;
        EXPECT_EQ(readFile(setting(name)), t) << name;
    }
    expectNoTemporaryFile(kSettingDir);
}

TEST_F(BootDefaultFilesTest, NonEmptySettingFilesAreNeverTouchedEmptyOnesReplaced) {
    writeFile(setting("od_stream_1.ini"), "");
    writeFile(setting("fd_stream_1.ini"), "mine=1\n");
    // One byte is enough for a file to count as non-empty and be kept.
    writeFile(setting("ta_stream_1.ini"), "x");
    struct stat before;
    ASSERT_EQ(stat(setting("fd_stream_1.ini").c_str(), &before), 0);

    RuxaApp app;
    String info;
    EXPECT_EQ(app.genDefParamFile(info), RV_OK);
    EXPECT_EQ(readFile(setting("od_stream_1.ini")), readFile(tmpl("od_stream_1.ini")));
    EXPECT_EQ(readFile(setting("fd_stream_1.ini")), "mine=1\n");
    EXPECT_EQ(readFile(setting("ta_stream_1.ini")), "x");
    EXPECT_EQ(readFile(setting("dis_stream_1.ini")), readFile(tmpl("dis_stream_1.ini")));
    struct stat after;
    ASSERT_EQ(stat(setting("fd_stream_1.ini").c_str(), &after), 0);
    // Content alone would not reveal a rewrite with the same bytes. A replacement by rename would
    // change the inode, so an equal inode shows that the file was left alone.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(BootDefaultFilesTest, MissingTemplateStopsAfterTheEarlierFunctions) {
    // The functions are handled one after another, with od before fd. Taking away the fd template
    // therefore shows both sides: what was done before the failure and what is no longer reached.
    ASSERT_EQ(unlink(tmpl("fd_stream_1.ini").c_str()), 0);
    RuxaApp app;
    String info("Boot Ruxa CPU OK, getDefParamFile");
    EXPECT_EQ(app.genDefParamFile(info), RV_NOT_FOUND);
    // The error text is appended to what the caller passed in, so the caller's prefix tells which
    // step failed.
    EXPECT_STREQ(info.c_str(), "Boot Ruxa CPU OK, getDefParamFile error, fopen fail.");
    // The file made before the failure stays; there is no rollback.
    EXPECT_TRUE(exists(setting("od_stream_1.ini")));
    EXPECT_FALSE(exists(setting("fd_stream_1.ini")));
    EXPECT_FALSE(exists(setting("ta_stream_1.ini")));
    EXPECT_FALSE(exists(setting("dis_stream_1.ini")));
}

TEST_F(BootDefaultFilesTest, EmptyTemplateIsRefused) {
    writeFile(tmpl("od_stream_1.ini"), "");
    RuxaApp app;
    String info;
    EXPECT_EQ(app.genDefParamFile(info), RV_UNKNOWN);
    EXPECT_STREQ(info.c_str(), " error, ftell return 0.");
    EXPECT_FALSE(exists(setting("od_stream_1.ini")));
}

TEST_F(BootDefaultFilesTest, ConfiguredNamesAndDirectoriesAreUsed) {
    // Both folders end in a slash because file names are appended to them directly.
    const std::string tdir = "/opt/tmpl/";
    const std::string sdir = "/opt/set/";
    mCam.sim({"pref", "set", "10", "custom.ruxa.template.path", tdir});
    mCam.sim({"pref", "set", "10", "custom.ruxa.setting.path", sdir});
    // Just od gets another name. The other three keep their default names and follow the
    // configured folders, so name and folder are shown to be independent settings.
    mCam.sim({"pref", "set", "10", "custom.ruxa.setting.od", "od_other.ini"});
    writeFile(local(tdir + "od_other.ini"), "od=other\n");
    for (const char* name : {"fd_stream_1.ini", "ta_stream_1.ini", "dis_stream_1.ini"}) {
        writeFile(local(tdir + name), std::string(name) + "\n");
    }
    // The target folder must exist beforehand, since saveFile returns RV_NOT_FOUND for a missing
    // one.
    makeDirs(local(sdir));
    RuxaApp app;
    String info;
    EXPECT_EQ(app.genDefParamFile(info), RV_OK) << info.c_str();
    EXPECT_EQ(readFile(local(sdir + "od_other.ini")), "od=other\n");
    EXPECT_EQ(readFile(local(sdir + "ta_stream_1.ini")), "ta_stream_1.ini\n");
    EXPECT_TRUE(listDir(local(kSettingDir)).empty());
}

// ---- boot

TEST_F(BootDefaultFilesTest, GivenPathsGoToTheEngineAsTheyAreWithoutAnyLookup) {
    // Without a sensor, choosing a configuration fails with RV_UNKNOWN, so RV_OK below shows that
    // boot never asked for one.
    mCam.sim({"sensor", "none"});
    const std::string fw = "/opt/fw/given.bin";
    const std::string cfg = "/opt/fw/given.dat";
    writeFile(local(fw), "fw");
    writeFile(local(cfg), "cfg");
    // Keys that would win if they were read.
    mCam.sim({"pref", "set", "10", "custom.ruxa.fw", "/nowhere/fw.bin"});
    mCam.sim({"pref", "set", "10", "custom.ruxa.config", "/nowhere/cfg.dat"});
    RuxaApp app;
    String info("Boot");
    EXPECT_EQ(app.boot(fw, cfg, info), RV_OK) << info.c_str();
    EXPECT_STREQ(info.c_str(), "Boot");
    EXPECT_EQ(mCam.show("booted"), "1");
    EXPECT_EQ(mCam.show("firmware"), fw);
    EXPECT_EQ(mCam.show("config"), cfg);
}

TEST_F(BootDefaultFilesTest, ConfigurationFollowsTheSensor) {
    const char* const rows[][2] = {
        {"RES_VGA", "vabi_640x480.dat"},    {"RES_QUAD_VGA", "vabi_1280x960.dat"},
        {"RES_SXGA", "vabi_1280x1024.dat"}, {"RES_9VGA", "vabi_1920x1440.dat"},
        {"RES_QXGA", "vabi_2048x1536.dat"}, {"RES_SVGA", "vabi_800x600.dat"},
        {"RES_720P", "vabi_1280x720.dat"},  {"RES_1080P", "vabi_1920x1080.dat"},
        {"RES_NTSC", "vabi_720x480.dat"},   {"RES_PAL", "vabi_720x576.dat"},
        {"RES_5M", "vabi_2448x2048.dat"},   {"RES_6M", "vabi_2736x2200.dat"},
    };
    for (const auto& row : rows) {
        mCam.sim({"sensor", row[0]});
        // A new object for each row keeps anything learned about the previous sensor out of this
        // boot.
        RuxaApp app;
        String info;
        EXPECT_EQ(app.boot("", "", info), RV_OK) << row[0] << info.c_str();
        EXPECT_EQ(mCam.show("firmware"), "/mnt/ubifs_fw/ruxafw/ruxafw.bin");
        // The file name carries width and height: RES_720P must lead to vabi_1280x720.dat in the
        // firmware folder.
        EXPECT_EQ(mCam.show("config"), std::string(kFirmwareDir) + row[1]) << row[0];
        // The engine stays booted after the RuxaApp is gone and refuses a second boot, so each row
        // has to end with a shutdown.
        mCam.sim({"shutdown"});
    }
}

TEST_F(BootDefaultFilesTest, ConfiguredPathsReplaceTheDefaults) {
    mCam.sim({"sensor", "none"});  // a configured file needs no sensor
    const std::string fw = "/opt/fw/custom.bin";
    const std::string cfg = "/opt/fw/custom.dat";
    writeFile(local(fw), "fw");
    writeFile(local(cfg), "cfg");
    mCam.sim({"pref", "set", "10", "custom.ruxa.fw", fw});
    mCam.sim({"pref", "set", "10", "custom.ruxa.config", cfg});
    RuxaApp app;
    String info;
    EXPECT_EQ(app.boot("", "", info), RV_OK) << info.c_str();
    EXPECT_EQ(mCam.show("firmware"), fw);
    EXPECT_EQ(mCam.show("config"), cfg);
}

// The two rows fail at different stages: with "none" no resolution can be read, while "12" is read
// but matches no known configuration. In both cases the engine must remain unbooted, which is also
// why this loop needs no shutdown.
TEST_F(BootDefaultFilesTest, SensorProblemsStopBeforeTheEngine) {
    struct Case {
        const char* sensor;
        retval_t code;
        const char* text;
    } cases[] = {
        {"none", RV_UNKNOWN, "Boot error, get sensor resolution fail."},
        {"12", RV_NOT_FOUND, "Boot error, unknown SensorResolution."},
    };
    for (const Case& c : cases) {
        mCam.sim({"sensor", c.sensor});
        RuxaApp app;
        String info("Boot");
        EXPECT_EQ(app.boot("", "", info), c.code) << c.sensor;
        EXPECT_STREQ(info.c_str(), c.text) << c.sensor;
        EXPECT_EQ(mCam.show("booted"), "0") << c.sensor;
    }
}

TEST_F(BootDefaultFilesTest, EngineRefusalIsReportedWithItsCode) {
    // Boots the engine behind the app's back, so that the app's own boot is refused.
    mCam.sim({"boot"});
    RuxaApp app;
    String info("Boot");
    EXPECT_NE(app.boot("", "", info), RV_OK);
    EXPECT_STREQ(info.c_str(), "Boot error, ruxa boot fail.");

    // Clears the earlier boot, so the next refusal can come only from the forced failure.
    mCam.sim({"shutdown"});
    mCam.sim({"fail", "Ruxa_Boot", "0xF80000F4"});
    String again("Boot");
    // The engine's code reaches the caller as RV_TIMEOUT, while the text stays the same for both
    // refusals.
    EXPECT_EQ(app.boot("", "", again), RV_TIMEOUT);
    EXPECT_STREQ(again.c_str(), "Boot error, ruxa boot fail.");
}

TEST_F(BootDefaultFilesTest, BootReappliesTheRecordedCommonMask) {
    const std::string mask = std::string(kTemplateDir) + "common_boot.dat";
    std::string bytes(128, '\0');
    // Four characters replace four bytes, so the mask file keeps its length of 128.
    bytes.replace(0, 4, "MADA");
    writeFile(local(mask), bytes);
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskDataFile", mask});
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskVal", "77"});
    RuxaApp app;
    String info("Boot");
    EXPECT_EQ(app.boot("", "", info), RV_OK);
    EXPECT_STREQ(info.c_str(), "Boot");
    // The preference holds the value as text, and boot has to hand it to the engine together with
    // the recorded path.
    EXPECT_EQ(mCam.show("commonMask.value"), "77");
    EXPECT_EQ(mCam.show("commonMask.file"), mask);
}

TEST_F(BootDefaultFilesTest, BootIgnoresAMissingOrUnusableCommonMask) {
    for (const char* recorded : {"", "/usr/local/tolvek/app/conf/data/ruxa/gone.dat"}) {
        mCam.sim({"pref", "set", "10", "persistent.ruxa.maskDataFile", recorded});
        RuxaApp app;
        String info("Boot");
        // The common mask is optional: failing to apply it changes neither the return code nor the
        // text, and the engine still counts as booted.
        EXPECT_EQ(app.boot("", "", info), RV_OK) << recorded;
        EXPECT_STREQ(info.c_str(), "Boot");
        EXPECT_EQ(mCam.show("booted"), "1");
        mCam.sim({"shutdown"});
    }
    // Refused by the engine: still booted, nothing said.
    mCam.sim({"fail", "Ruxa_SetODFDCommonMask", "0xF80000F4"});
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskDataFile",
              "/usr/local/tolvek/app/conf/data/ruxa/gone.dat"});
    RuxaApp app;
    String info("Boot");
    EXPECT_EQ(app.boot("", "", info), RV_OK);
    EXPECT_STREQ(info.c_str(), "Boot");
    EXPECT_EQ(mCam.show("commonMask.file"), "");
}

}  // namespace
