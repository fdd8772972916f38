// The endpoint's own password check: SHA-512 and SHA-512 crypt against published vectors and
// the hashes the server tools make, and the hashes it must not take.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "WebPasswordHash.h"
#include "Sha2.h"

namespace {

std::string hex(const std::string& text) {
    tolvek::Sha512 sha;
    // In two pieces, so that a piece that ends inside a block is carried into the next.
    sha.update(text.data(), text.size() / 3);
    sha.update(text.data() + text.size() / 3, text.size() - text.size() / 3);
    uint8_t digest[tolvek::Sha512::kDigestSize];
    sha.finish(digest);
    std::string out;
    for (const uint8_t byte : digest) {
        char two[3];
        snprintf(two, sizeof two, "%02x", byte);
        out += two;
    }
    return out;
}

// FIPS 180-4's examples, and the lengths about the padding's bound (111 bytes still end in one
// block, 112 need another).
TEST(PasswordHash, Sha512Digests) {
    EXPECT_EQ(hex(""),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8"
              "318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(hex("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836b"
              "a3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
                  "klmnopqrlmnopqrsmnopqrstnopqrstu"),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331"
              "b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
    EXPECT_EQ(hex(std::string(111, 'a')),
              "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760b4beff48404df811b9"
              "53828274461673c68d04e297b0eb7b2b4d60fc6b566a2");
    EXPECT_EQ(hex(std::string(112, 'a')),
              "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32bd05f0f1ba33e568b88"
              "fd2d970929b719ecbb152f58f130a407c8830604b70ca");
}

// The method's own examples (default and given rounds, a salt cut at 16 characters), and what
// openssl passwd -6 and busybox mkpasswd -m sha512 made.
TEST(PasswordHash, Sha512CryptHashes) {
    const struct {
        const char* password;
        const char* hash;
    } cases[] = {
        {"Hello world!",
         "$6$saltstring$svn8UoSVapNtMuq1ukKS4tPQd8iKwSMHWjl/O817G3uBnIFNjnQJuesI68u4OTLiBFdcbYEdFCo"
         "EOfaS35inz1"},
        {"Hello world!",
         "$6$rounds=10000$saltstringsaltst$OW1/O6BYHV6BcXZu8QVeXbDWra3Oeqh0sbHbbMCVNSnCM/UrjmM0Dp8"
         "vOuZeHBy/YTBmSK6H9qs/y3RnOaw5v."},
        {"a very much longer text to encrypt.  This one even stretches over morethan one line.",
         "$6$rounds=1400$anotherlongsalts$POfYwTEok97VWcjxIiSOjiykti.o/pQs.wPvMxQ6Fm7I6IoYN3CmLs6"
         "6x9t0oSwbtEW7o7UmJEiDwGqd8p4ur1"},
        {"secret",
         "$6$saltsalt$TVLlQcbpFVof5W3Yz4DTP6gRstiNuHwwTt6GLc1E5n0U0aDehy0S5knV8wiOQSpT0Y77vwPZN.Pq"
         ".H91p5hVO1"},
        {"correct horse",
         "$6$Ruxa0Endpoint$PerMW50DcTXO4/.uz9I7gXh7u6Rsp4NEnDdc0prHvcAYfQlhc2R3YseR/jA6vF80kvd5FQP5"
         "dzp8h.XseFmm80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tolvek::webSha512Crypt(c.password, c.hash), c.hash) << c.password;
        EXPECT_EQ(tolvek::webCheckPassword(c.password, c.hash), tolvek::WebPasswordCheck::Match);
        EXPECT_EQ(tolvek::webCheckPassword(std::string(c.password) + " ", c.hash),
                  tolvek::WebPasswordCheck::Mismatch);
    }
    // The salt given longer than 16 characters is cut, as every maker of these hashes cuts it.
    EXPECT_EQ(tolvek::webSha512Crypt("Hello world!", "$6$rounds=10000$saltstringsaltstring"),
              cases[1].hash);
    const std::string good = cases[0].hash;
    EXPECT_EQ(tolvek::webCheckPassword("Hello world!", good.substr(0, good.size() - 1)),
              tolvek::WebPasswordCheck::Mismatch);
}

// Other methods, and rounds that are no number or out of the method's bounds, are never taken:
// no password matches them.
TEST(PasswordHash, OtherHashesAreNotTaken) {
    for (const char* hash :
         {"", "secret", "$1$saltsalt$qjXMvbEw8oaL.CzflDugX/",
          "$apr1$saltsalt$y4xYF2Ek3wjsZXJ5JrdkU1", "$5$saltsalt$x", "$6$rounds=999$salt$x",
          "$6$rounds=1000000000$salt$x", "$6$rounds=$salt$x", "$6$rounds=5000x$salt$x",
          "$6$rounds=99999999999999999999999$salt$x"}) {
        EXPECT_EQ(tolvek::webCheckPassword("secret", hash), tolvek::WebPasswordCheck::Unsupported)
            << hash;
    }
}

}  // namespace
