#include "WebPasswordHash.h"

#include <stdint.h>

#include <algorithm>

#include "Sha2.h"

namespace tolvek {

namespace {

constexpr size_t kDigest = Sha512::kDigestSize;
constexpr size_t kMaxSalt = 16;
constexpr uint64_t kDefaultRounds = 5000;
constexpr uint64_t kMinRounds = 1000;
constexpr uint64_t kMaxRounds = 999999999;

// `size` bytes of `digest`, repeated as often as a text of that length needs.
void addRepeated(Sha512& sha, const uint8_t* digest, size_t size) {
    for (; size >= kDigest; size -= kDigest) {
        sha.update(digest, kDigest);
    }
    sha.update(digest, size);
}

// crypt's own base64: "./0-9A-Za-z", the least significant six bits first.
void appendBase64(std::string& out, unsigned b2, unsigned b1, unsigned b0, int count) {
    static const char kAlphabet[] =
        "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned w = (b2 << 16) | (b1 << 8) | b0;
    for (int i = 0; i < count; ++i) {
        out += kAlphabet[w & 0x3f];
        w >>= 6;
    }
}

}  // namespace

std::string webSha512Crypt(const std::string& password, const std::string& setting) {
    const std::string method = "$6$";
    if (setting.compare(0, method.size(), method) != 0) {
        return std::string();
    }
    size_t at = method.size();
    uint64_t rounds = kDefaultRounds;
    bool roundsGiven = false;
    const std::string roundsKey = "rounds=";
    if (setting.compare(at, roundsKey.size(), roundsKey) == 0) {
        size_t digit = at + roundsKey.size();
        rounds = 0;
        const size_t first = digit;
        while (digit < setting.size() && setting[digit] >= '0' && setting[digit] <= '9' &&
               rounds <= kMaxRounds) {
            rounds = rounds * 10 + static_cast<uint64_t>(setting[digit++] - '0');
        }
        if (digit == first || digit == setting.size() || setting[digit] != '$' ||
            rounds < kMinRounds || rounds > kMaxRounds) {
            return std::string();
        }
        roundsGiven = true;
        at = digit + 1;
    }
    size_t saltEnd = setting.find('$', at);
    if (saltEnd == std::string::npos) {
        saltEnd = setting.size();
    }
    const std::string salt = setting.substr(at, std::min(saltEnd - at, kMaxSalt));
    const size_t n = password.size();

    uint8_t b[kDigest];
    {
        Sha512 sha;
        sha.update(password.data(), n);
        sha.update(salt.data(), salt.size());
        sha.update(password.data(), n);
        sha.finish(b);
    }
    uint8_t a[kDigest];
    {
        Sha512 sha;
        sha.update(password.data(), n);
        sha.update(salt.data(), salt.size());
        addRepeated(sha, b, n);
        for (size_t bits = n; bits > 0; bits >>= 1) {
            if ((bits & 1) != 0) {
                sha.update(b, kDigest);
            } else {
                sha.update(password.data(), n);
            }
        }
        sha.finish(a);
    }
    // The byte sequences that stand for the password and the salt in the rounds.
    uint8_t dp[kDigest];
    {
        Sha512 sha;
        for (size_t i = 0; i < n; ++i) {
            sha.update(password.data(), n);
        }
        sha.finish(dp);
    }
    std::string p;
    for (size_t i = 0; i < n; ++i) {
        p += static_cast<char>(dp[i % kDigest]);
    }
    uint8_t ds[kDigest];
    {
        Sha512 sha;
        for (unsigned i = 0; i < 16u + a[0]; ++i) {
            sha.update(salt.data(), salt.size());
        }
        sha.finish(ds);
    }
    const std::string s(reinterpret_cast<const char*>(ds), salt.size());
    for (uint64_t round = 0; round < rounds; ++round) {
        Sha512 sha;
        if ((round & 1) != 0) {
            sha.update(p.data(), p.size());
        } else {
            sha.update(a, kDigest);
        }
        if (round % 3 != 0) {
            sha.update(s.data(), s.size());
        }
        if (round % 7 != 0) {
            sha.update(p.data(), p.size());
        }
        if ((round & 1) != 0) {
            sha.update(a, kDigest);
        } else {
            sha.update(p.data(), p.size());
        }
        sha.finish(a);
    }

    std::string out = method;
    if (roundsGiven) {
        out += roundsKey + std::to_string(rounds) + "$";
    }
    out += salt + "$";
    // The digest's bytes in the method's order: groups of three, each rotated by its place.
    for (unsigned k = 0; k < 21; ++k) {
        const unsigned x = a[k], y = a[k + 21], z = a[k + 42];
        if (k % 3 == 0) {
            appendBase64(out, x, y, z, 4);
        } else if (k % 3 == 1) {
            appendBase64(out, y, z, x, 4);
        } else {
            appendBase64(out, z, x, y, 4);
        }
    }
    appendBase64(out, 0, 0, a[63], 2);
    return out;
}

WebPasswordCheck webCheckPassword(const std::string& password, const std::string& hash) {
    const std::string computed = webSha512Crypt(password, hash);
    if (computed.empty()) {
        return WebPasswordCheck::Unsupported;
    }
    unsigned char differ = computed.size() == hash.size() ? 0 : 1;
    const size_t size = std::min(computed.size(), hash.size());
    for (size_t i = 0; i < size; ++i) {
        differ |= static_cast<unsigned char>(computed[i] ^ hash[i]);
    }
    return differ == 0 ? WebPasswordCheck::Match : WebPasswordCheck::Mismatch;
}

}  // namespace tolvek
