// ruxactl as a user meets it for boot (-b, -w), mask files (-q, -Q, -U, -M) and the DIS switches
// (-l, -I, -P, -S, -F): whole outputs, exit statuses and the files and engine state left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "SimCamera.h"

using ruxatest::exists;
using ruxatest::listDir;
using ruxatest::readFile;
using ruxatest::RunResult;
using ruxatest::SimCamera;
using ruxatest::writeFile;

namespace {

// The trailing slash matters: maskLocal and maskCamera append a bare file name directly to this
// path. It is a path on the camera, so it goes through local() before the test itself touches the
// file.
constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
const std::string kHeading = std::string(kMaskDir) + ":\n";

// Builds a mask file in memory: a 128-byte header of zeros holding the type code at offset 0 and
// the area size at offset 84, followed by dataLen filler bytes. The size field and the data length
// are separate parameters, so a caller must pass equal numbers to get a consistent file.
std::string maskBytes(const std::string& code, uint32_t areaSize, size_t dataLen) {
    std::string bytes(128, '\0');
    // Replaces as many bytes as it inserts, so the header stays 128 bytes long and the offsets
    // below hold.
    bytes.replace(0, code.size(), code);
    for (int i = 0; i < 4; ++i) {
        // Stores the size with its lowest byte first. For example, 872 is 0x368, so bytes 84 to 87
        // become 0x68, 0x03, 0x00, 0x00.
        bytes[84 + i] = static_cast<char>((areaSize >> (8 * i)) & 0xFF);
    }
    bytes.append(dataLen, 'm');
    return bytes;
}

class MaskBootTest : public ::testing::Test {
  protected:
    std::string local(const std::string& cameraPath) const { return mCam.root().local(cameraPath); }
    std::string maskLocal(const std::string& name) const { return local(kMaskDir + name); }
    std::string maskCamera(const std::string& name) const { return kMaskDir + name; }
    // Passes the same number as header size and data length, so the two agree. The default of 8
    // gives a file of 128 + 8 = 136 bytes.
    void writeMask(const std::string& name, const std::string& code, uint32_t areaSize = 8) {
        writeFile(maskLocal(name), maskBytes(code, areaSize, areaSize));
    }
    // The listing the tool must print: the heading, then the given names in the order the
    // folder returns them (readdir order), the current one marked.
    std::string listing(const std::set<std::string>& names, const std::string& current = "") {
        std::string text = kHeading;
        DIR* d = opendir(local(kMaskDir).c_str());
        // A folder that cannot be opened gives a null d, which ends the loop at once and leaves
        // only the heading.
        while (struct dirent* e = d ? readdir(d) : nullptr) {
            if (names.count(e->d_name)) {
                // A name that is not in the folder adds no line, so a listing expected to show a
                // missing file fails only if the tool prints one.
                text += std::string(e->d_name) + (current == e->d_name ? " *" : "") + "\n";
            }
        }
        if (d)
            closedir(d);
        // With no names expected, the tool prints an empty line after the heading instead of
        // nothing.
        return names.empty() ? kHeading + "\n" : text;
    }
    // Compares both streams in full. The default for out means the command must succeed silently,
    // which is what most setting commands here are held to.
    void expectOk(const RunResult& r, const std::string& out = "") {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
    }
    // A refusal means exit status 1, the exact message on stderr and nothing at all on stdout.
    void expectFail(const RunResult& r, const std::string& err) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
    }
    RunResult ruxactl(std::vector<std::string> args) { return mCam.ruxactl(std::move(args)); }

    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // SimCamera, while engine state and files carry over between the ruxactl calls within one
    // test.
    SimCamera mCam;
};

// ---- -b and -w

