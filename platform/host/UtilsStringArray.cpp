// Host stand-in of the utility library's array of owned text copies.
#include <stdlib.h>
#include <string.h>

#include "utils/StringArray.h"

namespace {

// Both by-index functions go through this test. It bounds the index by mSize, not mCapability,
// because slots past mSize hold no live text: with mSize 3 and mCapability 8, index 2 passes and 3
// is refused.
bool validIndex(const StringArrayData* array, int32_t index) {
    return array != nullptr && index >= 0 && index < array->mSize;
}

}  // namespace

extern "C" void StringArrayAlloc(StringArrayData* array) {
    if (array != nullptr) {
        array->mSize = 0;
        array->mCapability = 0;
        array->mArray = nullptr;
    }
}

// Ends by resetting the record to empty, so a second call frees nothing and the array can be
// pushed to again.
extern "C" void StringArrayDealloc(StringArrayData* array) {
    if (array == nullptr) {
        return;
    }
    for (int32_t i = 0; i < array->mSize; ++i) {
        free(array->mArray[i]);
    }
    free(array->mArray);
    StringArrayAlloc(array);
}

extern "C" const char* StringArrayGet(const StringArrayData* array, int32_t index) {
    return validIndex(array, index) ? array->mArray[index] : nullptr;
}

extern "C" void StringArrayRemove(StringArrayData* array, int32_t index) {
    if (!validIndex(array, index)) {
        return;
    }
    free(array->mArray[index]);
    // Closes the gap and keeps the order: with 5 texts and index 1, three pointers move down. For
    // the last index the count is 0. The stale pointer left at the end lies beyond the reduced
    // mSize, so it is not freed twice.
    memmove(&array->mArray[index], &array->mArray[index + 1],
            static_cast<size_t>(array->mSize - index - 1) * sizeof(char*));
    --array->mSize;
}

extern "C" int32_t StringArraySize(const StringArrayData* array) {
    return array != nullptr ? array->mSize : 0;
}

extern "C" int32_t StringArrayFind(const StringArrayData* array, const char* text) {
    if (array == nullptr || text == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < array->mSize; ++i) {
        if (strcmp(array->mArray[i], text) == 0) {
            return i;
        }
    }
    return -1;
}

extern "C" int32_t StringArrayPush(StringArrayData* array, const char* text) {
    if (array == nullptr || text == nullptr) {
        return -1;
    }
    if (array->mSize == array->mCapability) {
        // Checked before doubling, since 2^30 * 2 would overflow int32_t.
        if (array->mCapability > INT32_MAX / 2) {
            return -1;
        }
        int32_t capability = array->mCapability < 8 ? 8 : array->mCapability * 2;
        // Held apart from mArray because a failed realloc leaves the old block allocated and still
        // owned by the array.
        void* grown = realloc(array->mArray, static_cast<size_t>(capability) * sizeof(char*));
        if (grown == nullptr) {
            return -1;
        }
        array->mArray = static_cast<char**>(grown);
        array->mCapability = capability;
    }
    // Copied before mSize changes, so a failure here leaves the same texts, at most with more
    // room.
    char* copy = strdup(text);
    if (copy == nullptr) {
        return -1;
    }
    array->mArray[array->mSize++] = copy;
    return 0;
}
