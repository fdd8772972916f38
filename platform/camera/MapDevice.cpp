// The map device on the camera: the driver answers the base query itself.
#include "MapDevice.h"

#include <sys/ioctl.h>

extern "C" int tolvek_map_device_base(int fd, unsigned long request, uint32_t words[3]) {
    return ioctl(fd, request, words);
}
