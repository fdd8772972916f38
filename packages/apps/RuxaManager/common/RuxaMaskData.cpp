#include "RuxaMaskData.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "FullIo.h"

namespace tolvek {

namespace {

// Type code of each kind, by RuxaMaskType value. OD mask and OD detect share one code.
constexpr const char* const fourCCArray[] = {"MADA", "VMSK", "VMSK", "VVMF", "VDED", "VWND"};

}  // namespace

const char* ruxaMaskTypeCode(RuxaMaskType type) {
    return type >= MADA && type <= VWND ? fourCCArray[type] : "";
}

bool readMaskTypeCode(int fd, char (&code)[MAX_FOURCC_LEN]) {
    // The zeroed last byte, which the read never reaches, ends the string.
    memset(code, 0, sizeof code);
    return preadExactly(fd, code, MAX_FOURCC_LEN - 1, 0);
}

// The range test must come first, as it guards the array index.
bool maskTypeCodeIs(const char (&code)[MAX_FOURCC_LEN], RuxaMaskType type) {
    return type >= MADA && type <= VWND && strncmp(code, fourCCArray[type], MAX_FOURCC_LEN) == 0;
}

bool maskFileHasTypeCode(int fd, RuxaMaskType type) {
    if (type < MADA || type > VWND) {
        return false;
    }
    char code[MAX_FOURCC_LEN];
    return readMaskTypeCode(fd, code) && maskTypeCodeIs(code, type);
}

retval_t readMaskFileData(int fd, uint8_t (&buffer)[MAX_MASKDATA_BUFF_LEN], uint32_t* areaSize) {
    if (!preadExactly(fd, buffer, kMaskHeaderLen, 0)) {
        return RV_INVALID_VALUE;
    }
    // Bytes 68 03 00 00 in hex give 0x368, or 872, the largest size accepted.
    const uint32_t size = static_cast<uint32_t>(buffer[kMaskAreaSizeOffset]) |
                          static_cast<uint32_t>(buffer[kMaskAreaSizeOffset + 1]) << 8 |
                          static_cast<uint32_t>(buffer[kMaskAreaSizeOffset + 2]) << 16 |
                          static_cast<uint32_t>(buffer[kMaskAreaSizeOffset + 3]) << 24;
    // Must precede the second read, which would otherwise run past the buffer.
    if (size > kMaxMaskAreaSize) {
        return RV_INVALID_VALUE;
    }
    if (!preadExactly(fd, buffer + kMaskHeaderLen, size, kMaskHeaderLen)) {
        return RV_INVALID_VALUE;
    }
    *areaSize = size;
    return RV_OK;
}

}  // namespace tolvek
