// Words of ruxacfg's error lines: the system's reason when the process can see one, the
// platform's result code by name, and text quoted from the command line or a file.
#ifndef TOLVEK_RUXACFG_FAULTS_H
#define TOLVEK_RUXACFG_FAULTS_H

#include <string>

#include "RetVal.h"

namespace tolvek {

// ": REASON (NAME: MEANING)" when err (an errno value) names the system's reason, else
// " (NAME: MEANING)": the result code by its name and meaning, never as a number.
std::string ruxacfgWhy(int err, retval_t ret);
// A line for standard error without the tool's name ("ruxacfg: "), as a document quotes it.
std::string ruxacfgUnnamed(const std::string& line);
// Text from the command line or a file as a line quotes it: every control character (a newline
// would start a line of its own) as \n, \t, \r or \xHH.
std::string ruxacfgShown(const std::string& text);

}  // namespace tolvek

#endif
