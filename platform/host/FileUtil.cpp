#include "FileUtil.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvek {
namespace sim {

void UniqueFd::reset(int fd) {
    if (mFd >= 0) {
        ::close(mFd);
    }
    mFd = fd;
}

bool UniqueFd::close() {
    if (mFd < 0) {
        return true;
    }
    int r = ::close(mFd);
    mFd = -1;
    return r == 0;
}

bool readWholeFile(const char* localPath, std::string* out) {
    UniqueFd fd(open(localPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return false;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        return false;  // errno tells why: an I/O error is not "not a file"
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    out->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        out->append(buf, static_cast<size_t>(n));
    }
}

namespace {

bool writeAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool replaceFile(const char* localPath, const std::string& data, mode_t mode) {
    std::string target(localPath);
    std::string dir = dirOf(target);
    std::string leaf = target.substr(dir.size());
    std::string tmpl = dir + "." + leaf + ".XXXXXX";
    int raw = mkstemp(&tmpl[0]);
    if (raw < 0) {
        return false;
    }
    UniqueFd fd(raw);
    bool ok = fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), data.data(), data.size()) &&
              fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && rename(tmpl.c_str(), localPath) == 0;
    if (!ok) {
        int saved = errno;
        unlink(tmpl.c_str());
        errno = saved;
        return false;
    }
    // Make the rename itself durable.
    UniqueFd dirFd(open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) {
        fsync(dirFd.get());
    }
    return true;
}

}  // namespace sim
}  // namespace tolvek
