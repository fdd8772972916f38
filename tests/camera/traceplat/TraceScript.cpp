// Settings, script and trace of the traced platform.
//
// TRACEPLAT_SCRIPT names a script read once, at the first call that needs it. One command a
// line; blank lines are ignored and a word starting with "#" starts a comment (except in the
// text of a "pref" line, which is taken whole). Numbers are decimal, negative decimal or 0x hex.
//   sensor RES_NAME | sensor none
//   running FUNC...                      (OD FD TA DIS; lines add up)
//   closed-answer CODE
//   live FUNC FIELD=VALUE...
//   pref ID KEY TEXT        (not 6 to 9: those stores are their setting files)
//   fail CALL[:SELECTOR] CODE [MW_ERRNO]
//   map-base ADDR
// A line that is not understood stops the process: a test whose script has a typo must not
// pass by testing something else.
//
// TRACEPLAT_TRACE names the file that gets one line per traced call, appended with one write so
// that the lines of several processes never mix.
#include "TraceScript.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "Log.h"

namespace traceplat {

namespace {

// How a member of a state record is printed and set.
enum class Kind { U32, U16, U8, Bool, Enum, Address };

// One row for each record member that the platform knows. Tracing, "live" lines and clearAddresses
// all walk these rows, so a member without a row is neither shown nor settable. The name serves
// both as the label in the trace and as the word a script writes.
struct Field {
    const char* name;
    size_t offset;
    Kind kind;
    size_t sizeOffset;  // Address: the member that holds the size of the data
};

// The member's own spelling becomes its script and trace name, so renaming a member changes both
// the scripts and the expected traces.
#define TP_FIELD(T, m, k) \
    { #m, offsetof(T, m), Kind::k, 0 }
#define TP_ADDR(T, m, size) \
    { #m, offsetof(T, m), Kind::Address, offsetof(T, size) }

// The order of the rows is the order of the fields in a trace line, so moving a row changes every
// trace of that record. Each address has a separate row for its size, because the size can be set
// from a script and the address cannot.
const Field kOdFields[] = {
    TP_FIELD(RuxaOdState, output, Enum),      TP_FIELD(RuxaOdState, res, Enum),
    TP_FIELD(RuxaOdState, interval, U32),     TP_FIELD(RuxaOdState, diffImgNum, U32),
    TP_FIELD(RuxaOdState, alarmTimes, U32),   TP_FIELD(RuxaOdState, scalingMode, U32),
    TP_FIELD(RuxaOdState, doMaxSizeX, U16),   TP_FIELD(RuxaOdState, doMaxSizeY, U16),
    TP_FIELD(RuxaOdState, doMinSizeX, U16),   TP_FIELD(RuxaOdState, doMinSizeY, U16),
    TP_FIELD(RuxaOdState, soMaxSizeX, U16),   TP_FIELD(RuxaOdState, soMaxSizeY, U16),
    TP_FIELD(RuxaOdState, soMinSizeX, U16),   TP_FIELD(RuxaOdState, soMinSizeY, U16),
    TP_FIELD(RuxaOdState, objMaxSizeX, U16),  TP_FIELD(RuxaOdState, objMaxSizeY, U16),
    TP_FIELD(RuxaOdState, objMinSizeX, U16),  TP_FIELD(RuxaOdState, objMinSizeY, U16),
    TP_FIELD(RuxaOdState, cropTopX, U16),     TP_FIELD(RuxaOdState, cropTopY, U16),
    TP_FIELD(RuxaOdState, cropSizeX, U16),    TP_FIELD(RuxaOdState, cropSizeY, U16),
    TP_FIELD(RuxaOdState, scaleSizeX, U16),   TP_FIELD(RuxaOdState, scaleSizeY, U16),
    TP_ADDR(RuxaOdState, vmfAddr, vmfSize),   TP_FIELD(RuxaOdState, vmfSize, U32),
    TP_ADDR(RuxaOdState, maskAddr, maskSize), TP_FIELD(RuxaOdState, maskSize, U32),
    TP_ADDR(RuxaOdState, detAddr, detSize),   TP_FIELD(RuxaOdState, detSize, U32),
};

const Field kFdFields[] = {
    TP_FIELD(RuxaFdState, verticalFlip, Bool),
    TP_FIELD(RuxaFdState, blindBandOn, Bool),
    TP_FIELD(RuxaFdState, alarmPartialDetection, Bool),
    TP_FIELD(RuxaFdState, numFaceUpperLimiter, U32),
    TP_FIELD(RuxaFdState, threshRatio, U8),
    TP_FIELD(RuxaFdState, angle, Enum),
    TP_FIELD(RuxaFdState, enableSizeRestrict, Bool),
    TP_FIELD(RuxaFdState, minSize, U32),
    TP_FIELD(RuxaFdState, maxSize, U32),
    TP_ADDR(RuxaFdState, deadBandAddr, deadBandSize),
    TP_FIELD(RuxaFdState, deadBandSize, U32),
    TP_ADDR(RuxaFdState, windAddr, windSize),
    TP_FIELD(RuxaFdState, windSize, U32),
};

const Field kTaFields[] = {
    TP_FIELD(RuxaTaState, alarmMethod, Enum), TP_FIELD(RuxaTaState, deFocusAlarmTime, U32),
    TP_FIELD(RuxaTaState, gcRegionSens, U32), TP_FIELD(RuxaTaState, gcAreaRate, U32),
    TP_FIELD(RuxaTaState, gcWaitTime, U32),   TP_FIELD(RuxaTaState, gcAlarmShape, U32),
    TP_FIELD(RuxaTaState, dfThresh, U32),     TP_FIELD(RuxaTaState, dfPixelRate, U32),
    TP_FIELD(RuxaTaState, dfAreaRate, U32),   TP_FIELD(RuxaTaState, dfRepeatTh, U32),
    TP_FIELD(RuxaTaState, dfAlarmShape, U32),
};

// The suppression flags are named as their own members, without the "suppress." of the record.
const Field kDisFields[] = {
    {"suppressLocalMotion", offsetof(RuxaDisState, suppress.suppressLocalMotion), Kind::Bool, 0},
    {"suppressIlluminanceChange", offsetof(RuxaDisState, suppress.suppressIlluminanceChange),
     Kind::Bool, 0},
    {"suppressPlainBackground", offsetof(RuxaDisState, suppress.suppressPlainBackground),
     Kind::Bool, 0},
    {"suppressSlowMotion", offsetof(RuxaDisState, suppress.suppressSlowMotion), Kind::Bool, 0},
    {"suppressFrameDifference", offsetof(RuxaDisState, suppress.suppressFrameDifference),
     Kind::Bool, 0},
};

#undef TP_FIELD
#undef TP_ADDR

// Joins the rows of one record type with the full size of the record, which recordSize hands out.
struct FieldTable {
    const Field* fields;
    size_t count;
    size_t recordSize;
};

// Indexed by function number, like kFunctionNames, so both must keep the same order: index 2 is TA
// in each.
const FieldTable kTables[] = {
    {kOdFields, sizeof kOdFields / sizeof kOdFields[0], sizeof(RuxaOdState)},
    {kFdFields, sizeof kFdFields / sizeof kFdFields[0], sizeof(RuxaFdState)},
    {kTaFields, sizeof kTaFields / sizeof kTaFields[0], sizeof(RuxaTaState)},
    {kDisFields, sizeof kDisFields / sizeof kDisFields[0], sizeof(RuxaDisState)},
};

const char* const kFunctionNames[] = {"OD", "FD", "TA", "DIS"};

// The position in the list is the numeric SensorResolution value: a "sensor" line casts the index
// to the enum and resolutionName indexes with it. A name in the wrong place would make the script
// select another resolution.
const char* const kResolutionNames[] = {
    "RES_VGA",  "RES_QUAD_VGA", "RES_SXGA", "RES_9VGA", "RES_QXGA", "RES_SVGA",
    "RES_720P", "RES_1080P",    "RES_NTSC", "RES_PAL",  "RES_5M",   "RES_6M",
};

// A null result means an unknown function number. The callers that take a number from outside test
// for it and then print, clear or measure nothing.
const FieldTable* tableOf(int32_t func) {
    return func >= 0 && func < 4 ? &kTables[func] : nullptr;
}

// The members are read and written through memcpy: the records come from the caller and the
// bytes of a bool may hold anything, which the trace then shows as it is.
uint32_t readNumber(const void* record, const Field& f) {
    const unsigned char* at = static_cast<const unsigned char*>(record) + f.offset;
    switch (f.kind) {
        case Kind::U16: {
            uint16_t v;
            memcpy(&v, at, sizeof v);
            return v;
        }
        case Kind::U8:
        // A bool is read as its raw byte, so a record that holds 7 there is traced as 7 and not as
        // 1.
        case Kind::Bool:
            return *at;
        // U32 and Enum are both four bytes. Line::fields handles addresses itself and does not
        // come here with them.
        default: {
            uint32_t v;
            memcpy(&v, at, sizeof v);
            return v;
        }
    }
}

// Narrows without a check; setLiveField has already matched the value against the range of the
// kind. A negative number arrives as its 32-bit pattern, so -1 is stored in a U32 member as
// 4294967295.
void writeNumber(void* record, const Field& f, uint32_t value) {
    unsigned char* at = static_cast<unsigned char*>(record) + f.offset;
    switch (f.kind) {
        case Kind::U16: {
            const uint16_t v = static_cast<uint16_t>(value);
            memcpy(at, &v, sizeof v);
            break;
        }
        case Kind::U8:
        case Kind::Bool:
            *at = static_cast<unsigned char>(value);
            break;
        default:
            memcpy(at, &value, sizeof value);
            break;
    }
}

// 32-bit FNV-1a: each byte is mixed in before the multiplication, which wraps modulo 2^32. A size
// of 0 reads no data and gives the start value 811c9dc5.
uint32_t fnv1a(const void* data, uint32_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t hash = 0x811c9dc5u;
    for (uint32_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x01000193u;
    }
    return hash;
}

// ---- The script ----

struct Fail {
    char* call;
    char* selector;  // null: every selector
    retval_t code;
    // Kept apart from mwErrno so that a script can ask for the number 0, which differs from
    // leaving tolvek_mw_errno alone.
    bool setsErrno;
    int32_t mwErrno;
};

Script gScript;
// Failures in script order. injectedFailure searches them from the end, so the order carries
// meaning.
Fail* gFails = nullptr;
size_t gFailCount = 0;

// Where the current script line came from, for the message that stops the process.
const char* gScriptPath = "";
// Raised before a line is run, so the first line is reported as 1.
int gScriptLine = 0;

// Callers depend on this not returning: setLiveField goes on to use the "=" it has just tested,
// and parseFunction has no value to give for an unknown name.
[[noreturn]] void scriptError(const char* what, const char* text) {
    fprintf(stderr, "traceplat: %s:%d: %s: %s\n", gScriptPath, gScriptLine, what, text);
    abort();
}

[[noreturn]] void outOfMemory() {
    fprintf(stderr, "traceplat: out of memory while reading the script %s\n", gScriptPath);
    abort();
}

// Decimal, negative decimal or 0x hex, the whole text.
bool parseNumber(const char* text, int64_t* value) {
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Refuses an empty text as well as a bare "-" or "0x". The sign is taken before the prefix, so
    // "-0x10" is -16.
    if (*text == '\0') {
        return false;
    }
    int64_t v = 0;
    for (; *text; ++text) {
        int digit;
        if (*text >= '0' && *text <= '9') {
            digit = *text - '0';
        } else if (base == 16 && *text >= 'a' && *text <= 'f') {
            digit = *text - 'a' + 10;
        } else if (base == 16 && *text >= 'A' && *text <= 'F') {
            digit = *text - 'A' + 10;
        } else {
            return false;
        }
        v = v * base + digit;
        // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // cannot overflow 64 bits however long the text is.
        if (v > 0xFFFFFFFFll) {
            return false;
        }
    }
    *value = negative ? -v : v;
    return true;
}

// A 32-bit value, signed or unsigned.
uint32_t parseWord(const char* text, const char* what) {
    int64_t v;
    // parseNumber bounds the magnitude at 0xFFFFFFFF, so only the lower end is left to test. Both
    // 4294967295 and -1 are accepted and give the same word, 0xFFFFFFFF.
    if (!parseNumber(text, &v) || v < INT32_MIN) {
        scriptError(what, text);
    }
    return static_cast<uint32_t>(v);
}

// Matches the upper-case names exactly. The result is within 0 to 3, so callers use it as an index
// without another check.
int32_t parseFunction(const char* text) {
    for (int32_t f = 0; f < 4; ++f) {
        if (strcmp(text, kFunctionNames[f]) == 0) {
            return f;
        }
    }
    scriptError("unknown function", text);
}

// Splits the line at blanks, in place; returns the number of words.
size_t splitWords(char* line, char** words, size_t max) {
    size_t count = 0;
    char* p = line;
    while (*p) {
        // Overwriting the blanks ends the word before them, so the words are pointers into the
        // line and last only as long as its buffer.
        while (*p == ' ' || *p == '\t') {
            *p++ = '\0';
        }
        // "#" is tested only where a word would begin: in "a #b" it starts a comment, in "a#b" it
        // belongs to the word.
        if (*p == '\0' || *p == '#') {
            *p = '\0';
            break;
        }
        if (count == max) {
            scriptError("too many words", words[0]);
        }
        words[count++] = p;
        while (*p && *p != ' ' && *p != '\t') {
            ++p;
        }
    }
    return count;
}

// Handles one assignment such as "interval=5". The function number must come from parseFunction,
// because the table pointer is used without a null test.
void setLiveField(int32_t func, const char* assignment) {
    const char* eq = strchr(assignment, '=');
    const FieldTable* table = tableOf(func);
    if (!eq) {
        scriptError("expected FIELD=VALUE", assignment);
    }
    const size_t nameLength = static_cast<size_t>(eq - assignment);
    for (size_t i = 0; i < table->count; ++i) {
        const Field& f = table->fields[i];
        // The lengths are compared as well, since strncmp alone would let a shortened name such as
        // "min" match "minSize".
        if (strlen(f.name) != nameLength || strncmp(f.name, assignment, nameLength) != 0) {
            continue;
        }
        int64_t v;
        if (!parseNumber(eq + 1, &v)) {
            scriptError("bad number", assignment);
        }
        bool fits = false;
        // A value that does not fit stops the script instead of being cut: 65536 in a U16 member
        // would otherwise become 0. U32 also takes negative numbers down to -2147483648 as bit
        // patterns, while Enum stays within the signed range.
        switch (f.kind) {
            case Kind::U32:
                fits = v >= INT32_MIN && v <= 0xFFFFFFFFll;
                break;
            case Kind::Enum:
                fits = v >= INT32_MIN && v <= INT32_MAX;
                break;
            case Kind::U16:
                fits = v >= 0 && v <= 0xFFFF;
                break;
            case Kind::U8:
                fits = v >= 0 && v <= 0xFF;
                break;
            case Kind::Bool:
                fits = v == 0 || v == 1;
                break;
            case Kind::Address:
                scriptError("the engine keeps no address; set the size only", assignment);
        }
        if (!fits) {
            scriptError("value out of range", assignment);
        }
        // Goes to gScript directly, because the script is still loading and script() must not be
        // entered again from here.
        writeNumber(liveRecord(gScript, func), f, static_cast<uint32_t>(v));
        return;
    }
    scriptError("unknown field", assignment);
}

// The selector a failable call takes: none, a function, or a store id.
enum class Selector { None, Function, Store };

// States which kind of selector a call passes to injectedFailure, so that a script line that could
// never match is refused when it is read.
struct FailableCall {
    const char* name;
    Selector selector;
};

// The names must equal the strings the calls pass to injectedFailure. A new call with a failure
// check needs a row here, or no script can make it fail.
const FailableCall kFailable[] = {
    {"Ruxa_Boot", Selector::None},
    {"Ruxa_Shutdown", Selector::None},
    {"Ruxa_OpenDis", Selector::None},
    {"Ruxa_CloseDis", Selector::None},
    {"Ruxa_CreateInstance", Selector::None},
    {"Ruxa_ReleaseInstance", Selector::None},
    {"Ruxa_GetState", Selector::Function},
    {"Ruxa_SetState", Selector::Function},
    {"Ruxa_SetODFDCommonMask", Selector::None},
    {"Ruxa_ClearODFDCommonMask", Selector::None},
    {"ImagingControl_Create", Selector::None},
    {"ImagingControl_GetSensorResolution", Selector::None},
    {"Preference_Create", Selector::Store},
    {"Preference_GetString", Selector::Store},
    {"Preference_GetInt", Selector::Store},
    {"Preference_GetBool", Selector::Store},
    {"Preference_SetString", Selector::Store},
    {"Preference_SetInt", Selector::Store},
    {"Preference_SetBool", Selector::Store},
    {"Preference_Commit", Selector::Store},
    {"tolvek_map_device_base", Selector::None},
};

void addFail(char** words, size_t count) {
    if (count < 3 || count > 4) {
        scriptError("expected fail CALL[:SELECTOR] CODE [MW_ERRNO]", words[0]);
    }
    char* call = words[1];
    // Cuts the word in two in place: "Preference_GetInt:0x0A" becomes the call "Preference_GetInt"
    // and the selector "0x0A", which is then rewritten as "10".
    char* selector = strchr(call, ':');
    if (selector) {
        *selector++ = '\0';
    }
    const FailableCall* known = nullptr;
    for (const FailableCall& c : kFailable) {
        if (strcmp(c.name, call) == 0) {
            known = &c;
        }
    }
    if (!known) {
        scriptError("call that cannot be failed", call);
    }
    // Declared outside the branch because selector may point into it until copyText has made the
    // lasting copy.
    char storeId[16];
    if (selector) {
        if (known->selector == Selector::None) {
            scriptError("call takes no selector", selector);
        } else if (known->selector == Selector::Function) {
            // Called for its check alone; the selector is kept as the name, which is what is
            // compared later.
            parseFunction(selector);
        } else {
            // Store ids are matched as decimal text, whatever form the script wrote.
            snprintf(storeId, sizeof storeId, "%d",
                     static_cast<int32_t>(parseWord(selector, "bad store id")));
            selector = storeId;
        }
    }
    Fail fail{};
    fail.code = static_cast<retval_t>(parseWord(words[2], "bad code"));
    // The platform's calls report RV_OK for success and some test only the code afterwards, so a
    // failure with 0 would look like a success.
    if (fail.code == 0) {
        scriptError("a failure needs a code other than 0", words[2]);
    }
    if (count == 4) {
        fail.setsErrno = true;
        fail.mwErrno = static_cast<int32_t>(parseWord(words[3], "bad middleware errno"));
    }
    fail.call = copyText(call, strlen(call));
    fail.selector = selector ? copyText(selector, strlen(selector)) : nullptr;
    // The array grows by one entry for each "fail" line. Its result is stored in gFails only after
    // the check below; any shortage of memory ends the process, so nothing is released.
    Fail* grown = static_cast<Fail*>(realloc(gFails, (gFailCount + 1) * sizeof(Fail)));
    if (!fail.call || (selector && !fail.selector) || !grown) {
        outOfMemory();
    }
    gFails = grown;
    gFails[gFailCount++] = fail;
}

// Cuts the line in place, and setPref copies the parts. In "pref 10 a.b  x # y" the key is "a.b"
// and the text is " x # y": one blank is dropped and the rest, "#" included, is kept.
void addPref(char* line) {
    // "pref ID KEY TEXT": the text is the rest of the line after one blank, kept whole.
    char* p = line + strlen("pref");
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    char* id = p;
    while (*p && *p != ' ' && *p != '\t') {
        ++p;
    }
    if (*p == '\0') {
        scriptError("expected pref ID KEY TEXT", line);
    }
    *p++ = '\0';
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    char* key = p;
    while (*p && *p != ' ' && *p != '\t') {
        ++p;
    }
    if (key == p) {
        scriptError("expected pref ID KEY TEXT", id);
    }
    // A key with nothing after it is valid and stores an empty text, which findPref tells apart
    // from an absent key.
    const char* value = "";
    if (*p) {
        *p++ = '\0';
        value = p;
    }
    const int32_t store = static_cast<int32_t>(parseWord(id, "bad store id"));
    // A value set here would be in the table before the setting file is read, and the two would
    // mix: keys missing from the file would keep the script's text.
    if (store >= 6 && store <= 9) {
        scriptError("stores 6 to 9 are their setting files: the scenario writes those", id);
    }
    if (!setPref(store, key, value)) {
        outOfMemory();
    }
}

void runLine(char* line) {
    size_t length = strlen(line);
    // Drops the carriage return of a script with CRLF line ends, which would otherwise become part
    // of the last word or of a preference text.
    if (length > 0 && line[length - 1] == '\r') {
        line[--length] = '\0';
    }
    const char* start = line + strspn(line, " \t");
    // Recognised before the line is split, because splitting would write terminators into the text
    // and cut it at "#". A blank must follow, so a longer word that begins with "pref" is not
    // taken for the command.
    if (strncmp(start, "pref", 4) == 0 && (start[4] == ' ' || start[4] == '\t')) {
        addPref(const_cast<char*>(start));
        return;
    }
    char* words[64];
    const size_t count = splitWords(line, words, sizeof words / sizeof words[0]);
    if (count == 0) {
        return;
    }
    const char* command = words[0];
    if (strcmp(command, "sensor") == 0 && count == 2) {
        if (strcmp(words[1], "none") == 0) {
            gScript.sensorNone = true;
            return;
        }
        // The index of the matching name becomes the enum value. A later "sensor" line replaces an
        // earlier one, and a resolution also cancels an earlier "none".
        for (int32_t r = 0; r < static_cast<int32_t>(sizeof kResolutionNames / sizeof(char*));
             ++r) {
            if (strcmp(words[1], kResolutionNames[r]) == 0) {
                gScript.sensorNone = false;
                gScript.sensor = static_cast<SensorResolution>(r);
                return;
            }
        }
        scriptError("unknown sensor resolution", words[1]);
    } else if (strcmp(command, "running") == 0) {
        for (size_t i = 1; i < count; ++i) {
            gScript.running[parseFunction(words[i])] = true;
        }
    } else if (strcmp(command, "closed-answer") == 0 && count == 2) {
        // The engine promises a non-zero answer for a closed function; 0 would fake a record.
        gScript.closedAnswer = static_cast<retval_t>(parseWord(words[1], "bad code"));
        if (gScript.closedAnswer == RV_OK) {
            scriptError("a closed function needs a code other than 0", words[1]);
        }
    } else if (strcmp(command, "live") == 0 && count >= 2) {
        const int32_t func = parseFunction(words[1]);
        // Assignments apply from left to right and the last one for a field wins. A line that
        // names just the function is accepted and changes nothing.
        for (size_t i = 2; i < count; ++i) {
            setLiveField(func, words[i]);
        }
    } else if (strcmp(command, "fail") == 0) {
        addFail(words, count);
    } else if (strcmp(command, "map-base") == 0 && count == 2) {
        gScript.mapBase = parseWord(words[1], "bad address");
    } else {
        // A known command with the wrong number of words ends here too, such as "sensor" without a
        // name.
        scriptError("unknown script line", command);
    }
}

// Sets the defaults first, so a process without a script gets a 1080p sensor, and a script needs
// to name only what differs. The result is true on every return; it exists to initialise the
// static in script().
bool loadScript() {
    gScript.sensor = RES_1080P;
    gScript.closedAnswer = RV_NOT_INITIALIZED;
    gScript.mapBase = 0x60000000u;
    const char* path = getenv("TRACEPLAT_SCRIPT");
    if (!path || !*path) {
        return true;
    }
    gScriptPath = path;
    FILE* file = fopen(path, "re");
    if (!file) {
        fprintf(stderr, "traceplat: cannot read the script %s: %s\n", path, strerror(errno));
        abort();
    }
    char* line = nullptr;
    size_t capacity = 0;
    // getline returns -1 both at the end of the file and on failure. errno is cleared so that an
    // older ENOMEM is not mistaken for a shortage of memory during this read.
    errno = 0;
    while (getline(&line, &capacity, file) >= 0) {
        ++gScriptLine;
        line[strcspn(line, "\n")] = '\0';
        runLine(line);
    }
    if (errno == ENOMEM) {
        outOfMemory();
    }
    free(line);
    fclose(file);
    return true;
}

// ---- The trace ----

int openTrace() {
    const char* path = getenv("TRACEPLAT_TRACE");
    if (!path || !*path) {
        // -1 stands for "no trace wanted": trace() then drops its lines and the platform otherwise
        // works as usual.
        return -1;
    }
    // O_APPEND moves each write to the current end of the file, so several processes can share one
    // trace without overwriting each other.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A trace that silently stays empty would let a test of "this call is not made" pass.
        fprintf(stderr, "traceplat: cannot open the trace %s: %s\n", path, strerror(errno));
        abort();
    }
    return fd;
}

// A short write stops the process instead of being continued, because a second write for the rest
// could land after another process's line.
void writeAll(int fd, const char* data, size_t length) {
    const ssize_t written = write(fd, data, length);
    if (written != static_cast<ssize_t>(length)) {
        fprintf(stderr, "traceplat: cannot write the trace: %s\n",
                written < 0 ? strerror(errno) : "short write");
        abort();
    }
}

}  // namespace

// ---- Shared state ----

Script& script() {
    // The initialiser of a local static runs once, at the first call, even with several threads.
    // Code that runs inside loadScript must use gScript, since entering script() again during this
    // initialisation is undefined.
    static const bool loaded = loadScript();
    (void)loaded;
    return gScript;
}

// Returns a pointer into s, so writing through it changes the live state itself. It takes the
// Script as a parameter, which lets it work while the script is loading.
void* liveRecord(Script& s, int32_t func) {
    switch (func) {
        case OD:
            return &s.od;
        case FD:
            return &s.fd;
        case TA:
            return &s.ta;
        case DIS:
            return &s.dis;
        default:
            return nullptr;
    }
}

// Tells whether a script line fails this call. Without a match *code is left as it was, which
// precheck and the imaging calls rely on. With a match it may also set tolvek_mw_errno.
bool injectedFailure(const char* call, const char* selector, retval_t* code) {
    // Makes sure the script is loaded: gFails is empty until then, and the first traced call may
    // be the one to fail.
    script();
    // The last matching line wins, so a later line can narrow or widen an earlier one.
    for (size_t i = gFailCount; i-- > 0;) {
        const Fail& f = gFails[i];
        if (strcmp(f.call, call) != 0) {
            continue;
        }
        // A line without a selector matches every use of the call. With "fail Preference_GetInt 5"
        // followed by "fail Preference_GetInt:10 7", store 10 gets 7 and the other stores get 5;
        // in the opposite order all of them get 5.
        if (f.selector && (!selector || strcmp(f.selector, selector) != 0)) {
            continue;
        }
        if (f.setsErrno) {
            tolvek_mw_errno = f.mwErrno;
        }
        *code = f.code;
        return true;
    }
    return false;
}

const char* functionName(int32_t func) {
    return func >= 0 && func < 4 ? kFunctionNames[func] : nullptr;
}

const char* resolutionName(int32_t res) {
    const int32_t count = static_cast<int32_t>(sizeof kResolutionNames / sizeof(char*));
    // Numbers outside the list give null, which Line::text does not accept, so a caller with an
    // unchecked number has to test the result.
    return res >= 0 && res < count ? kResolutionNames[res] : nullptr;
}

size_t recordSize(int32_t func) {
    const FieldTable* table = tableOf(func);
    return table ? table->recordSize : 0;
}

// Sets the address members to null and leaves their sizes as they are. The record must be a full
// one of the function's type; an unknown function changes nothing.
void clearAddresses(int32_t func, void* record) {
    const FieldTable* table = tableOf(func);
    for (size_t i = 0; table && i < table->count; ++i) {
        if (table->fields[i].kind == Kind::Address) {
            void* none = nullptr;
            memcpy(static_cast<unsigned char*>(record) + table->fields[i].offset, &none,
                   sizeof none);
        }
    }
}

// Copies exactly length bytes and adds the terminator, so the source need not end there. The
// caller owns the copy, and null means no memory.
char* copyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Reads a number at *p and moves *p behind it, so a caller can go on with what follows. On failure
// both *p and *value keep their values. Leading blanks are not skipped.
bool readDecimal32(const char** p, int64_t* value) {
    const char* s = *p;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') {
        ++s;
    }
    if (*s < '0' || *s > '9') {
        return false;
    }
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // The limit is one above INT32_MAX so that -2147483648 can be read; it also keeps v small
        // enough for the next digit. The check after the sign is applied then refuses a positive
        // 2147483648.
        if (v > 2147483648ll) {
            return false;
        }
    }
    v = negative ? -v : v;
    if (v > INT32_MAX) {
        return false;
    }
    *value = v;
    *p = s;
    return true;
}

