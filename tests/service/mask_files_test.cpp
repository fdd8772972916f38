// Mask files against the simulated camera: the type test, listings, the chosen file of each kind,
// loading into the running engine, deletion and upload, the common mask and its value.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FsyncRecorder.h"
#include "RuxaApp.h"
#include "RuxaAppTestAccess.h"
#include "SimCamera.h"

using ruxatest::exists;
using ruxatest::listDir;
using ruxatest::readFile;
using ruxatest::SimCamera;
using ruxatest::writeFile;
using tolvek::RuxaApp;
using tolvek::RuxaAppTestAccess;
using tolvek::String;
using tolvek::StringArray;

namespace {

// Exercises choosing, loading, listing, deleting and uploading mask files through RuxaApp, with a
// fresh simulated camera for each test. A test builds mask files byte by byte, writes them at the
// host-side path given by local(), and passes the matching camera-side path from camera(), or a
// bare file name, to the app. Results are then read back from three places: the preference stores,
// the engine fields the simulator shows, and the folder itself. Some tests build a second RuxaApp
// after changing a store, because the one from SetUp was constructed before the change.
constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";

// A mask file: the type code, reserved header bytes, areaSize at 84, then `dataLen` data bytes.
std::string maskBytes(const std::string& code, uint32_t areaSize, size_t dataLen) {
    // The header is 128 zero bytes, so a mask with 872 data bytes makes a file of 1000 bytes.
    // areaSize and dataLen are separate arguments so that a header can promise more data than the
    // file holds.
    std::string bytes(128, '\0');
    bytes.replace(0, code.size(), code);
    for (int i = 0; i < 4; ++i) {
        // Stores the size with its lowest byte first, whatever the host's byte order. For 872
        // (0x368) byte 84 becomes 0x68, byte 85 becomes 0x03, and bytes 86 and 87 stay zero.
        bytes[84 + i] = static_cast<char>((areaSize >> (8 * i)) & 0xFF);
    }
    for (size_t i = 0; i < dataLen; ++i) {
        // The data repeats a to z, so byte 26 is 'a' again. No data byte is zero, which keeps the
        // data distinct from the zero-filled header.
        bytes.push_back(static_cast<char>('a' + i % 26));
    }
    return bytes;
}

// Copies the app's list into a vector so that one gtest comparison covers length, content and
// order, and a failure prints the whole list.
std::vector<std::string> names(const StringArray& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.size(); ++i) {
        out.push_back(list.get(i));
    }
    return out;
}

class MaskFilesTest : public ::testing::Test {
  protected:
    // mCam is a member and so already exists when SetUp builds the app. It is also declared before
    // mApp, so it is destroyed after it and the app has its camera for its whole life.
    void SetUp() override { mApp.reset(new RuxaApp()); }

    std::string local(const std::string& name) const {
        return mCam.root().local(std::string(kMaskDir) + name);
    }
    std::string camera(const std::string& name) const { return std::string(kMaskDir) + name; }
    // The defaults keep header size and data length equal at 16, giving a consistent file. A test
    // that wants a mismatch or a size limit passes both numbers.
    void writeMask(const std::string& name, const std::string& code, uint32_t areaSize = 16,
                   size_t dataLen = 16) {
        writeFile(local(name), maskBytes(code, areaSize, dataLen));
    }
    // Leaves the folder with its templates and placeholders but none of the sample masks.
    void removeSampleMasks() {
        // The suffix test ignores case and looks at the last four characters. "x.DAT" goes, while
        // "VMF_NONE.dummydat" ends in "ydat" and stays, as the choice of "none" depends on such
        // placeholders.
        for (const std::string& n : listDir(mCam.root().local(kMaskDir))) {
            if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".dat") == 0) {
                // A failed assertion here leaves just this helper, not the test that called it:
                // the failure is recorded and the caller goes on with a partly emptied folder.
                ASSERT_EQ(unlink(local(n).c_str()), 0) << n;
            }
        }
    }
    // Directory entries in the order the file system returns them (the tool's order too).
    std::vector<std::string> readdirOrder(size_t limit) {
        std::vector<std::string> out;
        DIR* d = opendir(mCam.root().local(kMaskDir).c_str());
        // If the folder cannot be opened, the conditional yields null at once, so readdir is not
        // called on a null handle and the result is empty.
        while (struct dirent* e = d ? readdir(d) : nullptr) {
            // The limit is tested before the entry is stored, so at most `limit` names come back.
            // "." and ".." are kept because they use up places too.
            if (out.size() == limit)
                break;
            out.push_back(e->d_name);
        }
        if (d)
            closedir(d);
        return out;
    }
    // Uses EXPECT rather than ASSERT, so a wrong return code is recorded and the list is still
    // handed back for the caller's own comparison.
    std::vector<std::string> list(RuxaMaskType type, retval_t expect = RV_OK) {
        StringArray l;
        EXPECT_EQ(mApp->getRuxaMaskFileList(type, l), expect);
        return names(l);
    }

    SimCamera mCam;
    std::unique_ptr<RuxaApp> mApp;
};

