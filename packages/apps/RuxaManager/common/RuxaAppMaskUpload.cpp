// A mask file brought from outside (a web page's upload): its name by the rule every front end
// takes, its bytes checked as a mask file of one kind, and never over a file chosen now.
#include <string.h>

#include "RuxaApp.h"
#include "RuxaMaskData.h"

namespace tolvek {

namespace {

constexpr const char* const kTypeCodes[] = {"MADA", "VMSK", "VVMF", "VDED", "VWND"};

uint32_t littleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const char* ruxaMaskTypeCodeOf(const void* data, size_t size) {
    if (data == nullptr || size < MAX_FOURCC_LEN - 1) {
        return nullptr;
    }
    for (const char* code : kTypeCodes) {
        if (memcmp(data, code, MAX_FOURCC_LEN - 1) == 0) {
            return code;
        }
    }
    return nullptr;
}

retval_t RuxaApp::checkRuxaMaskUpload(const std::string& name, const void* data, size_t size,
                                      RuxaMaskUploadFault& fault, bool& replaced) {
    fault = RuxaMaskUploadFault::None;
    replaced = false;
    const char* dot = strrchr(name.c_str(), '.');
    if (name.size() != strlen(name.c_str()) || !ruxaMaskNameValid(name.c_str()) || dot == nullptr ||
        strcasecmp(dot, RUXA_MASK_EXT_NAME) != 0) {
        fault = RuxaMaskUploadFault::Name;
        return RV_INVALID_PARAM;
    }
    // The engine takes a kind's header and data area whole: a file it could not load is refused
    // here, not when a function starts with it.
    const char* code = ruxaMaskTypeCodeOf(data, size);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const bool area = code != nullptr && strcmp(code, "MADA") != 0;
    if (code == nullptr || size > kRuxaMaxMaskUpload ||
        (area &&
         (size < kMaskHeaderLen || littleEndian32(bytes + kMaskAreaSizeOffset) > kMaxMaskAreaSize ||
          size < kMaskHeaderLen + littleEndian32(bytes + kMaskAreaSizeOffset)))) {
        fault = RuxaMaskUploadFault::Data;
        return RV_INVALID_VALUE;
    }
    // A file chosen now stays as it is: a function that starts would load other data than the
    // engine holds, and an undo could not give the old data back.
    const retval_t free = checkRuxaMaskFileFree(name.c_str());
    if (free == RV_INVALID_OBJECT) {
        fault = RuxaMaskUploadFault::InUse;
        return free;
    }
    if (free != RV_OK && free != RV_NOT_FOUND) {
        fault = RuxaMaskUploadFault::Choice;
        return free;
    }
    replaced = free == RV_OK;
    return RV_OK;
}

retval_t RuxaApp::uploadRuxaMaskFile(const std::string& name, const void* data, size_t size,
                                     RuxaMaskUploadFault& fault, bool& replaced) {
    // A dry run and the upload judge by the very same steps, so that a preview never promises
    // what the upload then refuses.
    const retval_t judged = checkRuxaMaskUpload(name, data, size, fault, replaced);
    if (fault != RuxaMaskUploadFault::None) {
        return judged;
    }
    const retval_t saved = saveRuxaMaskFile(name, data, static_cast<uint32_t>(size));
    if (saved != RV_OK) {
        fault = RuxaMaskUploadFault::Save;
    }
    return saved;
}

}  // namespace tolvek
