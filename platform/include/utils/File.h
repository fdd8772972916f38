#ifndef TOLVEK_UTILS_FILE_H
#define TOLVEK_UTILS_FILE_H

#include "utils/String.h"

namespace tolvek {

class File {
public:
    // The last component of a path: the text after the last "/" (the whole text without one).
    static String getPathLeaf(const String& path);
};

}  // namespace tolvek

#endif