TEST_F(MaskFilesTest, TypeTestReadsOnlyTheFirstFourBytesOfRegularFiles) {
    writeMask("area.DAT", "VMSK");
    writeMask("lower.dat", "vmsk");
    writeFile(local("short.dat"), "VMS");
    mkdir(local("dir.dat").c_str(), 0755);
    // A named pipe passes a test by name but is no regular file. It is the case where opening
    // first and checking the file type later would hang.
    ASSERT_EQ(mkfifo(local("pipe.dat").c_str(), 0600), 0);
    // Without a writer a blocking open would wait for ever: the alarm ends such a run.
    alarm(20);
    EXPECT_FALSE(RuxaAppTestAccess::checkMaskType(*mApp, VMSK_MASK, camera("pipe.dat").c_str()));
    alarm(0);
    // With a writer holding it open, a reader of the pipe would see "VMSK".
    int writer = open(local("pipe.dat").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "VMSK", 4), 4);

    // "area.DAT" must match both VMSK_MASK and VMSK_DETECT, since the two kinds share the code
    // "VMSK". Each refused file fails for its own reason: wrong letter case, three bytes instead
    // of four, a directory, a pipe, or no file at all.
    struct Case {
        const char* name;
        RuxaMaskType type;
        bool expect;
    } cases[] = {
        {"area.DAT", VMSK_MASK, true},     {"area.DAT", VMSK_DETECT, true},
        {"area.DAT", VVMF, false},         {"area.DAT", MADA, false},
        {"lower.dat", VMSK_MASK, false},   {"short.dat", VMSK_MASK, false},
        {"dir.dat", VMSK_MASK, false},     {"pipe.dat", VMSK_MASK, false},
        {"missing.dat", VMSK_MASK, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuxaAppTestAccess::checkMaskType(*mApp, c.type, camera(c.name).c_str()), c.expect)
            << c.name << " kind " << c.type;
    }
    // The file is a valid mask, so just the kind can cause the refusal. 6 and -1 lie on either
    // side of the known kinds, which guards against using the value as an unchecked index.
    EXPECT_FALSE(RuxaAppTestAccess::checkMaskType(*mApp, static_cast<RuxaMaskType>(6),
                                                  camera("area.DAT").c_str()));
    EXPECT_FALSE(RuxaAppTestAccess::checkMaskType(*mApp, static_cast<RuxaMaskType>(-1),
                                                  camera("area.DAT").c_str()));
    EXPECT_FALSE(RuxaAppTestAccess::checkMaskType(*mApp, VMSK_MASK, nullptr));
    close(writer);
}