TEST_F(MaskBootTest, BootCreatesTheSettingFilesAndUsesTheSensorsConfiguration) {
    // The sensor's resolution selects the configuration file: RES_PAL must lead to the one for
    // 720x576.
    mCam.sim({"sensor", "RES_PAL"});
    expectOk(ruxactl({"-b"}));
    EXPECT_EQ(mCam.show("booted"), "1");
    EXPECT_EQ(mCam.show("firmware"), "/mnt/ubifs_fw/ruxafw/ruxafw.bin");
    EXPECT_EQ(mCam.show("config"), "/mnt/ubifs_fw/ruxafw/vabi_720x576.dat");
    // The whole folder is compared, so an additional file, such as one for DIS, would fail the
    // test as surely as a missing one.
    EXPECT_EQ(listDir(local(kSettingDir)),
              (std::vector<std::string>{"dis_stream_1.ini", "fd_stream_1.ini", "od_stream_1.ini",
                                        "ta_stream_1.ini"}));
}

TEST_F(MaskBootTest, BootWithFirmwareAndConfigurationHandsBothOver) {
    writeFile(local("/opt/fw/my_fw.bin"), "fw");
    writeFile(local("/opt/fw/my_cfg.dat"), "cfg");
    // With this sensor a plain -b fails, as the next test shows. Success here therefore proves
    // that the configuration given with -w makes the sensor lookup unnecessary.
    mCam.sim({"sensor", "none"});
    // The paths are joined to -b and -w without a space, since -b is also valid with no value.
    expectOk(ruxactl({"-b/opt/fw/my_fw.bin", "-w/opt/fw/my_cfg.dat"}));
    EXPECT_EQ(mCam.show("firmware"), "/opt/fw/my_fw.bin");
    EXPECT_EQ(mCam.show("config"), "/opt/fw/my_cfg.dat");
}

TEST_F(MaskBootTest, FailingBootPrintsTheReasonAndCreatesNoSettingFile) {
    // Three failures follow, each one step further into the boot: no resolution from the sensor, a
    // resolution that is not known, and a good sensor with an engine that refuses to boot.
    mCam.sim({"sensor", "none"});
    expectFail(ruxactl({"-b"}), "Boot Ruxa CPU error, get sensor resolution fail.\n");
    mCam.sim({"sensor", "12"});
    expectFail(ruxactl({"-b"}), "Boot Ruxa CPU error, unknown SensorResolution.\n");
    // Has to be checked before the simulated boot below, which sets this state to booted.
    EXPECT_EQ(mCam.show("booted"), "0");
    mCam.sim({"sensor", "RES_1080P"});
    // Boots the engine behind the tool's back, so that the tool's own boot request is the step
    // that fails.
    mCam.sim({"boot"});
    expectFail(ruxactl({"-b"}), "Boot Ruxa CPU error, ruxa boot fail.\n");
    // Covers all three failures together: setting files are made only after a successful boot.
    EXPECT_TRUE(listDir(local(kSettingDir)).empty());
}

TEST_F(MaskBootTest, MissingTemplateAfterBootIsReportedAfterTheBoot) {
    // The templates lie in the mask folder. Without the one for FD the boot still succeeds, but
    // copying the setting files stops there.
    ASSERT_EQ(unlink(local(std::string(kMaskDir) + "fd_stream_1.ini").c_str()), 0);
    expectFail(ruxactl({"-b"}), "Boot Ruxa CPU OK, getDefParamFile error, fopen fail.\n");
    EXPECT_EQ(mCam.show("booted"), "1");
    // Shows the order of copying: OD was done before FD failed, and TA was not attempted. Changing
    // that order changes what is left behind here.
    EXPECT_EQ(listDir(local(kSettingDir)), std::vector<std::string>{"od_stream_1.ini"});
}

TEST_F(MaskBootTest, BootKeepsExistingSettingsAndReappliesTheCommonMask) {
    mCam.installSettingFiles();
    // A single key, unlike a complete setting file, so any rewrite or completion by the boot would
    // show in the comparison below.
    writeFile(mCam.settingPath("od"), "interval=6\n");
    // Sets the stored choice directly, without -Q, so the engine can learn of the file and the
    // value 9 only from the boot.
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskDataFile", maskCamera("mada_sample.dat")});
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskVal", "9"});
    expectOk(ruxactl({"-b"}));
    EXPECT_EQ(mCam.settingFile("od"), "interval=6\n");
    EXPECT_EQ(mCam.show("commonMask.file"), maskCamera("mada_sample.dat"));
    EXPECT_EQ(mCam.show("commonMask.value"), "9");
}

