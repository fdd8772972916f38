// Host mapping of camera paths: everything lives under $TOLVEK_ROOT when it is set.
#include "CameraPath.h"

#include <stdlib.h>
#include <string.h>

extern "C" const char* tolvek_local_path(const char* path, char* buf, size_t size) {
    if (path == nullptr || buf == nullptr || size == 0) {
        return nullptr;
    }
    const char* root = getenv("TOLVEK_ROOT");
    size_t pathLen = strlen(path);
    size_t rootLen = 0;
    if (root != nullptr && root[0] != '\0' && path[0] == '/') {
        rootLen = strlen(root);
        while (rootLen > 1 && root[rootLen - 1] == '/') {
            --rootLen;  // "/tmp/cam/" and "/tmp/cam" name the same root
        }
    }
    if (rootLen + pathLen + 1 > size) {
        return nullptr;
    }
    if (rootLen > 0) {
        memcpy(buf, root, rootLen);
    }
    memcpy(buf + rootLen, path, pathLen + 1);
    return buf;
}
