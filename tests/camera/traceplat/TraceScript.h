// What the traced platform answers (read from the script) and the trace it writes.
#ifndef TRACEPLAT_TRACE_SCRIPT_H
#define TRACEPLAT_TRACE_SCRIPT_H

#include <stddef.h>
#include <stdint.h>

#include "CString.h"
#include "ImagingControl.h"
#include "RetVal.h"
#include "RuxaTypes.h"

// Nothing of the test machinery is exported: the library offers the contract's calls only.
#pragma GCC visibility push(hidden)

namespace traceplat {

// One value of a preference store.
struct PrefEntry {
    int32_t id;
    char* key;
    char* value;
};

// The simulated camera as the script sets it up; the engine's live records and the stores
// change as the calls come in, for this process only.
struct Script {
    bool sensorNone;
    SensorResolution sensor;
    bool running[4];  // by RuxaFunction
    retval_t closedAnswer;
    RuxaOdState od;
    RuxaFdState fd;
    RuxaTaState ta;
    RuxaDisState dis;
    uint32_t mapBase;
    PrefEntry* prefs;
    size_t prefCount;
    size_t prefCapacity;
};

// The live record of a function inside the script's state, or null outside OD..DIS.
void* liveRecord(Script& s, int32_t func);

// The script, read at the first call that needs it.
Script& script();

// True when the script makes `call` fail; *code then receives the answer and the middleware
// error number is stored when the script names one. `selector` is the function name or the
// store id the call acts on, or null when the call takes none.
bool injectedFailure(const char* call, const char* selector, retval_t* code);

// A copy of the first length characters of text, terminated; null when it cannot be made.
char* copyText(const char* text, size_t length);

// A decimal number with an optional sign at *p, advancing p; false when there is none or it
// leaves 32 signed bits.
bool readDecimal32(const char** p, int64_t* value);

// The name of an analytics function, or null outside OD..DIS.
const char* functionName(int32_t func);
// The enumerator name of a sensor resolution, or null.
const char* resolutionName(int32_t res);

// A growable text line; a failed allocation marks it broken and it is then not written.
class Line {
  public:
    Line() = default;
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& text(const char* text);
    Line& printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A C string in double quotes with ", \ and control characters escaped; null unquoted.
    Line& quoted(const char* text);
    // A command-line word: as it is unless empty or holding a space or control character.
    Line& word(const char* text);
    // " -> 0" or " -> 0x%08x".
    Line& code(retval_t code);
    // Every member of the record of `func` as name=value, addresses as the hash of their data.
    Line& fields(int32_t func, const void* record);

    const char* c_str() const { return mData ? mData : ""; }
    size_t length() const { return mLength; }
    bool ok() const { return !mBroken; }

  private:
    bool reserve(size_t more);

    char* mData = nullptr;
    size_t mLength = 0;
    size_t mCapacity = 0;
    bool mBroken = false;
};

// Replaces the text of a C string object; false when the copy cannot be made.
bool setCStringText(CString* str, const char* text);

// Appends the line, with a newline, to the trace file in one write.
void trace(Line& line);

// Size of the record of a function (0 outside OD..DIS), and its address fields set to null as
// the engine keeps them: it copies the data, never the caller's pointer.
size_t recordSize(int32_t func);
void clearAddresses(int32_t func, void* record);

// The value of a key of store `id`, or null when the store has no such key.
const char* findPref(int32_t id, const char* key);
// Stores a copy of the value; false when the copy cannot be made.
bool setPref(int32_t id, const char* key, const char* value);

}  // namespace traceplat

#pragma GCC visibility pop

#endif