TEST_F(MaskBootTest, BootAfterTheCommonMaskWasClearedLeavesItsValueAlone) {
    mCam.installSettingFiles();
    // The engine must be running for the two -Q calls, because a common mask is refused without
    // it.
    mCam.sim({"boot"});
    expectOk(ruxactl({"-Q", "0,mada_sample.dat"}));
    expectOk(ruxactl({"-Q", "0,none"}));
    // A value no mask choice accepts: only a choice of a common mask may replace it.
    mCam.sim({"pref", "set", "10", "persistent.ruxa.maskVal", "300"});
    // A second boot of a running engine fails, so it has to be shut down before -b.
    mCam.sim({"shutdown"});
    expectOk(ruxactl({"-b"}));
    EXPECT_EQ(mCam.show("booted"), "1");
    EXPECT_EQ(mCam.show("commonMask.file"), "");
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskDataFile"), "");
    // If the boot had treated the empty file name as a mask to apply, it would have had to deal
    // with the value 300. Instead, the value is left exactly as stored.
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), "300");
}

// ---- -q

TEST_F(MaskBootTest, ListingMarksTheCurrentFileOfTheKind) {
    // The marks in the listings come from the choices in these setting files. Without them there
    // would be no current OD detect area to mark.
    mCam.installSettingFiles();
    // The three files show what decides a listing: the extension counts in capitals too, the type
    // code inside the file decides the kind whatever the name says, and a .txt file is left out
    // even with a valid code.
    writeMask("second.DAT", "VMSK");
    writeMask("wrong_kind.dat", "VVMF");
    writeFile(maskLocal("notes.txt"), "VMSK");
    // The templates choose the placeholder as OD mask and vmsk_sample.dat as OD detect area.
    expectOk(ruxactl({"-q", "1"}), listing({"vmsk_sample.dat", "second.DAT"}));
    // Kinds 1 and 2 share the VMSK files, so their listings differ only in the mark, which follows
    // each kind's own setting.
    expectOk(ruxactl({"-q", "2"}), listing({"vmsk_sample.dat", "second.DAT"}, "vmsk_sample.dat"));
    expectOk(ruxactl({"-q", "3"}), listing({"vvmf_sample.dat", "wrong_kind.dat"}));
    expectOk(ruxactl({"-q", "0"}), listing({"mada_sample.dat"}));
    mCam.sim({"boot"});
    // Options run in the order given: the choice made by -Q is already marked by the -q after it
    // in the same run.
    expectOk(ruxactl({"-Q", "0,mada_sample.dat", "-q", "0"}),
             listing({"mada_sample.dat"}, "mada_sample.dat"));
}

TEST_F(MaskBootTest, ListingOfAKindWithoutFilesIsOneEmptyLine) {
    // This is the only VDED file among the samples, so kind 4 is left with nothing to list.
    ASSERT_EQ(unlink(maskLocal("vded_sample.dat").c_str()), 0);
    expectOk(ruxactl({"-q", "4"}), kHeading + "\n");
}

TEST_F(MaskBootTest, ListingOfAHundredFilesIsComplete) {
    // The folder has to be emptied first, because the samples and templates would otherwise count
    // towards the hundred entries.
    for (const std::string& n : listDir(local(kMaskDir))) {
        unlink(maskLocal(n).c_str());
    }
    std::set<std::string> names;
    for (int i = 0; i < 98; ++i) {  // with "." and ".." exactly the hundred entries examined
        names.insert("mask_" + std::to_string(i) + ".dat");
        writeMask("mask_" + std::to_string(i) + ".dat", "VMSK");
    }
    expectOk(ruxactl({"-q", "1"}), listing(names));
}

TEST_F(MaskBootTest, ListingWithoutAFolderFails) {
    // A missing folder is an error, unlike a folder with no matching file, which gives an empty
    // listing and status 0.
    ASSERT_EQ(rename(local(kMaskDir).c_str(), local("/usr/moved").c_str()), 0);
    expectFail(ruxactl({"-q", "1"}), "Get Ruxa Mask FileList error.\n");
}

// ---- -Q

