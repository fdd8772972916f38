// The platform's result codes by name and meaning: what every front end tells people in place of
// a number. The engine's and the stores' failures arrive in the same space and are named alike.
#ifndef TOLVEK_RUXA_RESULT_CODES_H
#define TOLVEK_RUXA_RESULT_CODES_H

#include <stddef.h>

#include <string>

#include "RetVal.h"

namespace tolvek {

struct RuxaResultCode {
    retval_t code;
    const char* name;     // "RV_NOT_INITIALIZED"
    const char* meaning;  // "not started or not open"
};

constexpr size_t kRuxaResultCodeCount = 25;
extern const RuxaResultCode kRuxaResultCodes[kRuxaResultCodeCount];

// The row of a code; null for a code the platform does not name.
const RuxaResultCode* ruxaResultCode(retval_t code);
// "RV_NOT_INITIALIZED", or "" for a code the platform does not name.
const char* ruxaResultName(retval_t code);
// "RV_NOT_INITIALIZED: not started or not open"; a code the platform does not name is given
// in decimal with a word that says so.
std::string ruxaResultWords(retval_t code);

}  // namespace tolvek

#endif
