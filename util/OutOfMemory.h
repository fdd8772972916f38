// A failed allocation ends a run cleanly: one line on standard error and exit status 1, never an
// abort with a core. A change in progress is left as a kill would leave it, which every write
// path survives (its temporary file goes with the next write). Header-only, for the tools' mains.
#ifndef TOLVEK_UTIL_OUT_OF_MEMORY_H
#define TOLVEK_UTIL_OUT_OF_MEMORY_H

#include <string.h>
#include <unistd.h>

#include <new>

namespace tolvek {

namespace oom_detail {

inline const char*& toolName() {
    static const char* name = "run";
    return name;
}

// Nothing here allocates: the line is written in fixed pieces.
inline void outOfMemory() {
    static const char kWords[] = ": out of memory\n";
    const char* tool = toolName();
    if (write(STDERR_FILENO, tool, strlen(tool)) >= 0) {
        (void)!write(STDERR_FILENO, kWords, sizeof kWords - 1);
    }
    _exit(1);
}

}  // namespace oom_detail

// Call first in main: every failed allocation of the run ends it with "TOOL: out of memory".
inline void endRunOnFailedAllocation(const char* tool) {
    oom_detail::toolName() = tool;
    std::set_new_handler(oom_detail::outOfMemory);
}

}  // namespace tolvek

#endif