TEST_F(MaskBootTest, ChoosingMaskFilesOfEachKind) {
    mCam.installSettingFiles();
    mCam.sim({"boot"});
    // The rows run in order on one camera and depend on each other: "2,none" is accepted only
    // because the row before it chose a real OD mask. Kinds 1 to 3 are kept in store 6, kinds 4
    // and 5 in store 8 and the common mask in store 10. For "none", the rows for kinds 2 to 5
    // expect a placeholder path, while the common mask gets an empty string.
    struct Case {
        const char* arg;
        int store;
        const char* key;
        std::string value;
    } cases[] = {
        {"1,vmsk_sample.dat", 6, "maskDataFile", maskCamera("vmsk_sample.dat")},
        {"2,none", 6, "detDataFile", maskCamera("ODMASK_NONE.dummydat")},
        {"3,vvmf_sample.dat", 6, "vmfDataFile", maskCamera("vvmf_sample.dat")},
        {"3,none", 6, "vmfDataFile", maskCamera("VMF_NONE.dummydat")},
        {"4,vded_sample.dat", 8, "deadbandFile", maskCamera("vded_sample.dat")},
        {"4,none", 8, "deadbandFile", maskCamera("DEADBAND_NONE.dummydat")},
        {"5,vwnd_sample.dat", 8, "windFile", maskCamera("vwnd_sample.dat")},
        {"5,none", 8, "windFile", maskCamera("WIND_NONE.dummydat")},
        {"0,mada_sample.dat", 10, "persistent.ruxa.maskDataFile", maskCamera("mada_sample.dat")},
        {"0,none", 10, "persistent.ruxa.maskDataFile", ""},
    };
    for (const Case& c : cases) {
        expectOk(ruxactl({"-Q", c.arg}));
        EXPECT_EQ(mCam.pref(c.store, c.key), c.value) << c.arg;
    }
    // The last choice for kind 4 was "none", and the dead band still counts as on: clearing swaps
    // the file and does not turn off the switch.
    EXPECT_EQ(mCam.pref(8, "deadBandOn"), "1");
    EXPECT_EQ(mCam.show("commonMask.file"), "");
}

TEST_F(MaskBootTest, OdMaskAndOdDetectAreNeverBothNone) {
    mCam.installSettingFiles();
    const std::string both =
        "Set Ruxa Mask error, OD mask file and OD detect file cannot be set 'none' at a same "
        "time!\n";
    // The OD mask is the placeholder already: the detect area must stay.
    expectFail(ruxactl({"-Q", "2,none"}), both);
    EXPECT_EQ(mCam.pref(6, "detDataFile"), maskCamera("vmsk_sample.dat"));
    // Accepted because the detect area is still a real file. Choosing "none" for a kind that
    // already has it is not an error in itself.
    expectOk(ruxactl({"-Q", "1,none"}));
    expectOk(ruxactl({"-Q", "1,vmsk_sample.dat"}));
    // The OD mask is real again, so now the detect area may go. The next step tries the same rule
    // from the other side.
    expectOk(ruxactl({"-Q", "2,none"}));
    EXPECT_EQ(mCam.pref(6, "detDataFile"), maskCamera("ODMASK_NONE.dummydat"));
    expectFail(ruxactl({"-Q", "1,none"}), both);
    // The refusal comes before anything is written, so the earlier choice stays in the file.
    EXPECT_EQ(mCam.pref(6, "maskDataFile"), maskCamera("vmsk_sample.dat"));
}

// A function the engine says is not open takes the choice into its setting file and nothing
// more, even before the first boot by ruxactl has made the file.
TEST_F(MaskBootTest, ChoiceForAStoppedFunctionIsRecordedWhateverItsFileHolds) {
    // No setting files are installed here, so -Q has to provide them before it can record a
    // choice.
    mCam.sim({"boot"});
    mCam.sim({"closed-answer", "0xF80000F7"});
    writeMask("od.dat", "VMSK");
    writeMask("ded.dat", "VDED");
    expectOk(ruxactl({"-Q", "1,od.dat"}));
    expectOk(ruxactl({"-Q", "4,ded.dat"}));
    EXPECT_EQ(mCam.pref(6, "maskDataFile"), maskCamera("od.dat"));
    EXPECT_EQ(mCam.pref(8, "deadbandFile"), maskCamera("ded.dat"));
    // Choosing a dead band file must leave the switch on in the file, or the mask would have no
    // effect once FD starts.
    EXPECT_EQ(mCam.pref(8, "deadBandOn"), "1");
}

