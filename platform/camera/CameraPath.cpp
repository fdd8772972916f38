// Camera paths on the camera itself: every path is used as it is.
#include "CameraPath.h"

#include <string.h>

extern "C" const char* tolvek_local_path(const char* path, char* buf, size_t size) {
    if (path == nullptr || buf == nullptr || size == 0) {
        return nullptr;
    }
    const size_t length = strlen(path);
    if (length + 1 > size) {
        return nullptr;
    }
    memcpy(buf, path, length + 1);
    return buf;
}