// The text belongs to the table. It stays valid until setPref replaces the value of the same key,
// so a caller that needs it longer must copy it.
const char* findPref(int32_t id, const char* key) {
    const Script& s = script();
    for (size_t i = 0; i < s.prefCount; ++i) {
        if (s.prefs[i].id == id && strcmp(s.prefs[i].key, key) == 0) {
            return s.prefs[i].value;
        }
    }
    return nullptr;
}

// Replaces the value of an existing id and key or appends a new entry, so a pair occurs once in
// the table. When it returns false the table's contents are unchanged.
bool setPref(int32_t id, const char* key, const char* value) {
    // Called while the script loads too, so gScript is used without script().
    char* copy = copyText(value, strlen(value));
    if (!copy) {
        return false;
    }
    for (size_t i = 0; i < gScript.prefCount; ++i) {
        PrefEntry& e = gScript.prefs[i];
        if (e.id == id && strcmp(e.key, key) == 0) {
            // The new copy was made before this, so value may point at the very text that is freed
            // here.
            free(e.value);
            e.value = copy;
            return true;
        }
    }
    char* keyCopy = copyText(key, strlen(key));
    if (!keyCopy) {
        free(copy);
        return false;
    }
    if (gScript.prefCount == gScript.prefCapacity) {
        // Capacity runs 16, 32, 64 and so on. realloc may move the array, so no PrefEntry pointer
        // may be kept across a call that adds a key; the key and value texts themselves do not
        // move.
        const size_t capacity = gScript.prefCapacity ? 2 * gScript.prefCapacity : 16;
        PrefEntry* grown =
            static_cast<PrefEntry*>(realloc(gScript.prefs, capacity * sizeof(PrefEntry)));
        if (!grown) {
            free(copy);
            free(keyCopy);
            return false;
        }
        gScript.prefs = grown;
        gScript.prefCapacity = capacity;
    }
    gScript.prefs[gScript.prefCount++] = PrefEntry{id, keyCopy, copy};
    return true;
}

