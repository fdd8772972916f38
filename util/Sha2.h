// SHA-256 and SHA-512 as FIPS 180-4 defines them, over bytes held in memory: the digests of mask
// files that provisioning tools compare without a digest program on the camera, and the password
// hashes the endpoint checks. The standard and C libraries of the camera's tool chain have
// neither. One engine, two kinds: they differ in word size, rounds and constants alone.
#ifndef TOLVEK_UTIL_SHA2_H
#define TOLVEK_UTIL_SHA2_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

namespace tolvek {

namespace sha2_detail {

// Computes SHA-256 and SHA-512 digests from one template, with each kind struct supplying the word
// type, round count, rotation amounts and constants. Input given to update() collects in a
// block-sized buffer, and each time that fills, block() mixes it into eight state words. finish()
// sends the padding and the length through the same update() path, then writes the state out as
// bytes, which hex() turns into text. One object serves one message: construct it, call update()
// any number of times, then call finish() or hex() once. sha256Hex() does all of that for a single
// buffer.
struct Sha256Kind {
    using Word = uint32_t;
    static constexpr size_t kRounds = 64;
    // Rotations and shifts: the compression's a and e, then the schedule's two.
    static constexpr unsigned kBigA[3] = {2, 13, 22};
    static constexpr unsigned kBigE[3] = {6, 11, 25};
    // schedule() rotates by the first two amounts but shifts by the third, so that last term drops
    // bits instead of wrapping them; the order within the array matters.
    static constexpr unsigned kSmall0[3] = {7, 18, 3};
    static constexpr unsigned kSmall1[3] = {17, 19, 10};
    static constexpr Word kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    static constexpr Word kRound[kRounds] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
};

// Has the same member names as Sha256Kind, because Sha2 reaches them through its template
// parameter. kInit and kRound must be of type Word, and kRound needs one entry per round since
// block() indexes it by round number.
struct Sha512Kind {
    using Word = uint64_t;
    static constexpr size_t kRounds = 80;
    static constexpr unsigned kBigA[3] = {28, 34, 39};
    static constexpr unsigned kBigE[3] = {14, 18, 41};
    static constexpr unsigned kSmall0[3] = {1, 8, 7};
    static constexpr unsigned kSmall1[3] = {19, 61, 6};
    static constexpr Word kInit[8] = {
        0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
        0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
    static constexpr Word kRound[kRounds] = {
        0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
        0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
        0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
        0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
        0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
        0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
        0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
        0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
        0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
        0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
        0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
        0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
        0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
        0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
        0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
        0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
        0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
        0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
        0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
        0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};
};

}  // namespace sha2_detail

template <typename Kind>
class Sha2 {
  public:
    using Word = typename Kind::Word;
    static constexpr size_t kWordSize = sizeof(Word);
    // Sixteen words: 64 bytes for the 32-bit kind and 128 for the 64-bit kind. The digest is eight
    // words, so 32 or 64 bytes.
    static constexpr size_t kBlockSize = 16 * kWordSize;
    static constexpr size_t kDigestSize = 8 * kWordSize;

    Sha2() {
        for (size_t i = 0; i < 8; ++i) {
            mState[i] = Kind::kInit[i];
        }
    }

    // Splitting the input over several calls gives the same digest as one call, since bytes are
    // only ever taken in order through the buffer. With size 0 the loop is skipped and data is not
    // read.
    void update(const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        mLength += size;
        while (size > 0) {
            // Takes what fits in the rest of the block. For SHA-256 with 10 bytes buffered and 100
            // given, the first pass takes 54 and runs block(), and the second leaves 46 buffered.
            const size_t take = size < kBlockSize - mBuffered ? size : kBlockSize - mBuffered;
            memcpy(mBuffer + mBuffered, p, take);
            mBuffered += take;
            p += take;
            size -= take;
            if (mBuffered == kBlockSize) {
                block(mBuffer);
                // Emptying a full buffer at once keeps mBuffered below kBlockSize between passes,
                // so take is at least 1 and the loop ends.
                mBuffered = 0;
            }
        }
    }

