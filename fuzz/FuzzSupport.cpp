/*
 * Gives the fuzz targets a temporary folder, file helpers that work under it, and a failure path
 * that ends in abort(). The first scratchRoot() call makes the folder, exports it as TOLVEK_ROOT
 * and registers its removal; later calls return the same gRoot. scratchPath() creates the parent
 * folders, so writeFile() can then create the file itself. abort() skips the atexit handlers, so a
 * broken property leaves the folder behind.
 */
#include "FuzzSupport.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Weak, so its address is null in a build without a sanitizer runtime; hence the test before the
// call.
extern "C" __attribute__((weak)) void __sanitizer_report_error_summary(const char* summary);

namespace tolvek {
namespace fuzz {

namespace {

std::string gRoot;

// Returns 0 even when remove() fails, because any other value would stop the walk with entries
// still left.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

void removeRoot() {
    if (!gRoot.empty()) {
        // FTW_DEPTH visits a folder after its contents, so it is empty when removed; FTW_PHYS
        // keeps the walk from following symbolic links out of the root.
        nftw(gRoot.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

}  // namespace

void checkFailed(const char* file, int line, const char* what) {
    char message[512];
    snprintf(message, sizeof message, "%s:%d: property broken: %s", file, line, what);
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    // The fuzzing engine closes the target's standard error; the sanitizers' report channel
    // stays open, so the finding says what broke there too.
    if (__sanitizer_report_error_summary != nullptr) {
        __sanitizer_report_error_summary(message);
    }
    abort();
}

const std::string& scratchRoot() {
    if (gRoot.empty()) {
        // Memory-backed when there is such a folder: every input is written to a file, and
        // truncating files on a disk costs more than the code under test.
        const char* tmp = getenv("TMPDIR");
        std::string pattern = (tmp != nullptr && tmp[0] != '\0')     ? tmp
                              : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm"
                                                                     : "/tmp";
        pattern += "/ruxa-fuzz-XXXXXX";
        // mkdtemp() writes the final name over the X's, so it needs the string's own writable
        // buffer.
        if (mkdtemp(&pattern[0]) == nullptr) {
            fprintf(stderr, "cannot make a scratch folder: %s\n", strerror(errno));
            abort();
        }
        gRoot = pattern;
        setenv("TOLVEK_ROOT", gRoot.c_str(), 1);
        atexit(removeRoot);
    }
    return gRoot;
}

std::string scratchPath(const char* cameraPath) {
    std::string path = scratchRoot();
    const char* p = cameraPath;
    while (*p == '/') {
        ++p;
    }
    // For "/a/b/c" this makes a, then a/b; the last piece stays a file name. A folder that already
    // exists just makes mkdir() fail, which is harmless.
    for (const char* slash = strchr(p, '/'); slash != nullptr; slash = strchr(slash + 1, '/')) {
        std::string dir = path + "/" + std::string(p, static_cast<size_t>(slash - p));
        mkdir(dir.c_str(), 0700);
    }
    return path + "/" + p;
}

bool writeFile(const std::string& hostPath, const uint8_t* data, size_t size) {
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == size;
}

uint32_t le32(const uint8_t* p) {
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24
    // would reach the sign bit. Bytes 00 03 00 00 give 768.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace fuzz
}  // namespace tolvek