// ---- Line ----

Line::~Line() {
    free(mData);
}

// Makes room for more characters plus the terminator, doubling from 128: a length of 120 and 10
// more need 131 bytes, so the capacity becomes 256.
bool Line::reserve(size_t more) {
    if (mBroken) {
        return false;
    }
    if (mLength + more + 1 <= mCapacity) {
        return true;
    }
    size_t capacity = mCapacity ? mCapacity : 128;
    while (capacity < mLength + more + 1) {
        capacity *= 2;
    }
    char* grown = static_cast<char*>(realloc(mData, capacity));
    if (!grown) {
        // From here on every append to the line is skipped. Callers can therefore chain calls
        // without checks, and trace() reports the loss once at the end.
        mBroken = true;
        return false;
    }
    mData = grown;
    mCapacity = capacity;
    return true;
}

Line& Line::text(const char* text) {
    const size_t more = strlen(text);
    if (reserve(more)) {
        // Copies the terminator too, so the buffer is a complete string after each append, while
        // mLength does not count it. The text must not be null; quoted and word are the ones that
        // accept null.
        memcpy(mData + mLength, text, more + 1);
        mLength += more;
    }
    return *this;
}

Line& Line::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf measures the text and uses up args, so the one that writes needs its own
    // copy of the arguments.
    va_copy(again, args);
    const int more = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (more < 0) {
        mBroken = true;
    } else if (reserve(static_cast<size_t>(more))) {
        vsnprintf(mData + mLength, mCapacity - mLength, format, again);
        mLength += static_cast<size_t>(more);
    }
    va_end(again);
    return *this;
}

