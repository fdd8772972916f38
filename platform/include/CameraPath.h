/* Where a camera path lives on the system the code runs on. Every camera path (settings,
 * templates, masks, firmware, devices) is opened through this mapping. */
#ifndef TOLVEK_CAMERA_PATH_H
#define TOLVEK_CAMERA_PATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the local path of `path` into buf and returns buf, or returns NULL when it does not
 * fit in size bytes. Relative paths are left as they are. */
const char* tolvek_local_path(const char* path, char* buf, size_t size);

#ifdef __cplusplus
}

#include <limits.h>

namespace tolvek {
// A camera path mapped to the local file system, held on the stack.
class LocalPath {
public:
    // cppcheck-suppress uninitMemberVar ; the mapping fills mBuf
    explicit LocalPath(const char* cameraPath)
        : mPath(cameraPath ? tolvek_local_path(cameraPath, mBuf, sizeof mBuf) : nullptr) {}
    LocalPath(const LocalPath&) = delete;
    LocalPath& operator=(const LocalPath&) = delete;
    // Null when the path was null or too long.
    const char* c_str() const { return mPath; }

private:
    char mBuf[PATH_MAX];
    const char* mPath;
};
}  // namespace tolvek
#endif

#endif