// The names separate the two tests a file must pass. The extension is compared without regard to
// case and must come last, so "wind.Dat" is in and "a.dat.bak" is out. The type code is compared
// exactly, so "lower.dat" with "vmsk" is out.
TEST_F(MaskFilesTest, ListingTakesRegularDatFilesOfTheKindOnly) {
    removeSampleMasks();
    writeMask("area.DAT", "VMSK");
    writeMask("a.dat.bak", "VMSK");
    writeMask("lower.dat", "vmsk");
    writeMask("vmf.dat", "VVMF");
    writeMask("wind.Dat", "VWND");
    writeFile(local("tiny.dat"), "VM");
    mkdir(local("dir.dat").c_str(), 0755);
    ASSERT_EQ(mkfifo(local("pipe.dat").c_str(), 0600), 0);
    // The relative target resolves inside the folder, so the link leads to a valid mask. A listing
    // that followed links would show the same mask twice, as "area.DAT" and "link.dat".
    ASSERT_EQ(symlink("area.DAT", local("link.dat").c_str()), 0);

    EXPECT_EQ(list(VMSK_MASK), std::vector<std::string>{"area.DAT"});
    EXPECT_EQ(list(VMSK_DETECT), std::vector<std::string>{"area.DAT"});
    EXPECT_EQ(list(VVMF), std::vector<std::string>{"vmf.dat"});
    EXPECT_EQ(list(VWND), std::vector<std::string>{"wind.Dat"});
    // A kind without files is no error: list() still expects RV_OK and the result is simply empty.
    EXPECT_EQ(list(VDED), std::vector<std::string>{});
    EXPECT_EQ(list(MADA), std::vector<std::string>{});
}

TEST_F(MaskFilesTest, ListingReplacesTheListAndRefusesUnknownKinds) {
    StringArray l;
    l.push("stale.dat");
    // An unknown kind is refused before the caller's list is touched, so "stale.dat" is still
    // there. With a valid kind the old content is replaced, not added to.
    EXPECT_EQ(mApp->getRuxaMaskFileList(static_cast<RuxaMaskType>(6), l), RV_INVALID_PARAM);
    EXPECT_EQ(names(l), std::vector<std::string>{"stale.dat"});

    removeSampleMasks();
    writeMask("vmf.dat", "VVMF");
    EXPECT_EQ(mApp->getRuxaMaskFileList(VVMF, l), RV_OK);
    EXPECT_EQ(names(l), std::vector<std::string>{"vmf.dat"});
}

TEST_F(MaskFilesTest, ListingOfAMissingFolderFailsEmpty) {
    removeSampleMasks();
    for (const std::string& n : listDir(mCam.root().local(kMaskDir))) {
        // rmdir works on an empty folder only, so templates and placeholders must go as well. The
        // result of unlink is not checked here because anything left behind makes the rmdir
        // assertion fail.
        unlink(local(n).c_str());
    }
    ASSERT_EQ(rmdir(mCam.root().local(kMaskDir).c_str()), 0);
    StringArray l;
    l.push("stale.dat");
    // Unlike the refusal of an unknown kind, this failure comes after the list was emptied: the
    // caller gets RV_UNKNOWN and no stale names.
    EXPECT_EQ(mApp->getRuxaMaskFileList(VVMF, l), RV_UNKNOWN);
    EXPECT_EQ(l.size(), 0);
}

TEST_F(MaskFilesTest, ListingExaminesAtMostHundredEntries) {
    removeSampleMasks();
    // 150 masks are more than the limit of 100 entries, so the listing has to stop early. With
    // fewer files the limit would not show.
    for (int i = 0; i < 150; ++i) {
        writeMask("m" + std::to_string(i) + ".dat", "VVMF");
    }
    // Every entry read counts ("." and "..", templates and placeholders too).
    std::vector<std::string> expect;
    // The expected list is the masks among the first 100 entries, found by their leading 'm'. The
    // folder is not changed between this read and the app's, so both see the same order.
    for (const std::string& n : readdirOrder(100)) {
        if (n[0] == 'm')
            expect.push_back(n);
    }
    // Proves that some of the first 100 entries are not masks. Otherwise a listing that counted
    // matching files, and returned 100 of them, could not be told from one that counts entries
    // read.
    ASSERT_LT(expect.size(), 100u);
    EXPECT_EQ(list(VVMF), expect);
}