TEST_F(MaskBootTest, RefusedChoicesSayWhy) {
    mCam.installSettingFiles();
    // Has the right extension but does not begin with a type code, so it belongs to no kind.
    writeFile(maskLocal("notes.dat"), "no mask here");
    // The first rows fail on the name: wrong kind, missing file, no type code, and a placeholder
    // given by name in place of "none". Kind 6 lies just past the last kind, 5. The last row has a
    // valid name and gets as far as the engine, which is not running.
    struct Case {
        const char* arg;
        const char* err;
    } cases[] = {
        {"1,mada_sample.dat", "Set Ruxa Mask error, invalid filename.\n"},
        {"1,nosuch.dat", "Set Ruxa Mask error, invalid filename.\n"},
        {"4,notes.dat", "Set Ruxa Mask error, invalid filename.\n"},
        {"0,ODMASK_NONE.dummydat", "Set Ruxa Mask error, invalid filename.\n"},
        {"6,none",
         "Set Ruxa Mask error, the input value is out of range, please refer to help "
         "information!\n"},
        // The common mask needs a running coprocessor.
        {"0,mada_sample.dat", "Set Ruxa Mask error, set ruxa mask fail.\n"},
    };
    const std::string od = mCam.settingFile("od");
    const std::string fd = mCam.settingFile("fd");
    for (const Case& c : cases) {
        expectFail(ruxactl({"-Q", c.arg}), c.err);
    }
    EXPECT_EQ(mCam.settingFile("od"), od);
    EXPECT_EQ(mCam.settingFile("fd"), fd);
    // The key was never written. This differs from the empty string that "0,none" stores.
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskDataFile"), "<absent>");
}

TEST_F(MaskBootTest, NoneForOdWithoutSettingFileCannotReadTheOtherKind) {
    // Allowing "none" depends on what the other OD kind holds. On a new camera there is no setting
    // file to read that from, so the choice is refused with its own message.
    expectFail(ruxactl({"-Q", "1,none"}),
               "Set Ruxa Mask error, get current ruxa mask file fail.\n");
}

TEST_F(MaskBootTest, LoadedMaskSizeReachesTheRunningEngine) {
    mCam.installSettingFiles();
    // With OD running, a choice goes to the engine as well as into the setting file.
    mCam.start({"OD"});
    // 872 is the largest area the engine accepts and 873 the first it refuses, so the two files
    // stand on either side of the limit.
    writeMask("full.dat", "VMSK", 872);
    writeMask("over.dat", "VMSK", 873);
    expectOk(ruxactl({"-Q", "1,full.dat"}));
    EXPECT_EQ(mCam.show("od.maskSize"), "872");
    expectFail(ruxactl({"-Q", "2,over.dat"}), "Set Ruxa Mask error, set ruxa mask fail.\n");
    // The choice is recorded before the engine is asked, so the file names over.dat although the
    // command failed, while the engine keeps the mask it had.
    EXPECT_EQ(mCam.pref(6, "detDataFile"), maskCamera("over.dat"));
    EXPECT_EQ(mCam.show("od.maskSize"), "872");
}

// ---- -U

TEST_F(MaskBootTest, DeletingRefusesFilesInUseAndUnlistedNames) {
    mCam.installSettingFiles();
    mCam.sim({"boot"});
    expectOk(ruxactl({"-Q", "0,mada_sample.dat"}));
    writeFile(maskLocal("notes.dat"), "no mask here");
    const std::string refused = "Delete File error, invalid filename.\n";
    // mada_sample.dat: the common mask; vmsk_sample.dat: listed as OD mask (free) and as OD
    // detect area (in use).
    for (const char* name : {"mada_sample.dat", "vmsk_sample.dat", "notes.dat", "nosuch.dat"}) {
        expectFail(ruxactl({"-U", name}), refused);
    }
    // nosuch.dat is left out because it never existed. The refusals must not have removed the
    // other three.
    for (const char* name : {"mada_sample.dat", "vmsk_sample.dat", "notes.dat"}) {
        EXPECT_TRUE(exists(maskLocal(name))) << name;
    }
    // Can be deleted because no setting selects it: the installed settings leave kind 3 without a
    // real file.
    expectOk(ruxactl({"-U", "vvmf_sample.dat"}));
    EXPECT_FALSE(exists(maskLocal("vvmf_sample.dat")));
}

