// Preference stores of the simulated platform, against real files in a fresh root.
#include "Preference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "CString.h"
#include "Log.h"
#include "PreferenceFile.h"
#include "PreferenceHost.h"
#include "SimLayout.h"
#include "TempRoot.h"

namespace {

using ruxatest::exists;
using ruxatest::makeDirs;
using ruxatest::readFile;
using ruxatest::TempRoot;
using ruxatest::writeFile;
using tolvek::sim::kConfigDir;
using tolvek::sim::kFaultFile;
using tolvek::sim::kGlobalStoreFile;
using tolvek::sim::kSettingDir;

// Releases a store at the end of a scope.
class Store {
  public:
    // A refused id leaves mPref null. The destructor then calls Preference_Release(nullptr), which
    // has to be harmless.
    explicit Store(int32_t id) : mPref(Preference_Create(id)) {}
    ~Store() { Preference_Release(mPref); }
    // A copy would hold the same handle and release it a second time, so copying is ruled out.
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    Preference* get() const { return mPref; }
    // Lets a Store stand directly as the first argument of the Preference calls. The handle is
    // valid only while the Store lives.
    operator Preference*() const { return mPref; }  // NOLINT: a handle in every call

  private:
    Preference* mPref;
};

// Owns one CString from StrCreate to StrFree. The same object serves as input to SetString and as
// the output that GetString fills, and str() copies the text out for comparison.
class Text {
  public:
    explicit Text(const char* text = "") : mStr(StrCreate(text)) {}
    ~Text() { StrFree(mStr); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator CString*() const { return mStr; }  // NOLINT
    std::string str() const { return StrC(mStr); }

  private:
    CString* mStr;
};

// Makes the setting directory but not the configuration directory. Tests that write the global
// store's file therefore call makeDirs(kConfigDir) first, and the others run with no configuration
// at all.
class PreferenceTest : public ::testing::Test {
  protected:
    PreferenceTest() { makeDirs(root.local(kSettingDir)); }

    // The name is appended without a separator, so kSettingDir has to end in a slash.
    std::string settingFile(const char* name) const { return root.local(kSettingDir) + name; }
    std::string odFile() const { return settingFile("od_stream_1.ini"); }
    std::string globalFile() const { return root.local(kGlobalStoreFile); }
    // Replaces the whole list of faults rather than adding to it, so an empty string removes them
    // all.
    void injectFaults(const std::string& lines) { writeFile(root.local(kFaultFile), lines); }

