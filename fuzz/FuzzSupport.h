// Shared pieces of the fuzz targets: a private camera root for the files a target feeds to its
// reader, and the check that turns a broken property into a crash the fuzzer records.
#ifndef TOLVEK_FUZZ_SUPPORT_H
#define TOLVEK_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// A broken property is a finding like any memory error: say which, then abort.
#define FUZZ_CHECK(cond)                                          \
    do {                                                          \
        if (!(cond)) {                                            \
            tolvek::fuzz::checkFailed(__FILE__, __LINE__, #cond); \
        }                                                         \
    } while (0)

namespace tolvek {
namespace fuzz {

[[noreturn]] void checkFailed(const char* file, int line, const char* what);

// A fresh temporary directory that TOLVEK_ROOT names from now on, so that every camera path the
// code under test opens lands inside it; removed when the process exits normally.
const std::string& scratchRoot();

// Host path of a camera path inside the scratch root; its folders are made as needed.
std::string scratchPath(const char* cameraPath);

// Replaces the file's contents; false when it cannot be written.
bool writeFile(const std::string& hostPath, const uint8_t* data, size_t size);

// Little-endian 32-bit number at p.
uint32_t le32(const uint8_t* p);

}  // namespace fuzz
}  // namespace tolvek

#endif
