// File helpers of the simulated platform: whole-file reads, crash-safe replacement.
#ifndef TOLVEK_SIM_FILE_UTIL_H
#define TOLVEK_SIM_FILE_UTIL_H

#include <sys/types.h>

#include <functional>
#include <string>

#include "FileReplacer.h"
#include "RegularFile.h"
#include "UniqueFd.h"

namespace tolvek {
namespace sim {

using tolvek::UniqueFd;

// Reads a whole regular file, never through a link in its last component (the camera's files are
// the camera's own); false when it cannot be opened or read.
bool readWholeFile(const char* localPath, std::string* out);

// Replaces localPath with data so that a reader or a crash sees the old or the new file:
// temporary file in the same directory, written, flushed to disk, renamed over the target, the
// directory flushed. On failure the target is unchanged and the temporary file removed; errno
// tells why.
bool replaceFile(const char* localPath, const std::string& data, mode_t mode);
// The same with the content written by `write`, a piece at a time: a large file is never held
// twice in memory.
bool replaceFileWith(const char* localPath, mode_t mode,
                     const std::function<bool(FileReplacer&)>& write);

// The directory part of a path, with its trailing "/" ("" for a bare name).
std::string dirOf(const std::string& path);

}  // namespace sim
}  // namespace tolvek

#endif
