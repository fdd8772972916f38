/*
 * Parses one flat JSON object by hand, in a single pass. webParseObject drives a Reader, whose
 * position moves forward over the text as punctuation, strings and numbers are taken. Strings are
 * unescaped into UTF-8, while numbers are checked against the grammar and kept as their text. The
 * first mismatch ends the parse; the Reader remembers an escaped NUL so that the reason given can
 * name it.
 */
#include "WebJsonBody.h"

#include <stdint.h>

#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// Holds a reference to the text, which has to outlive it. A failed string() or number() leaves the
// position where it stopped, so the parse cannot go on or try another reading after one.
class Reader {
  public:
    explicit Reader(const std::string& text) : mText(text) {}

    void space() {
        while (mAt < mText.size() && (mText[mAt] == ' ' || mText[mAt] == '\t' ||
                                      mText[mAt] == '\n' || mText[mAt] == '\r')) {
            ++mAt;
        }
    }
    // Blanks are skipped even on a mismatch, but the character itself stays for the next call; so
    // webParseObject can try '}' and then read a key.
    bool take(char c) {
        space();
        if (mAt < mText.size() && mText[mAt] == c) {
            ++mAt;
            return true;
        }
        return false;
    }
    bool atEnd() {
        space();
        return mAt == mText.size();
    }
    // Gives NUL at the end of the text, which is neither a digit nor a quote, so the caller's next
    // read fails.
    char peek() {
        space();
        return mAt < mText.size() ? mText[mAt] : '\0';
    }
    // Whether a string held an escaped NUL: no key or value may, as ruxacfg's texts end there.
    bool sawNul() const { return mNul; }

    // On false, `out` may hold the part read so far.
    bool string(std::string& out) {
        if (!take('"')) {
            return false;
        }
        out.clear();
        while (mAt < mText.size()) {
            const unsigned char c = static_cast<unsigned char>(mText[mAt]);
            if (c == '"') {
                ++mAt;
                return true;
            }
            // JSON wants control characters escaped. This stops a raw NUL byte too, but with the
            // general reason, as only the escape sets mNul.
            if (c < 0x20) {
                return false;
            }
            if (c != '\\') {
                // A character is copied whole, however many bytes it has; a length of 0 refuses
                // the body.
                const size_t len = ruxacfgUtf8Length(mText.data() + mAt, mText.size() - mAt);
                if (len == 0) {
                    return false;
                }
                out.append(mText, mAt, len);
                mAt += len;
                continue;
            }
            if (++mAt >= mText.size()) {
                return false;
            }
            const char e = mText[mAt++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    if (!escaped(out)) {
                        return false;
                    }
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    // Takes the longest run that fits JSON's grammar: "-0.5e+3" passes, while "-", "1." and "1e"
    // fail. In "12x" it takes 12, and the x then fails the caller's search for a comma or brace.
    bool number(std::string& out) {
        space();
        const size_t start = mAt;
        if (mAt < mText.size() && mText[mAt] == '-') {
            ++mAt;
        }
        const size_t digits = mAt;
        while (mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '9') {
            ++mAt;
        }
        // `digits` lies after the sign, so "-01" is refused like "01", while a single 0 may stand.
        if (mAt == digits || (mText[digits] == '0' && mAt - digits > 1)) {
            return false;
        }
        if (mAt < mText.size() && mText[mAt] == '.') {
            const size_t fraction = ++mAt;
            while (mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '9') {
                ++mAt;
            }
            if (mAt == fraction) {
                return false;
            }
        }
        if (mAt < mText.size() && (mText[mAt] == 'e' || mText[mAt] == 'E')) {
            ++mAt;
            if (mAt < mText.size() && (mText[mAt] == '+' || mText[mAt] == '-')) {
                ++mAt;
            }
            const size_t exponent = mAt;
            while (mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '9') {
                ++mAt;
            }
            if (mAt == exponent) {
                return false;
            }
        }
        // The text is not converted, so a long or large number is neither rounded nor overflows
        // here.
        out = mText.substr(start, mAt - start);
        return true;
    }

  private:
    bool hex4(uint32_t& value) {
        // One test covers all four reads of the loop.
        if (mAt + 4 > mText.size()) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = mText[mAt++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }
    // A \u escape (a surrogate pair as one character) as UTF-8.
    bool escaped(std::string& out) {
        uint32_t cp = 0;
        // The second half of a surrogate pair is no character by itself, so it may not come first.
        if (!hex4(cp) || (cp >= 0xdc00 && cp <= 0xdfff)) {
            return false;
        }
        if (cp == 0) {
            mNul = true;
            return false;
        }
        if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t low = 0;
            if (mAt + 2 > mText.size() || mText[mAt] != '\\' || mText[mAt + 1] != 'u') {
                return false;
            }
            mAt += 2;
            if (!hex4(low) || low < 0xdc00 || low > 0xdfff) {
                return false;
            }
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Two bytes, with the upper bits in the first: U+00E9 becomes 0xc3 0xa9.
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            // Four bytes: U+1F600 becomes 0xf0 0x9f 0x98 0x80.
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
        return true;
    }

    const std::string& mText;
    size_t mAt = 0;
    bool mNul = false;
};

}  // namespace

// Use `members` only after true: on a refusal it may hold those read before the fault.
bool webParseObject(const std::string& text, std::vector<WebJsonMember>& members,
                    std::string& why) {
    members.clear();
    Reader reader(text);
    // Set in advance, so that a plain `return false` below already has its reason; success clears
    // it.
    why = "the body is not a JSON object of numbers and strings";
    const auto refused = [&reader, &why]() {
        if (reader.sawNul()) {
            why = "a key or value holds a NUL character (\\u0000)";
        }
        return false;
    };
    if (!reader.take('{')) {
        return false;
    }
    if (!reader.take('}')) {
        do {
            WebJsonMember member;
            // After a comma another key has to follow, so {"a":1,} fails here on the brace.
            if (!reader.string(member.key) || !reader.take(':')) {
                return refused();
            }
            const char c = reader.peek();
            // The first character decides between the two kinds. true, null, a list or an inner
            // object go to string(), which refuses them for want of a quote.
            member.number = c == '-' || (c >= '0' && c <= '9');
            if (!(member.number ? reader.number(member.value) : reader.string(member.value))) {
                return refused();
            }
            for (const WebJsonMember& other : members) {
                if (other.key == member.key) {
                    why = "the body gives a member twice";
                    return false;
                }
            }
            members.push_back(std::move(member));
        } while (reader.take(','));
        if (!reader.take('}')) {
            return false;
        }
    }
    // Only blanks may follow the closing brace.
    if (!reader.atEnd()) {
        return false;
    }
    why.clear();
    return true;
}

}  // namespace tolvek
