#include "RuxaResultCodes.h"

namespace tolvek {

// In the platform's order: RV_OK, then counting down from RV_UNKNOWN.
const RuxaResultCode kRuxaResultCodes[kRuxaResultCodeCount] = {
    {RV_OK, "RV_OK", "done"},
    {RV_UNKNOWN, "RV_UNKNOWN", "the platform failed without naming why"},
    {RV_INVALID_PARAM, "RV_INVALID_PARAM", "an argument is outside what the call takes"},
    {RV_INVALID_OPERATION, "RV_INVALID_OPERATION", "the call is not allowed in this state"},
    {RV_INVALID_VALUE, "RV_INVALID_VALUE", "a value is not one the call takes"},
    {RV_INVALID_TYPE, "RV_INVALID_TYPE", "a value is of the wrong type"},
    {RV_INVALID_OBJECT, "RV_INVALID_OBJECT", "the object is in use or not the one expected"},
    {RV_INVALID_INDEX, "RV_INVALID_INDEX", "an index or a combination is out of range"},
    {RV_OUT_OF_MEMORY, "RV_OUT_OF_MEMORY", "out of memory or engine instances"},
    {RV_NOT_FOUND, "RV_NOT_FOUND", "not found"},
    {RV_NOT_INITIALIZED, "RV_NOT_INITIALIZED", "not started or not open"},
    {RV_PERMISSION_DENIED, "RV_PERMISSION_DENIED", "not permitted"},
    {RV_EXIST, "RV_EXIST", "it exists already"},
    {RV_TIMEOUT, "RV_TIMEOUT", "timed out"},
    {RV_IO_ERROR, "RV_IO_ERROR", "a read or a write failed"},
    {RV_RECORD_CHANNEL_BUSY, "RV_RECORD_CHANNEL_BUSY", "the recording channel is busy"},
    {RV_RECORD_RESOURCE_LIMIT, "RV_RECORD_RESOURCE_LIMIT", "the recording resources are used up"},
    {RV_RECORD_INVALID_PATH, "RV_RECORD_INVALID_PATH", "the recording path is not valid"},
    {RV_RECORD_IO_ERROR, "RV_RECORD_IO_ERROR", "a recording read or write failed"},
    {RV_RECORD_NOSPACE, "RV_RECORD_NOSPACE", "no space is left for recording"},
    {RV_RECORD_LOW_PRIORITY, "RV_RECORD_LOW_PRIORITY", "the recording's priority is too low"},
    {RV_CHANNLE_NOT_OPEN, "RV_CHANNLE_NOT_OPEN", "the channel is not open"},
    {RV_DIS_NOT_OPEN, "RV_DIS_NOT_OPEN", "DIS is not open"},
    {RV_TV_UNKNOWN_MODE, "RV_TV_UNKNOWN_MODE", "the video output mode is unknown"},
    {RV_TV_CHANNEL_CLOSE, "RV_TV_CHANNEL_CLOSE", "the video output channel is closed"},
};

const RuxaResultCode* ruxaResultCode(retval_t code) {
    for (const RuxaResultCode& row : kRuxaResultCodes) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

const char* ruxaResultName(retval_t code) {
    const RuxaResultCode* row = ruxaResultCode(code);
    return row != nullptr ? row->name : "";
}

std::string ruxaResultWords(retval_t code) {
    const RuxaResultCode* row = ruxaResultCode(code);
    if (row == nullptr) {
        return "result " + std::to_string(code) + ", a code the platform does not name";
    }
    return std::string(row->name) + ": " + row->meaning;
}

}  // namespace tolvek
