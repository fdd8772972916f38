// Text objects and the utility library of the simulated platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "CString.h"
#include "CameraPath.h"
#include "SimLayout.h"
#include "TempRoot.h"
#include "utils/File.h"
#include "utils/NumberUtils.h"
#include "utils/String.h"
#include "utils/StringArray.h"

namespace {

using tolvek::String;

// The source array is changed after StrCreate, so an object that only kept the pointer would show
// "xbc". A null source gives a real but empty object, which leaves a null result free to mean
// failure.
TEST(CStringTest, HoldsACopy) {
    char source[] = "abc";
    CString* str = StrCreate(source);
    ASSERT_NE(str, nullptr);
    source[0] = 'x';
    EXPECT_STREQ(StrC(str), "abc");
    EXPECT_EQ(StrLength(str), 3u);
    StrFree(str);

    CString* empty = StrCreate(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(StrC(empty), "");
    EXPECT_EQ(StrLength(empty), 0u);
    StrFree(empty);
    StrFree(nullptr);
}

TEST(CStringTest, InjectedFailureGivesNull) {
    ruxatest::TempRoot root;
    // The line in the fault file under the temporary root makes StrCreate return null.
    // createCString has to hand that null on, so its callers must check the result as well.
    ruxatest::writeFile(root.local(tolvek::sim::kFaultFile), "StrCreate -1\n");
    EXPECT_EQ(StrCreate("abc"), nullptr);
    EXPECT_EQ(String("abc").createCString(), nullptr);
}

TEST(StringTest, ConstructionAndAssignment) {
    EXPECT_STREQ(String().c_str(), "");
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).length(), 0u);
    CString* c = StrCreate("from object");
    EXPECT_EQ(String(c), "from object");
    StrFree(c);
    EXPECT_EQ(String(static_cast<const CString*>(nullptr)), "");

    String s("first");
    String copy(s);
    // The new text is longer than the old one, and the copy taken before must keep "first": the
    // two objects may not share a buffer that assignment changes.
    s = "second, longer than the first text";
    EXPECT_EQ(copy, "first");
    EXPECT_EQ(s.length(), 34u);
    copy = s;
    EXPECT_EQ(copy, s);
    String& same = copy;  // through a reference: clang refuses a plain self-assignment
    copy = same;
    EXPECT_EQ(copy, s);
    // The pointer lies inside the buffer of s, so assignment must not free or overwrite that
    // buffer before it has read the text. Skipping 8 characters drops "second, ".
    s = s.c_str() + 8;  // a tail of itself
    EXPECT_EQ(s, "longer than the first text");
    s = nullptr;
    EXPECT_EQ(s, "");
    EXPECT_TRUE(String("a") != String("ab"));
    EXPECT_FALSE(String("ab") == "a");
}

TEST(StringTest, Append) {
    String s;
    // The second argument limits how much is taken: 4 characters of " error, " are " err", and the
    // "x" then makes "errx".
    s.append("Set OD Interval").append(" error, ", 4).append(String("x"));
    EXPECT_EQ(s, "Set OD Interval errx");
    s += " y";
    s += String("z");
    // Appending null adds nothing, as the next check shows.
    s.append(nullptr);
    EXPECT_EQ(s, "Set OD Interval errx yz");
    s.append(s);  // its own text, across a reallocation
    EXPECT_EQ(s, "Set OD Interval errx yzSet OD Interval errx yz");
    String big;
    for (int i = 0; i < 1000; ++i) {
        big += "0123456789";
    }
    EXPECT_EQ(big.length(), 10000u);
    EXPECT_EQ(std::string(big.c_str()).substr(9990), "0123456789");
}

