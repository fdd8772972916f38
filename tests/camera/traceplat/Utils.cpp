// C string objects and the utility library: String, StringArray, NumberUtils, File. Not traced:
// they are plain helpers, not calls into the camera.
#include <stdlib.h>
#include <string.h>

#include "CString.h"
#include "TraceScript.h"
#include "utils/File.h"
#include "utils/NumberUtils.h"
#include "utils/String.h"
#include "utils/StringArray.h"

// Holds text in heap buffers behind two interfaces: C calls for single texts and lists of texts,
// and a C++ class built on the same copying helper. What goes in is copied, so callers keep their
// own buffers, while the getters lend out pointers into the stored text. A single text runs from
// StrCreate to StrFree, and a list must pass through StringArrayAlloc before any other list call
// reads its counters. In the class, the constructors start empty and fill through append, where
// buffers grow.
struct CString {
    char* text;
    size_t length;
};

// Copies before freeing, so text may point into the string being replaced, and a failed copy
// leaves the old text and length in place.
bool traceplat::setCStringText(CString* str, const char* text) {
    const size_t length = strlen(text);
    char* copy = traceplat::copyText(text, length);
    if (!copy) {
        return false;
    }
    free(str->text);
    str->text = copy;
    str->length = length;
    return true;
}

extern "C" {

CString* StrCreate(const char* text) {
    if (!text) {
        text = "";
    }
    CString* str = static_cast<CString*>(malloc(sizeof(CString)));
    if (!str) {
        return nullptr;
    }
    str->length = strlen(text);
    str->text = traceplat::copyText(text, str->length);
    if (!str->text) {
        free(str);
        return nullptr;
    }
    return str;
}

// The pointer is borrowed: it ends with StrFree or the next setCStringText on the same object. A
// null object reads as empty text.
const char* StrC(const CString* str) {
    return str ? str->text : "";
}

size_t StrLength(const CString* str) {
    return str ? str->length : 0;
}

void StrFree(CString* str) {
    if (str) {
        free(str->text);
        free(str);
    }
}

// ---- StringArray ----

void StringArrayAlloc(StringArrayData* array) {
    array->mSize = 0;
    array->mCapability = 0;
    array->mArray = nullptr;
}

void StringArrayDealloc(StringArrayData* array) {
    for (int32_t i = 0; i < array->mSize; ++i) {
        free(array->mArray[i]);
    }
    // The entries go first because their pointers live in this block. The reset that follows
    // leaves an empty list that can be filled or deallocated again.
    free(array->mArray);
    StringArrayAlloc(array);
}

const char* StringArrayGet(const StringArrayData* array, int32_t index) {
    return index >= 0 && index < array->mSize ? array->mArray[index] : nullptr;
}

void StringArrayRemove(StringArrayData* array, int32_t index) {
    if (index < 0 || index >= array->mSize) {
        return;
    }
    free(array->mArray[index]);
    // Closes the gap and keeps the order: removing index 1 of 5 entries moves 3 pointers, removing
    // the last one moves none.
    memmove(&array->mArray[index], &array->mArray[index + 1],
            static_cast<size_t>(array->mSize - index - 1) * sizeof(char*));
    --array->mSize;
}

int32_t StringArraySize(const StringArrayData* array) {
    return array->mSize;
}

// Gives the lowest matching index when a text is stored twice; a null text ends the loop at once
// and gives -1.
int32_t StringArrayFind(const StringArrayData* array, const char* text) {
    for (int32_t i = 0; text && i < array->mSize; ++i) {
        if (strcmp(array->mArray[i], text) == 0) {
            return i;
        }
    }
    return -1;
}

int32_t StringArrayPush(StringArrayData* array, const char* text) {
    if (!text || array->mSize == INT32_MAX) {
        return -1;
    }
    if (array->mSize == array->mCapability) {
        const int32_t capability = array->mCapability ? 2 * array->mCapability : 8;
        char** grown = static_cast<char**>(
            realloc(array->mArray, static_cast<size_t>(capability) * sizeof(char*)));
        if (!grown) {
            return -1;
        }
        // Stored before the text is copied, because realloc may already have released the old
        // block. If the copy then fails, the list is unchanged apart from spare room.
        array->mArray = grown;
        array->mCapability = capability;
    }
    char* copy = traceplat::copyText(text, strlen(text));
    if (!copy) {
        return -1;
    }
    array->mArray[array->mSize++] = copy;
    return 0;
}

}  // extern "C"