    TempRoot root;
};

int32_t getInt(Preference* pref, const char* key, int32_t* value) {
    return Preference_GetInt(pref, key, value);
}

// Ids 6 to 10 are the whole valid range. 5 and 11 test the values right next to it, and -1, 0 and
// 100 values further away.
TEST_F(PreferenceTest, OnlyKnownIdsMakeAStore) {
    for (int32_t id : {6, 7, 8, 9, 10}) {
        Store store(id);
        EXPECT_NE(store.get(), nullptr) << id;
    }
    for (int32_t id : {-1, 0, 5, 11, 100}) {
        EXPECT_EQ(Preference_Create(id), nullptr) << id;
    }
    Preference_Release(nullptr);
}

TEST_F(PreferenceTest, ReadsTheFileAtFirstAccessNotAtCreation) {
    // No file exists yet at this point. If creation loaded it, the store would remember an empty
    // table and the read below would answer RV_NOT_FOUND.
    Store od(PREFERENCE_ID_OD_SETTING);
    writeFile(odFile(), "flags=3\ninterval=6\n");  // made after the store, as from a template
    int32_t value = 0;
    EXPECT_EQ(getInt(od, "interval", &value), RV_OK);
    EXPECT_EQ(value, 6);
}

TEST_F(PreferenceTest, WritesStayPendingUntilCommit) {
    writeFile(odFile(), "flags=3\n");
    {
        Store od(PREFERENCE_ID_OD_SETTING);
        ASSERT_EQ(Preference_SetInt(od, "flags", 1), RV_OK);
        ASSERT_EQ(Preference_SetInt(od, "interval", 4), RV_OK);
        int32_t value = 0;
        EXPECT_EQ(getInt(od, "flags", &value), RV_OK);  // the store sees its own writes
        EXPECT_EQ(value, 1);
        // The file still has its old bytes although the store already answers 1 for flags.
        EXPECT_EQ(readFile(odFile()), "flags=3\n");

        // A second store on the same file knows only what is on disk, so the pending interval of
        // the first one is not found.
        Store other(PREFERENCE_ID_OD_SETTING);
        EXPECT_EQ(getInt(other, "interval", &value), RV_NOT_FOUND);

        ASSERT_EQ(Preference_Commit(od), RV_OK);
        EXPECT_EQ(readFile(odFile()), "flags=1\ninterval=4\n");
        // This value is dropped when the scope ends: releasing a store does not commit it, so
        // interval stays 4 in the file.
        ASSERT_EQ(Preference_SetInt(od, "interval", 5), RV_OK);
    }  // released without commit: the last write is lost
    EXPECT_EQ(readFile(odFile()), "flags=1\ninterval=4\n");
}

TEST_F(PreferenceTest, CommitMergesIntoTheFileAsItIsOnDisk) {
    writeFile(odFile(), "codec=od\nflags=3\nresolution=2\n");
    Store first(PREFERENCE_ID_OD_SETTING);
    Store second(PREFERENCE_ID_OD_SETTING);
    int32_t value = 0;
    // Reading makes each store load the three lines now. Without these reads the first store would
    // load the file only after the second one's commit, and the stale copy this test is about
    // would never exist.
    ASSERT_EQ(getInt(first, "flags", &value), RV_OK);  // both have read the file
    ASSERT_EQ(getInt(second, "flags", &value), RV_OK);

    ASSERT_EQ(Preference_SetInt(second, "interval", 6), RV_OK);
    ASSERT_EQ(Preference_Commit(second), RV_OK);
    ASSERT_EQ(Preference_SetInt(first, "flags", 1), RV_OK);
    ASSERT_EQ(Preference_SetInt(first, "diffImgNum", 15), RV_OK);
    // The commit must apply its two changes to a fresh read of the file. Writing out the table
    // that first loaded earlier would lose interval=6.
    ASSERT_EQ(Preference_Commit(first), RV_OK);

    // Order kept, changed keys in place, new keys appended, the other store's key kept.
    EXPECT_EQ(readFile(odFile()), "codec=od\nflags=1\nresolution=2\ninterval=6\ndiffImgNum=15\n");
    // After its commit the store also sees what the other one wrote.
    EXPECT_EQ(getInt(first, "interval", &value), RV_OK);
    // first never set interval itself, so the 6 comes from the merged file that its commit took
    // over.
    EXPECT_EQ(value, 6);
}

TEST_F(PreferenceTest, CommitKeepsTheFilesPermissions) {
    writeFile(odFile(), "flags=3\n");
    // 0600 is narrower than the mode a newly created file usually gets, so a commit that replaced
    // the file without copying its mode would show up here.
    ASSERT_EQ(chmod(odFile().c_str(), 0600), 0);
    Store od(PREFERENCE_ID_OD_SETTING);
    ASSERT_EQ(Preference_SetInt(od, "flags", 1), RV_OK);
    ASSERT_EQ(Preference_Commit(od), RV_OK);
    struct stat st;
    ASSERT_EQ(stat(odFile().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "an owner-only file became readable by others";
    EXPECT_EQ(readFile(odFile()), "flags=1\n");
}

TEST_F(PreferenceTest, CommitWithNothingPendingLeavesTheFileAlone) {
    Store od(PREFERENCE_ID_OD_SETTING);
    // No write came before, so the commit succeeds without even creating an empty file.
    EXPECT_EQ(Preference_Commit(od), RV_OK);
    EXPECT_FALSE(exists(odFile()));
}

// Unlike the setting stores, store 10 writes to disk inside each Set call. A caller that never
// commits loses nothing.
TEST_F(PreferenceTest, GlobalStoreWritesAreDurableWithoutCommit) {
    makeDirs(root.local(kConfigDir));
    writeFile(globalFile(), "custom.ruxa.fw=/mnt/fw.bin\n");
    {
        Store global(PREFERENCE_ID_GLOBAL);
        ASSERT_EQ(Preference_SetInt(global, "persistent.ruxa.maskVal", 7), RV_OK);
        // The existing key stays in front and the new one is appended, before any Commit was
        // called.
        EXPECT_EQ(readFile(globalFile()),
                  "custom.ruxa.fw=/mnt/fw.bin\npersistent.ruxa.maskVal=7\n");
        Text file("/usr/local/mask_1.dat");
        ASSERT_EQ(Preference_SetString(global, "persistent.ruxa.maskDataFile", file), RV_OK);
        // A commit is still accepted here although both writes are already on disk.
        EXPECT_EQ(Preference_Commit(global), RV_OK);
    }
    // Opened after the first store is gone, so the value can only come from the file.
    Store later(PREFERENCE_ID_GLOBAL);
    Text value;
    ASSERT_EQ(Preference_GetString(later, "persistent.ruxa.maskDataFile", value), RV_OK);
    EXPECT_EQ(value.str(), "/usr/local/mask_1.dat");
}

TEST_F(PreferenceTest, SettingStoresFollowTheConfiguration) {
    makeDirs(root.local(kConfigDir));
    struct Case {
        int32_t id;
        const char* defaultName;
    };
    // Without a configuration file each id falls back to its own default name. The key "on"
    // written to each store must land in that file alone, for example id 7 in ta_stream_1.ini.
    for (const Case& c : {Case{6, "od_stream_1.ini"}, Case{7, "ta_stream_1.ini"},
                          Case{8, "fd_stream_1.ini"}, Case{9, "dis_stream_1.ini"}}) {
        Store store(c.id);
        ASSERT_EQ(Preference_SetBool(store, "on", true), RV_OK);
        ASSERT_EQ(Preference_Commit(store), RV_OK);
        EXPECT_EQ(readFile(settingFile(c.defaultName)), "on=true\n") << c.id;
    }

    // Directory and name are joined as they are.
    makeDirs(root.path() + "/data/cfg/");
    // The path value ends in "x_" and not in a slash: "/data/cfg/x_" and "face.ini" give
    // "/data/cfg/x_face.ini". A separator added in between would name another file.
    writeFile(globalFile(),
              "custom.ruxa.setting.path=/data/cfg/x_\ncustom.ruxa.setting.fd=face.ini\n");
    Store fd(PREFERENCE_ID_FD_SETTING);
    ASSERT_EQ(Preference_SetInt(fd, "minSize", 160), RV_OK);
    ASSERT_EQ(Preference_Commit(fd), RV_OK);
    EXPECT_EQ(readFile(root.path() + "/data/cfg/x_face.ini"), "minSize=160\n");
    std::string path;
    // The path reported is the one on the host, with the test root in front, and not the path as
    // the configuration spells it.
    ASSERT_EQ(tolvek::sim::preferenceLocalPath(fd, &path), RV_OK);
    EXPECT_EQ(path, root.path() + "/data/cfg/x_face.ini");
}

TEST_F(PreferenceTest, TypedReadsConvertOrFail) {
    // One text with the outcome of both typed reads. intValue and boolValue count only where the
    // matching result is RV_OK.
    struct Case {
        const char* text;
        retval_t intResult;
        int32_t intValue;
        retval_t boolResult;
        bool boolValue;
    };
    // The rows pair each int32_t limit with its neighbour outside: 2147483647 is read and
    // 2147483648 is refused. A leading plus or minus is fine, but spaces, hex and fractions are
    // not. Booleans accept just 0, 1, true and false in lower case, so 2 is a valid integer but no
    // boolean.
    const Case cases[] = {
        {"42", RV_OK, 42, RV_INVALID_VALUE, false},
        {"-7", RV_OK, -7, RV_INVALID_VALUE, false},
        {"+5", RV_OK, 5, RV_INVALID_VALUE, false},
        {"2147483647", RV_OK, INT32_MAX, RV_INVALID_VALUE, false},
        {"-2147483648", RV_OK, INT32_MIN, RV_INVALID_VALUE, false},
        {"2147483648", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"-2147483649", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"99999999999999999999", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"0", RV_OK, 0, RV_OK, false},
        {"1", RV_OK, 1, RV_OK, true},
        {"true", RV_INVALID_VALUE, 0, RV_OK, true},
        {"false", RV_INVALID_VALUE, 0, RV_OK, false},
        {"TRUE", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"2", RV_OK, 2, RV_INVALID_VALUE, false},
        {"", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"-", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {" 1", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"1 ", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"0x10", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
        {"1.5", RV_INVALID_VALUE, 0, RV_INVALID_VALUE, false},
    };
    // All rows go into one file under the keys k0 to k19, so a single store answers for them all.
    std::string file;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        file += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    }
    writeFile(odFile(), file);
    Store od(PREFERENCE_ID_OD_SETTING);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        std::string key = "k" + std::to_string(i);
        // No row contains 12345. Finding it afterwards proves that a refused read left the
        // caller's variable alone.
        int32_t number = 12345;
        EXPECT_EQ(Preference_GetInt(od, key.c_str(), &number), c.intResult) << '"' << c.text << '"';
        EXPECT_EQ(number, c.intResult == RV_OK ? c.intValue : 12345) << '"' << c.text << '"';
        bool flag = true;
        EXPECT_EQ(Preference_GetBool(od, key.c_str(), &flag), c.boolResult) << '"' << c.text << '"';
        // For a refused boolean only the result code is compared here. The untouched variable is
        // checked for an absent key in the next test.
        if (c.boolResult == RV_OK) {
            EXPECT_EQ(flag, c.boolValue) << '"' << c.text << '"';
        }
        Text text("old");
        // Reading as a string never converts, so it succeeds on each row, with the spaces of " 1"
        // and "1 " kept and with an empty value replacing "old".
        EXPECT_EQ(Preference_GetString(od, key.c_str(), text), RV_OK);
        EXPECT_EQ(text.str(), c.text);
    }
}

TEST_F(PreferenceTest, AbsentKeyIsNotFoundAndLeavesTheValue) {
    writeFile(odFile(), "flags=3\n");
    Store od(PREFERENCE_ID_OD_SETTING);
    int32_t number = 9;
    bool flag = true;
    Text text("keep");
    // An arbitrary non-zero marker, so that both clearing and overwriting the error number would
    // be noticed.
    tolvek_mw_errno = 0x12345;
    EXPECT_EQ(Preference_GetInt(od, "interval", &number), RV_NOT_FOUND);
    EXPECT_EQ(Preference_GetBool(od, "interval", &flag), RV_NOT_FOUND);
    EXPECT_EQ(Preference_GetString(od, "interval", text), RV_NOT_FOUND);
    EXPECT_EQ(number, 9);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text.str(), "keep");
    EXPECT_EQ(tolvek_mw_errno, 0x12345);  // a refusal of our own is no middleware error
}

TEST_F(PreferenceTest, WritesKeepTheirTextForm) {
    Store od(PREFERENCE_ID_OD_SETTING);
    // The value contains an equals sign and a space. Only the first equals sign of a line
    // separates the key, so "file=/a=b/c d.dat" reads back whole.
    Text path("/a=b/c d.dat");
    ASSERT_EQ(Preference_SetInt(od, "n", -12), RV_OK);
    // The lowest int32_t has no positive counterpart, so formatting it by negating first would
    // overflow.
    ASSERT_EQ(Preference_SetInt(od, "min", INT32_MIN), RV_OK);
    ASSERT_EQ(Preference_SetBool(od, "yes", true), RV_OK);
    ASSERT_EQ(Preference_SetBool(od, "no", false), RV_OK);
    ASSERT_EQ(Preference_SetString(od, "file", path), RV_OK);
    // n was written first as -12. The later 13 takes its place, so n stays at the head of the file
    // instead of moving to the end.
    ASSERT_EQ(Preference_SetInt(od, "n", 13), RV_OK);  // the second write of a key wins
    ASSERT_EQ(Preference_Commit(od), RV_OK);
    EXPECT_EQ(readFile(odFile()), "n=13\nmin=-2147483648\nyes=true\nno=false\nfile=/a=b/c d.dat\n");

    Store again(PREFERENCE_ID_OD_SETTING);
    Text text;
    ASSERT_EQ(Preference_GetString(again, "file", text), RV_OK);
    EXPECT_EQ(text.str(), "/a=b/c d.dat");
}

TEST_F(PreferenceTest, KeysAndValuesTheFileCannotHoldAreRefused) {
    Store od(PREFERENCE_ID_OD_SETTING);
    // A line break inside the value would split it into two lines of the file, the second without
    // a separator.
    Text multiLine("a\nb");
    EXPECT_EQ(Preference_SetString(od, "k", multiLine), RV_INVALID_PARAM);
    // Written out, this would be "a=b=1", which reads back as key "a" with the value "b=1".
    EXPECT_EQ(Preference_SetInt(od, "a=b", 1), RV_INVALID_PARAM);
    // An empty key would give the line "=1", and a line with nothing before the equals sign makes
    // the file corrupt.
    EXPECT_EQ(Preference_SetInt(od, "", 1), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetInt(od, "a\nb", 1), RV_INVALID_PARAM);
    // Refused writes leave nothing pending, so this commit has nothing to do and no file appears.
    EXPECT_EQ(Preference_Commit(od), RV_OK);
    EXPECT_FALSE(exists(odFile()));
}

TEST_F(PreferenceTest, CorruptFileIsReportedAndNeverOverwritten) {
    const std::string corrupt = "flags=3\n\nthis line has no separator\ninterval=6\n";
    writeFile(odFile(), corrupt);
    Store od(PREFERENCE_ID_OD_SETTING);
    int32_t value = 0;
    testing::internal::CaptureStderr();
    // flags stands before the bad line and could have been read, but one bad line makes the whole
    // file unusable.
    EXPECT_EQ(getInt(od, "flags", &value), RV_IO_ERROR);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "preference store: " + odFile() + ":3: not a KEY=VALUE line; the file is not used\n");

    // A fresh capture, so that it holds only what the two calls below print.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Preference_SetInt(od, "flags", 1), RV_IO_ERROR);
    EXPECT_EQ(Preference_Commit(od), RV_IO_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // said once per store
    EXPECT_EQ(readFile(odFile()), corrupt);

    // A file that turns corrupt between the read and the commit is not overwritten either.
    writeFile(settingFile("ta_stream_1.ini"), "gcAreaRate=30\n");
    Store ta(PREFERENCE_ID_TA_SETTING);
    // This write succeeds because the file is still good when the store loads it. Only the commit,
    // which reads the file again, meets the bad line.
    ASSERT_EQ(Preference_SetInt(ta, "gcAreaRate", 40), RV_OK);
    writeFile(settingFile("ta_stream_1.ini"), "=30\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Preference_Commit(ta), RV_IO_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ta_stream_1.ini:1:"), std::string::npos);
    EXPECT_EQ(readFile(settingFile("ta_stream_1.ini")), "=30\n");
}

TEST_F(PreferenceTest, CorruptConfigurationFailsTheSettingStores) {
    makeDirs(root.local(kConfigDir));
    // The line has no equals sign. The setting store's own file is fine, but its location comes
    // from the configuration, so the store must fail instead of quietly using the default name.
    writeFile(globalFile(), "custom.ruxa.fw\n");
    writeFile(odFile(), "flags=3\n");
    Store od(PREFERENCE_ID_OD_SETTING);
    int32_t value = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(getInt(od, "flags", &value), RV_IO_ERROR);
    // The message names the configuration file and not the setting file the caller asked for.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(globalFile() + ":1:"), std::string::npos);
}

TEST_F(PreferenceTest, MissingDirectoryIsAnEmptyStoreThatCannotBeCommitted) {
    makeDirs(root.local(kConfigDir));
    writeFile(globalFile(), "custom.ruxa.setting.path=/nowhere/\n");
    Store od(PREFERENCE_ID_OD_SETTING);
    int32_t value = 0;
    // A missing file or directory reads as an empty store, so the key is simply not found and no
    // error is raised.
    EXPECT_EQ(getInt(od, "flags", &value), RV_NOT_FOUND);
    EXPECT_EQ(Preference_SetInt(od, "flags", 1), RV_OK);
    testing::internal::CaptureStderr();
    // The pending write was accepted above, so the missing directory shows up only here. The
    // commit does not create directories.
    EXPECT_EQ(Preference_Commit(od), RV_IO_ERROR);
    // Ends the capture and drops the text, because the wording is not part of this test.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(root.path() + "/nowhere"));

    // From here on this root is the current one, so the global store below looks for its file in
    // an empty root.
    TempRoot bare;  // not even the configuration directory
    Store global(PREFERENCE_ID_GLOBAL);
    testing::internal::CaptureStderr();
    // The global store writes to disk within the call, so the failure comes from the Set itself
    // and not from a later commit.
    EXPECT_EQ(Preference_SetInt(global, "persistent.ruxa.maskVal", 1), RV_IO_ERROR);
    testing::internal::GetCapturedStderr();
    // A write that failed must not stay in the table either, or this read would answer 1.
    EXPECT_EQ(Preference_GetInt(global, "persistent.ruxa.maskVal", &value), RV_NOT_FOUND);
}

TEST_F(PreferenceTest, NullArgumentsAreRefused) {
    Text text;
    int32_t number = 0;
    bool flag = false;
    EXPECT_EQ(Preference_GetString(nullptr, "k", text), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetInt(nullptr, "k", &number), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetBool(nullptr, "k", &flag), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetString(nullptr, "k", text), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetInt(nullptr, "k", 1), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetBool(nullptr, "k", true), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_Commit(nullptr), RV_INVALID_PARAM);

    // The key exists with a value that reads as string, integer and boolean, so the null argument
    // is the only possible reason for a refusal below.
    writeFile(odFile(), "k=1\n");
    Store od(PREFERENCE_ID_OD_SETTING);
    EXPECT_EQ(Preference_GetString(od, nullptr, text), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetString(od, "k", nullptr), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetInt(od, nullptr, &number), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetInt(od, "k", nullptr), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetBool(od, nullptr, &flag), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_GetBool(od, "k", nullptr), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetString(od, nullptr, text), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetString(od, "k", nullptr), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetInt(od, nullptr, 1), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetBool(od, nullptr, true), RV_INVALID_PARAM);
}

TEST_F(PreferenceTest, InjectedFailuresByCallStoreAndKey) {
    makeDirs(root.local(kConfigDir));
    writeFile(globalFile(), "custom.ruxa.fw=/fw.bin\ncustom.ruxa.config=/c.cfg\n");
    writeFile(odFile(), "flags=3\n");
    writeFile(settingFile("ta_stream_1.ini"), "dfThresh=40\n");
    // Each line names a call, optionally narrowed by store id and then key, followed by the code
    // to return and optionally a value for tolvek_mw_errno. The ids and keys below are chosen so
    // that a matching and a non-matching call can be compared.
    injectFaults(
        "Preference_GetInt:7 -5\n"
        "Preference_GetString:10:custom.ruxa.config 0xF80000F3 0x80000042\n"
        "Preference_Commit:6 -9\n"
        "Preference_SetBool -11\n"
        "Preference_Create:9 -1\n");
    Store od(PREFERENCE_ID_OD_SETTING);
    Store ta(PREFERENCE_ID_TA_SETTING);
    Store global(PREFERENCE_ID_GLOBAL);
    int32_t number = 0;
    Text text;
    tolvek_mw_errno = 0;

    EXPECT_EQ(Preference_GetInt(od, "flags", &number), RV_OK);  // other store
    // The injected code comes back as it was written, even though the key exists and could be
    // read.
    EXPECT_EQ(Preference_GetInt(ta, "dfThresh", &number), -5);
    EXPECT_EQ(Preference_GetString(global, "custom.ruxa.fw", text), RV_OK);  // other key
    EXPECT_EQ(tolvek_mw_errno, 0);
    // 0xF80000F3 is taken as a 32-bit pattern and equals RV_IO_ERROR as a signed number. The
    // second number of the fault line goes to tolvek_mw_errno.
    EXPECT_EQ(Preference_GetString(global, "custom.ruxa.config", text), RV_IO_ERROR);
    EXPECT_EQ(tolvek_mw_errno, static_cast<int32_t>(0x80000042));
    // This fault names no store, so it applies to store 6 as well.
    EXPECT_EQ(Preference_SetBool(od, "b", true), -11);
    // The argument check comes before the fault lookup, so a null handle still answers
    // RV_INVALID_PARAM and not -11.
    EXPECT_EQ(Preference_SetBool(nullptr, "b", true), RV_INVALID_PARAM);
    EXPECT_EQ(Preference_SetInt(od, "interval", 5), RV_OK);
    EXPECT_EQ(Preference_Commit(od), -9);
    EXPECT_EQ(readFile(odFile()), "flags=3\n");
    EXPECT_EQ(Preference_Create(PREFERENCE_ID_DIS_SETTING), nullptr);

    // The simulator's own view ignores the failures.
    Preference* plain = tolvek::sim::openPreferenceUnfaulted(PREFERENCE_ID_TA_SETTING);
    // Opened through the host interface, so the fault for store 7 that gave -5 above does not
    // apply and the real value 40 is read.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Preference_GetInt(plain, "dfThresh", &number), RV_OK);
    EXPECT_EQ(number, 40);
    Preference_Release(plain);

    // Stores that are already open notice the change, since od was created while the faults were
    // in place.
    injectFaults("");
    EXPECT_EQ(Preference_Commit(od), RV_OK);  // the pending write survived the failed commit
    EXPECT_EQ(readFile(odFile()), "flags=3\ninterval=5\n");
}

TEST_F(PreferenceTest, HostAccessUnsetsAndLists) {
    writeFile(odFile(), "codec=od\nflags=3\ninterval=6\n");
    // A plain handle and not a Store, so the test has to release it itself at the end.
    Preference* od = tolvek::sim::openPreferenceUnfaulted(PREFERENCE_ID_OD_SETTING);
    ASSERT_NE(od, nullptr);
    EXPECT_EQ(tolvek::sim::preferenceUnset(od, "flags"), RV_OK);
    EXPECT_EQ(tolvek::sim::preferenceSetText(od, "res", "2"), RV_OK);
    std::string value;
    // The unset is pending like any write: this store no longer finds the key, while the file
    // still lists it until the commit.
    EXPECT_EQ(tolvek::sim::preferenceGetText(od, "flags", &value), RV_NOT_FOUND);
    tolvek::sim::PrefEntries entries;
    ASSERT_EQ(tolvek::sim::preferenceEntries(od, &entries), RV_OK);
    // The entries show the pending state in file order: flags is gone, interval has moved up and
    // the new res is last.
    EXPECT_EQ(entries,
              (tolvek::sim::PrefEntries{{"codec", "od"}, {"interval", "6"}, {"res", "2"}}));
    EXPECT_EQ(readFile(odFile()), "codec=od\nflags=3\ninterval=6\n");
    ASSERT_EQ(Preference_Commit(od), RV_OK);
    EXPECT_EQ(readFile(odFile()), "codec=od\ninterval=6\nres=2\n");
    Preference_Release(od);
}

// The table a store holds: a key given again keeps its first place with the later value, and a
// table changed many times over (its index grown, keys removed, values replaced) finds every
// key and writes the keys back in their order.
TEST(PrefTable, KeepsOrderAndFindsEveryKeyThroughChanges) {
    tolvek::sim::PrefTable table;
    size_t bad = 0;
    // The text has a repeated key, a blank line and an empty value. a stays in front with the
    // later 3, the blank line is skipped, and c is kept with an empty value.
    ASSERT_TRUE(tolvek::sim::parsePrefText("a=1\nb=2\n\na=3\nc=\n", &table, &bad));
    EXPECT_EQ(table.entries(), (tolvek::sim::PrefEntries{{"a", "3"}, {"b", "2"}, {"c", ""}}));
    std::string expected = "a=3\nb=2\nc=\n";
    for (int i = 0; i < 1000; ++i) {
        table.put("k" + std::to_string(i), std::to_string(i));
    }
    // Removes k0, k3 and so on up to k999, which is 334 keys, and leaves 666 spread between the
    // gaps.
    for (int i = 0; i < 1000; i += 3) {
        table.erase("k" + std::to_string(i));
    }
    // b keeps its place with a longer value, a disappears from the front, and erasing an unknown
    // key changes nothing.
    table.put("b", "two");
    table.erase("a");
    table.erase("missing");
    expected = "b=two\nc=\n";
    // Looks up every key and builds the expected text in the same pass, so the order of the
    // survivors is checked together with the lookups.
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "k" + std::to_string(i);
        const char* value = table.find(key);
        if (i % 3 == 0) {
            EXPECT_EQ(value, nullptr) << key;
        } else {
            ASSERT_NE(value, nullptr) << key;
            EXPECT_EQ(std::string(value), std::to_string(i));
            expected += key + "=" + std::to_string(i) + "\n";
        }
    }
    EXPECT_EQ(table.find("a"), nullptr);
    EXPECT_EQ(tolvek::sim::formatPrefText(table), expected);
    // textSize must equal the length of the formatted text, counting the equals sign and line
    // break of each entry: "b=two" takes 6 bytes.
    EXPECT_EQ(table.textSize(), expected.size());
}

// Several processes commit different keys into the same file at the same time.
TEST_F(PreferenceTest, ConcurrentCommitsLoseNothing) {
    // Six processes with 15 rounds each make 90 commits, each under a key of its own, so a single
    // lost update leaves a missing key.
    constexpr int kProcesses = 6;
    constexpr int kRounds = 15;
    writeFile(odFile(), "codec=od\n");
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // A failed expectation in the child would not reach the parent's test result, so
            // failures are counted and handed over as the exit status.
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                // A fresh store each round, as every ruxactl run opens its own.
                Preference* od = Preference_Create(PREFERENCE_ID_OD_SETTING);
                std::string key = "p" + std::to_string(p) + "_" + std::to_string(round);
                failures += Preference_SetInt(od, key.c_str(), round) != RV_OK;
                failures += Preference_Commit(od) != RV_OK;
                Preference_Release(od);
            }
            // _exit ends the child without running destructors or exit handlers. The child must
            // not tear down the fixture or go on with the tests, which belong to the parent.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WIFEXITED is tested first, because the exit status has no meaning for a child killed by
        // a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Opened after all children have ended, so its first read sees the final file.
    Store od(PREFERENCE_ID_OD_SETTING);
    for (int p = 0; p < kProcesses; ++p) {
        for (int round = 0; round < kRounds; ++round) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(round);
            // Rounds run from 0 to 14, so -1 cannot be mistaken for a stored value.
            int32_t value = -1;
            EXPECT_EQ(Preference_GetInt(od, key.c_str(), &value), RV_OK) << key;
            EXPECT_EQ(value, round) << key;
        }
    }
    // No temporary file is left behind; the store's lock file stays.
    EXPECT_EQ(ruxatest::listDir(root.local(kSettingDir)),
              (std::vector<std::string>{".od_stream_1.ini.lock", "od_stream_1.ini"}));
}

}  // namespace
