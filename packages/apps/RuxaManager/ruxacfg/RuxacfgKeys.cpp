/*
 * Translates between the text of a command line or file and the rows of the settings and mask
 * tables, and holds the text rules for numbers and file names. A lookup hands back pointers into
 * those constant tables, so its result stays valid and can be compared by address. Nothing here
 * keeps state or reads the device.
 */
#include "RuxacfgKeys.h"

#include <string.h>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace tolvek {

namespace {

struct FunctionWords {
    RuxaFunction func;
    const char* key;
    const char* name;
};

constexpr FunctionWords kWords[] = {
    {OD, "od", "OD"}, {TA, "ta", "TA"}, {FD, "fd", "FD"}, {DIS, "dis", "DIS"}};

const FunctionWords& wordsOf(RuxaFunction func) {
    const FunctionWords* found =
        std::find_if(std::begin(kWords), std::end(kWords),
                     [func](const FunctionWords& w) { return w.func == func; });
    // A function without a row gets OD's words, so the reference is always valid.
    return found != std::end(kWords) ? *found : kWords[0];
}

// More digits could overflow 64 bits; no setting comes near.
constexpr size_t kMaxDigits = 18;

}  // namespace

const char* ruxacfgFunctionKey(RuxaFunction func) {
    // This word comes from ruxaFunctionKey(), while ruxacfgParseFunction() matches kWords; both
    // must agree for a printed word to be read back.
    return ruxaFunctionKey(func);
}

const char* ruxacfgFunctionName(RuxaFunction func) {
    return wordsOf(func).name;
}

bool ruxacfgParseFunction(const char* word, RuxaFunction& func) {
    for (const FunctionWords& w : kWords) {
        if (strcmp(word, w.key) == 0) {
            func = w.func;
            return true;
        }
    }
    return false;
}

RuxacfgKeyRef ruxacfgLookup(const std::string& key) {
    RuxacfgKeyRef ref;
    if (key == kRuxacfgMaskValKey) {
        ref.maskVal = true;
        return ref;
    }
    if (key == kRuxacfgCommonMaskKey) {
        ref.commonMask = true;
        return ref;
    }
    // Iterating by reference matters: the address kept must be the table row's own, as check()
    // derives the setting's id from it.
    for (const RuxaSetting& setting : kRuxaSettings) {
        if (key == setting.key) {
            ref.setting = &setting;
            return ref;
        }
    }
    for (const RuxacfgMaskKey& mask : kRuxacfgMaskKeys) {
        if (key == mask.key) {
            ref.mask = &mask;
            return ref;
        }
    }
    return ref;
}

std::string ruxacfgKey(const RuxaSetting& setting) {
    return ruxaSettingKey(setting);
}

const RuxacfgMaskKey* ruxacfgOtherOdArea(const RuxacfgMaskKey& key) {
    if (key.type != VMSK_MASK && key.type != VMSK_DETECT) {
        return nullptr;
    }
    const RuxaMaskType other = key.type == VMSK_MASK ? VMSK_DETECT : VMSK_MASK;
    const RuxacfgMaskKey* found =
        std::find_if(std::begin(kRuxacfgMaskKeys), std::end(kRuxacfgMaskKeys),
                     [other](const RuxacfgMaskKey& k) { return k.type == other; });
    return found != std::end(kRuxacfgMaskKeys) ? found : nullptr;
}

std::string ruxacfgKey(const RuxacfgMaskKey& mask) {
    return mask.key;
}

size_t ruxacfgUtf8Length(const char* text, size_t size) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
        return 1;
    }
    const size_t len = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
    if (len == 0 || len > size) {
        return 0;
    }
    // The shift leaves the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. E2 82 AC
    // starts as 2, becomes 0x82, then 0x20AC.
    uint32_t cp = c & (0x7fu >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(text[k]);
        if ((d & 0xc0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3fu);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the least value for two bytes, and is refused as overlong.
    if (cp < kLeast[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        return 0;  // overlong, out of range or a surrogate
    }
    return len;
}

bool ruxacfgCarriesName(const std::string& name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    // Valid UTF-8 without control characters: a JSON reader takes it as it is.
    const size_t n = name.size();
    // Steps by whole characters, so a continuation byte is never taken for a start.
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
        const size_t len = ruxacfgUtf8Length(name.data() + i, n - i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

void ruxacfgAppendNumber(std::string& out, int64_t value) {
    // to_chars: no locale and no format parsing, on every one of the many numbers of a show.
    char text[24];
    // The longest value, the lowest int64_t, takes 20 characters. to_chars writes no NUL, so the
    // end comes from r.ptr.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

bool ruxacfgParseNumber(const std::string& text, int64_t& value) {
    // Checking the length first keeps the sum below from overflowing: 18 nines still fit. Leading
    // zeros count as digits, and on failure `value` is left untouched.
    if (text.empty() || text.size() > kMaxDigits) {
        return false;
    }
    int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

}  // namespace tolvek
