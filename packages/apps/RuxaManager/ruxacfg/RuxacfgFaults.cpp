/*
 * Builds the pieces of error lines from errno values, result codes and quoted text, keeping no
 * state between calls.
 */
#include "RuxacfgFaults.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "RegularFile.h"
#include "RuxaResultCodes.h"

namespace tolvek {

std::string ruxacfgWhy(int err, retval_t ret) {
    if (err == 0) {
        return " (" + ruxaResultWords(ret) + ")";
    }
    return std::string(": ") + openFailureText(err) + " (" + ruxaResultWords(ret) + ")";
}

std::string ruxacfgUnnamed(const std::string& line) {
    static const char kName[] = "ruxacfg: ";
    // sizeof counts the closing NUL, hence the 1 taken off; a line shorter than the prefix does
    // not match and comes back whole.
    return line.compare(0, sizeof kName - 1, kName) == 0 ? line.substr(sizeof kName - 1) : line;
}

std::string ruxacfgShown(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up could be negative and be escaped; UTF-8 text passes
        // unchanged, while 0x1B becomes \x1B.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown.push_back(c);
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        }
    }
    return shown;
}

}  // namespace tolvek
