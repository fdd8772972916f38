// A fresh camera root with a zeroed parameter-memory image and an empty block-device folder,
// plus helpers to poke the image and to capture what a call prints.
#ifndef RUXA_TEST_SYSPARAM_PARAM_FIXTURE_H
#define RUXA_TEST_SYSPARAM_PARAM_FIXTURE_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "TempRoot.h"
#include "sl_prm_local.h"

namespace sysparamtest {

// Image offsets of the two areas.
constexpr size_t kCoreOffset = 0;
constexpr size_t kCamOffset = 0x1000;
constexpr size_t kImageSize = 0x9000;

class ParamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ruxatest::makeDirs(root.local("/sys/class/block/"));
        ruxatest::makeDirs(root.local("/var/lock/"));
        ruxatest::writeFile(image(), std::string(kImageSize, '\0'));
    }

    std::string image() const { return root.local("/dev/arm9_map_shared"); }
    std::string imageBytes() const { return ruxatest::readFile(image()); }

    void poke(size_t offset, const void* bytes, size_t length) {
        int fd = open(image().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, bytes, length, static_cast<off_t>(offset)),
                  static_cast<ssize_t>(length));
        close(fd);
    }
    void pokeByte(size_t offset, uint8_t value) { poke(offset, &value, 1); }
    void pokeWord(size_t offset, uint32_t value) { poke(offset, &value, sizeof value); }

    // Every byte of both areas different from its neighbours, so that a wrong offset or width
    // reads something else.
    void fillPattern() {
        std::string bytes(kImageSize, '\0');
        for (size_t i = 0; i < kImageSize; ++i) {
            bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
        }
        ruxatest::writeFile(image(), bytes);
    }

    ruxatest::TempRoot root;
};

// What a stretch of code writes on standard output or standard error.
class Capture {
  public:
    explicit Capture(int fd) : mFd(fd) {
        fflush(nullptr);
        mSaved = dup(fd);
        mFile = tmpfile();
        dup2(fileno(mFile), fd);
    }
    ~Capture() { restore(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string text() {
        restore();
        return mText;
    }

  private:
    void restore() {
        if (mFile == nullptr) {
            return;
        }
        fflush(nullptr);
        dup2(mSaved, mFd);
        close(mSaved);
        rewind(mFile);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, mFile)) > 0) {
            mText.append(buf, n);
        }
        fclose(mFile);
        mFile = nullptr;
    }

    int mFd;
    int mSaved = -1;
    FILE* mFile = nullptr;
    std::string mText;
};

inline std::string openErrorText() {
    return std::string("arm9_map_shared device file open error: ") + strerror(ENOENT) + "\n";
}

}  // namespace sysparamtest

#endif
