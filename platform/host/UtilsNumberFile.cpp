// Host stand-ins of the utility library's number test and path helper.
#include <string.h>

#include "utils/File.h"
#include "utils/NumberUtils.h"

namespace tolvek {

bool NumberUtils::isNumber(const String& text) {
    const char* p = text.c_str();
    size_t length = text.length();
    size_t i = 0;
    if (i < length && (p[i] == '+' || p[i] == '-')) {
        ++i;
    }
    if (i == length) {
        return false;  // no digit at all
    }
    for (; i < length; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return false;
        }
    }
    return true;
}

String File::getPathLeaf(const String& path) {
    const char* p = path.c_str();
    const char* slash = strrchr(p, '/');
    return String(slash != nullptr ? slash + 1 : p);
}

}  // namespace tolvek
