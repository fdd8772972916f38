// An owned file descriptor, closed on every path. Shared, header-only, by the tools, the
// parameter library and the stand-ins; no C++ runtime, as C programs link the library.
#ifndef TOLVEK_UTIL_UNIQUE_FD_H
#define TOLVEK_UTIL_UNIQUE_FD_H

#include <unistd.h>

namespace tolvek {

// Owns a file descriptor: closed on every path.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : mFd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return mFd; }
    bool ok() const { return mFd >= 0; }
    void reset(int fd = -1) {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mFd = fd;
    }
    // Gives the descriptor up to the caller, who closes it.
    int release() {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    // Closes now and tells whether the close succeeded: a write may fail only there.
    bool close() {
        if (mFd < 0) {
            return true;
        }
        const int rc = ::close(mFd);
        mFd = -1;
        return rc == 0;
    }

  private:
    int mFd;
};

}  // namespace tolvek

#endif
