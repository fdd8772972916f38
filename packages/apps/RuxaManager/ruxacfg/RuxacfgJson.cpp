#include "RuxacfgJson.h"

#include <string.h>

#include "RuxacfgKeys.h"

namespace tolvek {

void jsonAppendString(std::string& out, const char* text, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
                } else {
                    out += static_cast<char>(c);
                }
                break;
        }
    }
    out += '"';
}

void JsonWriter::value() {
    if (mAfterKey) {
        mAfterKey = false;
    } else if (!mFirst) {
        mOut += ", ";
    }
    mFirst = false;
}

void JsonWriter::open(char c) {
    value();
    mOut += c;
    mFirst = true;
}

void JsonWriter::close(char c) {
    mOut += c;
    mFirst = false;
}

void JsonWriter::key(const char* name) {
    value();
    jsonAppendString(mOut, name, strlen(name));
    mOut += ": ";
    mAfterKey = true;
}

void JsonWriter::number(int64_t v) {
    value();
    ruxacfgAppendNumber(mOut, v);
}

void JsonWriter::boolean(bool v) {
    value();
    mOut += v ? "true" : "false";
}

void JsonWriter::null() {
    value();
    mOut += "null";
}

void JsonWriter::string(const char* text) {
    value();
    jsonAppendString(mOut, text, strlen(text));
}

}  // namespace tolvek
