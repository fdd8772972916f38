// Host mapping of camera paths: everything lives under $TOLVEK_ROOT when it is set.
#include "CameraPath.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kRootVariable[] = "TOLVEK_ROOT=";
constexpr size_t kRootVariableLen = sizeof kRootVariable - 1;

// Where the root variable stood the last time this thread looked it up: a run maps dozens of
// paths, and a fresh search of the environment for each costs more than the mapping itself. The
// place is trusted only while the environment array is the same, the slot still holds the very
// same entry and that entry still names the variable; setenv, putenv and unsetenv all change one
// of those. The value is read through the entry every time, never copied.
struct RootSlot {
    char** environment;
    size_t index;
    const char* entry;
};
thread_local RootSlot tRootSlot = {nullptr, 0, nullptr};

// The entry of the root variable in the environment, or null when it is not set.
const char* findRootEntry() {
    char** env = environ;
    RootSlot& slot = tRootSlot;
    if (env != nullptr && env == slot.environment && slot.entry != nullptr) {
        // Walk up to the slot so that a shorter array is never read past its end.
        size_t i = 0;
        while (i < slot.index && env[i] != nullptr) {
            ++i;
        }
        if (i == slot.index && env[i] == slot.entry &&
            strncmp(slot.entry, kRootVariable, kRootVariableLen) == 0) {
            return slot.entry;
        }
    }
    slot = RootSlot{env, 0, nullptr};
    if (env == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; env[i] != nullptr; ++i) {
        if (strncmp(env[i], kRootVariable, kRootVariableLen) == 0) {
            slot.index = i;
            slot.entry = env[i];
            return env[i];
        }
    }
    return nullptr;
}

}  // namespace

extern "C" const char* tolvek_local_path(const char* path, char* buf, size_t size) {
    if (path == nullptr || buf == nullptr || size == 0) {
        return nullptr;
    }
    const char* entry = findRootEntry();
    const char* root = entry != nullptr ? entry + kRootVariableLen : nullptr;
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