TEST_F(MaskFilesTest, CurrentFileIsTheLastComponentOfTheRecordedPath) {
    struct Case {
        RuxaMaskType type;
        int store;
        const char* key;
    } cases[] = {
        {MADA, 10, "persistent.ruxa.maskDataFile"},
        {VMSK_MASK, 6, "maskDataFile"},
        {VMSK_DETECT, 6, "detDataFile"},
        {VVMF, 6, "vmfDataFile"},
        {VDED, 8, "deadbandFile"},
        {VWND, 8, "windFile"},
    };
    mCam.installSettingFiles();
    for (const Case& c : cases) {
        // Each kind gets its own file name, so a lookup under another kind's key would return the
        // wrong number. The folder "/some/dir" does not have to exist, because the getter cuts the
        // recorded text and does not look for the file.
        mCam.sim({"pref", "set", std::to_string(c.store), c.key,
                  std::string("/some/dir/kind") + std::to_string(c.type) + ".dat"});
    }
    RuxaApp app;  // reads the stores as they are now
    for (const Case& c : cases) {
        // The starting text shows that the getter really wrote the name, as a call that returned
        // RV_OK without filling the string would leave "untouched".
        String file("untouched");
        EXPECT_EQ(app.getCurRuxaMaskFile(c.type, file), RV_OK) << c.key;
        EXPECT_STREQ(file.c_str(), ("kind" + std::to_string(c.type) + ".dat").c_str());
    }
    String file;
    EXPECT_EQ(app.getCurRuxaMaskFile(static_cast<RuxaMaskType>(6), file), RV_INVALID_PARAM);
}

TEST_F(MaskFilesTest, CurrentFileMissingOrEmptyFails) {
    String file("kept");
    // No setting files were installed, so the key is absent. The test asks just for a failure,
    // whatever its code, and for the caller's string to stay as it was.
    EXPECT_NE(mApp->getCurRuxaMaskFile(VVMF, file), RV_OK);
    EXPECT_STREQ(file.c_str(), "kept");
    // A key that exists with an empty value is a different case from an absent one and has a fixed
    // code, RV_INVALID_VALUE. Clearing the common mask leaves the store in this state.
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskDataFile", ""});
    RuxaApp app;
    EXPECT_EQ(app.getCurRuxaMaskFile(MADA, file), RV_INVALID_VALUE);
}

