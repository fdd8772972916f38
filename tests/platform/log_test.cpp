// The platform log of the simulated platform.
#include "Log.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "SimLayout.h"
#include "TempRoot.h"

namespace {

using tolvek::sim::kLogFile;
using tolvek::sim::kStateDir;

// The state directory is made here because LogPrint does not create it: without it no log file
// appears.
class LogTest : public ::testing::Test {
  protected:
    LogTest() { ruxatest::makeDirs(root.local(kStateDir)); }
    std::string log() const { return ruxatest::readFile(root.local(kLogFile)); }
    ruxatest::TempRoot root;
};

TEST_F(LogTest, OneLineAnEntry) {
    LogPrint(5, "[RuxaAppMain][main][line 120]", "(MW errno: 0x%08x)\n", 0x80000001u);
    LogPrint(3, "tag", "no final newline %d", 7);
    EXPECT_EQ(log(),
              "5\t[RuxaAppMain][main][line 120]\t(MW errno: 0x80000001)\n"
              "3\ttag\tno final newline 7\n");
}

TEST_F(LogTest, InnerLineBreaksAndBackslashesAreEscaped) {
    // The text ends in two line breaks. The last one ends the entry, and the one before it is
    // content, so it shows up as a backslash and an n.
    LogPrint(1, "a\nb", "two\nlines\\here\n\n");
    EXPECT_EQ(log(), "1\ta\\nb\ttwo\\nlines\\\\here\\n\n");
}

TEST_F(LogTest, LongTextAndNullTagAreKept) {
    std::string text(5000, 'x');
    LogPrint(2, nullptr, "%s", text.c_str());
    EXPECT_EQ(log(), "2\t\t" + text + "\n");
}

TEST_F(LogTest, FailureIsSilentAndKeepsErrno) {
    // The newer root takes over from the fixture's, so LogPrint now looks in a root without the
    // directory.
    ruxatest::TempRoot bare;  // no state directory
    // A failed open would normally leave ENOENT, so EBADF shows whether the old value was put
    // back.
    errno = EBADF;
    EXPECT_LT(LogPrint(5, "t", "x"), 0);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(ruxatest::exists(bare.local(kLogFile)));
}

}  // namespace
