#include "RuxacfgJson.h"

#include <string.h>

#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// Whether a byte must be escaped: one table look-up per byte of the many keys of a document.
struct EscapeTable {
    bool escape[256];
    constexpr EscapeTable() : escape() {
        for (int c = 0; c < 256; ++c) {
            // Bytes from 0x80 are looked at too: only valid UTF-8 passes.
            escape[c] = c < 0x20 || c >= 0x7f || c == '"' || c == '\\';
        }
    }
};
constexpr EscapeTable kEscape;

// Appends a literal and `suffix` in one step when the text needs no escape and is short, as every
// key and most values are; false, with nothing appended, otherwise.
bool appendPlain(std::string& out, const char* text, size_t length, const char* suffix,
                 size_t suffixLength) {
    char buf[128];
    if (length + suffixLength + 2 > sizeof buf) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (kEscape.escape[static_cast<unsigned char>(text[i])]) {
            return false;
        }
    }
    buf[0] = '"';
    memcpy(buf + 1, text, length);
    buf[length + 1] = '"';
    memcpy(buf + length + 2, suffix, suffixLength);
    out.append(buf, length + suffixLength + 2);
    return true;
}

}  // namespace

void jsonAppendString(std::string& out, const char* text, size_t length) {
    static const char kHex[] = "0123456789abcdef";
    if (appendPlain(out, text, length, "", 0)) {
        return;
    }
    out += '"';
    size_t plain = 0;  // start of the run of bytes that pass as they are
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kEscape.escape[c]) {
            continue;  // appended with its run: most texts are one run
        }
        if (c >= 0x80) {
            const size_t len = ruxacfgUtf8Length(text + i, length - i);
            if (len != 0) {
                i += len - 1;  // a whole character: part of the run
                continue;
            }
        }
        out.append(text + plain, i - plain);
        plain = i + 1;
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
                if (c >= 0x80) {
                    // Text from outside (a file name, a value given) that is not UTF-8: the
                    // replacement character keeps the document valid JSON.
                    out += "\\ufffd";
                    break;
                }
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
                break;
        }
    }
    out.append(text + plain, length - plain);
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
    const size_t length = strlen(name);
    if (!appendPlain(mOut, name, length, ": ", 2)) {
        jsonAppendString(mOut, name, length);
        mOut += ": ";
    }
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

void JsonWriter::string(const std::string& text) {
    value();
    jsonAppendString(mOut, text.data(), text.size());
}

}  // namespace tolvek
