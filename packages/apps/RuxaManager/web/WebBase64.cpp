#include "WebBase64.h"

namespace tolvek {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

}  // namespace

bool webDecodeBase64(const std::string& text, std::string& bytes) {
    if (text.size() % 4 != 0) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad != 0 || (v[k] = base64Value(c)) < 0) {
                return false;
            }
        }
        const unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        bytes += static_cast<char>(n >> 16);
        if (pad < 2) {
            bytes += static_cast<char>((n >> 8) & 0xff);
        }
        if (pad < 1) {
            bytes += static_cast<char>(n & 0xff);
        }
    }
    return true;
}

}  // namespace tolvek
