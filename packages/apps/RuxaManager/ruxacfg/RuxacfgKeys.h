// The keys of ruxacfg: FUNC.FIELD, FUNC one of od, ta, fd, dis and FIELD the record's field name,
// one per row of the settings table; and the decimal values they take.
#ifndef TOLVEK_RUXACFG_KEYS_H
#define TOLVEK_RUXACFG_KEYS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "RuxaSettings.h"

namespace tolvek {

// The functions in the order ruxacfg lists them.
constexpr RuxaFunction kRuxacfgFunctions[] = {OD, TA, FD, DIS};
constexpr size_t kRuxacfgFunctionCount = 4;

// "od", "ta", "fd" or "dis"; and the upper-case name for messages.
const char* ruxacfgFunctionKey(RuxaFunction func);
const char* ruxacfgFunctionName(RuxaFunction func);
// The function a FUNC word names; false for any other word.
bool ruxacfgParseFunction(const char* word, RuxaFunction& func);

// The table row a FUNC.FIELD key names, or null.
const RuxaSetting* ruxacfgFindKey(const std::string& key);
std::string ruxacfgKey(const RuxaSetting& setting);

// Appends a value in decimal.
void ruxacfgAppendNumber(std::string& out, int64_t value);
inline std::string ruxacfgNumber(int64_t value) {
    std::string text;
    ruxacfgAppendNumber(text, value);
    return text;
}

// A plain decimal number (digits only, at most 18 of them); false for anything else.
bool ruxacfgParseNumber(const std::string& text, int64_t& value);

}  // namespace tolvek

#endif
