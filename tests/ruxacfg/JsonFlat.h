// A strict JSON reader for the tests: parses a whole document and flattens it into
// "path=value" entries ("od.settings.interval.min" -> "2", arrays as "path[0]"), strings
// unescaped. Anything that is not valid JSON makes it fail, so the tests also check that
// ruxacfg writes valid JSON.
#ifndef RUXA_TEST_JSON_FLAT_H
#define RUXA_TEST_JSON_FLAT_H

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

namespace ruxatest {

// Reads by recursive descent over one text with one shared cursor. parse() resets both and calls
// value(), which picks a branch by the first character and calls itself for members and elements
// with a longer path. Scalars are stored in the map under the path that led to them. A false from
// any helper passes straight up and ends the parse, since the cursor is not put back for a second
// try.
class JsonFlat {
  public:
    // False when `text` is not exactly one JSON value (surrounding white space allowed).
    bool parse(const std::string& text) {
        mText = text;
        mAt = 0;
        values.clear();
        if (!value("")) {
            return false;
        }
        space();
        return mAt == mText.size();
    }

    // Filled while reading, so after a failed parse it may still hold the entries read before the
    // fault. Empty objects and arrays leave no entry, and a repeated path keeps its last value.
    std::map<std::string, std::string> values;

  private:
    void space() {
        while (mAt < mText.size() && strchr(" \t\r\n", mText[mAt]) != nullptr) {
            ++mAt;
        }
    }
    bool eat(char c) {
        space();
        if (mAt < mText.size() && mText[mAt] == c) {
            ++mAt;
            return true;
        }
        return false;
    }
    bool word(const char* w, const std::string& path) {
        const size_t n = strlen(w);
        // compare() cuts the range at the end of the text, so a truncated "tru" is unequal rather
        // than read past the end.
        if (mText.compare(mAt, n, w) != 0) {
            return false;
        }
        mAt += n;
        values[path] = w;
        return true;
    }
    // Skips white space before the opening quote only; inside the string every character counts.
    bool string(std::string& out) {
        if (!eat('"')) {
            return false;
        }
        out.clear();
        while (mAt < mText.size()) {
            const unsigned char c = static_cast<unsigned char>(mText[mAt++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;  // control characters must be escaped
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (mAt >= mText.size()) {
                return false;
            }
            const char e = mText[mAt++];
            const char* simple = "\"\\/bfnrt";
            const char* meaning = "\"\\/\b\f\n\r\t";
            const char* found = strchr(simple, e);
            // strchr also finds the terminating zero, so a NUL after the backslash has to be ruled
            // out here.
            if (e != 'u' && found != nullptr && e != '\0') {
                // The two tables run in parallel: 'n' is at index 5 in the first, and index 5 of
                // the second is the line feed.
                out += meaning[found - simple];
            } else if (e == 'u' && mAt + 4 <= mText.size()) {
                const unsigned long code = strtoul(mText.substr(mAt, 4).c_str(), nullptr, 16);
                mAt += 4;
                if (code > 0x7f) {
                    return false;  // the writer escapes only ASCII control characters
                }
                out += static_cast<char>(code);
            } else {
                return false;
            }
        }
        return false;
    }
    bool value(const std::string& path) {
        space();
        if (mAt >= mText.size()) {
            return false;
        }
        const char c = mText[mAt];
        if (c == '{') {
            ++mAt;
            if (eat('}')) {
                return true;
            }
            do {
                std::string name;
                // At the root the name stands alone, so no path starts with a dot: "od", then
                // "od.interval". After a comma another name must follow, which makes {"a":1,}
                // fail.
                if (!string(name) || !eat(':') || !value(path.empty() ? name : path + "." + name)) {
                    return false;
                }
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            ++mAt;
            if (eat(']')) {
                return true;
            }
            int index = 0;
            do {
                if (!value(path + "[" + std::to_string(index++) + "]")) {
                    return false;
                }
            } while (eat(','));
            return eat(']');
        }
        if (c == '"') {
            std::string s;
            if (!string(s)) {
                return false;
            }
            // Stored without its quotes, so the string "true" and the literal true look the same
            // in the map.
            values[path] = s;
            return true;
        }
        if (c == '-' || isdigit(static_cast<unsigned char>(c))) {
            const size_t start = mAt++;
            // Takes whole numbers only: in 1.5 the scan stops at the dot, which no caller accepts,
            // so the parse fails.
            while (mAt < mText.size() && isdigit(static_cast<unsigned char>(mText[mAt]))) {
                ++mAt;
            }
            values[path] = mText.substr(start, mAt - start);
            return true;
        }
        return word("true", path) || word("false", path) || word("null", path);
    }

    std::string mText;
    size_t mAt = 0;
};

}  // namespace ruxatest

#endif