namespace tolvek {

// ---- String ----
// A failed allocation leaves the text as it was: the caller sees a shorter text, never a crash.

String::String() : mStr(nullptr), mLength(0), mCapacity(0) {}

String::String(const char* text) : String() {
    append(text);
}

String::String(const CString* text) : String() {
    append(StrC(text));
}

String::String(const String& other) : String() {
    append(other.c_str(), other.length());
}

String::~String() {
    free(mStr);
}

String& String::operator=(const char* text) {
    if (text == nullptr) {
        mLength = 0;
        if (mStr) {
            mStr[0] = '\0';
        }
        return *this;
    }
    // The text may be part of this string: copy it before the old one goes.
    const size_t size = strlen(text);
    char* copy = traceplat::copyText(text, size);
    if (copy) {
        free(mStr);
        mStr = copy;
        mLength = size;
        // Exact fit including the terminator: after assigning "abc" the capacity is 4, so
        // appending one more character needs 5 and grows the buffer to 8.
        mCapacity = size + 1;
    }
    return *this;
}

String& String::operator=(const String& other) {
    if (this != &other) {
        *this = other.c_str();
    }
    return *this;
}

bool String::operator==(const String& other) const {
    return mLength == other.mLength && memcmp(c_str(), other.c_str(), mLength) == 0;
}

bool String::operator==(const char* text) const {
    return strcmp(c_str(), text ? text : "") == 0;
}

String& String::append(const char* text) {
    return text ? append(text, strlen(text)) : *this;
}

String& String::append(const char* text, size_t length) {
    if (!text || length == 0) {
        return *this;
    }
    // The capacity counts the terminator. With 14 characters held in 16 bytes, adding 5 needs 20,
    // so the capacity doubles to 32.
    if (!mStr || mLength + length + 1 > mCapacity) {
        size_t capacity = mCapacity ? mCapacity : 16;
        while (capacity < mLength + length + 1) {
            capacity *= 2;
        }
        // Grown into a new buffer so that a text taken from this string stays readable.
        char* grown = static_cast<char*>(malloc(capacity));
        if (!grown) {
            return *this;
        }
        memcpy(grown, c_str(), mLength);
        memcpy(grown + mLength, text, length);
        free(mStr);
        mStr = grown;
        mCapacity = capacity;
    } else {
        memmove(mStr + mLength, text, length);
    }
    mLength += length;
    mStr[mLength] = '\0';
    return *this;
}

int32_t String::findFirst(char c) const {
    const char* at = static_cast<const char*>(memchr(c_str(), c, mLength));
    return at ? static_cast<int32_t>(at - c_str()) : -1;
}

// Both ends are inclusive and clipped to the text: 1 to 3 of "abcdef" is "bcd". For an empty text
// the upper end is at most -1, so the result is empty.
String String::substring(int32_t first, int32_t last) const {
    String part;
    const int64_t from = first < 0 ? 0 : first;
    const int64_t to =
        last >= static_cast<int64_t>(mLength) ? static_cast<int64_t>(mLength) - 1 : last;
    if (from <= to) {
        part.append(c_str() + from, static_cast<size_t>(to - from + 1));
    }
    return part;
}

CString* String::createCString() const {
    return StrCreate(c_str());
}

// ---- NumberUtils, File ----

bool NumberUtils::isNumber(const String& text) {
    const char* p = text.c_str();
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // A sign alone is refused, like empty text. Only the characters are checked, not the size, so
    // a digit string too long for any integer type still passes.
    if (*p == '\0') {
        return false;
    }
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

String File::getPathLeaf(const String& path) {
    // "/a/b.dat" gives "b.dat", a path without a slash comes back whole, and one ending in a slash
    // gives empty text.
    const char* slash = strrchr(path.c_str(), '/');
    return String(slash ? slash + 1 : path.c_str());
}

}  // namespace tolvek
