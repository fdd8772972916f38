// Host stand-in of the common API's text objects.
#include "CStringHost.h"

#include <stdlib.h>
#include <string.h>

#include "CString.h"
#include "Fault.h"

// Owns its text; both blocks come from malloc and StrFree releases them. The length is stored, so
// assignCString can put in text with zero bytes, which a reader of StrC would see cut at the
// first.
struct CString {
    char* text;  // always terminated; never null
    size_t length;
};

namespace {

// With length 0 text is not touched and may be null; the result is still a terminated, empty
// string.
char* copyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy != nullptr) {
        if (length > 0) {
            memcpy(copy, text, length);
        }
        copy[length] = '\0';
    }
    return copy;
}

}  // namespace

extern "C" CString* StrCreate(const char* text) {
    retval_t code = 0;
    if (tolvek::sim::injectedFailure("StrCreate", nullptr, nullptr, &code)) {
        return nullptr;
    }
    if (text == nullptr) {
        text = "";
    }
    CString* str = static_cast<CString*>(malloc(sizeof(CString)));
    if (str == nullptr) {
        return nullptr;
    }
    str->length = strlen(text);
    str->text = copyText(text, str->length);
    // A half-made object is released, so callers get a whole one or null.
    if (str->text == nullptr) {
        free(str);
        return nullptr;
    }
    return str;
}

extern "C" const char* StrC(const CString* str) {
    return str != nullptr ? str->text : "";
}

extern "C" size_t StrLength(const CString* str) {
    return str != nullptr ? str->length : 0;
}

extern "C" void StrFree(CString* str) {
    if (str != nullptr) {
        free(str->text);
        free(str);
    }
}

namespace tolvek {
namespace sim {

bool assignCString(CString* str, const char* text, size_t length) {
    if (str == nullptr) {
        return false;
    }
    // Copies before freeing, which keeps the old text on failure and lets text point into the
    // object's own.
    char* copy = copyText(text, length);
    if (copy == nullptr) {
        return false;
    }
    free(str->text);
    str->text = copy;
    str->length = length;
    return true;
}

}  // namespace sim
}  // namespace tolvek
