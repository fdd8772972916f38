// The engine state file of the simulated camera: fields, parsing and writing, the lock.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <charconv>
#include <mutex>

#include "CameraPath.h"
#include "EngineSim.h"
#include "SimLayout.h"

namespace tolvek {
namespace sim {

namespace {

// The tables built from these macros drive parsing, writing and copying of records alike.
// Stringising the member name ties the key in the state file to the structure: OD_FIELD(interval,
// kFieldU32) gives the name "interval" and its offset inside RuxaOdState, and the file line reads
// "od.interval=...". Renaming a member therefore changes the file format.
#define OD_FIELD(name, kind) \
    { #name, kind, offsetof(RuxaOdState, name) }
#define FD_FIELD(name, kind) \
    { #name, kind, offsetof(RuxaFdState, name) }
#define TA_FIELD(name, kind) \
    { #name, kind, offsetof(RuxaTaState, name) }
// The flags sit one level deeper, in the member's suppress structure, so two offsets are added to
// get one that counts from the start of RuxaDisState, as in the other tables.
#define DIS_FIELD(name)                                                                \
    {                                                                                  \
#name, kFieldBool,                                                             \
            offsetof(RuxaDisState, suppress) + offsetof(RuxaDisSuppressionState, name) \
    }

// Row order is the order in which writeEngineState lists the fields and in which findField expects
// them. The kind must match the member's real width, because setField and fieldValue copy exactly
// that many bytes at the offset.
const RecordField kOdFields[] = {
    OD_FIELD(output, kFieldEnum),     OD_FIELD(res, kFieldEnum),
    OD_FIELD(interval, kFieldU32),    OD_FIELD(diffImgNum, kFieldU32),
    OD_FIELD(alarmTimes, kFieldU32),  OD_FIELD(scalingMode, kFieldU32),
    OD_FIELD(doMaxSizeX, kFieldU16),  OD_FIELD(doMaxSizeY, kFieldU16),
    OD_FIELD(doMinSizeX, kFieldU16),  OD_FIELD(doMinSizeY, kFieldU16),
    OD_FIELD(soMaxSizeX, kFieldU16),  OD_FIELD(soMaxSizeY, kFieldU16),
    OD_FIELD(soMinSizeX, kFieldU16),  OD_FIELD(soMinSizeY, kFieldU16),
    OD_FIELD(objMaxSizeX, kFieldU16), OD_FIELD(objMaxSizeY, kFieldU16),
    OD_FIELD(objMinSizeX, kFieldU16), OD_FIELD(objMinSizeY, kFieldU16),
    OD_FIELD(cropTopX, kFieldU16),    OD_FIELD(cropTopY, kFieldU16),
    OD_FIELD(cropSizeX, kFieldU16),   OD_FIELD(cropSizeY, kFieldU16),
    OD_FIELD(scaleSizeX, kFieldU16),  OD_FIELD(scaleSizeY, kFieldU16),
};

const RecordField kFdFields[] = {
    FD_FIELD(verticalFlip, kFieldBool),
    FD_FIELD(blindBandOn, kFieldBool),
    FD_FIELD(alarmPartialDetection, kFieldBool),
    FD_FIELD(numFaceUpperLimiter, kFieldU32),
    FD_FIELD(threshRatio, kFieldU8),
    FD_FIELD(angle, kFieldEnum),
    FD_FIELD(enableSizeRestrict, kFieldBool),
    FD_FIELD(minSize, kFieldU32),
    FD_FIELD(maxSize, kFieldU32),
};

const RecordField kTaFields[] = {
    TA_FIELD(alarmMethod, kFieldEnum), TA_FIELD(deFocusAlarmTime, kFieldU32),
    TA_FIELD(gcRegionSens, kFieldU32), TA_FIELD(gcAreaRate, kFieldU32),
    TA_FIELD(gcWaitTime, kFieldU32),   TA_FIELD(gcAlarmShape, kFieldU32),
    TA_FIELD(dfThresh, kFieldU32),     TA_FIELD(dfPixelRate, kFieldU32),
    TA_FIELD(dfAreaRate, kFieldU32),   TA_FIELD(dfRepeatTh, kFieldU32),
    TA_FIELD(dfAlarmShape, kFieldU32),
};

const RecordField kDisFields[] = {
    DIS_FIELD(suppressLocalMotion),     DIS_FIELD(suppressIlluminanceChange),
    DIS_FIELD(suppressPlainBackground), DIS_FIELD(suppressSlowMotion),
    DIS_FIELD(suppressFrameDifference),
};

// Rows are found by their function and then lead to maskData through the slot. A data key must
// differ from every field name of the same function, since applyLine tries a name as either one.
const MaskField kMaskFields[kMaskSlotCount] = {
    {OD, kOdVmf, "vmfSize", "vmf", offsetof(RuxaOdState, vmfAddr), offsetof(RuxaOdState, vmfSize)},
    {OD, kOdMask, "maskSize", "mask", offsetof(RuxaOdState, maskAddr),
     offsetof(RuxaOdState, maskSize)},
    {OD, kOdDet, "detSize", "det", offsetof(RuxaOdState, detAddr), offsetof(RuxaOdState, detSize)},
    {FD, kFdDeadBand, "deadBandSize", "deadBand", offsetof(RuxaFdState, deadBandAddr),
     offsetof(RuxaFdState, deadBandSize)},
    {FD, kFdWind, "windSize", "wind", offsetof(RuxaFdState, windAddr),
     offsetof(RuxaFdState, windSize)},
};

#undef OD_FIELD
#undef FD_FIELD
#undef TA_FIELD
#undef DIS_FIELD

// The member records share one address inside the union.
unsigned char* memberBytes(RuxaState& record) {
    // With this one base, a table offset reaches a field of whichever member is in use, so the
    // offset must come from the table of the record's own function.
    return reinterpret_cast<unsigned char*>(&record.od);
}
const unsigned char* memberBytes(const RuxaState& record) {
    return reinterpret_cast<const unsigned char*>(&record.od);
}

// The casts narrow without checking. Callers pass either a number that fieldInRange has accepted
// or one that fieldValue read from a field of the same kind. The wider values go through memcpy
// because the target is only a byte pointer.
void setField(RuxaState& record, const RecordField& field, int64_t value) {
    unsigned char* at = memberBytes(record) + field.offset;
    switch (field.kind) {
        case kFieldBool:
            *at = value != 0 ? 1 : 0;
            break;
        case kFieldU8:
            *at = static_cast<uint8_t>(value);
            break;
        case kFieldU16: {
            uint16_t v = static_cast<uint16_t>(value);
            memcpy(at, &v, sizeof v);
            break;
        }
        case kFieldU32: {
            uint32_t v = static_cast<uint32_t>(value);
            memcpy(at, &v, sizeof v);
            break;
        }
        case kFieldEnum: {
            int32_t v = static_cast<int32_t>(value);
            memcpy(at, &v, sizeof v);
            break;
        }
    }
}

// Refuses what setField would otherwise cut down silently: 256 for a kFieldU8 field would be
// stored as 0. The int64_t argument holds the full range of both the unsigned and the signed
// 32-bit kinds.
bool fieldInRange(FieldKind kind, int64_t value) {
    switch (kind) {
        case kFieldBool:
            return value == 0 || value == 1;
        case kFieldU8:
            return value >= 0 && value <= UINT8_MAX;
        case kFieldU16:
            return value >= 0 && value <= UINT16_MAX;
        case kFieldU32:
            return value >= 0 && value <= static_cast<int64_t>(UINT32_MAX);
        case kFieldEnum:
            return value >= INT32_MIN && value <= INT32_MAX;
    }
    return false;
}

// Nulls the address along with setting the size: the bytes live in maskData, and a stored record
// must not carry a pointer into some caller's memory.
void setSize(RuxaState& record, const MaskField& mask, uint32_t size) {
    void* null = nullptr;
    memcpy(memberBytes(record) + mask.addrOffset, &null, sizeof null);
    memcpy(memberBytes(record) + mask.sizeOffset, &size, sizeof size);
}

// Decimal with an optional minus sign, the whole text.
bool parseNumber(const char* text, int64_t* value) {
    // strtoll would convert nothing here, leave end at the terminator and so let an empty value
    // pass as 0.
    if (*text == '\0') {
        return false;
    }
    // What the engine writes, without the library call: an optional minus sign and at most 18
    // digits, which cannot overflow.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    int64_t magnitude = 0;
    int digits = 0;
    // A 19th digit ends the loop with *p still on a digit, so the test below fails and strtoll
    // decides about the whole text, overflow included.
    while (*p >= '0' && *p <= '9' && digits < 18) {
        magnitude = magnitude * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    // A lone "-" has no digits and falls through; strtoll then leaves end at the start of the
    // text, and the value is refused. "12a" is refused the same way, with end at the "a".
    if (*p == '\0' && digits > 0) {
        *value = negative ? -magnitude : magnitude;
        return true;
    }
    // Anything else (a plus sign, blanks, longer numbers) as strtoll reads it.
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // make a good number look bad.
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *value = v;
    return true;
}

// Upper-case digits are refused; appendHex writes lower case only.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Two digits make one byte, high half first: "0aff" gives 10 and 255. On false, the output may
// already be resized and partly filled; readEngineState then gives up the whole read.
bool parseHex(const char* text, size_t len, std::string* out) {
    if (len % 2 != 0 || len / 2 > kMaxMaskData) {
        return false;
    }
    out->resize(len / 2);
    for (size_t i = 0; i < len; i += 2) {
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        (*out)[i / 2] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}

void appendHex(std::string* out, const std::string& data) {
    static const char kDigits[] = "0123456789abcdef";
    // The bytes are taken as unsigned char because a negative char, shifted right, would index
    // before the digit table.
    for (unsigned char c : data) {
        out->push_back(kDigits[c >> 4]);
        out->push_back(kDigits[c & 15]);
    }
}

// The value is written as it is, without escaping, so it must not contain a line break; bootEngine
// and Ruxa_SetODFDCommonMask refuse such paths before storing them. A "=" in a path does no harm,
// as the reader splits at the first one.
void appendLine(std::string* out, const char* key, const char* value) {
    out->append(key);
    out->push_back('=');
    out->append(value);
    out->push_back('\n');
}

void appendNumber(std::string* out, int64_t value) {
    // The longest int64_t takes 20 characters with its sign. to_chars adds no terminator, so the
    // length comes from the returned pointer.
    char buf[24];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out->append(buf, static_cast<size_t>(r.ptr - buf));
}

void appendNumber(std::string* out, const char* key, int64_t value) {
    out->append(key);
    out->push_back('=');
    appendNumber(out, value);
    out->push_back('\n');
}

// The key need not end at len: for "od.interval" only the first two characters are compared. The
// prefix must end there too, so "o" and "odx" both give -1, as does an empty key.
int32_t functionOfPrefix(const char* key, size_t len) {
    for (int32_t f = 0; f < kFunctionCount; ++f) {
        const char* p = functionPrefix(f);
        size_t i = 0;
        while (i < len && p[i] == key[i]) {
            ++i;
        }
        if (i == len && p[i] == '\0') {
            return f;
        }
    }
    return -1;
}

// Where the next record line of each function is expected: the file lists the fields in record
// order, so the lookup almost always hits at once.
struct FieldCursor {
    // Index of the row after the last one found, per function. It equals the row count once the
    // last row has been found, which applyLine takes as the sign that mask data comes next.
    size_t next[kFunctionCount] = {};
};

// The field of a function's record with this name, or null.
const RecordField* findField(int32_t f, const char* name, FieldCursor* cursor) {
    size_t count = 0;
    const RecordField* fields = recordFields(f, &count);
    size_t hint = cursor->next[f];
    // After the last field the hint equals count, hence the bound check before the table is read.
    if (hint < count && strcmp(fields[hint].name, name) == 0) {
        cursor->next[f] = hint + 1;
        return &fields[hint];
    }
    // A file in another order is still accepted: the full search finds the row and aims the cursor
    // at the one after it, so a run of lines in table order hits directly again. An unknown name
    // leaves the cursor alone.
    for (size_t i = 0; i < count; ++i) {
        if (strcmp(fields[i].name, name) == 0) {
            cursor->next[f] = i + 1;
            return &fields[i];
        }
    }
    return nullptr;
}

// Takes a line of mask data of function f; false when `name` is not one, or its data is bad.
bool applyMaskData(EngineState* st, int32_t f, const char* name, const char* value) {
    // The function is compared as well as the key, so "fd.mask" is refused although "od.mask" is
    // known.
    for (const MaskField& mask : kMaskFields) {
        if (mask.func == f && strcmp(mask.dataKey, name) == 0) {
            return parseHex(value, strlen(value), &st->maskData[mask.slot]);
        }
    }
    return false;
}

// Applies one "key=value" line; false when the line is not one the engine writes.
bool applyLine(EngineState* st, const char* key, const char* value, FieldCursor* cursor) {
    int64_t n = 0;
    // The first dot splits the key kinds: without one it is a path or a 0/1 flag, with one it
    // belongs to a function's record or to the common mask.
    const char* dot = strchr(key, '.');
    if (dot == nullptr) {
        if (strcmp(key, "firmware") == 0) {
            st->firmware = value;
            return true;
        }
        if (strcmp(key, "config") == 0) {
            st->config = value;
            return true;
        }
        // Every remaining key without a dot is a flag, "booted" or a function's prefix, so the
        // value is checked once for all of them before the key is looked up.
        if (!parseNumber(value, &n) || (n != 0 && n != 1)) {
            return false;
        }
        if (strcmp(key, "booted") == 0) {
            st->booted = n == 1;
            return true;
        }
        int32_t f = functionOfPrefix(key, strlen(key));
        if (f < 0) {
            return false;
        }
        st->running[f] = n == 1;
        return true;
    }
    // Record lines are the most: their function first.
    int32_t f = functionOfPrefix(key, static_cast<size_t>(dot - key));
    // "commonMask" is no function prefix, so its two keys end up here.
    if (f < 0) {
        if (strcmp(key, "commonMask.file") == 0) {
            st->commonMaskFile = value;
            return true;
        }
        if (strcmp(key, "commonMask.value") == 0) {
            if (!parseNumber(value, &n) || !fieldInRange(kFieldU32, n)) {
                return false;
            }
            st->commonMaskValue = static_cast<uint32_t>(n);
            return true;
        }
        return false;
    }
    const char* name = dot + 1;
    // Mask data follows a function's fields: once they are all seen, look there first (the
    // names of fields and mask data differ).
    size_t count = 0;
    recordFields(f, &count);
    // For OD this holds after "od.scaleSizeY", the last of its 24 fields. A false result is not
    // final: the name may be a repeated field, which the search below finds.
    if (cursor->next[f] == count && applyMaskData(st, f, name, value)) {
        return true;
    }
    if (const RecordField* field = findField(f, name, cursor)) {
        // The range check has to come before setField, which would store a truncated number
        // without complaint.
        if (!parseNumber(value, &n) || !fieldInRange(field->kind, n)) {
            return false;
        }
        setField(st->record[f], *field, n);
        return true;
    }
    // Reached by mask data that stands before the function's last field, and by unknown names,
    // which are refused here.
    return applyMaskData(st, f, name, value);
}

// Any failure of stat counts as a missing folder, and so does something other than a directory at
// that path.
bool stateDirExists(const char* localDir) {
    struct stat st;
    return stat(localDir, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Also serves as the range check for a function number: take, Ruxa_GetState and Ruxa_SetState
// refuse a null name before they use the number as an index.
const char* functionName(int32_t func) {
    static const char* const kNames[kFunctionCount] = {"OD", "FD", "TA", "DIS"};
    return func >= 0 && func < kFunctionCount ? kNames[func] : nullptr;
}

// These prefixes are part of the file format, both as the running flag ("fd=1") and in front of
// each field ("fd.angle=..."). A changed prefix makes existing state files count as corrupt.
const char* functionPrefix(int32_t func) {
    static const char* const kPrefixes[kFunctionCount] = {"od", "fd", "ta", "dis"};
    return func >= 0 && func < kFunctionCount ? kPrefixes[func] : nullptr;
}

const RecordField* recordFields(int32_t func, size_t* count) {
    switch (func) {
        case OD:
            *count = sizeof kOdFields / sizeof kOdFields[0];
            return kOdFields;
        case FD:
            *count = sizeof kFdFields / sizeof kFdFields[0];
            return kFdFields;
        case TA:
            *count = sizeof kTaFields / sizeof kTaFields[0];
            return kTaFields;
        case DIS:
            *count = sizeof kDisFields / sizeof kDisFields[0];
            return kDisFields;
        // A zero count with the null table lets a caller's loop run no times instead of reading
        // through null.
        default:
            *count = 0;
            return nullptr;
    }
}

const MaskField* maskFields(size_t* count) {
    *count = kMaskSlotCount;
    return kMaskFields;
}

// The inverse of setField. A kFieldU32 holding 0xFFFFFFFF comes back as 4294967295, not -1, so it
// passes fieldInRange when the file is read again. Any non-zero byte of a boolean becomes 1.
int64_t fieldValue(const RuxaState& record, const RecordField& field) {
    const unsigned char* at = memberBytes(record) + field.offset;
    switch (field.kind) {
        case kFieldBool:
            return *at != 0 ? 1 : 0;
        case kFieldU8:
            return *at;
        case kFieldU16: {
            uint16_t v;
            memcpy(&v, at, sizeof v);
            return v;
        }
        case kFieldU32: {
            uint32_t v;
            memcpy(&v, at, sizeof v);
            return v;
        }
        case kFieldEnum: {
            int32_t v;
            memcpy(&v, at, sizeof v);
            return v;
        }
    }
    return 0;
}

// Sets up the rule that record[f].func equals f, which stop and take keep.
EngineState::EngineState() {
    for (int32_t f = 0; f < kFunctionCount; ++f) {
        record[f] = RuxaState{};
        record[f].func = static_cast<RuxaFunction>(f);
    }
}

// Brings the function back to the state of a new EngineState, with a blank record and empty mask
// slots. Ruxa_OpenDis relies on this to start DIS from a clean record. The number must be a valid
// function, as it is used as an index unchecked.
void EngineState::stop(int32_t func) {
    running[func] = false;
    record[func] = RuxaState{};
    record[func].func = static_cast<RuxaFunction>(func);
    for (const MaskField& mask : kMaskFields) {
        if (mask.func == func) {
            maskData[mask.slot].clear();
        }
    }
}

// Does not look at running; Ruxa_SetState checks that before calling.
retval_t EngineState::take(const RuxaState& given) {
    int32_t f = given.func;
    if (functionName(f) == nullptr) {
        return RV_INVALID_PARAM;
    }
    // Check every pair before anything changes: a refused record leaves the state as it was.
    const unsigned char* src = memberBytes(given);
    // The size is read for every row but counts only for rows of f; for the others these bytes
    // belong to a different member. Exactly kMaxMaskData is still accepted, and a larger size is
    // refused even when its address is null.
    for (const MaskField& mask : kMaskFields) {
        uint32_t size;
        memcpy(&size, src + mask.sizeOffset, sizeof size);
        if (mask.func == f && size > kMaxMaskData) {
            return RV_INVALID_PARAM;
        }
    }
    // Built field by field rather than by plain assignment, so the caller's addresses stay out of
    // the live record and booleans are stored as 0 or 1.
    RuxaState copy{};
    copy.func = given.func;
    size_t count = 0;
    const RecordField* fields = recordFields(f, &count);
    for (size_t i = 0; i < count; ++i) {
        setField(copy, fields[i], fieldValue(given, fields[i]));
    }
    for (const MaskField& mask : kMaskFields) {
        if (mask.func != f) {
            continue;
        }
        const void* addr;
        uint32_t size;
        memcpy(&addr, src + mask.addrOffset, sizeof addr);
        memcpy(&size, src + mask.sizeOffset, sizeof size);
        // The bytes are copied, so the caller's buffer is not needed after the call. With 100
        // bytes held, a null address with size 40 keeps all 100, and syncSizes then reports 100,
        // not 40; a null address with size 0 empties the slot.
        if (addr != nullptr) {
            maskData[mask.slot].assign(static_cast<const char*>(addr), size);
        } else if (size == 0) {
            maskData[mask.slot].clear();
        }
        // A null address with a size keeps the data held.
    }
    // The record goes in before syncSizes, which writes into it; the other way round, the copy
    // would overwrite the sizes with its zeros.
    record[f] = copy;
    syncSizes(f);
    return RV_OK;
}

// The state file carries no size lines, so sizes are always derived from the data held. It must
// run after each change to a record or its slots. Each slot holds at most kMaxMaskData bytes, so
// the cast loses nothing.
void EngineState::syncSizes(int32_t func) {
    for (const MaskField& mask : kMaskFields) {
        if (mask.func == func) {
            setSize(record[func], mask, static_cast<uint32_t>(maskData[mask.slot].size()));
        }
    }
}

// Text beyond the buffer is cut off; the line break is added afterwards and so is still printed.
void engineMessage(const char* format, ...) {
    char line[PATH_MAX + 256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    fprintf(stderr, "ruxa engine: %s\n", line);
}

// Goes from the widest cause to the narrowest: no root set, root not a directory, root without the
// state folder. An empty TOLVEK_ROOT counts as not set.
void reportMissingStateDir() {
    const char* root = getenv("TOLVEK_ROOT");
    if (root == nullptr || root[0] == '\0') {
        engineMessage("no simulated camera: TOLVEK_ROOT is not set and %s does not exist",
                      kStateDir);
        return;
    }
    struct stat st;
    if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) {
        engineMessage("camera root %s does not exist", root);
        return;
    }
    engineMessage("%s is not a simulated camera (%s missing; run ruxa-sim init)", root, kStateDir);
}

namespace {

// The last state this process parsed, with the exact text it came from. Every engine call reads
// the file again (another process may have replaced it), but a file that holds the very same
// bytes as last time gives the same state: the parse, most of a read's cost, is skipped then.
// The key is the whole text, not the file's times or inode, which a rewrite within one clock
// tick can leave unchanged; so no write, of this process or another, can be served stale.
struct ParsedState {
    std::mutex guard;  // the stand-ins may be called from more than one thread of a test
    // True only while text and state belong together, that is, after a complete parse.
    bool valid = false;
    std::string text;
    EngineState state;
};

ParsedState& parsedState() {
    static ParsedState parsed;
    return parsed;
}

}  // namespace

// The caller's state is reset first, so a fresh camera yields the defaults with RV_OK. After
// RV_IO_ERROR the state may be partly filled and must not be used; changeEngineState returns
// before calling its change.
retval_t readEngineState(EngineState* state, std::string* textOut) {
    *state = EngineState();
    if (textOut != nullptr) {
        textOut->clear();
    }
    LocalPath path(kEngineStateFile);
    if (path.c_str() == nullptr) {
        engineMessage("camera root path too long");
        return RV_IO_ERROR;
    }
    std::string text;
    if (!readRegularFile(path.c_str(), kMaxEngineStateSize, text, O_NOFOLLOW)) {
        // Saved at once, because the path, stat and print calls below may overwrite errno.
        int err = errno;
        // ENOENT does not tell a missing file from a missing folder, so the folder is looked at
        // separately: only its absence is an error.
        if (err == ENOENT) {
            LocalPath dir(kStateDir);
            if (stateDirExists(dir.c_str())) {
                return RV_OK;  // a camera whose engine never ran
            }
            reportMissingStateDir();
            return RV_IO_ERROR;
        }
        if (err == EFBIG) {
            engineMessage("corrupt state file %s (larger than %zu KiB)", path.c_str(),
                          kMaxEngineStateSize >> 10);
        } else {
            engineMessage("cannot read %s: %s", path.c_str(), strerror(err));
        }
        return RV_IO_ERROR;
    }
    // The caller's copy is taken before the text is split in place.
    if (textOut != nullptr) {
        *textOut = text;
    }
    ParsedState& parsed = parsedState();
    // Held to the end of the function, so the comparison, the parse and the update of the kept
    // state form one step for other threads.
    std::lock_guard<std::mutex> hold(parsed.guard);
    if (parsed.valid && parsed.text == text) {
        *state = parsed.state;
        return RV_OK;
    }
    // Cleared before the text is replaced: a parse that fails below returns early, and the next
    // read of the same corrupt bytes must parse and report again instead of finding a match. The
    // text is copied now because the loop puts terminators into the original.
    parsed.valid = false;
    parsed.text = text;
    FieldCursor cursor;
    size_t pos = 0;
    unsigned lineNo = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // A last line without a line break is accepted; the string's own terminator then ends the
        // value.
        if (eol == std::string::npos) {
            eol = text.size();
        }
        // Counted before empty lines are skipped, so the number in a message matches the line in
        // the file.
        ++lineNo;
        char* line = &text[pos];
        size_t len = eol - pos;
        pos = eol + 1;
        if (len == 0) {
            continue;
        }
        // Split in place: the text is ours.
        if (eol < text.size()) {
            text[eol] = '\0';
        }
        // Only the first "=" splits: "firmware=/a=b" gives the value "/a=b". An empty value is
        // fine for a path but refused for a number.
        char* eq = static_cast<char*>(memchr(line, '=', len));
        if (eq == nullptr) {
            engineMessage("corrupt state file %s (line %u)", path.c_str(), lineNo);
            return RV_IO_ERROR;
        }
        *eq = '\0';
        if (!applyLine(state, line, eq + 1, &cursor)) {
            engineMessage("corrupt state file %s (line %u)", path.c_str(), lineNo);
            return RV_IO_ERROR;
        }
    }
    // Waits until all lines are read, because only then are the running flags final, whatever the
    // order of the lines.
    for (int32_t f = 0; f < kFunctionCount; ++f) {
        if (!state->running[f]) {
            state->stop(f);  // nothing is held for a function that does not run
        }
        state->syncSizes(f);
    }
    // Kept only after the clean-up above, so a later match returns exactly what this parse
    // returns.
    parsed.state = *state;
    parsed.valid = true;
    return RV_OK;
}

// The order is fixed and depends only on the state, so equal states give equal bytes; the
// comparison with the current text and the match in readEngineState both rest on that. Each
// function's fields come before its mask data, the order the parser handles fastest.
retval_t writeEngineState(const EngineState& state, const std::string* current) {
    std::string out;
    out.reserve(2048);
    appendNumber(&out, "booted", state.booted ? 1 : 0);
    appendLine(&out, "firmware", state.firmware.c_str());
    appendLine(&out, "config", state.config.c_str());
    for (int32_t f = 0; f < kFunctionCount; ++f) {
        appendNumber(&out, functionPrefix(f), state.running[f] ? 1 : 0);
    }
    appendNumber(&out, "commonMask.value", state.commonMaskValue);
    appendLine(&out, "commonMask.file", state.commonMaskFile.c_str());
    for (int32_t f = 0; f < kFunctionCount; ++f) {
        // A stopped function leaves only its "0" flag in the file; readEngineState gives it a
        // blank record again.
        if (!state.running[f]) {
            continue;
        }
        size_t count = 0;
        const RecordField* fields = recordFields(f, &count);
        for (size_t i = 0; i < count; ++i) {
            out.append(functionPrefix(f));
            out.push_back('.');
            out.append(fields[i].name);
            out.push_back('=');
            appendNumber(&out, fieldValue(state.record[f], fields[i]));
            out.push_back('\n');
        }
        for (const MaskField& mask : kMaskFields) {
            // An empty slot gets no line, and a missing line reads back as an empty slot.
            if (mask.func == f && !state.maskData[mask.slot].empty()) {
                out.append(functionPrefix(f));
                out.push_back('.');
                out.append(mask.dataKey);
                out.push_back('=');
                appendHex(&out, state.maskData[mask.slot]);
                out.push_back('\n');
            }
        }
    }
    // Compares against the text as read, so a file holding the same state in another line order is
    // still rewritten.
    if (current != nullptr && *current == out) {
        return RV_OK;  // the file holds this state already
    }
    LocalPath path(kEngineStateFile);
    if (path.c_str() == nullptr || !replaceFile(path.c_str(), out, 0644)) {
        engineMessage("cannot write %s: %s", path.c_str() ? path.c_str() : kEngineStateFile,
                      strerror(errno));
        return RV_IO_ERROR;
    }
    return RV_OK;
}

// A constructor cannot return a failure: each failing path prints its reason and leaves the lock
// untaken, so callers must test locked() before they touch the state.
EngineLock::EngineLock() {
    LocalPath dir(kStateDir);
    // Checked before locking so that a missing camera is explained as such and not as a lock file
    // that cannot be opened.
    if (dir.c_str() == nullptr || !stateDirExists(dir.c_str())) {
        reportMissingStateDir();
        return;
    }
    LocalPath path(kEngineLockFile);
    const LockResult result = mLock.acquire(path.c_str());
    if (!result.ok()) {
        char text[PATH_MAX + 160];
        lockFailureText(result, path.c_str(), text, sizeof text);
        engineMessage("%s", text);
    }
}

}  // namespace sim
}  // namespace tolvek
