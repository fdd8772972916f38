// Growable array of owned text copies of the platform utility library.
#ifndef TOLVEK_UTILS_STRING_ARRAY_H
#define TOLVEK_UTILS_STRING_ARRAY_H

#include <stdint.h>

extern "C" {
// Holds a list of strings in a plain struct worked on by C-linkage functions, and wraps it in a
// class whose methods forward to them. The class ties StringArrayAlloc and StringArrayDealloc to
// its lifetime; direct users of the struct make both calls themselves.
struct StringArrayData {
    int32_t mSize;
    int32_t mCapability;
    char** mArray;
};
void StringArrayAlloc(StringArrayData* array);
void StringArrayDealloc(StringArrayData* array);
const char* StringArrayGet(const StringArrayData* array, int32_t index);
void StringArrayRemove(StringArrayData* array, int32_t index);
int32_t StringArraySize(const StringArrayData* array);
int32_t StringArrayFind(const StringArrayData* array, const char* text);
// 0 on success, -1 when the copy cannot be stored.
int32_t StringArrayPush(StringArrayData* array, const char* text);
}

namespace tolvek {

class StringArray {
public:
    // mData has no initialiser, so its fields may be indeterminate when StringArrayAlloc receives
    // them.
    StringArray() { StringArrayAlloc(&mData); }
    ~StringArray() { StringArrayDealloc(&mData); }
    // A memberwise copy would share mArray, and both destructors would pass the same pointer to
    // StringArrayDealloc.
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    const char* get(int32_t index) const { return StringArrayGet(&mData, index); }
    void remove(int32_t index) { StringArrayRemove(&mData, index); }
    int32_t size() const { return StringArraySize(&mData); }
    int32_t find(const char* text) const { return StringArrayFind(&mData, text); }
    // A failed push is reported only through the returned -1.
    int32_t push(const char* text) { return StringArrayPush(&mData, text); }

private:
    StringArrayData mData;
};

}  // namespace tolvek

#endif
