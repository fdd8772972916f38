// Failures injected into the simulated platform with "ruxa-sim fail", and the calls that can take
// one.
#ifndef TOLVEK_SIM_FAULT_H
#define TOLVEK_SIM_FAULT_H

#include <stddef.h>

#include "RetVal.h"

namespace tolvek {
namespace sim {

// What narrows a failure of a call: nothing, the analytics function of the record
// (OD, FD, TA, DIS), the id of a preference store, or a store id and one of its keys.
enum class FaultSelector { kNone, kFunction, kStore, kStoreKey };

struct FaultableCall {
    const char* name;
    FaultSelector selector;
};

// Every call of the stand-ins that an injected failure can reach, in the order they are listed.
const FaultableCall* faultableCalls(size_t* count);

// Checks an entry name "CALL[:SELECTOR[:KEY]]" against the calls above. Returns null when it
// names a call that fires, or else one line saying what is wrong with it.
const char* faultNameProblem(const char* name);

// True when an injected failure names this call. `selector` narrows it (a function name such as
// "OD" for the engine's state calls, a store id for preference calls) and `key` narrows it
// further (entries written "ID:KEY"); either may be null. On a match *code receives the result
// code to return, and the middleware error number is set when the failure names one.
bool injectedFailure(const char* call, const char* selector, const char* key, retval_t* code);

// Parses a result code: signed decimal or 0x hex, within 32 bits. False on anything else.
bool parseResultCode(const char* text, int32_t* value);

// What Ruxa_GetState answers for a function that is not open: the root's "closed-answer"
// setting, RV_NOT_INITIALIZED when none is set.
retval_t closedFunctionAnswer();

}  // namespace sim
}  // namespace tolvek

#endif
