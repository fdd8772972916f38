// The map device on a PC: an image file of the parameter memory stands in for the driver.
#include "MapDevice.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "SimLayout.h"

extern "C" int tolvek_map_device_base(int fd, unsigned long request, uint32_t words[3]) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        return ioctl(fd, request, words);  // a real driver
    }
    // The image's offset 0 is the start of the parameter memory, and it must hold both areas:
    // a mapping past its end would fault on access instead of failing here.
    if (st.st_size < static_cast<off_t>(tolvek::sim::kParamMemorySize)) {
        errno = EINVAL;
        return -1;
    }
    words[0] = tolvek::sim::kParamMemoryBase;
    words[1] = 0;
    words[2] = 0;
    return 0;
}
