// The mask data file reader: the first input byte picks the kind asked for, the rest is the
// file. The type test and the header and data read must match an independent reading of the
// layout: a four-letter code at 0, areaSize at 84, the data area from 128, at most 872 bytes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "FuzzSupport.h"
#include "RuxaMaskData.h"

namespace {

constexpr const char* const kCodes[] = {"MADA", "VMSK", "VMSK", "VVMF", "VDED", "VWND"};

int gFd = -1;

struct LoadBuffer {
    uint8_t bytes[tolvek::MAX_MASKDATA_BUFF_LEN];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFd = memfd_create("mask", MFD_CLOEXEC);
    if (gFd < 0) {
        perror("memfd_create");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // Kinds 0..5 and two that are not kinds.
    const int32_t kind = static_cast<int32_t>(data[0] % 8) - 1;
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    FUZZ_CHECK(ftruncate(gFd, 0) == 0);
    FUZZ_CHECK(pwrite(gFd, file, length, 0) == static_cast<ssize_t>(length));

    const bool validKind = kind >= MADA && kind <= VWND;
    const bool expectedType = validKind && length >= 4 && memcmp(file, kCodes[kind], 4) == 0;
    FUZZ_CHECK(tolvek::maskFileHasTypeCode(gFd, static_cast<RuxaMaskType>(kind)) == expectedType);

    std::unique_ptr<LoadBuffer> buffer(new LoadBuffer);
    memset(buffer->bytes, 0xA5, sizeof buffer->bytes);
    uint32_t areaSize = 0xFFFFFFFFu;
    const retval_t rc = tolvek::readMaskFileData(gFd, buffer->bytes, &areaSize);
    const uint32_t declared = length >= tolvek::kMaskHeaderLen ? tolvek::fuzz::le32(file + 84) : 0;
    const bool expectedOk = length >= tolvek::kMaskHeaderLen &&
                            declared <= tolvek::kMaxMaskAreaSize &&
                            length >= tolvek::kMaskHeaderLen + declared;
    FUZZ_CHECK((rc == RV_OK) == expectedOk);
    if (expectedOk) {
        FUZZ_CHECK(areaSize == declared);
        FUZZ_CHECK(memcmp(buffer->bytes, file, tolvek::kMaskHeaderLen + areaSize) == 0);
    } else {
        FUZZ_CHECK(rc == RV_INVALID_VALUE);
        FUZZ_CHECK(areaSize == 0xFFFFFFFFu);
    }
    return 0;
}
