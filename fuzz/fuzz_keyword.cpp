// The keyword and value parser: the input is KEYWORD=VALUE (no "=": the whole input is the
// keyword and the value is empty). An accepted pair must name the keyword's id and carry either
// the number the text spells or the codes of its value names; a refused one has no id; the text
// of the last parse always stays inside its buffer.
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "sl_prm.h"
#include "sl_prm_local.h"

namespace {

// Independent reading of a whole unsigned 32-bit number as the C conversion takes it, without a
// sign: leading blanks, then "0x" hexadecimal, leading "0" octal, else decimal; the empty text
// is 0.
bool wholeNumber(const char* text, uint32_t* value) {
    if (text[0] == '\0') {
        *value = 0;
        return true;
    }
    while (isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long long n = strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || n > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

bool composite(SYSL_PRM_PID pid) {
    return pid == SYSL_PRM_PID_CAM_SIOBUSY || pid == SYSL_PRM_PID_CAM_DAYNIGHT ||
           pid == SYSL_PRM_PID_VIDEO_TRIGGER || pid == SYSL_PRM_PID_CAM_SSP;
}

// A writable copy in a block of exactly its size, as the parser splits it in place.
std::vector<char> writable(const std::string& text) {
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t eq = input.find('=');
    // Texts stop at a NUL byte, as they would coming from a command line.
    const std::string key = input.substr(0, eq).c_str();
    const std::string value =
        eq == std::string::npos ? std::string() : input.substr(eq + 1).c_str();

    std::vector<char> text = writable(value);
    SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_CAM_MODE, 0x5A5A5A5Au};
    const int rc = sc_sysl_prm_get_recordpair(key.c_str(), text.data(), &pair);
    FUZZ_CHECK(strnlen(sc_sysl_prm_last_error(), SYSL_PRM_LAST_ERROR_SIZE) <
               SYSL_PRM_LAST_ERROR_SIZE);
    if (rc != SYSL_PRM_OK) {
        FUZZ_CHECK(rc == SYSL_PRM_E_KEYWORD || rc == SYSL_PRM_E_EXCLUSIVE);
        FUZZ_CHECK(pair.pid == SYSL_PRM_PID_INVALID);
        return 0;
    }
    FUZZ_CHECK(pair.pid >= 0 && pair.pid <= SYSL_PRM_PID_COREFW_END);
    FUZZ_CHECK(strcmp(sc_sysl_prm_keystring(pair.pid), key.c_str()) == 0);
    FUZZ_CHECK(strlen(sc_sysl_prm_get_string(pair.pid, pair.value)) < 256);

    uint32_t number = 0;
    if (wholeNumber(value.c_str(), &number)) {
        FUZZ_CHECK(pair.value == number);
    } else if (!composite(pair.pid)) {
        uint32_t code = 0;
        FUZZ_CHECK(sc_sysl_prm_valueid(pair.pid, value.c_str(), &code) == SYSL_PRM_OK);
        FUZZ_CHECK(pair.value == code);
        FUZZ_CHECK(sc_sysl_prm_valuestring(pair.pid, code)[0] != '\0');
    } else {
        // Value names of a port and bit, or of flags: the text form reads back the same.
        const std::string shown = sc_sysl_prm_get_string(pair.pid, pair.value);
        std::vector<char> again = writable(shown);
        SYSL_PRM_RECORDPAIR reread = {SYSL_PRM_PID_INVALID, 0};
        FUZZ_CHECK(sc_sysl_prm_get_recordpair(key.c_str(), again.data(), &reread) == SYSL_PRM_OK);
        FUZZ_CHECK(reread.pid == pair.pid && reread.value == pair.value);
    }
    return 0;
}