TEST_F(MaskBootTest, DeletingChecksTheCurrentFileOfEveryKind) {
    mCam.installSettingFiles();
    mCam.sim({"boot"});
    // Per kind: a file in use and a free one of the same type code.
    struct Kind {
        const char* type;
        const char* code;
    } kinds[] = {{"0", "MADA"}, {"1", "VMSK"}, {"2", "VMSK"},
                 {"3", "VVMF"}, {"4", "VDED"}, {"5", "VWND"}};
    // All six choices are made before the first deletion, so every refusal is tested with all
    // kinds in use. Used and free files share a type code, which leaves being current as the only
    // difference between them.
    for (const Kind& k : kinds) {
        const std::string kind = k.type;
        writeMask("used_" + kind + ".dat", k.code);
        writeMask("free_" + kind + ".dat", k.code);
        expectOk(ruxactl({"-Q", kind + ",used_" + kind + ".dat"}));
    }
    for (const Kind& k : kinds) {
        const std::string used = std::string("used_") + k.type + ".dat";
        const std::string free = std::string("free_") + k.type + ".dat";
        expectFail(ruxactl({"-U", used}), "Delete File error, invalid filename.\n");
        EXPECT_TRUE(exists(maskLocal(used))) << used;
        expectOk(ruxactl({"-U", free}));
        EXPECT_FALSE(exists(maskLocal(free))) << free;
    }
}

// ---- -M