// Keeps any text on one trace line: a newline is written as \x0a, and quotes and backslashes get a
// backslash. Null is printed without quotes, so it differs from the text "null".
Line& Line::quoted(const char* text) {
    if (!text) {
        return this->text("null");
    }
    this->text("\"");
    // Read as unsigned bytes, because a signed char from 0x80 up would be negative and pass for a
    // control character. Such bytes are copied unchanged.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            const char escaped[] = {'\\', static_cast<char>(*p), '\0'};
            this->text(escaped);
        } else if (*p < 0x20 || *p == 0x7f) {
            printf("\\x%02x", *p);
        } else {
            const char plain[] = {static_cast<char>(*p), '\0'};
            this->text(plain);
        }
    }
    return this->text("\"");
}

Line& Line::word(const char* text) {
    if (!text) {
        return this->text("null");
    }
    // An empty text, or one with a blank or a control character, is quoted, so that it still
    // counts as one word of the trace line.
    bool plain = *text != '\0';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7f) {
            plain = false;
        }
    }
    return plain ? this->text(text) : quoted(text);
}

// Zero is printed short and other codes as eight hex digits, so 5 gives " -> 0x00000005" and a
// negative code shows its 32-bit pattern.
Line& Line::code(retval_t code) {
    return code == 0 ? text(" -> 0") : printf(" -> 0x%08x", static_cast<uint32_t>(code));
}

