// Reading of mask data files: the four-letter type code at the start, then the 128-byte header
// and the data area after it. The file's bytes come from outside the tool and are checked here.
#ifndef TOLVEK_RUXA_MASK_DATA_H
#define TOLVEK_RUXA_MASK_DATA_H

#include <stdint.h>

#include "RetVal.h"
#include "RuxaAppDefs.h"
#include "RuxaTypes.h"

namespace tolvek {

constexpr uint32_t kMaskHeaderLen = 128;
constexpr uint32_t kMaskAreaSizeOffset = 84;
constexpr uint32_t kMaxMaskAreaSize = MAX_MASKDATA_BUFF_LEN - kMaskHeaderLen;  // 872

// Load buffers for the mask files of one function (OD has three kinds, FD two), for a record
// handed to the engine: their data must live until the engine has copied it.
struct MaskDataBuffers {
    uint8_t area[3][MAX_MASKDATA_BUFF_LEN];
};

// The four-letter type code of a kind ("VMSK"; OD's mask and detect area share it); "" for a
// kind outside MADA..VWND.
const char* ruxaMaskTypeCode(RuxaMaskType type);
// True when the open file begins with the kind's four-letter code (case matters); false for a
// kind outside MADA..VWND or a file shorter than four bytes.
bool maskFileHasTypeCode(int fd, RuxaMaskType type);
// The two halves of that test, for a file judged against several kinds: the first four bytes of
// the open file into code (NUL-terminated; false for a shorter file), and whether a code read so
// is the kind's.
bool readMaskTypeCode(int fd, char (&code)[MAX_FOURCC_LEN]);
bool maskTypeCodeIs(const char (&code)[MAX_FOURCC_LEN], RuxaMaskType type);

// Reads the header of the open file into the start of buffer and the data area that follows it
// right after; *areaSize receives the area's length (the header's little-endian areaSize). A
// short header, an area above 872 bytes or a short area give RV_INVALID_VALUE.
retval_t readMaskFileData(int fd, uint8_t (&buffer)[MAX_MASKDATA_BUFF_LEN], uint32_t* areaSize);

}  // namespace tolvek

#endif
