// Owning text string of the platform utility library.
#ifndef TOLVEK_UTILS_STRING_H
#define TOLVEK_UTILS_STRING_H

#include <stddef.h>
#include <stdint.h>

#include "CString.h"

namespace tolvek {

class String {
public:
    String();
    String(const char* text);  // NOLINT(google-explicit-constructor): null gives the empty text
    explicit String(const CString* text);
    String(const String& other);
    ~String();

    String& operator=(const char* text);
    String& operator=(const String& other);
    String& operator+=(const char* text) { return append(text); }
    String& operator+=(const String& other) { return append(other); }
    bool operator==(const String& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const String& other) const { return !(*this == other); }

    size_t length() const { return mLength; }
    const char* c_str() const { return mStr ? mStr : ""; }
    String& append(const char* text);
    String& append(const char* text, size_t length);
    String& append(const String& other) { return append(other.c_str(), other.length()); }
    // Index of the first c, or -1.
    int32_t findFirst(char c) const;
    // Characters first through last, the end clamped to the text.
    String substring(int32_t first, int32_t last) const;
    // A new CString that the caller frees with StrFree; null when it cannot be made.
    CString* createCString() const;

private:
    char* mStr;
    size_t mLength;
    size_t mCapacity;
};

}  // namespace tolvek

#endif
