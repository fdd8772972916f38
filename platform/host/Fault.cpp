/*
 * Makes calls of the simulated platform fail on demand. injectedFailure reads the fault file anew
 * each time, goes through its lines from the top and lets the first one that covers the call and
 * has a readable, nonzero code decide the result. Nothing is cached between calls, so a change to
 * the file counts from the next call on. faultNameProblem checks an entry's name against the table
 * of calls and their selectors, and parseResultCode reads the codes both of fault entries and of
 * the answer for a closed function.
 */
#include "Fault.h"

#include <errno.h>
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
    // An entry that ends early is the broader one: "Preference_GetInt" covers each store and key,
    // "Preference_GetInt:6" each key of store 6. With selector "1", an entry for store 10 leaves
    // "0" in rest and does not match.
    if (*rest == '\0') {
        return true;
    }
    return *rest == ':' && key != nullptr && strcmp(rest + 1, key) == 0;
}

// injectedFailure does not consult this table, as covers compares names directly. A call missing
// here is refused by faultNameProblem and left out of the list faultableCalls returns.
const FaultableCall kCalls[] = {
    {"Ruxa_Boot", FaultSelector::kNone},
    {"Ruxa_Shutdown", FaultSelector::kNone},
    {"Ruxa_OpenDis", FaultSelector::kNone},
    {"Ruxa_CloseDis", FaultSelector::kNone},
    {"Ruxa_CreateInstance", FaultSelector::kNone},
    {"Ruxa_ReleaseInstance", FaultSelector::kNone},
    {"Ruxa_GetState", FaultSelector::kFunction},
    {"Ruxa_SetState", FaultSelector::kFunction},
    {"Ruxa_SetODFDCommonMask", FaultSelector::kNone},
    {"Ruxa_ClearODFDCommonMask", FaultSelector::kNone},
    {"ImagingControl_Create", FaultSelector::kNone},
    {"ImagingControl_GetSensorResolution", FaultSelector::kNone},
    {"Preference_Create", FaultSelector::kStore},
    {"Preference_GetString", FaultSelector::kStoreKey},
    {"Preference_GetInt", FaultSelector::kStoreKey},
    {"Preference_GetBool", FaultSelector::kStoreKey},
    {"Preference_SetString", FaultSelector::kStoreKey},
    {"Preference_SetInt", FaultSelector::kStoreKey},
    {"Preference_SetBool", FaultSelector::kStoreKey},
    {"Preference_Commit", FaultSelector::kStore},
    {"StrCreate", FaultSelector::kNone},
    {"ParseOption", FaultSelector::kNone},
};

// The analytics functions and preference stores, as selectors name them.
const char* const kFunctions[] = {"OD", "FD", "TA", "DIS"};
const char* const kStores[] = {"6", "7", "8", "9", "10"};

template <size_t N>
bool oneOf(const char* text, size_t len, const char* const (&names)[N]) {
    // Length and text must both match, because text need not end at len: a key may follow the
    // selector.
    for (const char* name : names) {
        if (strlen(name) == len && strncmp(text, name, len) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

const FaultableCall* faultableCalls(size_t* count) {
    *count = sizeof kCalls / sizeof kCalls[0];
    return kCalls;
}

const char* faultNameProblem(const char* name) {
    const char* colon = strchr(name, ':');
    // For "Preference_GetInt:6:volume" the call is the first 17 characters, the selector "6" and
    // the key "volume".
    const size_t callLen = colon != nullptr ? static_cast<size_t>(colon - name) : strlen(name);
    const FaultableCall* call = nullptr;
    for (const FaultableCall& c : kCalls) {
        if (strlen(c.name) == callLen && strncmp(name, c.name, callLen) == 0) {
            call = &c;
        }
    }
    if (call == nullptr) {
        return "no such call in the simulated platform (fail --list shows them)";
    }
    if (colon == nullptr) {
        return nullptr;
    }
    const char* selector = colon + 1;
    const char* keyColon = strchr(selector, ':');
    const size_t selLen =
        keyColon != nullptr ? static_cast<size_t>(keyColon - selector) : strlen(selector);
    switch (call->selector) {
        case FaultSelector::kNone:
            return "this call takes no selector";
        case FaultSelector::kFunction:
            if (keyColon != nullptr || !oneOf(selector, selLen, kFunctions)) {
                return "this call takes a function as selector: OD, FD, TA or DIS";
            }
            return nullptr;
        case FaultSelector::kStore:
            if (keyColon != nullptr || !oneOf(selector, selLen, kStores)) {
                return "this call takes a store id as selector: 6, 7, 8, 9 or 10";
            }
            return nullptr;
        case FaultSelector::kStoreKey:
            if (!oneOf(selector, selLen, kStores)) {
                return "this call takes a store id (6, 7, 8, 9 or 10), optionally :KEY";
            }
            // A blank, tab or newline in the key would cut the name short when injectedFailure
            // splits the line with sscanf.
            if (keyColon != nullptr &&
                (keyColon[1] == '\0' || strpbrk(keyColon + 1, "=: \t\n") != nullptr)) {
                return "bad key after the store id";
            }
            return nullptr;
    }
    return nullptr;
}

bool parseResultCode(const char* text, int32_t* value) {
    char* end = nullptr;
    long long v = 0;
    errno = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // strtoll accepts a sign or a blank of its own, so "0x-1" would pass without this check.
        if (text[2] == '-' || text[2] == '+' || text[2] == ' ') {
            return false;
        }
        v = strtoll(text + 2, &end, 16);
        if (end == text + 2 || v > 0xFFFFFFFFLL) {
            return false;
        }
    } else {
        v = strtoll(text, &end, 10);
        // Takes the signed and the unsigned form of 32 bits: -1, 4294967295 and 0xFFFFFFFF all end
        // up as -1 after the casts below.
        if (end == text || v < INT32_MIN || v > 0xFFFFFFFFLL) {
            return false;
        }
    }
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *value = static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFFLL));
    return true;
}

retval_t closedFunctionAnswer() {
    LocalPath path(kClosedAnswerFile);
    std::string text;
    if (path.c_str() == nullptr || !readWholeFile(path.c_str(), &text)) {
        return RV_NOT_INITIALIZED;
    }
    // parseResultCode allows nothing after the number, so a final newline has to go first.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    int32_t code = 0;
    if (!parseResultCode(text.c_str(), &code) || code == 0) {
        return RV_NOT_INITIALIZED;
    }
    return code;
}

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
        // The widths leave room for the terminator in each buffer. n counts the fields read, so
        // codeText is set only from 2 up and mwText only at 3; the tests below check n before they
        // use either.
        int n = sscanf(line.c_str(), "%255s %31s %31s", name, codeText, mwText);
        int32_t value = 0;
        if (n < 2 || !covers(name, call, selector, key) || !parseResultCode(codeText, &value) ||
            value == 0) {  // a failure that reports success would do nothing at all
            continue;
        }
        int32_t mw = 0;
        // Only a readable third field changes tolvek_mw_errno; otherwise it keeps its value and
        // the call fails all the same.
        if (n == 3 && parseResultCode(mwText, &mw)) {
            tolvek_mw_errno = mw;
        }
        *code = value;
        return true;
    }
    return false;
}

}  // namespace sim
}  // namespace tolvek
