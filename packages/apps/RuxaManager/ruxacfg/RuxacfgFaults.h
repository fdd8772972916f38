// The words of a failed platform call in ruxacfg's lines: the system's reason when the process
// can see one, and the platform's result code.
#ifndef TOLVEK_RUXACFG_FAULTS_H
#define TOLVEK_RUXACFG_FAULTS_H

#include <string>

#include "RetVal.h"

namespace tolvek {

// "0x%08x" of a result code.
std::string ruxacfgCode(retval_t ret);
// ": REASON (CODE)" when err (an errno value) names the system's reason, else " (CODE)".
std::string ruxacfgWhy(int err, retval_t ret);

}  // namespace tolvek

#endif
