#ifndef TOLVEK_UTILS_NUMBER_UTILS_H
#define TOLVEK_UTILS_NUMBER_UTILS_H

#include "utils/String.h"

namespace tolvek {

class NumberUtils {
public:
    // True when the text is a decimal integer: an optional sign and at least one digit.
    static bool isNumber(const String& text);
};

}  // namespace tolvek

#endif
