/* The base query of the parameter-memory map device. */
#ifndef TOLVEK_MAP_DEVICE_H
#define TOLVEK_MAP_DEVICE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Asks the open map device `fd` for the physical address at which its mapping starts: issues
 * the device's base query `request` (three 32-bit words, the first the address) and returns its
 * result, 0 on success, negative with errno set on failure. On the camera this is the device
 * request itself; a system without the driver answers for the device that stands in for it. */
int tolvek_map_device_base(int fd, unsigned long request, uint32_t words[3]);

#ifdef __cplusplus
}
#endif

#endif
