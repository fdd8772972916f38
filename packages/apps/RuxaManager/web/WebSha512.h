// SHA-512 (FIPS 180-4), for the password hashes the endpoint checks: the standard and C
// libraries of the camera's tool chain have none.
#ifndef TOLVEK_WEB_SHA512_H
#define TOLVEK_WEB_SHA512_H

#include <stddef.h>
#include <stdint.h>

namespace tolvek {

class WebSha512 {
  public:
    static constexpr size_t kDigestSize = 64;

    WebSha512();
    void update(const void* data, size_t size);
    // The digest of everything given; the object is spent afterwards.
    void finish(uint8_t digest[kDigestSize]);

  private:
    void block(const uint8_t* data);

    uint64_t mState[8];
    uint8_t mBuffer[128];
    size_t mBuffered = 0;
    uint64_t mLength = 0;  // bytes given; no input here comes near 2^61
};

}  // namespace tolvek

#endif
