// Words of ruxacfg's error lines: the system's reason when the process can see one, the
// platform's result code, and text quoted from the command line or a file.
#ifndef TOLVEK_RUXACFG_FAULTS_H
#define TOLVEK_RUXACFG_FAULTS_H

#include <string>

#include "RetVal.h"

namespace tolvek {

// "0x%08x" of a result code.
std::string ruxacfgCode(retval_t ret);
// ": REASON (CODE)" when err (an errno value) names the system's reason, else " (CODE)".
std::string ruxacfgWhy(int err, retval_t ret);
// A line for standard error without the tool's name ("ruxacfg: "), as a document quotes it.
std::string ruxacfgUnnamed(const std::string& line);
// Text from the command line or a file as a line quotes it: every control character (a newline
// would start a line of its own) as \n, \t, \r or \xHH.
std::string ruxacfgShown(const std::string& text);

}  // namespace tolvek

#endif
