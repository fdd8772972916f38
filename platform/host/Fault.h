// Failures injected into the simulated platform with "ruxa-sim fail".
#ifndef TOLVEK_SIM_FAULT_H
#define TOLVEK_SIM_FAULT_H

#include "RetVal.h"

namespace tolvek {
namespace sim {

// True when an injected failure names this call. `selector` narrows it (a function name such as
// "OD" for the engine's state calls, a store id for preference calls) and `key` narrows it
// further (entries written "ID:KEY"); either may be null. On a match *code receives the result
// code to return, and the middleware error number is set when the failure names one.
bool injectedFailure(const char* call, const char* selector, const char* key, retval_t* code);

}  // namespace sim
}  // namespace tolvek

#endif