TEST_F(MaskFilesTest, ChoiceWhileNotRunningIsOnlyRecorded) {
    mCam.installSettingFiles();
    writeMask("vmf.dat", "VVMF");
    EXPECT_EQ(mApp->setRuxaMaskFile(VVMF, String(camera("vmf.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.pref(6, "vmfDataFile"), camera("vmf.dat"));
    // "0" shows that OD is still stopped: recording a choice must not start the function. The full
    // camera path is stored, not the bare name.
    EXPECT_EQ(mCam.show("od"), "0");
}

TEST_F(MaskFilesTest, RefusedChoicesWriteNothing) {
    mCam.installSettingFiles();
    writeMask("common.dat", "MADA");
    writeMask("vmf.dat", "VVMF");
    // Whole files are compared instead of single keys, so a stray write to another key would also
    // be noticed. "od" and "fd" cover the stores of the kinds tried here.
    const std::string odBefore = mCam.settingFile("od");
    const std::string fdBefore = mCam.settingFile("fd");
    // MADA is refused with RV_INVALID_PARAM even though the file matches, because the common mask
    // is set through setODFDCommonMask. The other three refusals give RV_INVALID_VALUE: a file of
    // another kind, a missing file and an unknown kind.
    EXPECT_EQ(mApp->setRuxaMaskFile(MADA, String(camera("common.dat").c_str())), RV_INVALID_PARAM);
    EXPECT_EQ(mApp->setRuxaMaskFile(VDED, String(camera("vmf.dat").c_str())), RV_INVALID_VALUE);
    EXPECT_EQ(mApp->setRuxaMaskFile(VMSK_MASK, String(camera("missing.dat").c_str())),
              RV_INVALID_VALUE);
    EXPECT_EQ(
        mApp->setRuxaMaskFile(static_cast<RuxaMaskType>(7), String(camera("vmf.dat").c_str())),
        RV_INVALID_VALUE);
    EXPECT_EQ(mCam.settingFile("od"), odBefore);
    EXPECT_EQ(mCam.settingFile("fd"), fdBefore);
}

TEST_F(MaskFilesTest, LoadedMaskReachesTheRunningEngineUpToTheBufferSize) {
    mCam.installSettingFiles();
    mCam.start({"OD"});
    // The three files sit around the limits. 872 bytes just fit, 873 is one too many, and
    // "cut.dat" announces 100 bytes but holds 50.
    writeMask("big.dat", "VMSK", 872, 872);
    writeMask("over.dat", "VMSK", 873, 873);
    writeMask("cut.dat", "VMSK", 100, 50);

    EXPECT_EQ(mApp->setRuxaMaskFile(VMSK_MASK, String(camera("big.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.show("od.maskSize"), "872");
    EXPECT_EQ(mApp->setRuxaMaskFile(VMSK_DETECT, String(camera("big.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.show("od.detSize"), "872");

    // Too large or cut short: refused, yet the choice was recorded before the load.
    EXPECT_EQ(mApp->setRuxaMaskFile(VMSK_MASK, String(camera("over.dat").c_str())),
              RV_INVALID_VALUE);
    EXPECT_EQ(mCam.pref(6, "maskDataFile"), camera("over.dat"));
    EXPECT_EQ(mApp->setRuxaMaskFile(VMSK_DETECT, String(camera("cut.dat").c_str())),
              RV_INVALID_VALUE);
    EXPECT_EQ(mCam.pref(6, "detDataFile"), camera("cut.dat"));
    // A refused load leaves the earlier mask in the engine, so both sizes are still 872 although
    // the store now names other files. After such a failure the recorded choice and the running
    // mask differ.
    EXPECT_EQ(mCam.show("od.maskSize"), "872");
    EXPECT_EQ(mCam.show("od.detSize"), "872");
}

TEST_F(MaskFilesTest, FaceDetectionMasksAreRecordedAndLoaded) {
    mCam.installSettingFiles();
    // The dead band starts switched off, so the "1" read back later proves that choosing a VDED
    // file switches it on.
    mCam.sim({"pref", "set", "8", "deadBandOn", "0"});
    mCam.start({"FD"});
    writeMask("band.dat", "VDED", 40, 40);
    // A mask with no data is valid: it loads and the engine reports size 0.
    writeMask("wind.dat", "VWND", 0, 0);
    EXPECT_EQ(mApp->setRuxaMaskFile(VDED, String(camera("band.dat").c_str())), RV_OK);
    EXPECT_EQ(mApp->setRuxaMaskFile(VWND, String(camera("wind.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.pref(8, "deadBandOn"), "1");
    EXPECT_EQ(mCam.pref(8, "deadbandFile"), camera("band.dat"));
    EXPECT_EQ(mCam.pref(8, "windFile"), camera("wind.dat"));
    EXPECT_EQ(mCam.show("fd.deadBandSize"), "40");
    EXPECT_EQ(mCam.show("fd.windSize"), "0");

    // Switching the dead band off keeps the file and leaves the engine alone.
    EXPECT_EQ(mApp->clearRuxaMaskFile(VDED), RV_OK);
    EXPECT_EQ(mCam.pref(8, "deadBandOn"), "0");
    EXPECT_EQ(mCam.pref(8, "deadbandFile"), camera("band.dat"));
    EXPECT_EQ(mCam.show("fd.deadBandSize"), "40");
    // These are the kinds other than VDED, plus the unknown 6. The dead band is the one kind with
    // a switch to turn off, so the rest are refused with RV_UNKNOWN.
    for (int kind : {0, 1, 2, 3, 5, 6}) {
        EXPECT_EQ(mApp->clearRuxaMaskFile(static_cast<RuxaMaskType>(kind)), RV_UNKNOWN);
    }
}

TEST_F(MaskFilesTest, EngineRefusalIsPassedOn) {
    mCam.installSettingFiles();
    mCam.start({"OD"});
    writeMask("vmf.dat", "VVMF");
    // The failure is tied to the state call for OD. The simulated code 0xF80000F3 must come back
    // as RV_IO_ERROR, so the caller learns the engine's reason and not a general failure.
    mCam.sim({"fail", "Ruxa_SetState:OD", "0xF80000F3"});
    EXPECT_EQ(mApp->setRuxaMaskFile(VVMF, String(camera("vmf.dat").c_str())), RV_IO_ERROR);
}

TEST_F(MaskFilesTest, DeletionIsFlushedToTheFolder) {
    writeMask("old.dat", "VVMF");
    // The recorder is set up while the file still exists and before the deletion, so that it can
    // observe the flushes the deletion makes.
    ruxatest::FsyncRecorder recorder(local("old.dat"));
    EXPECT_EQ(mApp->deleteRuxaMaskFile(String("old.dat")), RV_OK);
    EXPECT_FALSE(ruxatest::exists(local("old.dat")));
    // Removing a name changes the folder, not the file, so it is the folder that has to be flushed
    // for the removal to survive a power loss. stat supplies the identity to look for among the
    // recorded flushes.
    struct stat folder;
    ASSERT_EQ(stat(mCam.root().local(kMaskDir).c_str(), &folder), 0);
    EXPECT_TRUE(recorder.flushed(folder, 0)) << "folder not flushed after the removal";
}

TEST_F(MaskFilesTest, DeletionAndUploadStayInsideTheMaskFolder) {
    // A file next to the folder that a crafted name would reach.
    const std::string outside = mCam.root().local("/usr/local/tolvek/app/conf/data/victim.dat");
    writeFile(outside, "keep");
    // From the mask folder "../victim.dat" leads exactly to the outside file, so its content shows
    // whether a refusal came in time. Empty and dot names, subfolders and absolute paths are
    // refused too, for deletion and upload alike.
    for (const char* bad : {"", ".", "..", "../victim.dat", "sub/x.dat", "/victim.dat"}) {
        EXPECT_EQ(mApp->deleteRuxaMaskFile(String(bad)), RV_INVALID_PARAM) << bad;
        EXPECT_EQ(mApp->saveRuxaMaskFile(bad, "MADA", 4), RV_INVALID_PARAM) << bad;
    }
    // The explicit length 3 keeps the zero byte inside the name. Used as a C string it would end
    // after "a", so the name checked and the name written would differ.
    EXPECT_EQ(mApp->saveRuxaMaskFile(std::string("a\0b", 3), "MADA", 4), RV_INVALID_PARAM);
    EXPECT_EQ(readFile(outside), "keep");

    const std::string data = maskBytes("MADA", 4, 4);
    EXPECT_EQ(mApp->saveRuxaMaskFile("up.dat", data.data(), static_cast<uint32_t>(data.size())),
              RV_OK);
    EXPECT_EQ(readFile(local("up.dat")), data);
    struct stat st;
    ASSERT_EQ(stat(local("up.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // rfind with position 0 matches only at the start of the name. An upload that succeeded must
    // not leave a "temp." file behind in the folder.
    for (const std::string& n : listDir(mCam.root().local(kMaskDir))) {
        EXPECT_NE(n.rfind("temp.", 0), 0u) << "temporary file left: " << n;
    }

    EXPECT_EQ(mApp->deleteRuxaMaskFile(String("up.dat")), RV_OK);
    EXPECT_FALSE(exists(local("up.dat")));
    // A proper name without a file gives RV_NOT_FOUND, which lets a caller tell it from a refused
    // name.
    EXPECT_EQ(mApp->deleteRuxaMaskFile(String("up.dat")), RV_NOT_FOUND);
}

TEST_F(MaskFilesTest, AFunctionThatReportsNoRecordGetsNoMaskData) {
    mCam.installSettingFiles();
    mCam.start({"OD"});
    writeMask("vmf.dat", "VVMF");
    // The size is read before the failure is injected, since the later comparison needs the
    // engine's state from before the call.
    const std::string held = mCam.show("od.vmfSize");
    mCam.sim({"fail", "Ruxa_GetState:OD", "0xF80000F3"});
    // Any failed read means OD does not run: the choice is recorded, and nothing is loaded.
    EXPECT_EQ(mApp->setRuxaMaskFile(VVMF, String(camera("vmf.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.pref(6, "vmfDataFile"), camera("vmf.dat"));
    EXPECT_EQ(mCam.show("od.vmfSize"), held);
}

TEST_F(MaskFilesTest, CommonMaskUsesTheStoredValueOrRepairsIt) {
    mCam.sim({"boot"});
    writeMask("common.dat", "MADA");
    // 300 lies above the largest value, 255. The call does not fail on it: 128 is used instead and
    // written back, so the bad value is gone from the store afterwards.
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskVal", "300"});
    EXPECT_EQ(mApp->setODFDCommonMask(String(camera("common.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.show("commonMask.value"), "128");
    EXPECT_EQ(mCam.show("commonMask.file"), camera("common.dat"));
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), "128");
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskDataFile"), camera("common.dat"));

    // 255, the largest value, is stored and used as it is.
    String info("Set");
    // On success the text passed in stays as it is, and on failure the error words are appended to
    // it. The same `info` therefore still reads "Set" when the refused 256 is tried.
    EXPECT_EQ(mApp->setODFDCommonMaskVal(255, info), RV_OK);
    EXPECT_STREQ(info.c_str(), "Set");
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), "255");
    EXPECT_EQ(mCam.show("commonMask.value"), "128");  // the engine learns it at the next choice
    EXPECT_EQ(mApp->setODFDCommonMask(String(camera("common.dat").c_str())), RV_OK);
    EXPECT_EQ(mCam.show("commonMask.value"), "255");
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), "255");

    EXPECT_EQ(mApp->setODFDCommonMaskVal(256, info), RV_INVALID_PARAM);
    EXPECT_STREQ(info.c_str(), "Set error, invalid mask value.");
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), "255");

    // Clearing writes an empty path and keeps the key, which is why the getter below reports
    // RV_INVALID_VALUE.
    EXPECT_EQ(mApp->clearODFDCommonMask(), RV_OK);
    EXPECT_EQ(mCam.show("commonMask.file"), "");
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskDataFile"), "");
    String file;
    EXPECT_EQ(mApp->getCurRuxaMaskFile(MADA, file), RV_INVALID_VALUE);
}

TEST_F(MaskFilesTest, CommonMaskRefusedByTheEngineIsNotRecorded) {
    mCam.sim({"boot"});
    writeMask("common.dat", "MADA");
    mCam.sim({"fail", "Ruxa_SetODFDCommonMask", "0xF80000F4"});
    EXPECT_EQ(mApp->setODFDCommonMask(String(camera("common.dat").c_str())), RV_TIMEOUT);
    // The path is stored only if the engine accepts the mask. This is the reverse of
    // setRuxaMaskFile, which records the choice before loading it.
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskDataFile"), "<absent>");
}

TEST_F(MaskFilesTest, FailingStoreWritesAreReported) {
    mCam.sim({"fail", "Preference_SetInt:10", "0xF80000F3"});
    String info("Set");
    EXPECT_EQ(mApp->setODFDCommonMaskVal(5, info), RV_IO_ERROR);
    EXPECT_STREQ(info.c_str(), "Set error, preference set int fail.");

    // Lifts the first failure before the boot, so that the second half sees just the one it
    // injects. Clearing the mask stores an empty string, so it is Preference_SetString that has to
    // fail there.
    mCam.sim({"fail", "clear"});
    mCam.sim({"boot"});
    writeMask("common.dat", "MADA");
    mCam.sim({"fail", "Preference_SetString:10", "0xF80000F3"});
    EXPECT_EQ(mApp->clearODFDCommonMask(), RV_IO_ERROR);
}

// The choice both front ends share: a listed file or "none" (the kind's placeholder), with OD
// keeping one of its two areas; a refused choice writes nothing.
TEST_F(MaskFilesTest, SharedChoiceTakesAListedFileOrNone) {
    using tolvek::RuxaMaskChoiceFault;
    mCam.installSettingFiles();
    writeMask("det.dat", "VMSK");
    // Starts from a value other than None, so the check after the call proves that success resets
    // the fault.
    RuxaMaskChoiceFault fault = RuxaMaskChoiceFault::Apply;
    ASSERT_EQ(mApp->chooseRuxaMaskFile(VMSK_DETECT, String("det.dat"), fault), RV_OK);
    EXPECT_EQ(fault, RuxaMaskChoiceFault::None);
    EXPECT_EQ(mCam.pref(6, "detDataFile"), camera("det.dat"));
    const struct {
        RuxaMaskType type;
        int store;
        const char* key;
        const char* placeholder;
    } nones[] = {
        {VMSK_MASK, 6, "maskDataFile", "ODMASK_NONE.dummydat"},
        {VVMF, 6, "vmfDataFile", "VMF_NONE.dummydat"},
        {VDED, 8, "deadbandFile", "DEADBAND_NONE.dummydat"},
        {VWND, 8, "windFile", "WIND_NONE.dummydat"},
    };
    // The detect area was given a real file above, so OD's mask may become "none" in the first
    // row. That leaves OD with the detect area alone, which the refusals further down rely on.
    for (const auto& n : nones) {
        EXPECT_EQ(mApp->chooseRuxaMaskFile(n.type, String("none"), fault), RV_OK) << n.key;
        EXPECT_EQ(mCam.pref(n.store, n.key), camera(n.placeholder));
        EXPECT_STREQ(tolvek::ruxaMaskPlaceholder(n.type), n.placeholder);
    }
    EXPECT_EQ(tolvek::ruxaMaskPlaceholder(MADA), nullptr);

    const std::string odBefore = mCam.settingFile("od");
    const std::string fdBefore = mCam.settingFile("fd");
    // The check and the choice must agree in code and fault, so that a front end can ask first and
    // get the answer the real call would give.
    EXPECT_EQ(mApp->checkRuxaMaskChoice(VMSK_DETECT, String("none"), fault), RV_INVALID_INDEX);
    EXPECT_EQ(fault, RuxaMaskChoiceFault::BothOdAreasNone);
    EXPECT_EQ(mApp->chooseRuxaMaskFile(VMSK_DETECT, String("none"), fault), RV_INVALID_INDEX);
    EXPECT_EQ(fault, RuxaMaskChoiceFault::BothOdAreasNone);
    // Listed under OD's kinds, not under FD's; a path is no file name of the folder.
    EXPECT_EQ(mApp->chooseRuxaMaskFile(VDED, String("det.dat"), fault), RV_NOT_FOUND);
    EXPECT_EQ(fault, RuxaMaskChoiceFault::UnknownFile);
    // The path names an existing file of the right kind and is still refused, because the text is
    // compared with the bare names of the listing.
    EXPECT_EQ(mApp->chooseRuxaMaskFile(VMSK_MASK, String(camera("det.dat").c_str()), fault),
              RV_NOT_FOUND);
    EXPECT_EQ(fault, RuxaMaskChoiceFault::UnknownFile);
    EXPECT_EQ(mCam.settingFile("od"), odBefore);
    EXPECT_EQ(mCam.settingFile("fd"), fdBefore);
    // The detect area may go once the mask is back.
    EXPECT_EQ(mApp->chooseRuxaMaskFile(VMSK_MASK, String("det.dat"), fault), RV_OK);
    EXPECT_EQ(mApp->chooseRuxaMaskFile(VMSK_DETECT, String("none"), fault), RV_OK);
    EXPECT_EQ(mCam.pref(6, "detDataFile"), camera("ODMASK_NONE.dummydat"));
}

// Texts the option parser never lets through, handed straight to the -Q and -U operations.
TEST_F(MaskFilesTest, MaskChoiceTextIsCheckedBeforeAnyLookup) {
    // Uses its own front-end object, not the fixture's app. The texts have the form "kind,file".
    tolvek::RuxaAppMain front;
    const std::string format = " error, invalid input format, please refer to help information!";
    // The texts fail at different steps: no comma, no kind or no file is a format error, "x" is
    // not a number, and -1 is out of range. 99999999999 does not fit in 32 bits and must be
    // reported as out of range, not wrapped into a valid kind.
    struct Case {
        const char* param;
        std::string text;
    } cases[] = {
        {"3", format},
        {",vmf.dat", format},
        {"x,none", " error, invalid input, please refer to help information!"},
        {"-1,none", " error, the input value is out of range, please refer to help information!"},
        {"99999999999,none",
         " error, the input value is out of range, please refer to help information!"},
        {"3,", format},
    };
    for (const Case& c : cases) {
        // The operation takes a writable char pointer, so each text is copied into a string of its
        // own first.
        std::string param = c.param;
        String info("Set Ruxa Mask");
        EXPECT_EQ(tolvek::RuxaAppMainTestAccess::setRuxaMaskFile(front, &param[0], info),
                  RV_INVALID_VALUE)
            << c.param;
        EXPECT_EQ(std::string(info.c_str()), "Set Ruxa Mask" + c.text) << c.param;
    }
    String info;
    EXPECT_EQ(tolvek::RuxaAppMainTestAccess::setRuxaMaskFile(front, nullptr, info),
              RV_INVALID_VALUE);
    EXPECT_EQ(tolvek::RuxaAppMainTestAccess::checkDeleteFile(front, nullptr), RV_INVALID_PARAM);
}

}  // namespace