    // The digest of everything given; the object is spent afterwards.
    void finish(uint8_t digest[kDigestSize]) {
        // Must be read before the padding goes in, because update() adds the padding bytes to
        // mLength as well.
        const uint64_t bits = mLength * 8;
        // A one bit, zeros up to the length field of two words, then the length in bits,
        // big-endian (its high half is zero: no input here comes near 2^61 bytes).
        const uint8_t one = 0x80;
        const uint8_t zero = 0;
        update(&one, 1);
        // Stops at 56 of 64 bytes, or 112 of 128. A 3-byte SHA-256 message gets 52 zeros after the
        // 0x80 byte. A 60-byte one has passed 56 by then, so 3 zeros complete that block and 56
        // more start another.
        while (mBuffered != kBlockSize - 2 * kWordSize) {
            update(&zero, 1);
        }
        // The loop below fills just the last eight bytes, which is the whole field for SHA-256;
        // for SHA-512 the first eight keep the zeros set here. A 3-byte message has 24 bits, so
        // its last byte is 0x18.
        uint8_t length[2 * kWordSize] = {};
        for (size_t i = 0; i < 8; ++i) {
            length[2 * kWordSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
        }
        // Fills the block exactly, so update() runs block() for the last time and mState is final
        // when the digest is read from it.
        update(length, sizeof length);
        for (size_t i = 0; i < 8; ++i) {
            for (size_t b = 0; b < kWordSize; ++b) {
                // Writes each word with its highest byte first, whatever the byte order of the
                // machine. The caller's array must have room for kDigestSize bytes.
                digest[i * kWordSize + b] =
                    static_cast<uint8_t>(mState[i] >> (8 * (kWordSize - 1 - b)));
            }
        }
    }

    // The digest as lower-case hex digits; the object is spent afterwards.
    std::string hex() {
        uint8_t digest[kDigestSize];
        finish(digest);
        static const char kDigits[] = "0123456789abcdef";
        std::string text(2 * kDigestSize, '0');
        for (size_t i = 0; i < kDigestSize; ++i) {
            // High half first: the byte 0x6a becomes "6a".
            text[2 * i] = kDigits[digest[i] >> 4];
            text[2 * i + 1] = kDigits[digest[i] & 0xf];
        }
        return text;
    }

  private:
    // n must lie strictly between 0 and the word's width, since a shift by the full width is
    // undefined; the amounts in both kinds do.
    static Word rotr(Word x, unsigned n) { return (x >> n) | (x << (8 * kWordSize - n)); }
    static Word sigma(Word x, const unsigned (&r)[3]) {
        return rotr(x, r[0]) ^ rotr(x, r[1]) ^ rotr(x, r[2]);
    }
    static Word schedule(Word x, const unsigned (&r)[3]) {
        return rotr(x, r[0]) ^ rotr(x, r[1]) ^ (x >> r[2]);
    }

    // Reads exactly kBlockSize bytes from p and updates mState; it leaves mBuffered and mLength to
    // the callers.
    void block(const uint8_t* p) {
        Word w[Kind::kRounds];
        for (size_t i = 0; i < 16; ++i) {
            w[i] = 0;
            for (size_t b = 0; b < kWordSize; ++b) {
                // Builds the word from its bytes, highest first, so the result does not depend on
                // the machine's byte order or on the alignment of p.
                w[i] = static_cast<Word>(w[i] << 8) | p[i * kWordSize + b];
            }
        }
        for (size_t i = 16; i < Kind::kRounds; ++i) {
            // Reaches back to earlier words only, so the array can be filled in one ascending
            // pass: w[16] comes from w[0], w[1], w[9] and w[14]. Sums wrap at the word size, as
            // unsigned arithmetic does and the algorithm requires.
            w[i] = w[i - 16] + schedule(w[i - 15], Kind::kSmall0) + w[i - 7] +
                   schedule(w[i - 2], Kind::kSmall1);
        }
        Word v[8];
        for (size_t i = 0; i < 8; ++i) {
            v[i] = mState[i];
        }
        for (size_t i = 0; i < Kind::kRounds; ++i) {
            // t1 and t2 both need the working words as they stood at the start of the round, so
            // they are computed before the shift below.
            const Word t1 = v[7] + sigma(v[4], Kind::kBigE) + ((v[4] & v[5]) ^ (~v[4] & v[6])) +
                            Kind::kRound[i] + w[i];
            const Word t2 =
                sigma(v[0], Kind::kBigA) + ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
            // Runs downwards so that each word is copied before it is overwritten; going upwards
            // would spread v[0] over all eight.
            for (size_t j = 7; j > 0; --j) {
                v[j] = v[j - 1];
            }
            // After the shift v[4] holds the old v[3], so this adds t1 to that word.
            v[4] += t1;
            v[0] = t1 + t2;
        }
        // Adds to the previous state instead of replacing it, which makes the result depend on
        // every block so far and on their order.
        for (size_t i = 0; i < 8; ++i) {
            mState[i] += v[i];
        }
    }

    Word mState[8];
    // Only the first mBuffered bytes are pending input. Older bytes may remain behind them, but
    // block() runs only once the whole buffer has been refilled.
    uint8_t mBuffer[kBlockSize] = {};
    size_t mBuffered = 0;
    uint64_t mLength = 0;  // bytes given
};

using Sha256 = Sha2<sha2_detail::Sha256Kind>;
using Sha512 = Sha2<sha2_detail::Sha512Kind>;

inline std::string sha256Hex(const void* data, size_t size) {
    Sha256 digest;
    digest.update(data, size);
    return digest.hex();
}

}  // namespace tolvek

#endif
