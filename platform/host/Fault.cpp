#include "Fault.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CameraPath.h"
#include "FileUtil.h"
#include "Log.h"
#include "SimLayout.h"

namespace tolvek {
namespace sim {

namespace {

// Parses "0x.." hexadecimal or signed decimal into 32 bits; false on anything else.
bool parseCode(const char* text, int32_t* value) {
    char* end = nullptr;
    long long v = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        v = strtoll(text + 2, &end, 16);
        if (end == text + 2 || v > 0xFFFFFFFFLL) {
            return false;
        }
    } else {
        v = strtoll(text, &end, 10);
        if (end == text || v < INT32_MIN || v > 0xFFFFFFFFLL) {
            return false;
        }
    }
    if (*end != '\0') {
        return false;
    }
    *value = static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFFLL));
    return true;
}

// Does the entry's name "CALL[:SELECTOR[:KEY]]" cover this call?
bool covers(const char* name, const char* call, const char* selector, const char* key) {
    size_t callLen = strlen(call);
    if (strncmp(name, call, callLen) != 0) {
        return false;
    }
    const char* rest = name + callLen;
    if (*rest == '\0') {
        return true;
    }
    if (*rest != ':' || selector == nullptr) {
        return false;
    }
    ++rest;
    size_t selLen = strlen(selector);
    if (strncmp(rest, selector, selLen) != 0) {
        return false;
    }
    rest += selLen;
    if (*rest == '\0') {
        return true;
    }
    return *rest == ':' && key != nullptr && strcmp(rest + 1, key) == 0;
}

}  // namespace

bool injectedFailure(const char* call, const char* selector, const char* key, retval_t* code) {
    LocalPath path(kFaultFile);
    std::string text;
    if (path.c_str() == nullptr || !readWholeFile(path.c_str(), &text)) {
        return false;  // no failures injected
    }
    // One entry a line: NAME CODE [MW_ERRNO]
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) {
            eol = text.size();
        }
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        char name[256];
        char codeText[32];
        char mwText[32];
        int n = sscanf(line.c_str(), "%255s %31s %31s", name, codeText, mwText);
        int32_t value = 0;
        if (n < 2 || !covers(name, call, selector, key) || !parseCode(codeText, &value)) {
            continue;
        }
        int32_t mw = 0;
        if (n == 3 && parseCode(mwText, &mw)) {
            tolvek_mw_errno = mw;
        }
        *code = value;
        return true;
    }
    return false;
}

}  // namespace sim
}  // namespace tolvek
