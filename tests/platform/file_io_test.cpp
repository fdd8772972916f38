// Whole-file reads of the shared file helpers: only regular files are read, nothing blocks, a
// file that cannot be read is never mistaken for an absent one, and the size limit is exact.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "RegularFile.h"
#include "TempRoot.h"

namespace {

using ruxatest::TempRoot;
using ruxatest::writeFile;

TEST(ReadRegularFile, OnlyARegularFileIsReadAndEachRefusalSaysWhy) {
    TempRoot root;
    const std::string dir = root.local("/r/");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    writeFile(dir + "plain", "data");
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
    ASSERT_EQ(symlink("plain", (dir + "link").c_str()), 0);
    writeFile(dir + "secret", "data");
    ASSERT_EQ(chmod((dir + "secret").c_str(), 0), 0);
    const bool rootUser = geteuid() == 0;

    struct Case {
        const char* name;
        int flags;
        bool read;
        int error;
    } const cases[] = {
        {"plain", 0, true, 0},
        {"link", 0, true, 0},
        {"link", O_NOFOLLOW, false, ELOOP},
        {"missing", 0, false, ENOENT},
        {"fifo", 0, false, EINVAL},
        {"", 0, false, EINVAL},  // the folder itself
        {"secret", 0, rootUser, rootUser ? 0 : EACCES},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        errno = 0;
        const bool read = tolvek::readRegularFile((dir + c.name).c_str(), 1024, out, c.flags);
        EXPECT_EQ(read, c.read) << c.name;
        if (read) {
            EXPECT_EQ(out, "data") << c.name;
        } else {
            EXPECT_EQ(errno, c.error) << c.name;
        }
    }
}

TEST(ReadRegularFile, TheLimitIsTheLargestSizeRead) {
    TempRoot root;
    const std::string path = root.local("/big");
    writeFile(path, std::string(10000, 'x'));
    std::string out;
    EXPECT_TRUE(tolvek::readRegularFile(path.c_str(), 10000, out));
    EXPECT_EQ(out.size(), 10000u);
    errno = 0;
    EXPECT_FALSE(tolvek::readRegularFile(path.c_str(), 9999, out));
    EXPECT_EQ(errno, EFBIG);
}

}  // namespace
