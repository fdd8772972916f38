// The endpoint's own table of the platform's result codes. The service has none that gives a
// code's name and meaning, so the endpoint keeps this one, for its answers alone: ruxactl and
// ruxacfg print codes as they always have.
#include "WebResultCodes.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>

namespace tolvek {

namespace {

struct CodeWords {
    retval_t code;
    const char* name;
    const char* meaning;
};

// Every code of RetVal.h, in its order.
constexpr CodeWords kCodes[] = {
    {RV_UNKNOWN, "RV_UNKNOWN", "a failure the platform did not name"},
    {RV_INVALID_PARAM, "RV_INVALID_PARAM", "a value handed to the platform was not valid"},
    {RV_INVALID_OPERATION, "RV_INVALID_OPERATION", "not possible in the present state"},
    {RV_INVALID_VALUE, "RV_INVALID_VALUE", "a value that is not valid"},
    {RV_INVALID_TYPE, "RV_INVALID_TYPE", "a value of the wrong type"},
    {RV_INVALID_OBJECT, "RV_INVALID_OBJECT", "something that cannot be used for this"},
    {RV_INVALID_INDEX, "RV_INVALID_INDEX", "an index out of range"},
    {RV_OUT_OF_MEMORY, "RV_OUT_OF_MEMORY", "out of memory"},
    {RV_NOT_FOUND, "RV_NOT_FOUND", "not found"},
    {RV_NOT_INITIALIZED, "RV_NOT_INITIALIZED", "not started or not open"},
    {RV_PERMISSION_DENIED, "RV_PERMISSION_DENIED", "permission denied"},
    {RV_EXIST, "RV_EXIST", "exists already"},
    {RV_TIMEOUT, "RV_TIMEOUT", "timed out"},
    {RV_IO_ERROR, "RV_IO_ERROR", "a read or a write failed"},
    {RV_RECORD_CHANNEL_BUSY, "RV_RECORD_CHANNEL_BUSY", "the recording channel is busy"},
    {RV_RECORD_RESOURCE_LIMIT, "RV_RECORD_RESOURCE_LIMIT", "no recording resources are left"},
    {RV_RECORD_INVALID_PATH, "RV_RECORD_INVALID_PATH", "the recording path is not valid"},
    {RV_RECORD_IO_ERROR, "RV_RECORD_IO_ERROR", "a read or a write of a recording failed"},
    {RV_RECORD_NOSPACE, "RV_RECORD_NOSPACE", "no space is left for recording"},
    {RV_RECORD_LOW_PRIORITY, "RV_RECORD_LOW_PRIORITY", "a recording of higher priority runs"},
    {RV_CHANNLE_NOT_OPEN, "RV_CHANNLE_NOT_OPEN", "the channel is not open"},
    {RV_DIS_NOT_OPEN, "RV_DIS_NOT_OPEN", "DIS is not open"},
    {RV_TV_UNKNOWN_MODE, "RV_TV_UNKNOWN_MODE", "an unknown video output mode"},
    {RV_TV_CHANNEL_CLOSE, "RV_TV_CHANNEL_CLOSE", "the video output channel is closed"},
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string webResultCodeWords(retval_t code) {
    const CodeWords* row = std::find_if(std::begin(kCodes), std::end(kCodes),
                                        [code](const CodeWords& r) { return r.code == code; });
    return row == std::end(kCodes) ? "a code of the platform that has no name"
                                   : std::string(row->name) + ": " + row->meaning;
}

void webNameResultCodes(WebResponse& response) {
    if (response.contentType != "application/json") {
        return;
    }
    // " (0x", eight hex digits and ")": the form of ruxacfg's lines, nothing a value holds. The
    // search looks for the "(" alone, rare in a document, so that the settings' document costs
    // next to nothing.
    static const char kStart[] = "(0x";
    constexpr size_t kStartSize = sizeof kStart - 1;
    constexpr size_t kDigits = 8;
    std::string& body = response.body;
    for (size_t at = body.find(kStart); at != std::string::npos; at = body.find(kStart, at + 1)) {
        const size_t digits = at + kStartSize;
        bool code = at > 0 && body[at - 1] == ' ' && digits + kDigits < body.size() &&
                    body[digits + kDigits] == ')';
        for (size_t i = 0; code && i < kDigits; ++i) {
            code = isHexDigit(body[digits + i]);
        }
        if (code) {
            const uint32_t value =
                static_cast<uint32_t>(strtoul(body.substr(digits, kDigits).c_str(), nullptr, 16));
            const std::string words = "(" + webResultCodeWords(static_cast<retval_t>(value)) + ")";
            body.replace(at, kStartSize + kDigits + 1, words);
            at += words.size() - 1;
        }
    }
}

}  // namespace tolvek
