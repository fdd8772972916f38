// The keyword and value parser against a reading of its own: the input is KEYWORD=VALUE (no
// "=": the whole input is the keyword and the value is empty). The target reads every input a
// second way, from the keyword table's rows and the number rules alone (digits walked by hand,
// names looked up in the rows, composite values split and their classes counted here), and the
// parser must accept exactly what that reading accepts, with the same id and value. The text of
// the last parse always stays inside its buffer.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "sl_prm.h"
#include "sl_prm_local.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}

// A whole unsigned 32-bit number: the empty text is 0; otherwise blanks, then a digit: "0x" and
// at least one hexadecimal digit, a leading "0" octal, else decimal, up to the end of the text.
bool readNumber(const std::string& text, uint32_t* value) {
    if (text.empty()) {
        *value = 0;
        return true;
    }
    size_t i = 0;
    while (i < text.size() && blank(text[i])) {
        ++i;
    }
    if (i == text.size() || text[i] < '0' || text[i] > '9') {
        return false;
    }
    unsigned base = 10;
    if (text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitValue(text[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (text[i] == '0') {
        base = 8;
    }
    uint64_t n = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= static_cast<int>(base)) {
            return false;
        }
        n = n * base + static_cast<unsigned>(d);
        if (n > 0xFFFFFFFFu) {
            return false;
        }
    }
    *value = static_cast<uint32_t>(n);
    return true;
}

// The first row of the id with this name; null for none (and for a numeric parameter).
const SYSL_PRM_REFERENCE* nameRow(SYSL_PRM_PID pid, const std::string& name) {
    for (const SYSL_PRM_REFERENCE& row : references) {
        if (row.pid == pid && row.name != nullptr && name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::vector<std::string> pieces(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            out.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Names joined by sep, their codes or-ed: at most one of each exclusive class.
bool readComposite(SYSL_PRM_PID pid, const std::string& text, uint32_t* value) {
    const bool ssp = pid == SYSL_PRM_PID_CAM_SSP;
    const std::vector<std::string> names = pieces(text, ssp ? '|' : '_');
    if (names.empty()) {
        return false;
    }
    int first = 0;
    int second = 0;
    uint32_t code = 0;
    for (const std::string& name : names) {
        const SYSL_PRM_REFERENCE* row = nameRow(pid, name);
        if (row == nullptr) {
            return false;
        }
        if (ssp) {
            first += name == "MSPIF" || name == "TISF" || name == "NMF";
        } else {
            first += name == "UNASSIGNED" || startsWith(name, "GPIO");
            second += startsWith(name, "BIT");
        }
        code |= row->value;
    }
    if (first > 1 || second > 1) {
        return false;
    }
    *value = code;
    return true;
}

bool composite(SYSL_PRM_PID pid) {
    return pid == SYSL_PRM_PID_CAM_SIOBUSY || pid == SYSL_PRM_PID_CAM_DAYNIGHT ||
           pid == SYSL_PRM_PID_VIDEO_TRIGGER || pid == SYSL_PRM_PID_CAM_SSP;
}

// The expected reading: the id of the keyword's first row and the value, or false.
bool expected(const std::string& key, const std::string& value, SYSL_PRM_PID* pid, uint32_t* code) {
    const SYSL_PRM_REFERENCE* keyRow = nullptr;
    for (const SYSL_PRM_REFERENCE& row : references) {
        if (key == row.keyword) {
            keyRow = &row;
            break;
        }
    }
    if (keyRow == nullptr) {
        return false;
    }
    *pid = keyRow->pid;
    if (readNumber(value, code)) {
        return true;
    }
    if (composite(*pid)) {
        return readComposite(*pid, value, code);
    }
    const SYSL_PRM_REFERENCE* row = nameRow(*pid, value);
    if (row == nullptr) {
        return false;
    }
    *code = row->value;
    return true;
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

    SYSL_PRM_PID wantPid = SYSL_PRM_PID_INVALID;
    uint32_t wantValue = 0;
    const bool accept = expected(key, value, &wantPid, &wantValue);

    std::vector<char> text = writable(value);
    SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_CAM_MODE, 0x5A5A5A5Au};
    const int rc = sc_sysl_prm_get_recordpair(key.c_str(), text.data(), &pair);
    FUZZ_CHECK(strnlen(sc_sysl_prm_last_error(), SYSL_PRM_LAST_ERROR_SIZE) <
               SYSL_PRM_LAST_ERROR_SIZE);
    FUZZ_CHECK((rc == SYSL_PRM_OK) == accept);
    if (rc != SYSL_PRM_OK) {
        FUZZ_CHECK(rc == SYSL_PRM_E_KEYWORD || rc == SYSL_PRM_E_EXCLUSIVE);
        FUZZ_CHECK(pair.pid == SYSL_PRM_PID_INVALID);
        return 0;
    }
    FUZZ_CHECK(pair.pid == wantPid && pair.value == wantValue);
    FUZZ_CHECK(strcmp(sc_sysl_prm_keystring(pair.pid), key.c_str()) == 0);
    FUZZ_CHECK(strlen(sc_sysl_prm_get_string(pair.pid, pair.value)) < 256);
    return 0;
}
