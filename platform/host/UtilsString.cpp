// Host stand-in of the utility library's owning text string.
#include <stdlib.h>
#include <string.h>

#include "utils/String.h"

namespace tolvek {

// mStr is null while the text is empty and nothing was ever reserved; c_str() then gives "".
// When memory runs out an operation leaves the text as it was: the library has no way to
// report it, and a truncated text is worse than an unchanged one.

String::String() : mStr(nullptr), mLength(0), mCapacity(0) {}

String::String(const char* text) : String() {
    append(text);
}

String::String(const CString* text) : String() {
    if (text != nullptr) {
        append(StrC(text), StrLength(text));
    }
}

String::String(const String& other) : String() {
    append(other.mStr, other.mLength);
}

String::~String() {
    free(mStr);
}

String& String::operator=(const char* text) {
    if (text != nullptr && mStr != nullptr && text >= mStr && text <= mStr + mLength) {
        // Assigning a part of ourselves: copy it out first.
        String copy(text);
        return *this = copy;
    }
    mLength = 0;
    if (mStr != nullptr) {
        mStr[0] = '\0';
    }
    return append(text);
}

String& String::operator=(const String& other) {
    if (this != &other) {
        mLength = 0;
        if (mStr != nullptr) {
            mStr[0] = '\0';
        }
        append(other.mStr, other.mLength);
    }
    return *this;
}

bool String::operator==(const String& other) const {
    return mLength == other.mLength && memcmp(c_str(), other.c_str(), mLength) == 0;
}

bool String::operator==(const char* text) const {
    if (text == nullptr) {
        text = "";
    }
    return strlen(text) == mLength && memcmp(c_str(), text, mLength) == 0;
}

String& String::append(const char* text) {
    return text != nullptr ? append(text, strlen(text)) : *this;
}

String& String::append(const char* text, size_t length) {
    if (text == nullptr || length == 0) {
        return *this;
    }
    size_t needed = mLength + length + 1;
    if (needed > mCapacity) {
        size_t capacity = mCapacity < 16 ? 16 : mCapacity;
        while (capacity < needed) {
            capacity *= 2;
        }
        // text may point into our own buffer, which realloc can move.
        size_t selfOffset = 0;
        bool fromSelf = mStr != nullptr && text >= mStr && text < mStr + mCapacity;
        if (fromSelf) {
            selfOffset = static_cast<size_t>(text - mStr);
        }
        char* grown = static_cast<char*>(realloc(mStr, capacity));
        if (grown == nullptr) {
            return *this;
        }
        mStr = grown;
        mCapacity = capacity;
        if (fromSelf) {
            text = mStr + selfOffset;
        }
    }
    if (mStr == nullptr) {
        return *this;  // cannot happen: the growth above made room
    }
    memmove(mStr + mLength, text, length);
    mLength += length;
    mStr[mLength] = '\0';
    return *this;
}

int32_t String::findFirst(char c) const {
    if (mStr == nullptr) {
        return -1;
    }
    const void* hit = memchr(mStr, c, mLength);
    return hit != nullptr ? static_cast<int32_t>(static_cast<const char*>(hit) - mStr) : -1;
}

String String::substring(int32_t first, int32_t last) const {
    String part;
    if (first < 0) {
        first = 0;
    }
    if (mLength == 0 || last < first || static_cast<size_t>(first) >= mLength) {
        return part;
    }
    size_t end = static_cast<size_t>(last);
    if (end >= mLength) {
        end = mLength - 1;
    }
    part.append(mStr + first, end - static_cast<size_t>(first) + 1);
    return part;
}

CString* String::createCString() const {
    return StrCreate(c_str());
}

}  // namespace tolvek
