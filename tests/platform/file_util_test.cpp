// The stand-ins' replace-by-rename writer: a reader or a crash sees the old file or the new one,
// and a new file is on disk before it replaces the old one.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "FileUtil.h"
#include "FsyncRecorder.h"
#include "TempRoot.h"

namespace {

using ruxatest::listDir;
using ruxatest::readFile;
using ruxatest::TempRoot;
using ruxatest::writeFile;

// root is declared before dir and target because members are initialised in that order: dir is
// built from root, and target from dir. Each test then starts with a target that holds "old" and a
// line break.
class ReplaceFileTest : public ::testing::Test {
  protected:
    ReplaceFileTest() : dir(root.local("/store/")), target(dir + "od.ini") {
        writeFile(target, "old\n");
    }

    TempRoot root;
    const std::string dir;
    const std::string target;
};

TEST_F(ReplaceFileTest, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    struct stat before;
    struct stat after;
    struct stat folder;
    // The old inode number has to be read before the call, because the rename puts a different
    // inode under the same name.
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    ruxatest::FsyncRecorder recorder(target);
    ASSERT_TRUE(tolvek::sim::replaceFile(target.c_str(), "new\n", 0640));
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    ASSERT_EQ(stat(dir.c_str(), &folder), 0);
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // The old inode is passed so that only a flush made while target still named the old file
    // counts.
    EXPECT_TRUE(recorder.flushed(after, before.st_ino)) << "new content not flushed before it "
                                                           "replaced the old file";
    EXPECT_TRUE(recorder.flushed(folder, after.st_ino)) << "folder not flushed after the rename";
}

TEST_F(ReplaceFileTest, FailedFlushKeepsTheOldFileAndLeavesNoTemporaryFile) {
    ruxatest::FsyncRecorder recorder;
    recorder.failFileFlushes();
    // With errno cleared first, EIO can only come from the call, so its clean-up must not
    // overwrite it.
    errno = 0;
    EXPECT_FALSE(tolvek::sim::replaceFile(target.c_str(), "new\n", 0644));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(readFile(target), "old\n");
    // Listing the whole folder finds a leftover temporary file whatever its name.
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"od.ini"});
}

}  // namespace
