// The map device: physical memory shared with the camera firmware, reached through a device node
// that answers one base query and maps device offsets relative to that base.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraPath.h"
#include "sl_prm_local.h"

static_assert(SYSL_PRM_MAP_GET_BASE == static_cast<unsigned>(_IOR('p', 0, uint32_t[3])),
              "base query number");

int g_fdMap = -1;
uint32_t g_map_def_phyadr = 0;

namespace {

// A plain image file stands in for the device where there is no driver (the simulated camera):
// its offset 0 is the start of the parameter memory, and it must hold both areas, since a
// mapping past its end would fault on access instead of failing here.
constexpr uint32_t kImageBase = SYSL_PRM_COREFW_PHYADR;
constexpr off_t kImageMinSize = SYSL_PRM_CAMFW_PHYADR - kImageBase + SYSL_PRM_CAMFW_SIZE;

// The one place where the driver and the image file differ.
int queryBase(int fd, uint32_t words[3]) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size < kImageMinSize) {
            errno = EINVAL;
            return -1;
        }
        words[0] = kImageBase;
        words[1] = 0;
        words[2] = 0;
        return 0;
    }
    return ioctl(fd, SYSL_PRM_MAP_GET_BASE, words);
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
        perror("arm9_map_shared device file open error\n");
        return -14;
    }
    uint32_t words[3] = {0, 0, 0};
    int rc = queryBase(g_fdMap, words);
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
        perror("mmap");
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
