// The password hashes the endpoint takes: SHA-512 crypt ("$6$SALT$..." or
// "$6$rounds=N$SALT$...", as openssl passwd -6, mkpasswd -m sha-512 and busybox mkpasswd -m
// sha512 make them). The tool chain's C library has no crypt(3), so it is computed here.
#ifndef TOLVEK_WEB_PASSWORD_HASH_H
#define TOLVEK_WEB_PASSWORD_HASH_H

#include <string>

namespace tolvek {

// The hash of `password` with the salt and rounds that `setting` names ("$6$[rounds=N$]SALT",
// anything after the salt ignored); empty when `setting` is no SHA-512 crypt setting (another
// method, rounds outside 1000 to 999999999 or not written as digits).
std::string webSha512Crypt(const std::string& password, const std::string& setting);

enum class WebPasswordCheck { Match, Mismatch, Unsupported };

// Whether `password` is the one whose hash is `hash`, compared in a time that does not depend on
// where the two differ.
WebPasswordCheck webCheckPassword(const std::string& password, const std::string& hash);

}  // namespace tolvek

#endif