Line& Line::fields(int32_t func, const void* record) {
    const FieldTable* table = tableOf(func);
    for (size_t i = 0; table && i < table->count; ++i) {
        const Field& f = table->fields[i];
        if (f.kind == Kind::Address) {
            const unsigned char* at = static_cast<const unsigned char*>(record);
            const void* data;
            uint32_t size;
            memcpy(&data, at + f.offset, sizeof data);
            memcpy(&size, at + f.sizeOffset, sizeof size);
            if (data) {
                // Prints a hash of the data instead of the pointer, which can differ from run to
                // run, so equal data gives equal traces. The caller's size member decides how many
                // bytes are read, so that many must be readable at the address.
                printf(" %s=@%08x", f.name, fnv1a(data, size));
            } else {
                printf(" %s=null", f.name);
            }
        } else if (f.kind == Kind::Enum) {
            // Enums are printed signed: a member holding -1 shows as -1 and not as 4294967295.
            printf(" %s=%d", f.name, static_cast<int32_t>(readNumber(record, f)));
        } else {
            printf(" %s=%u", f.name, readNumber(record, f));
        }
    }
    return *this;
}

// Ends the line with a newline and writes it, so a Line should be passed here once, when it is
// complete.
void trace(Line& line) {
    // The file is opened at the first traced call and stays open for the rest of the process;
    // changing TRACEPLAT_TRACE after that has no effect.
    static const int fd = openTrace();
    if (fd < 0) {
        return;
    }
    if (!line.ok()) {
        // Without memory for the line, say so rather than leave a gap a test could miss.
        static const char lost[] = "traceplat: line lost: out of memory\n";
        writeAll(fd, lost, sizeof lost - 1);
        return;
    }
    line.text("\n");
    if (!line.ok()) {
        // The newline itself may not have fitted. The line is broken by now, so this second call
        // takes the branch above and goes no deeper.
        trace(line);
        return;
    }
    writeAll(fd, line.c_str(), line.length());
}

}  // namespace traceplat
