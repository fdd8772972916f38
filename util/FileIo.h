// Low-level file I/O shared by the tools, the parameter library and the stand-ins, one header a
// concern: owned descriptors (UniqueFd.h), reads and writes that survive interrupted calls
// (FullIo.h), opening regular files only (RegularFile.h), the replace-by-rename writer and the
// folder flush (FileReplacer.h). This header takes them all, for code that needs several.
#ifndef TOLVEK_UTIL_FILE_IO_H
#define TOLVEK_UTIL_FILE_IO_H

#include "FileReplacer.h"
#include "FullIo.h"
#include "RegularFile.h"
#include "UniqueFd.h"

#endif
