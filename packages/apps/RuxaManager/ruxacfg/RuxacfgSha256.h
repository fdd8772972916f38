// SHA-256 of a file's bytes, so that a provisioning tool compares a camera's mask files with its
// own without any digest program on the camera.
#ifndef TOLVEK_RUXACFG_SHA256_H
#define TOLVEK_RUXACFG_SHA256_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace tolvek {

class Sha256 {
  public:
    Sha256();
    void update(const void* data, size_t size);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hex();

  private:
    void block(const uint8_t* p);

    uint32_t mState[8];
    uint8_t mBuffer[64];
    size_t mBuffered = 0;
    uint64_t mLength = 0;  // bytes taken so far
};

inline std::string sha256Hex(const void* data, size_t size) {
    Sha256 digest;
    digest.update(data, size);
    return digest.hex();
}

}  // namespace tolvek

#endif
