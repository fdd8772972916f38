// Parameter files: the input is a file handed to the loader and to every public operation that
// loads one. Each must accept exactly a "COPA" file of at least 128 + 768 bytes or a "CAPA" file
// of at least 128 + 32768 bytes whose header size names its area, refuse anything else as a
// wrong file, and carry the payload through unchanged (into the simulated parameter memory,
// too) whatever follows it. The kind is the header's code alone.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "sl_prm.h"
#include "sl_prm_local.h"

namespace {

constexpr char kFile[] = "/param.bin";
constexpr size_t kHeaderLen = sizeof(SYSL_PRM_HEADER);
constexpr uint32_t kImageSize =
    SYSL_PRM_CAMFW_PHYADR - SYSL_PRM_COREFW_PHYADR + SYSL_PRM_CAMFW_SIZE;

std::string gFilePath;
std::string gImagePath;

// The bytes of the simulated parameter memory at the area's place.
std::vector<uint8_t> imageBytes(uint32_t phyadr, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    int fd = open(gImagePath.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(pread(fd, bytes.data(), size, phyadr - SYSL_PRM_COREFW_PHYADR) ==
               static_cast<ssize_t>(size));
    close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFilePath = tolvek::fuzz::scratchPath(kFile);
    gImagePath = tolvek::fuzz::scratchPath(SYSL_PRM_MAP_DEVICE);
    tolvek::fuzz::scratchPath(SYSL_PRM_LOCK_FILE);  // the folder of the edits' lock
    std::vector<uint8_t> zeros(kImageSize);
    FUZZ_CHECK(tolvek::fuzz::writeFile(gImagePath, zeros.data(), zeros.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_CHECK(tolvek::fuzz::writeFile(gFilePath, data, size));
    const bool whole = size >= kHeaderLen;
    const bool isCore = whole && memcmp(data, "COPA", 4) == 0;
    const bool isCam = whole && memcmp(data, "CAPA", 4) == 0;
    const uint32_t area = isCore ? SYSL_PRM_COREFW_SIZE : isCam ? SYSL_PRM_CAMFW_SIZE : 0;
    const bool valid =
        area != 0 && tolvek::fuzz::le32(data + 84) == area && size >= kHeaderLen + area;
    const int wrong = SYSL_PRM_E_WRONGFILE;

    SYSL_PRM_HEADER header;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[SYSL_PRM_CAMFW_SIZE]);
    FUZZ_CHECK(nsp_load_from_file(kFile, &header, payload.get()) == (valid ? SYSL_PRM_OK : wrong));
    if (valid) {
        FUZZ_CHECK(memcmp(&header, data, kHeaderLen) == 0);
        FUZZ_CHECK(memcmp(payload.get(), data + kHeaderLen, area) == 0);
    }

    // The kind is the code of a whole header, whether the loaders take the file or not.
    FUZZ_CHECK(sc_sysl_prm_file_format(kFile) == (isCam ? 0 : isCore ? 1 : -1));

    const int coreOk = valid && isCore ? SYSL_PRM_OK : wrong;
    const int camOk = valid && isCam ? SYSL_PRM_OK : wrong;
    FUZZ_CHECK(sc_sysl_prm_show_corefw_file(kFile, "%s=%s\n") == coreOk);
    FUZZ_CHECK(sc_sysl_prm_show_camfw_file(kFile, "%s=%s\n") == camOk);

    // Edits that cannot apply: the file is loaded and checked, and never rewritten.
    const SYSL_PRM_RECORDPAIR readOnly = {SYSL_PRM_PID_VERSION, 0};
    const SYSL_PRM_RECORDPAIR notInCamera = {SYSL_PRM_PID_BOOTTYPE, 0};
    FUZZ_CHECK(sc_sysl_prm_edit_corefw_file(kFile, &readOnly, 1) ==
               (coreOk == SYSL_PRM_OK ? SYSL_PRM_E_READONLY : wrong));
    FUZZ_CHECK(sc_sysl_prm_edit_camfw_file(kFile, &notInCamera, 1) ==
               (camOk == SYSL_PRM_OK ? SYSL_PRM_E_NOTFOUND : wrong));

    FUZZ_CHECK(sc_sysl_prm_copy_corefw_from_file(kFile) == coreOk);
    if (coreOk == SYSL_PRM_OK) {
        FUZZ_CHECK(imageBytes(SYSL_PRM_COREFW_PHYADR, area) ==
                   std::vector<uint8_t>(data + kHeaderLen, data + kHeaderLen + area));
    }
    FUZZ_CHECK(sc_sysl_prm_copy_camfw_from_file(kFile) == camOk);
    if (camOk == SYSL_PRM_OK) {
        FUZZ_CHECK(imageBytes(SYSL_PRM_CAMFW_PHYADR, area) ==
                   std::vector<uint8_t>(data + kHeaderLen, data + kHeaderLen + area));
    }
    return 0;
}