TEST_F(MaskBootTest, CommonMaskValueIsStoredForTheNextChoice) {
    mCam.installSettingFiles();
    mCam.sim({"boot"});
    const std::string od = mCam.settingFile("od");
    // The two ends of the accepted range; 256 below is the first value past it.
    for (const char* v : {"0", "255"}) {
        expectOk(ruxactl({"-M", v}));
        EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), v);
    }
    // -M only stores the number. Without a chosen common mask nothing is applied to the engine.
    EXPECT_EQ(mCam.show("commonMask.file"), "");
    EXPECT_EQ(mCam.settingFile("od"), od);
    RunResult r = ruxactl({"-M", "256"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(mCam.pref(10, "persistent.ruxa.maskVal"), "255");
    // Choosing the file is what brings the stored value to the engine, and the refused 256 has not
    // replaced 255.
    expectOk(ruxactl({"-Q", "0,mada_sample.dat"}));
    EXPECT_EQ(mCam.show("commonMask.value"), "255");
}

// ---- DIS switches

TEST_F(MaskBootTest, EachSwitchChangesOnlyItself) {
    // DIS has to be opened with -o after the boot, because the switches are refused while it is
    // closed.
    expectOk(ruxactl({"-b"}));
    expectOk(ruxactl({"-o"}));
    struct Switch {
        const char* option;
        const char* field;
        const char* key;
    } switches[] = {
        {"-l", "dis.suppressLocalMotion", "localmot_det"},
        {"-I", "dis.suppressIlluminanceChange", "illumch_det"},
        {"-P", "dis.suppressPlainBackground", "edge_det"},
        {"-S", "dis.suppressSlowMotion", "motpow_det"},
        {"-F", "dis.suppressFrameDifference", "frdiff_det"},
    };
    // Switches are turned off one after another and stay off. After i = 2, for example, -l, -I and
    // -P must read off while -S and -F are still on, so a switch that touches a neighbour is
    // caught.
    for (size_t i = 0; i < 5; ++i) {
        expectOk(ruxactl({switches[i].option, "0"}));
        for (size_t j = 0; j < 5; ++j) {
            const bool off = j <= i;
            EXPECT_EQ(mCam.show(switches[j].field), off ? "0" : "1") << switches[i].option;
            // The engine reports 0 and 1, but the setting file holds the words false and true.
            EXPECT_EQ(mCam.pref(9, switches[j].key), off ? "false" : "true") << switches[i].option;
        }
    }
    // Already on, switched on again: applied and saved all the same.
    expectOk(ruxactl({"-F", "1"}));
    expectOk(ruxactl({"-F", "1"}));
    EXPECT_EQ(mCam.show("dis.suppressFrameDifference"), "1");
    EXPECT_EQ(mCam.pref(9, "frdiff_det"), "true");
    EXPECT_EQ(mCam.show("dis.suppressLocalMotion"), "0");
}

TEST_F(MaskBootTest, SwitchWithDisClosedFails) {
    expectOk(ruxactl({"-b"}));
    // Taken after the boot, so the comparison at the end shows that refused switches write nothing
    // to the file.
    const std::string dis = mCam.settingFile("dis");
    struct Case {
        const char* option;
        const char* label;
    } cases[] = {
        {"-l", "Set DIS LocalMotion Suppress"},     {"-I", "Set DIS IlluminationChange Suppress"},
        {"-P", "Set DIS PlainBackground Suppress"}, {"-S", "Set DIS SlowMotion Suppress"},
        {"-F", "Set DIS FrameDifference Suppress"},
    };
    for (const Case& c : cases) {
        expectFail(ruxactl({c.option, "0"}),
                   std::string(c.label) + " error, cannot get DIS state.\n");
    }
    EXPECT_EQ(mCam.settingFile("dis"), dis);
}

// ---- a new user's first session

TEST_F(MaskBootTest, NewCameraFromBootToShutdownAndBack) {
    expectOk(ruxactl({"-b"}));
    for (const char* report : {"-O", "-a", "-f"}) {
        RunResult r = ruxactl({report});
        EXPECT_EQ(r.status, 0) << report << r.err;
        EXPECT_FALSE(r.out.empty()) << report;
    }
    expectOk(ruxactl({"-o"}));
    RunResult dis = ruxactl({"-D"});
    EXPECT_EQ(dis.status, 0) << dis.err;
    expectOk(ruxactl({"-i", "6", "-p", "30", "-V", "1", "-l", "0"}));
    expectOk(ruxactl({"-Q", "3,vvmf_sample.dat"}));
    // -M has to come before -Q: choosing the mask hands over the value stored at that moment, here
    // 12.
    expectOk(ruxactl({"-M", "12", "-Q", "0,mada_sample.dat"}));
    // These reports are taken after the changes and serve as the reference for the second boot.
    const std::string od = ruxactl({"-O"}).out;
    const std::string ta = ruxactl({"-a"}).out;
    const std::string fd = ruxactl({"-f"}).out;
    const std::string disReport = ruxactl({"-D"}).out;
    // Makes sure the switch shows up in the report. Otherwise comparing it after the restart would
    // prove nothing.
    EXPECT_NE(disReport, dis.out);

    RunResult down = ruxactl({"-s"});
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(mCam.show("booted"), "0");

    expectOk(ruxactl({"-b"}));
    EXPECT_EQ(ruxactl({"-O"}).out, od);
    EXPECT_EQ(ruxactl({"-a"}).out, ta);
    EXPECT_EQ(ruxactl({"-f"}).out, fd);
    // Opening DIS does not survive a shutdown. Its settings do, and they are taken up again here.
    expectOk(ruxactl({"-o"}));
    EXPECT_EQ(ruxactl({"-D"}).out, disReport);
    EXPECT_EQ(mCam.show("dis.suppressLocalMotion"), "0");
    EXPECT_EQ(mCam.pref(6, "interval"), "6");
    EXPECT_EQ(mCam.pref(6, "vmfDataFile"), maskCamera("vvmf_sample.dat"));
    EXPECT_EQ(mCam.show("commonMask.file"), maskCamera("mada_sample.dat"));
    EXPECT_EQ(mCam.show("commonMask.value"), "12");
    expectOk(ruxactl({"-q", "3"}), listing({"vvmf_sample.dat"}, "vvmf_sample.dat"));
}

}  // namespace
