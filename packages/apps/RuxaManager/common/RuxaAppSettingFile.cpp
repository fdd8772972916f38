// Setting files: one key/value store per analytics function, so that its settings survive a
// reboot and can be changed while the function is not running.
#include <stddef.h>
#include <string.h>

#include "RuxaApp.h"
#include "RuxaResources.h"

namespace tolvek {

namespace {

// Ties a function to its built-in setting file and to the configuration key that can redirect it;
// getRuxaSettingFile searches the rows by func, so their order carries no meaning.
struct RuxaSettingFileInfo {
    RuxaFunction func;
    const char* defFile;
    const char* key;  // key in the platform configuration that may name another file
};

constexpr RuxaSettingFileInfo fileInfo[] = {
    {OD, DEFAULT_RUXA_OD_SETTING_FILE, RUXA_OD_SETTING_FILE_KEY},
    {FD, DEFAULT_RUXA_FD_SETTING_FILE, RUXA_FD_SETTING_FILE_KEY},
    {TA, DEFAULT_RUXA_TA_SETTING_FILE, RUXA_TA_SETTING_FILE_KEY},
    {DIS, DEFAULT_RUXA_DIS_SETTING_FILE, RUXA_DIS_SETTING_FILE_KEY},
};

// The alarm period is only ever set live; a record from a file or the defaults has none.
constexpr uint32_t kNoAlarmPeriod = static_cast<uint32_t>(OD_ALARMPERIOD_VIEWER_NON);

// How a record field is kept in its setting file.
enum class KeyKind : uint8_t {
    Int,   // 32-bit field, stored as is
    Size,  // 16-bit size, stored as an integer; written only, never read back
    Flag,  // bool stored as the integer 1 or 0; any non-zero value reads as true
    Byte,  // 8-bit field stored as an integer; reading keeps the low 8 bits
    Bool,  // bool stored as a boolean
};

// One row links a store key to a field of the record by byte offset. The kind must match the
// field's real width, because the copies go by kind alone: Int on an 8-bit field would overwrite
// the three bytes after it.
struct RecordKey {
    const char* key;
    size_t offset;  // of the field in RuxaState
    KeyKind kind;
};

// Nested members such as od.res work here, so the offset counts from the start of RuxaState and
// not from the function's own part of it.
#define RUXA_FIELD(member) offsetof(RuxaState, member)

// The four size limits are left out, as saveRuxaState computes them afresh on each save. Reading
// stops at the first key that fails, so a key added here makes getSavedRuxaState return an error
// for a file that lacks it.
constexpr RecordKey kOdReadKeys[] = {
    {"flags", RUXA_FIELD(od.output), KeyKind::Int},
    {"resolution", RUXA_FIELD(od.res), KeyKind::Int},
    {"interval", RUXA_FIELD(od.interval), KeyKind::Int},
    {"diffImgNum", RUXA_FIELD(od.diffImgNum), KeyKind::Int},
    {"scalingMode", RUXA_FIELD(od.scalingMode), KeyKind::Int},
};
// Holds the read keys plus the four size limits. A field that should survive a save and a later
// read needs its row in both OD tables.
constexpr RecordKey kOdWriteKeys[] = {
    {"flags", RUXA_FIELD(od.output), KeyKind::Int},
    {"resolution", RUXA_FIELD(od.res), KeyKind::Int},
    {"doMaxSizeX", RUXA_FIELD(od.doMaxSizeX), KeyKind::Size},
    {"doMaxSizeY", RUXA_FIELD(od.doMaxSizeY), KeyKind::Size},
    {"soMaxSizeX", RUXA_FIELD(od.soMaxSizeX), KeyKind::Size},
    {"soMaxSizeY", RUXA_FIELD(od.soMaxSizeY), KeyKind::Size},
    {"interval", RUXA_FIELD(od.interval), KeyKind::Int},
    {"diffImgNum", RUXA_FIELD(od.diffImgNum), KeyKind::Int},
    {"scalingMode", RUXA_FIELD(od.scalingMode), KeyKind::Int},
};

// The order decides what a partly readable file yields. If gcWaitTime, the fifth key, cannot be
// read, the four fields before it hold file values and the other seven keep their defaults.
constexpr RecordKey kTaReadKeys[] = {
    {"dfAlarmMtd", RUXA_FIELD(ta.alarmMethod), KeyKind::Int},
    {"dfAlarmTime", RUXA_FIELD(ta.deFocusAlarmTime), KeyKind::Int},
    {"gcRegionSens", RUXA_FIELD(ta.gcRegionSens), KeyKind::Int},
    {"gcAreaRate", RUXA_FIELD(ta.gcAreaRate), KeyKind::Int},
    {"gcWaitTime", RUXA_FIELD(ta.gcWaitTime), KeyKind::Int},
    {"gcAlarmShape", RUXA_FIELD(ta.gcAlarmShape), KeyKind::Int},
    {"dfThresh", RUXA_FIELD(ta.dfThresh), KeyKind::Int},
    {"dfPixelRate", RUXA_FIELD(ta.dfPixelRate), KeyKind::Int},
    {"dfAreaRate", RUXA_FIELD(ta.dfAreaRate), KeyKind::Int},
    {"dfRepeatTh", RUXA_FIELD(ta.dfRepeatTh), KeyKind::Int},
    {"dfAlarmShape", RUXA_FIELD(ta.dfAlarmShape), KeyKind::Int},
};
// The same eleven keys as in kTaReadKeys, in another order; a new TA setting has to be added to
// both.
constexpr RecordKey kTaWriteKeys[] = {
    {"gcRegionSens", RUXA_FIELD(ta.gcRegionSens), KeyKind::Int},
    {"gcAreaRate", RUXA_FIELD(ta.gcAreaRate), KeyKind::Int},
    {"gcWaitTime", RUXA_FIELD(ta.gcWaitTime), KeyKind::Int},
    {"gcAlarmShape", RUXA_FIELD(ta.gcAlarmShape), KeyKind::Int},
    {"dfAlarmMtd", RUXA_FIELD(ta.alarmMethod), KeyKind::Int},
    {"dfAlarmTime", RUXA_FIELD(ta.deFocusAlarmTime), KeyKind::Int},
    {"dfThresh", RUXA_FIELD(ta.dfThresh), KeyKind::Int},
    {"dfPixelRate", RUXA_FIELD(ta.dfPixelRate), KeyKind::Int},
    {"dfAreaRate", RUXA_FIELD(ta.dfAreaRate), KeyKind::Int},
    {"dfRepeatTh", RUXA_FIELD(ta.dfRepeatTh), KeyKind::Int},
    {"dfAlarmShape", RUXA_FIELD(ta.dfAlarmShape), KeyKind::Int},
};

// FD keys are read and written in the same order.
constexpr RecordKey kFdKeys[] = {
    {"vFlipOn", RUXA_FIELD(fd.verticalFlip), KeyKind::Flag},
    {"deadBandOn", RUXA_FIELD(fd.blindBandOn), KeyKind::Flag},
    {"almMtd", RUXA_FIELD(fd.alarmPartialDetection), KeyKind::Flag},
    {"sizeChkMtd", RUXA_FIELD(fd.enableSizeRestrict), KeyKind::Flag},
    {"minSize", RUXA_FIELD(fd.minSize), KeyKind::Int},
    {"maxSize", RUXA_FIELD(fd.maxSize), KeyKind::Int},
    {"faceTotal", RUXA_FIELD(fd.numFaceUpperLimiter), KeyKind::Int},
    {"threshRatio", RUXA_FIELD(fd.threshRatio), KeyKind::Byte},
    {"angle", RUXA_FIELD(fd.angle), KeyKind::Int},
};

// DIS keys are read and written in the same order.
constexpr RecordKey kDisKeys[] = {
    {"localmot_det", RUXA_FIELD(dis.suppress.suppressLocalMotion), KeyKind::Bool},
    {"illumch_det", RUXA_FIELD(dis.suppress.suppressIlluminanceChange), KeyKind::Bool},
    {"edge_det", RUXA_FIELD(dis.suppress.suppressPlainBackground), KeyKind::Bool},
    {"motpow_det", RUXA_FIELD(dis.suppress.suppressSlowMotion), KeyKind::Bool},
    {"frdiff_det", RUXA_FIELD(dis.suppress.suppressFrameDifference), KeyKind::Bool},
};

#undef RUXA_FIELD

// Keys of the platform's codec configuration kept in the same files; rewritten on every save,
// never read.
struct FixedKey {
    const char* key;
    // Written as an integer, except for DIS, where saveDefaultRuxaData turns it into a boolean by
    // testing for non-zero.
    int32_t value;
};

// scalingMode is also a record key in kOdWriteKeys. The constant written from here lasts only
// until writeKeys puts the record's own value over it in the same save.
constexpr FixedKey kOdFixedKeys[] = {
    {"targetBitrate", DEF_OD_TARGETBITRATE},
    {"notifyDetectNum", DEF_OD_NOTIFYDETECTNUM},
    {"notifyCtrl", DEF_OD_NOTIFYCTRL},
    {"dataMode", DEF_OD_DATAMODE},
    {"scalingMode", DEF_OD_SCALINGMODE},
    {"doMaxObjNum", DEF_OD_DOMAXOBJNUM},
    {"doSubTh", DEF_OD_DOSUBTH},
    {"doMinSizeX", DEF_OD_DOMINSIZEX},
    {"doMinSizeY", DEF_OD_DOMINSIZEY},
    {"soMaxObjNum", DEF_OD_SOMAXOBJNUM},
    {"soThTime", DEF_OD_SOTHTIME},
    {"soMinSizeX", DEF_OD_SOMINSIZEX},
    {"soMinSizeY", DEF_OD_SOMINSIZEY},
};
constexpr FixedKey kTaFixedKeys[] = {
    {"targetBitrate", DEF_TA_TARGETBITRATE},
    {"notifyDetectNum", DEF_TA_NOTIFYDETECTNUM},
    {"notifyCtrl", DEF_TA_NOTIFYCTRL},
};
// None of these keys appears in kFdKeys, so the constants stay in the file as written here.
constexpr FixedKey kFdFixedKeys[] = {
    {"targetBitrate", DEF_FD_TARGETBITRATE}, {"notifyDetectNum", DEF_FD_NOTIFYDETECTNUM},
    {"notifyCtrl", DEF_FD_NOTIFYCTRL},       {"angleMtd", DEF_FD_ANGLEMTD},
    {"windSwitch", DEF_FD_WINDSWITCH},
};
// DIS has no codec text: its fixed keys are its record keys, all switched on.
constexpr FixedKey kDisFixedKeys[] = {
    {"localmot_det", DEF_DIS_LOCALMOT}, {"illumch_det", DEF_DIS_ILLUMCH},
    {"edge_det", DEF_DIS_EDGE},         {"motpow_det", DEF_DIS_MOTPOW},
    {"frdiff_det", DEF_DIS_FRDIFF},
};

// Takes the array by reference so that the length comes from its type; passing a pointer fails to
// compile instead of giving a wrong count.
template <typename T, size_t N>
constexpr size_t countOf(const T (&)[N]) {
    return N;
}

// Stores the value of a successful read in its field, with the key's read conversion.
void storeField(RuxaState& state, const RecordKey& k, int32_t value) {
    // The field is reached as raw bytes and filled with memcpy, which lets one function serve
    // enums, integers and bools without casting to each field's type.
    unsigned char* field = reinterpret_cast<unsigned char*>(&state) + k.offset;
    switch (k.kind) {
        case KeyKind::Int:
            // The bit pattern is kept, so an unsigned field that was saved as -1 comes back as
            // 4294967295.
            memcpy(field, &value, sizeof value);
            break;
        // No read table has a key of this kind at present. A value above 16 bits would be cut:
        // 70000 would become 4464.
        case KeyKind::Size: {
            const uint16_t size = static_cast<uint16_t>(value);
            memcpy(field, &size, sizeof size);
            break;
        }
        case KeyKind::Flag:
        case KeyKind::Bool: {
            // Reduced to a real bool before the copy, since a bool object may hold only true or
            // false; a stored 2 becomes true and not a byte of 2.
            const bool on = value != 0;
            memcpy(field, &on, sizeof on);
            break;
        }
        case KeyKind::Byte: {
            // A stored 300 becomes 44, and -1 becomes 255; no range test is made here.
            const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
            memcpy(field, &byte, sizeof byte);
            break;
        }
    }
}

// Reads keys in order into the record; stops at the first failed read and returns its code,
// leaving that field and the later ones as they were.
retval_t readKeys(Preference* pref, const RecordKey* keys, size_t count, RuxaState& state) {
    for (size_t i = 0; i < count; ++i) {
        const RecordKey& k = keys[i];
        int32_t value = 0;
        retval_t result;
        // Booleans have their own getter in the store; the result is carried as 1 or 0 so that
        // storeField needs only one value type.
        if (k.kind == KeyKind::Bool) {
            bool on = false;
            result = Preference_GetBool(pref, k.key, &on);
            value = on ? 1 : 0;
        } else {
            result = Preference_GetInt(pref, k.key, &value);
        }
        // Returning before storeField is what leaves the field at the default that
        // getDefaultRuxaState gave it.
        if (result != 0) {
            return result;
        }
        storeField(state, k, value);
    }
    return RV_OK;
}

// Writes keys in order from the record; stops at the first failed write.
retval_t writeKeys(Preference* pref, const RecordKey* keys, size_t count, const RuxaState& state) {
    for (size_t i = 0; i < count; ++i) {
        const RecordKey& k = keys[i];
        const unsigned char* field = reinterpret_cast<const unsigned char*>(&state) + k.offset;
        retval_t result = RV_OK;
        switch (k.kind) {
            case KeyKind::Int: {
                int32_t value;
                // Mirrors the copy in storeField: the 32 bits go out unchanged, whether the field
                // is signed, unsigned or an enum.
                memcpy(&value, field, sizeof value);
                result = Preference_SetInt(pref, k.key, value);
                break;
            }
            case KeyKind::Size: {
                uint16_t size;
                memcpy(&size, field, sizeof size);
                // The unsigned 16-bit value widens to a non-negative integer, so 65535 is stored
                // as 65535 and not as -1.
                result = Preference_SetInt(pref, k.key, size);
                break;
            }
            case KeyKind::Flag: {
                bool on;
                memcpy(&on, field, sizeof on);
                result =
                    Preference_SetInt(pref, k.key, on ? BOOLEAN_VALUE_TRUE : BOOLEAN_VALUE_FALSE);
                break;
            }
            case KeyKind::Byte: {
                uint8_t byte;
                memcpy(&byte, field, sizeof byte);
                result = Preference_SetInt(pref, k.key, byte);
                break;
            }
            case KeyKind::Bool: {
                bool on;
                memcpy(&on, field, sizeof on);
                result = Preference_SetBool(pref, k.key, on);
                break;
            }
        }
        // Keys set before the failure are not taken back; saveRuxaState then returns without
        // committing.
        if (result != 0) {
            return result;
        }
    }
    return RV_OK;
}

// The setting keys of one function.
struct SettingKeys {
    // Both pointers lead to constant tables that live as long as the program, so this struct owns
    // nothing and can be copied freely.
    const RecordKey* read;
    size_t readCount;
    const RecordKey* write;
    size_t writeCount;
};

// Chooses the tables that drive reading, saving and capturing. On false, keys is left unset, so
// callers must test the result before using it. FD and DIS hand out one table for both directions.
bool settingKeysOf(RuxaFunction func, SettingKeys& keys) {
    switch (func) {
        case OD:
            keys = {kOdReadKeys, countOf(kOdReadKeys), kOdWriteKeys, countOf(kOdWriteKeys)};
            return true;
        case TA:
            keys = {kTaReadKeys, countOf(kTaReadKeys), kTaWriteKeys, countOf(kTaWriteKeys)};
            return true;
        case FD:
            keys = {kFdKeys, countOf(kFdKeys), kFdKeys, countOf(kFdKeys)};
            return true;
        case DIS:
            keys = {kDisKeys, countOf(kDisKeys), kDisKeys, countOf(kDisKeys)};
            return true;
    }
    return false;
}

// The fixed keys of one function: the codec text (none for DIS) and the numbers or switches.
struct FixedKeys {
    // Null means that no "codec" key is written or captured for the function.
    const char* codec;
    const FixedKey* keys;
    size_t count;
};

// Uses the function's number as the row index, unlike settingKeysOf, which switches on it. On
// false, fixed is left untouched.
bool fixedKeysOf(RuxaFunction func, FixedKeys& fixed) {
    static const FixedKeys kByFunction[] = {
        {CODEC_TYPE_OD, kOdFixedKeys, countOf(kOdFixedKeys)},
        {CODEC_TYPE_FD, kFdFixedKeys, countOf(kFdFixedKeys)},
        {CODEC_TYPE_TA, kTaFixedKeys, countOf(kTaFixedKeys)},
        {nullptr, kDisFixedKeys, countOf(kDisFixedKeys)},
    };
    // Stops the build if the enum is renumbered. The stores[] arrays in the methods below list
    // their stores in this same order and are indexed the same way, so they depend on it too.
    static_assert(OD == 0 && FD == 1 && TA == 2 && DIS == 3, "rows by RuxaFunction");
    // Tested before the table is indexed, as a number cast to RuxaFunction could lie outside the
    // four rows.
    if (func < OD || func > DIS) {
        return false;
    }
    fixed = kByFunction[func];
    return true;
}

}  // namespace

// Looks the file up in the platform configuration first and falls back to the built-in path. A
// function without a row in fileInfo gives an empty string.
String RuxaApp::getRuxaSettingFile(RuxaFunction func) {
    String file;
    CStringHolder value(StrCreate(""));
    for (const RuxaSettingFileInfo& info : fileInfo) {
        if (info.func != func) {
            continue;
        }
        // Any failure to read the key, not just a missing one, leads to the built-in path, and so
        // does a failed allocation of the holder.
        if (value.get() != nullptr && Preference_GetString(mPref, info.key, value.get()) == 0) {
            file = String(value.get());
        } else {
            file = info.defFile;
        }
        break;
    }
    return file;
}

// Fills the record from constants, without touching the function's setting file; only the OD
// interval depends on the moment. getSavedRuxaState calls it first and lays the file's values over
// the result.
retval_t RuxaApp::getDefaultRuxaState(RuxaFunction func, RuxaState& state) {
    state.func = func;
    // Fields without a default (the OD size, crop and scale pairs) are cleared too, so that a
    // record read from a file never carries what the caller's memory held.
    switch (func) {
        case OD: {
            RuxaOdState& od = state.od;
            // This also drops mask addresses and sizes that the caller's record held, so mask data
            // has to be attached after this call, as attachChosenMaskData does.
            od = RuxaOdState{};
            od.output = static_cast<RuxaOdOutputFlag>(DEF_OD_OUTPUT);
            od.res = static_cast<RuxaResolution>(DEF_OD_RES);
            // The default interval is the smallest the frame rate allows, also when the frame
            // rate cannot be read (the safe minimum is written then).
            (void)getMinimalAvailableInterval(od.interval);
            od.diffImgNum = DEF_OD_DIFFIMGNUM;
            // OD has no key for the alarm times, so this value also stands in a record read from
            // the file.
            od.alarmTimes = kNoAlarmPeriod;
            od.scalingMode = DEF_OD_SCALINGMODE;
            return RV_OK;
        }
        case FD: {
            RuxaFdState& fd = state.fd;
            // As for OD, the dead band and wind data addresses are cleared with the rest and have
            // to be attached afterwards.
            fd = RuxaFdState{};
            fd.verticalFlip = DEF_FD_VFLIP != 0;
            fd.blindBandOn = DEF_FD_BLINDBANDON != 0;
            fd.alarmPartialDetection = DEF_FD_ALARMPD != 0;
            fd.enableSizeRestrict = DEF_FD_ENSIZERES != 0;
            fd.minSize = DEF_FD_MINSIZE;
            fd.maxSize = DEF_FD_MAXSIZE;
            fd.numFaceUpperLimiter = DEF_FD_NUMFACEUPPERLIMITER;
            fd.threshRatio = DEF_FD_THRESHRATIO;
            fd.angle = static_cast<RuxaFdDetectAngle>(DEF_FD_ANGLE);
            return RV_OK;
        }
        case TA: {
            // Sets the same eleven fields that the TA key tables cover; a field added to those
            // tables needs its default here, because a failed read leaves it to this value.
            RuxaTaState& ta = state.ta;
            ta.alarmMethod = static_cast<RuxaTaAlarmMethod>(DEF_TA_ALARMMETHOD);
            ta.deFocusAlarmTime = DEF_TA_DEFOCUSALARMTIME;
            ta.gcRegionSens = DEF_TA_GCREGIONSENS;
            ta.gcAreaRate = DEF_TA_GCAREARATE;
            ta.gcWaitTime = DEF_TA_GCWAITTIME;
            ta.gcAlarmShape = DEF_TA_GCALARMSHAPE;
            ta.dfThresh = DEF_TA_DFTHRESH;
            ta.dfPixelRate = DEF_TA_DFPIXELRATE;
            ta.dfAreaRate = DEF_TA_DFAREARATE;
            ta.dfRepeatTh = DEF_TA_DFREPEATTH;
            ta.dfAlarmShape = DEF_TA_DFALARMSHAPE;
            return RV_OK;
        }
        case DIS: {
            // These constants are also the ones in kDisFixedKeys, so the default record and the
            // switches that saveDefaultRuxaData writes agree.
            RuxaDisSuppressionState& s = state.dis.suppress;
            s.suppressLocalMotion = DEF_DIS_LOCALMOT != 0;
            s.suppressIlluminanceChange = DEF_DIS_ILLUMCH != 0;
            s.suppressPlainBackground = DEF_DIS_EDGE != 0;
            s.suppressSlowMotion = DEF_DIS_MOTPOW != 0;
            s.suppressFrameDifference = DEF_DIS_FRDIFF != 0;
            return RV_OK;
        }
    }
    // Reached for a function number without a case; state.func has already been overwritten by
    // then.
    return RV_INVALID_PARAM;
}

// Builds the record in two layers, defaults and then file values. When a key fails, its code is
// returned and the record is a mixture: fields read before it come from the file, later ones are
// defaults. Callers must check the code before using the record as the saved one.
retval_t RuxaApp::getSavedRuxaState(RuxaFunction func, RuxaState& state) {
    state.func = func;
    if (getDefaultRuxaState(func, state) != RV_OK) {
        return RV_INVALID_PARAM;
    }
    SettingKeys keys;
    if (!settingKeysOf(func, keys)) {
        return RV_INVALID_PARAM;
    }
    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    retval_t result = readKeys(stores[func], keys.read, keys.readCount, state);
    if (result != RV_OK) {
        return result;
    }
    if (func == OD) {
        state.od.alarmTimes = kNoAlarmPeriod;
    }
    return RV_OK;
}

// Refreshes a single field and leaves the rest of the record alone. The caller must have set
// state.func, which selects both the key table and the store. Unlike getSavedRuxaState, it is not
// stopped by an unreadable key that stands earlier in the table.
retval_t RuxaApp::getSavedRuxaField(RuxaState& state, const char* key) {
    SettingKeys keys;
    if (!settingKeysOf(state.func, keys)) {
        return RV_INVALID_PARAM;
    }
    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    for (size_t i = 0; i < keys.readCount; ++i) {
        if (strcmp(keys.read[i].key, key) == 0) {
            // Passing one row with a count of 1 reuses the conversions of the full read.
            return readKeys(stores[state.func], &keys.read[i], 1, state);
        }
    }
    // The key is not among the read keys; a write-only one such as "doMaxSizeX" ends here too. A
    // missing value in the store can give the same code through readKeys.
    return RV_NOT_FOUND;
}

// Sets the fixed keys, then the record's keys, and commits once at the end, so an earlier failure
// returns with nothing committed by this call. The mask file keys are in neither table and keep
// their values. Every failure after the function check is reported as RV_UNKNOWN.
retval_t RuxaApp::saveRuxaState(const RuxaState& state) {
    SettingKeys keys;
    if (!settingKeysOf(state.func, keys)) {
        return RV_INVALID_PARAM;
    }
    // Must come before writeKeys. It sets OD's scalingMode and all five DIS switches to their
    // defaults; in the other order those defaults would replace the values of the record being
    // saved.
    if (saveDefaultRuxaData(state.func) != RV_OK) {
        return RV_UNKNOWN;
    }
    // The OD size limits written are those of the current sensor and resolution, not whatever
    // the caller's record holds; the caller's record stays as it is.
    RuxaState record = state;
    if (record.func == OD && getODLimitation(record.od) != RV_OK) {
        return RV_UNKNOWN;
    }
    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    Preference* pref = stores[record.func];
    if (writeKeys(pref, keys.write, keys.writeCount, record) != RV_OK) {
        return RV_UNKNOWN;
    }
    // The setters above only change values through the store handle; the save counts as done once
    // this succeeds.
    if (Preference_Commit(pref) != 0) {
        return RV_UNKNOWN;
    }
    return RV_OK;
}

namespace {

// Adds a key unless it is listed already (DIS's fixed keys are its record keys, OD's scaling
// mode is both); false when the list is full.
bool addKey(RuxaSavedKeys& keys, const char* key, RuxaSavedKeys::Type type) {
    for (size_t i = 0; i < keys.count; ++i) {
        // Compared by text, because the same key appears as separate literals in two tables. The
        // first entry keeps its type, and the fixed keys are added before the record keys.
        if (strcmp(keys.entries[i].key, key) == 0) {
            return true;
        }
    }
    // Tested after the search for duplicates, so a key that is already listed still succeeds when
    // the list is full.
    if (keys.count == RuxaSavedKeys::kMaxEntries) {
        return false;
    }
    RuxaSavedKeys::Entry& entry = keys.entries[keys.count++];
    // Only the pointer is kept. That works because the keys handed in are string literals, which
    // outlive the list.
    entry.key = key;
    entry.type = type;
    return true;
}

}  // namespace

// Takes a snapshot that restoreSavedKeys can write back. It first lists the keys that a save or a
// mask choice can change, then reads each one. For OD the list is 25 long: the codec, 13 fixed
// keys, 8 of the 9 record keys, as scalingMode is already there, and 3 mask files. FD gives 17, TA
// 15 and DIS 5.
retval_t RuxaApp::captureSavedKeys(RuxaFunction func, RuxaSavedKeys& keys) {
    SettingKeys record;
    FixedKeys fixed;
    if (!settingKeysOf(func, record) || !fixedKeysOf(func, fixed)) {
        return RV_INVALID_PARAM;
    }
    using Type = RuxaSavedKeys::Type;
    keys.func = func;
    keys.count = 0;
    // From here on, listed turns false at the first key that finds no room, and the loops below
    // stop on it.
    bool listed = fixed.codec == nullptr || addKey(keys, "codec", Type::Text);
    for (size_t i = 0; listed && i < fixed.count; ++i) {
        // The type follows how saveDefaultRuxaData writes the key: booleans for DIS, integers for
        // the others.
        listed = addKey(keys, fixed.keys[i].key, func == DIS ? Type::Bool : Type::Int);
    }
    for (size_t i = 0; listed && i < record.writeCount; ++i) {
        // Size, Flag and Byte fields are listed as Int because writeKeys stores them as integers.
        listed = addKey(keys, record.write[i].key,
                        record.write[i].kind == KeyKind::Bool ? Type::Bool : Type::Int);
    }
    // Relies on the enum placing the three OD kinds before the two FD kinds. The common mask,
    // MADA, is not included, as its file name is kept in mPref and not in a function's store.
    for (int32_t t = VMSK_MASK; listed && t <= VWND; ++t) {
        const RuxaMaskType type = static_cast<RuxaMaskType>(t);
        if ((func == OD && type <= VVMF) || (func == FD && type >= VDED)) {
            listed = addKey(keys, ruxaMaskChoiceKey(type), Type::Text);
        }
    }
    if (!listed) {
        return RV_OUT_OF_MEMORY;
    }

    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    Preference* pref = stores[func];
    CStringHolder text(StrCreate(""));
    if (pref == nullptr || text.get() == nullptr) {
        return pref == nullptr ? RV_UNKNOWN : RV_OUT_OF_MEMORY;
    }
    for (size_t i = 0; i < keys.count; ++i) {
        RuxaSavedKeys::Entry& entry = keys.entries[i];
        // This starting value sends Text entries, which neither branch below reads, straight to
        // the string read.
        retval_t read = RV_NOT_FOUND;
        if (entry.type == Type::Int) {
            read = Preference_GetInt(pref, entry.key, &entry.number);
        } else if (entry.type == Type::Bool) {
            bool on = false;
            read = Preference_GetBool(pref, entry.key, &on);
            entry.number = on ? 1 : 0;
        }
        if (read != RV_OK) {
            // Text, or a value its type cannot read: the text goes back as it was.
            read = Preference_GetString(pref, entry.key, text.get());
            if (read == RV_OK) {
                // Changing the type makes restoreSavedKeys write the value back as a string, so an
                // integer key that held unreadable text gets that same text again.
                entry.type = Type::Text;
                entry.text = StrC(text.get());
            }
        }
        // False for a missing key and for one that could not be read at all; neither makes the
        // capture fail.
        entry.present = read == RV_OK;
    }
    return RV_OK;
}

// Writes a snapshot from captureSavedKeys back to the store of the function it was taken from. It
// stops at the first failed write and returns that code without committing; otherwise the result
// is that of the single commit at the end.
retval_t RuxaApp::restoreSavedKeys(const RuxaSavedKeys& keys) {
    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    // The range tests stand first because the last test uses func as an index.
    if (keys.func < OD || keys.func > DIS || stores[keys.func] == nullptr) {
        return RV_INVALID_PARAM;
    }
    Preference* pref = stores[keys.func];
    for (size_t i = 0; i < keys.count; ++i) {
        const RuxaSavedKeys::Entry& entry = keys.entries[i];
        // There is no captured value to write, so the store's present content for this key is left
        // alone.
        if (!entry.present) {
            continue;
        }
        retval_t result = RV_OK;
        switch (entry.type) {
            case RuxaSavedKeys::Type::Int:
                result = Preference_SetInt(pref, entry.key, entry.number);
                break;
            case RuxaSavedKeys::Type::Bool:
                result = Preference_SetBool(pref, entry.key, entry.number != 0);
                break;
            case RuxaSavedKeys::Type::Text: {
                CStringHolder text(StrCreate(entry.text.c_str()));
                result = text.get() == nullptr ? RV_OUT_OF_MEMORY
                                               : Preference_SetString(pref, entry.key, text.get());
                break;
            }
        }
        if (result != RV_OK) {
            return result;
        }
    }
    return Preference_Commit(pref);
}

// Sets the codec text and constants but does not commit. The caller has to write the record's own
// keys next and then commit, as saveRuxaState does.
retval_t RuxaApp::saveDefaultRuxaData(RuxaFunction func) {
    FixedKeys fixed;
    if (!fixedKeysOf(func, fixed)) {
        return RV_INVALID_PARAM;
    }
    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    Preference* pref = stores[func];
    if (fixed.codec != nullptr) {
        CStringHolder codecText(StrCreate(fixed.codec));
        if (codecText.get() == nullptr) {
            return RV_OUT_OF_MEMORY;
        }
        if (Preference_SetString(pref, "codec", codecText.get()) != 0) {
            return RV_IO_ERROR;
        }
    }
    for (size_t i = 0; i < fixed.count; ++i) {
        const FixedKey& k = fixed.keys[i];
        // DIS must be written as booleans here, because readKeys later fetches the same keys with
        // the boolean getter.
        const retval_t result = func == DIS ? Preference_SetBool(pref, k.key, k.value != 0)
                                            : Preference_SetInt(pref, k.key, k.value);
        if (result != 0) {
            return RV_IO_ERROR;
        }
    }
    return RV_OK;
}

}  // namespace tolvek
