// Whole-file reads of ruxacfg: the import file and the setting files kept for an undo.
#ifndef TOLVEK_RUXACFG_FILES_H
#define TOLVEK_RUXACFG_FILES_H

#include <stddef.h>

#include <string>

namespace tolvek {

// Reads a regular file whole (a link at the name is refused, nothing blocks); false when it
// cannot be opened or read, is not a regular file or is larger than `limit`.
bool ruxacfgReadFile(const char* path, size_t limit, std::string& out);
// Reads the descriptor to its end; false on a read error or past `limit`.
bool ruxacfgReadAll(int fd, size_t limit, std::string& out);

}  // namespace tolvek

#endif