// findFirst gives a zero-based index, or a negative number when the character is absent. Callers
// should test the sign, as the exact value is not fixed here.
TEST(StringTest, FindFirstAndSubstring) {
    String s("1,mask_1.dat");
    EXPECT_EQ(s.findFirst(','), 1);
    EXPECT_EQ(s.findFirst('1'), 0);
    EXPECT_LT(s.findFirst('/'), 0);
    EXPECT_LT(String().findFirst(','), 0);

    struct Case {
        int32_t first;
        int32_t last;
        const char* expected;
    };
    // Both ends are inclusive: 0..0 is one character and 2..11 is the ten of "mask_1.dat". The
    // text has 12 characters, so a last of 100 is cut to 11 and a first of -3 is raised to 0. A
    // first beyond the last, or at 12 and later, gives an empty text.
    for (const Case& c : {Case{0, 0, "1"}, Case{2, 11, "mask_1.dat"}, Case{2, 100, "mask_1.dat"},
                          Case{-3, 0, "1"}, Case{5, 4, ""}, Case{12, 20, ""}, Case{0, -1, ""}}) {
        EXPECT_EQ(s.substring(c.first, c.last), c.expected) << c.first << ".." << c.last;
    }
    EXPECT_EQ(String().substring(0, 5), "");
}

TEST(StringTest, CreateCStringCopiesTheText) {
    String s("od");
    CString* c = s.createCString();
    ASSERT_NE(c, nullptr);
    s = "changed";
    EXPECT_STREQ(StrC(c), "od");
    StrFree(c);
    CString* empty = String().createCString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(StrLength(empty), 0u);
    StrFree(empty);
}

// push returns 0 for success and -1 for null, not the index of the new entry. Duplicates are kept
// as entries of their own, and find reports the lowest matching index, here 1 rather than 3.
TEST(StringArrayTest, PushGetFindRemove) {
    tolvek::StringArray array;
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(array.get(0), nullptr);
    char name[] = "a.dat";
    EXPECT_EQ(array.push(name), 0);
    name[0] = 'z';  // the array holds its own copy
    EXPECT_EQ(array.push("b.dat"), 0);
    EXPECT_EQ(array.push("c.dat"), 0);
    EXPECT_EQ(array.push("b.dat"), 0);
    EXPECT_EQ(array.push(nullptr), -1);
    EXPECT_EQ(array.size(), 4);
    EXPECT_STREQ(array.get(0), "a.dat");
    EXPECT_EQ(array.find("b.dat"), 1);
    EXPECT_EQ(array.find("B.dat"), -1);
    EXPECT_EQ(array.find("b.da"), -1);  // whole texts only
    EXPECT_EQ(array.find("b.dat2"), -1);
    EXPECT_EQ(array.find(nullptr), -1);
    EXPECT_EQ(array.get(4), nullptr);
    EXPECT_EQ(array.get(-1), nullptr);

    array.remove(1);  // later entries move up
    EXPECT_EQ(array.size(), 3);
    EXPECT_STREQ(array.get(1), "c.dat");
    // The second "b.dat" stood at 3 and has moved to 2, where find now reaches it because the
    // first is gone.
    EXPECT_EQ(array.find("b.dat"), 2);
    // With three entries, 3 is just past the end. Indexes out of range are ignored and leave the
    // size as it was.
    array.remove(3);
    array.remove(-1);
    EXPECT_EQ(array.size(), 3);
    array.remove(2);
    array.remove(0);
    EXPECT_EQ(array.size(), 1);
    EXPECT_STREQ(array.get(0), "c.dat");
}

TEST(StringArrayTest, GrowsAndFreesEverything) {
    tolvek::StringArray array;
    // Each number is stored at the index it names, so find("250") giving 250 also shows that
    // growing kept the order.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(array.push(std::to_string(i).c_str()), 0);
    }
    EXPECT_EQ(array.size(), 500);
    EXPECT_STREQ(array.get(499), "499");
    EXPECT_EQ(array.find("250"), 250);

    // The plain functions work on a caller's own struct, which must go through StringArrayAlloc
    // before the first push.
    StringArrayData raw;
    StringArrayAlloc(&raw);
    StringArrayPush(&raw, "x");
    StringArrayDealloc(&raw);
    EXPECT_EQ(StringArraySize(&raw), 0);
    StringArrayDealloc(&raw);  // twice is harmless
}

TEST(NumberUtilsTest, IsNumber) {
    // One optional sign and then decimal digits are accepted. 2147483648 is one more than a 32-bit
    // int holds, so a true result does not promise that the value fits one.
    for (const char* yes : {"0", "5", "007", "-1", "+12", "2147483648"}) {
        EXPECT_TRUE(tolvek::NumberUtils::isNumber(String(yes))) << yes;
    }
    for (const char* no : {"", "-", "+", "1a", "a1", " 1", "1 ", "1.0", "0x1", "--1"}) {
        EXPECT_FALSE(tolvek::NumberUtils::isNumber(String(no))) << '"' << no << '"';
    }
}

