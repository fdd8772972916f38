// The map device: physical memory shared with the camera firmware, reached through a device node
// that answers one base query (asked through the platform) and maps device offsets relative to
// that base.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "CameraPath.h"
#include "MapDevice.h"
#include "sl_prm_local.h"

static_assert(SYSL_PRM_MAP_GET_BASE == static_cast<unsigned>(_IOR('p', 0, uint32_t[3])),
              "base query number");

int g_fdMap = -1;
uint32_t g_map_def_phyadr = 0;

namespace {

// The system's error printer, on one line: the text, ": ", the reason, a newline.
void printSystemError(const char* text) {
    const int err = errno;
    fprintf(stderr, "%s: %s\n", text, strerror(err));
    fflush(stderr);
    errno = err;
}

}  // namespace

extern "C" int sysparam_map_open(void) {
    tolvek::LocalPath device(SYSL_PRM_MAP_DEVICE);
    if (device.c_str() == nullptr) {
        errno = ENAMETOOLONG;
        g_fdMap = -1;
    } else {
        g_fdMap = open(device.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (g_fdMap < 0) {
        printSystemError("arm9_map_shared device file open error");
        return -14;
    }
    uint32_t words[3] = {0, 0, 0};
    int rc = tolvek_map_device_base(g_fdMap, SYSL_PRM_MAP_GET_BASE, words);
    if (rc < 0) {
        // Leave nothing open: a failed open is a failed open for the caller.
        close(g_fdMap);
        g_fdMap = -1;
        return rc;
    }
    g_map_def_phyadr = words[0];
    return rc;
}

extern "C" void* sysparam_map_mmap(uint32_t phyadr, size_t size) {
    void* map = MAP_FAILED;
    if (phyadr >= g_map_def_phyadr) {
        map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, g_fdMap,
                   static_cast<off_t>(phyadr - g_map_def_phyadr));
    } else {
        errno = EINVAL;
    }
    if (map == MAP_FAILED) {
        printSystemError("mmap");
        return nullptr;
    }
    return map;
}

extern "C" int sysparam_map_unmmap(void* map, size_t size) {
    return munmap(map, size);
}

extern "C" int sysparam_map_close(void) {
    int rc = close(g_fdMap);
    g_fdMap = -1;
    return rc;
}

extern "C" void sysparam_map_read(const void* map, void* dest, size_t offset, size_t length) {
    memcpy(dest, static_cast<const unsigned char*>(map) + offset, length);
}

extern "C" void sysparam_map_write(void* map, const void* src, size_t offset, size_t length) {
    memcpy(static_cast<unsigned char*>(map) + offset, src, length);
}
