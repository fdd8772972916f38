// The simulated analytics engine and sensor, as kept in the camera root. Host-only: the engine
// stand-in (Ruxa_*, ImagingControl_*) and ruxa-sim share it; the tool's own code never sees it.
//
// The engine's state lives in one small text file (KEY=VALUE lines) so that every process that
// uses the same root sees one coprocessor. Readers take no lock (the file is only ever replaced
// whole); every change runs under the lock of the state folder.
#ifndef TOLVEK_SIM_ENGINE_SIM_H
#define TOLVEK_SIM_ENGINE_SIM_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "FileUtil.h"
#include "LockFile.h"
#include "RetVal.h"
#include "RuxaTypes.h"

namespace tolvek {
namespace sim {

constexpr int kFunctionCount = 4;  // OD, FD, TA, DIS, by their enumerator values
// The most mask data the engine takes for one address/size pair.
constexpr uint32_t kMaxMaskData = 64 * 1024;
// The largest engine state file read: its fields, two paths and the mask data of five slots in
// hex take at most about 650 KiB.
constexpr size_t kMaxEngineStateSize = size_t{1} << 20;

// Name of a function ("OD", "FD", "TA", "DIS"), or null for a value outside them.
const char* functionName(int32_t func);
// Lower-case prefix used for the function's fields ("od", "fd", "ta", "dis").
const char* functionPrefix(int32_t func);

// One plain field of a member record, addressed by its byte offset inside the member.
enum FieldKind : uint8_t { kFieldBool, kFieldU8, kFieldU16, kFieldU32, kFieldEnum };
struct RecordField {
    const char* name;
    FieldKind kind;
    uint16_t offset;
};

// One address/size pair of a member record and the slot that holds its data.
enum MaskSlot { kOdVmf, kOdMask, kOdDet, kFdDeadBand, kFdWind, kMaskSlotCount };
struct MaskField {
    RuxaFunction func;
    MaskSlot slot;
    const char* sizeName;  // record name of the size field ("maskSize")
    const char* dataKey;   // key of the data in the state file ("mask")
    uint16_t addrOffset;
    uint16_t sizeOffset;
};

// The plain fields of a function's member record in record order, address/size pairs left out.
const RecordField* recordFields(int32_t func, size_t* count);
// Every address/size pair, OD's then FD's, each in record order.
const MaskField* maskFields(size_t* count);

// A field's value as a number: booleans 0/1, enumerations signed, the rest unsigned.
int64_t fieldValue(const RuxaState& record, const RecordField& field);

struct EngineState {
    bool booted = false;
    std::string firmware;
    std::string config;
    // Indexed by RuxaFunction: OD/FD/TA started by the streaming application, DIS opened.
    bool running[kFunctionCount] = {};
    // The live record of each function; its address fields are null and its sizes those of
    // the data held in maskData.
    RuxaState record[kFunctionCount];
    std::string maskData[kMaskSlotCount];
    uint32_t commonMaskValue = 0;
    std::string commonMaskFile;

    EngineState();
    // Stops the function and forgets its record and mask data.
    void stop(int32_t func);
    // Takes a record (and the data its address/size pairs point at) as the function's live
    // record; see Ruxa_SetState for the pair rules.
    retval_t take(const RuxaState& given);
    // Sets the size fields of the function's record to the sizes of the data held.
    void syncSizes(int32_t func);
};

// Reads the engine state of the current root; `text`, when given, receives the file as read
// (empty for a fresh camera). A missing state file in an existing state folder is a fresh
// camera. Missing root or folder, unreadable or corrupt file: one line on standard error and
// RV_IO_ERROR.
retval_t readEngineState(EngineState* state, std::string* text = nullptr);
// Replaces the state file (call only under EngineLock). With `current`, the file's text as read
// under the same lock, a state that the file already holds is not written again.
retval_t writeEngineState(const EngineState& state, const std::string* current = nullptr);

// The engine's lock file in the state folder; reports a missing folder, or a lock that cannot be
// opened or taken within the bound, on standard error.
class EngineLock {
  public:
    EngineLock();
    bool locked() const { return mLock.locked(); }

  private:
    LockFile mLock;
};

// Reads the state under the lock, lets `change` modify it, and writes it back when `change`
// returns RV_OK and the state differs from the file. Nothing is written otherwise.
template <typename Change>
retval_t changeEngineState(Change change) {
    EngineLock lock;
    if (!lock.locked()) {
        return RV_IO_ERROR;
    }
    EngineState state;
    std::string before;
    retval_t rv = readEngineState(&state, &before);
    if (rv != RV_OK) {
        return rv;
    }
    rv = change(state);
    if (rv != RV_OK) {
        return rv;
    }
    return writeEngineState(state, &before);
}

// The engine's own operations without injected failures, for the camera's start-up script
// (ruxa-sim) and the engine calls.
retval_t bootEngine(const char* firmwarePath, const char* configPath);
retval_t shutdownEngine();

// Prints "ruxa engine: <text>" as one line on standard error.
void engineMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Explains why the state folder cannot be used (missing root, missing folder).
void reportMissingStateDir();

// Sensor resolution setting (kSensorFile): names as the SensorResolution enumerators.
constexpr int32_t kSensorCount = 12;
// Enumerator name of a resolution, or null outside RES_VGA..RES_6M.
const char* sensorName(int32_t res);
// Accepts an enumerator name or a decimal number 0..255; false otherwise.
bool parseSensor(const char* text, int32_t* res);

enum class SensorSetting { kPresent, kNone, kError };
// Reads the sensor setting; a missing file in an existing state folder reports RES_1080P.
// kError has been explained on standard error.
SensorSetting readSensorSetting(int32_t* res);

}  // namespace sim
}  // namespace tolvek

#endif