TEST(FileTest, GetPathLeaf) {
    struct Case {
        const char* path;
        const char* leaf;
    };
    // The leaf is what follows the last slash: all of the text when there is none, and nothing
    // when the slash ends the path.
    for (const Case& c : {Case{"/usr/local/mask_1.dat", "mask_1.dat"}, Case{"mask.dat", "mask.dat"},
                          Case{"/dir/", ""}, Case{"/", ""}, Case{"", ""}, Case{"a/b", "b"}}) {
        EXPECT_EQ(tolvek::File::getPathLeaf(String(c.path)), c.leaf) << c.path;
    }
}

// The mapping remembers where the root variable stands in the environment; every way a process
// changes its environment must still be seen on the next path.
TEST(CameraPathTest, FollowsEveryChangeOfTheRoot) {
    const char* saved = getenv("TOLVEK_ROOT");
    // The text is copied because the pointer from getenv may go stale once the environment
    // changes. hadRoot keeps an unset variable apart from an empty one for the restore at the end.
    const std::string old = saved != nullptr ? saved : "";
    const bool hadRoot = saved != nullptr;
    auto mapped = [](const char* path) {
        tolvek::LocalPath local(path);
        return std::string(local.c_str() != nullptr ? local.c_str() : "(null)");
    };

    // The slash ending the root and the one starting the path must join into a single one.
    // Relative paths are left unmapped.
    ASSERT_EQ(setenv("TOLVEK_ROOT", "/cam/a/", 1), 0);
    EXPECT_EQ(mapped("/etc/x"), "/cam/a/etc/x");
    EXPECT_EQ(mapped("rel/x"), "rel/x");
    ASSERT_EQ(setenv("TOLVEK_ROOT", "/cam/b", 1), 0);  // the same slot, a new entry
    EXPECT_EQ(mapped("/etc/x"), "/cam/b/etc/x");

    // Variables added after the root move the array; removing them shortens it again.
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(setenv(("RUXA_PATH_TEST_" + std::to_string(i)).c_str(), "v", 1), 0);
    }
    EXPECT_EQ(mapped("/etc/x"), "/cam/b/etc/x");
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(unsetenv(("RUXA_PATH_TEST_" + std::to_string(i)).c_str()), 0);
    }
    EXPECT_EQ(mapped("/etc/x"), "/cam/b/etc/x");

    // Removed, and then a shorter array whose old slot holds something else.
    ASSERT_EQ(unsetenv("TOLVEK_ROOT"), 0);
    EXPECT_EQ(mapped("/etc/x"), "/etc/x");
    ASSERT_EQ(setenv("RUXA_PATH_TEST_LAST", "v", 1), 0);
    ASSERT_EQ(setenv("TOLVEK_ROOT", "/cam/c", 1), 0);
    EXPECT_EQ(mapped("/etc/x"), "/cam/c/etc/x");
    ASSERT_EQ(unsetenv("RUXA_PATH_TEST_LAST"), 0);  // the root's entry moves down a slot
    EXPECT_EQ(mapped("/etc/x"), "/cam/c/etc/x");

    // A buffer given to putenv is the environment: a change in place is a change of the root.
    static char entry[] = "TOLVEK_ROOT=/cam/d";
    ASSERT_EQ(putenv(entry), 0);
    EXPECT_EQ(mapped("/etc/x"), "/cam/d/etc/x");
    // sizeof counts the closing zero, so minus 2 is the last visible character, and "/cam/d"
    // becomes "/cam/e" with no library call to notice it.
    entry[sizeof entry - 2] = 'e';
    EXPECT_EQ(mapped("/etc/x"), "/cam/e/etc/x");
    entry[0] = 'X';  // no longer the root variable at all
    EXPECT_EQ(mapped("/etc/x"), "/etc/x");
    // The name is put back so that unsetenv can find the entry and take the static buffer out of
    // the environment.
    entry[0] = 'T';
    ASSERT_EQ(unsetenv("TOLVEK_ROOT"), 0);

    if (hadRoot) {
        setenv("TOLVEK_ROOT", old.c_str(), 1);
    }
}

}  // namespace
