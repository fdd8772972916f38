// SHA-256 as FIPS 180-4 defines it, over bytes held in memory (a mask file is at most 64 KiB).
#include "RuxacfgSha256.h"

#include <string.h>

namespace tolvek {

namespace {

// One constant for each of the 64 rounds, used by index in block(), so their order matters.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right; n must be 1 to 31, because a shift by 32 bits is undefined for n = 0.
uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

Sha256::Sha256()
    : mState{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      mBuffer{} {}

// Mixes exactly 64 bytes at p into mState. It leaves mLength and mBuffered alone; update() keeps
// those.
void Sha256::block(const uint8_t* p) {
    uint32_t w[64];
    for (size_t i = 0; i < 16; ++i) {
        // Bytes are joined big-endian whatever the processor's own order: 61 62 63 80 in hex
        // becomes 0x61626380. The casts come before the shifts so that a high byte does not run
        // into the sign bit of an int.
        w[i] = static_cast<uint32_t>(p[4 * i]) << 24 | static_cast<uint32_t>(p[4 * i + 1]) << 16 |
               static_cast<uint32_t>(p[4 * i + 2]) << 8 | static_cast<uint32_t>(p[4 * i + 3]);
    }
    for (size_t i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = mState[0], b = mState[1], c = mState[2], d = mState[3];
    uint32_t e = mState[4], f = mState[5], g = mState[6], h = mState[7];
    for (size_t i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move down from h to a, so that each takes its neighbour's value from
        // before this round.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The rounds' outcome is added to the earlier state, not put in its place, which chains each
    // block to those before it. The sums wrap at 32 bits.
    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
    mState[4] += e;
    mState[5] += f;
    mState[6] += g;
    mState[7] += h;
}

// Takes data in pieces of any size; the digest depends only on the bytes in sequence, not on how
// calls divide them.
void Sha256::update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    mLength += size;
    while (size > 0) {
        // Whole blocks are hashed straight from the caller's memory, but only with an empty
        // buffer, or bytes would be taken out of order.
        if (mBuffered == 0 && size >= 64) {
            block(p);
            p += 64;
            size -= 64;
            continue;
        }
        // Fills the buffer at most to its end: with 60 bytes held and 10 given, 4 complete the
        // block and the other 6 start the next.
        const size_t take = size < 64 - mBuffered ? size : 64 - mBuffered;
        memcpy(mBuffer + mBuffered, p, take);
        mBuffered += take;
        p += take;
        size -= take;
        if (mBuffered == 64) {
            block(mBuffer);
            mBuffered = 0;
        }
    }
}

std::string Sha256::hex() {
    // Taken before the padding goes through update(), which adds to mLength too.
    const uint64_t bits = mLength * 8;
    // A one bit, zeros up to 56 bytes of the last block, then the length in bits, big-endian.
    uint8_t tail[72] = {0x80};
    // The length needs the last 8 bytes of a block. With 3 bytes held, pad is 53 and 3 + 53 + 8 =
    // 64; with 56 held it no longer fits, so pad is 64 and the padding fills tail's 72 bytes,
    // ending in a second block.
    const size_t pad = mBuffered < 56 ? 56 - mBuffered : 120 - mBuffered;
    for (int i = 0; i < 8; ++i) {
        tail[pad + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    update(tail, pad + 8);
    static const char kDigits[] = "0123456789abcdef";
    std::string text(64, '0');
    for (size_t i = 0; i < 32; ++i) {
        // Takes each state word from its high byte down: i = 5 is mState[1] shifted by 16.
        const uint8_t byte = static_cast<uint8_t>(mState[i / 4] >> (24 - 8 * (i % 4)));
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0xf];
    }
    return text;
}

}  // namespace tolvek
