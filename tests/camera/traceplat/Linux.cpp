// Where camera paths live on the test machine, and the map device's base query.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "CameraPath.h"
#include "MapDevice.h"
#include "TraceScript.h"

extern "C" {

const char* tolvek_local_path(const char* path, char* buf, size_t size) {
    if (!path || !buf) {
        return nullptr;
    }
    const char* root = path[0] == '/' ? getenv("TRACEPLAT_ROOT") : nullptr;
    size_t rootLength = root ? strlen(root) : 0;
    // A root given with trailing slashes is the same root; "/" is no root at all.
    while (rootLength > 0 && root[rootLength - 1] == '/') {
        --rootLength;
    }
    const size_t pathLength = strlen(path);
    if (rootLength + pathLength >= size) {
        return nullptr;
    }
    // memmove: the caller may map a path in place.
    memmove(buf + rootLength, path, pathLength + 1);
    if (rootLength > 0) {
        memcpy(buf, root, rootLength);  // NOLINT(bugprone-not-null-terminated-result): a prefix
    }
    return buf;
}

int tolvek_map_device_base(int fd, unsigned long request, uint32_t words[3]) {
    const traceplat::Script& s = traceplat::script();
    int result = 0;
    int error = errno;
    struct stat info;
    retval_t code;
    if (!words) {
        result = -1;
        error = EINVAL;
    } else if (fstat(fd, &info) != 0) {
        result = -1;
        error = errno;
    } else if (traceplat::injectedFailure("tolvek_map_device_base", nullptr, &code)) {
        result = -1;
        error = EIO;
    } else {
        words[0] = s.mapBase;
        words[1] = 0;
        words[2] = 0;
    }
    traceplat::Line line;
    line.printf("tolvek_map_device_base 0x%08lx -> %d", request, result);
    if (result == 0) {
        line.printf(" 0x%08x", words[0]);
    }
    traceplat::trace(line);
    // Set last: writing the trace must not change what the caller reads.
    errno = error;
    return result;
}

}  // extern "C"
