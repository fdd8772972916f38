// The undo journal's text. One item a line, words separated by one space; texts and names are
// percent-encoded, so that no value can forge a line or a word. The last line is a checksum of
// every byte before it: a journal cut short by a power cut, or bytes that are not ours, are never
// mistaken for an undo to carry out.
//
//   ruxa-change-journal 1
//   name od.interval
//   function 0 live 1 masks 0
//   record 0500000001000000...
//   key I interval 1 4
//   key T vmskMaskFile 1 %2Fusr%2Flocal%2F...
//   common engine 1
//   key I persistent.ruxa.maskVal 0 0
//   sum 0123456789abcdef
#include "RuxaJournal.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

namespace tolvek {

namespace {

// The encoder writes this as the first line and the decoder demands it byte for byte, so the two
// sides change together. `sizeof` counts the closing NUL: the text is 21 bytes, its newline sits
// at index 21 and the first item starts at 22.
constexpr const char kMagic[] = "ruxa-change-journal 1";

// FNV-1a over 64 bits: XOR first, then multiply, with unsigned overflow as the wrap. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended where char is signed, so the
// same text gives the same sum on either kind of platform.
uint64_t digest(const char* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Both directions share this set: appendEscaped escapes whatever is outside it, and unescape
// refuses such a byte when it stands bare. Space, newline and '%' must stay outside, since they
// separate words, end lines and start escapes.
bool plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '/';
}

void appendEscaped(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    if (text.empty()) {
        out += '%';  // an empty text is one lone '%', never an empty word
        return;
    }
    // Runs of plain bytes go in one piece: most values are plain through and through.
    size_t start = 0;
    // "a b%" becomes "a%20b%25": the run "a", the escaped space, the run "b", the escaped percent
    // sign.
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (plain(c)) {
            continue;
        }
        out.append(text, start, i - start);
        const char escaped[3] = {'%', hex[c >> 4], hex[c & 15]};
        out.append(escaped, 3);
        start = i + 1;
    }
    // The run after the last escaped byte, or the whole text if nothing was escaped. With an
    // escape at the very end, start equals the size, which append accepts and adds nothing for.
    out.append(text, start, std::string::npos);
}

// Takes both cases because the journal holds both: escapes are written in upper case, records in
// lower case. -1 marks any other character.
int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Undoes appendEscaped and refuses what it could not have read whole. On false, text may hold the
// part decoded so far. An empty word gives an empty text, so callers that need a name test for
// that themselves.
bool unescape(const std::string& word, std::string& text) {
    text.clear();
    // Has to come before the loop, which would take the lone '%' for an escape without its digits.
    if (word == "%") {
        return true;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c != '%') {
            if (!plain(c)) {
                return false;
            }
            text += static_cast<char>(c);
            continue;
        }
        // Both digits must lie inside the word: "%20" passes at i = 0 (2 < 3), "%2" does not (2 >=
        // 2).
        if (i + 2 >= word.size()) {
            return false;
        }
        const int high = hexDigit(word[i + 1]);
        const int low = hexDigit(word[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        text += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Writes one line of exactly five words, the count decodeKey insists on. A key that is not present
// still gets its value word.
void appendKey(std::string& out, const RuxaJournalKey& key) {
    using Type = RuxaJournalKey::Type;
    out += "key ";
    out += key.type == Type::Int ? "I " : key.type == Type::Bool ? "B " : "T ";
    appendEscaped(out, key.key);
    out += key.present ? " 1 " : " 0 ";
    if (key.type == Type::Text || !key.text.empty()) {
        // A number that could not be read as one keeps its text, marked by its leading 't'.
        if (key.type != Type::Text) {
            out += 't';
        }
        appendEscaped(out, key.text);
    } else {
        // Values within the int32_t range that decodeKey accepts need at most 11 characters, sign
        // included. to_chars adds no NUL, so the length comes from the returned pointer.
        char digits[16];
        const std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, key.number);
        out.append(digits, static_cast<size_t>(written.ptr - digits));
    }
    out += '\n';
}

// The live record as its bytes, with the mask data addresses and sizes cleared: they are this
// process's, and the data goes back from the files.
void appendRecord(std::string& out, RuxaState state) {
    // The record came by value, so clearing these fields leaves the caller's journal untouched.
    if (state.func == OD) {
        state.od.vmfAddr = state.od.maskAddr = state.od.detAddr = nullptr;
        state.od.vmfSize = state.od.maskSize = state.od.detSize = 0;
    } else if (state.func == FD) {
        state.fd.deadBandAddr = state.fd.windAddr = nullptr;
        state.fd.deadBandSize = state.fd.windSize = 0;
    }
    static const char hex[] = "0123456789abcdef";
    // The literal's size includes its NUL, which the first digit overwrites: 7 bytes of prefix,
    // two digits a byte and the newline fit with one byte to spare.
    char line[sizeof "record " + 2 * sizeof state + 1] = "record ";
    char* at = line + sizeof "record " - 1;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&state);
    // Bytes go out in memory order, so the text depends on the layout of RuxaState and the byte
    // order. A change to that struct changes what older journals mean, and decodeRecord notices
    // only a different size or function.
    for (size_t i = 0; i < sizeof state; ++i) {
        *at++ = hex[bytes[i] >> 4];
        *at++ = hex[bytes[i] & 15];
    }
    *at++ = '\n';
    out.append(line, static_cast<size_t>(at - line));
}

// Splits at every single space and never returns an empty list, so the decoder may read words[0]
// even for an empty line. Two spaces in a row give an empty word between them, which shifts the
// count.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t space = line.find(' ', start);
        words.push_back(line.substr(start, space == std::string::npos ? space : space - start));
        if (space == std::string::npos) {
            return words;
        }
        start = space + 1;
    }
}

// Reads a whole word as a decimal within low..high. Twenty characters hold the longest long long,
// sign included. The test of the first character refuses the leading blanks and '+' that strtoll
// would skip; errno is cleared first because strtoll sets it only on overflow. value may be
// written even when the answer is false.
bool number(const std::string& word, long long low, long long high, long long& value) {
    if (word.empty() || word.size() > 20) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    value = strtoll(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high &&
           (word[0] == '-' || (word[0] >= '0' && word[0] <= '9'));
}

bool decodeKey(const std::vector<std::string>& words, RuxaJournalKey& key) {
    using Type = RuxaJournalKey::Type;
    if (words.size() != 5 || words[1].size() != 1 || (words[3] != "0" && words[3] != "1")) {
        return false;
    }
    const char type = words[1][0];
    // Any unknown letter lands on Text here for the moment; the next test refuses it.
    key.type = type == 'I' ? Type::Int : type == 'B' ? Type::Bool : Type::Text;
    if ((type != 'I' && type != 'B' && type != 'T') || !unescape(words[2], key.key) ||
        key.key.empty()) {
        return false;
    }
    key.present = words[3] == "1";
    const std::string& value = words[4];
    if (key.type == Type::Text) {
        return unescape(value, key.text);
    }
    // No number starts with 't', so the mark cannot be confused with a value: "t12x" gives back
    // the text "12x", while "12" is read as a number.
    if (!value.empty() && value[0] == 't') {
        return unescape(value.substr(1), key.text);
    }
    long long n = 0;
    if (!number(value, INT32_MIN, INT32_MAX, n) || (key.type == Type::Bool && n != 0 && n != 1)) {
        return false;
    }
    key.number = static_cast<int32_t>(n);
    return true;
}

// Fills the record's memory directly, so the digit count must match its size exactly. The function
// stored inside must agree with the function line above it, or the record would be put back to
// another function.
bool decodeRecord(const std::string& word, RuxaFunction func, RuxaState& state) {
    if (word.size() != 2 * sizeof state) {
        return false;
    }
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&state);
    for (size_t i = 0; i < sizeof state; ++i) {
        const int high = hexDigit(word[2 * i]);
        const int low = hexDigit(word[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return state.func == func;
}

}  // namespace

// The order of the parts is part of the format: the decoder takes a record only before its
// function's keys, and no function after the common mask.
std::string ruxaJournalEncode(const RuxaJournal& journal) {
    std::string out;
    // A function's part is some 1 KB at most: one allocation for the whole text.
    out.reserve(512 + 1536 * journal.functions.size());
    out = kMagic;
    out += '\n';
    for (const std::string& name : journal.names) {
        out += "name ";
        appendEscaped(out, name);
        out += '\n';
    }
    for (const RuxaJournalFunction& f : journal.functions) {
        out += "function " + std::to_string(static_cast<int>(f.func)) +
               (f.hasLive ? " live 1" : " live 0") + (f.masks ? " masks 1\n" : " masks 0\n");
        if (f.hasLive) {
            appendRecord(out, f.live);
        }
        for (const RuxaJournalKey& key : f.keys) {
            appendKey(out, key);
        }
    }
    if (journal.common.present) {
        out += journal.common.engine ? "common engine 1\n" : "common engine 0\n";
        for (const RuxaJournalKey& key : journal.common.keys) {
            appendKey(out, key);
        }
    }
    // The sum is taken before its own line is added, so it covers everything up to and including
    // the last item's newline.
    char sum[32];
    snprintf(sum, sizeof sum, "sum %016llx\n",
             static_cast<unsigned long long>(digest(out.data(), out.size())));
    out += sum;
    return out;
}

// Returns true only for a journal understood to the last line. On false, why says what failed and
// journal may be half filled, so it must not be used.
bool ruxaJournalDecode(const std::string& text, RuxaJournal& journal, std::string& why) {
    journal = RuxaJournal{};
    // The checksum line closes the text: anything cut short lacks it or fails it.
    const size_t last = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
    if (text.empty() || text.back() != '\n' || last == std::string::npos ||
        text.compare(last + 1, 4, "sum ") != 0) {
        why = "it is cut short";
        return false;
    }
    // last is the newline before the sum line; five bytes on, the digits start. With last at 99
    // and a text of 121 bytes, that is 121 - 99 - 6 = 16 digits from index 104.
    const std::string sumText = text.substr(last + 5, text.size() - last - 6);
    char expected[20];
    snprintf(expected, sizeof expected, "%016llx",
             static_cast<unsigned long long>(digest(text.data(), last + 1)));
    if (sumText != expected) {
        why = "its checksum does not match";
        return false;
    }
    // Tested after the checksum, so that damage to the first line is reported as damage and only
    // an intact text as another version.
    if (text.compare(0, sizeof kMagic - 1, kMagic) != 0 || text[sizeof kMagic - 1] != '\n') {
        why = "it is not a journal of this version";
        return false;
    }
    size_t at = sizeof kMagic;
    // Where the next key line goes: the last function's keys, or the common mask's.
    std::vector<RuxaJournalKey>* keys = nullptr;
    std::vector<bool> recorded;  // by function: its record line was read
    while (at <= last) {
        const size_t end = text.find('\n', at);
        const std::vector<std::string> words = wordsOf(text.substr(at, end - at));
        at = end + 1;
        if (at > last + 1) {
            break;  // the checksum line
        }
        const std::string& item = words[0];
        // Stays false for an unknown item, a wrong word count or an item out of its place, so one
        // such line refuses the whole journal.
        bool good = false;
        if (item == "name" && words.size() == 2) {
            std::string name;
            good = unescape(words[1], name) && !name.empty();
            journal.names.push_back(name);
        } else if (item == "function" && words.size() == 6 && words[2] == "live" &&
                   words[4] == "masks" && !journal.common.present) {
            long long func = 0;
            RuxaJournalFunction f;
            good = number(words[1], OD, DIS, func) && (words[3] == "0" || words[3] == "1") &&
                   (words[5] == "0" || words[5] == "1");
            f.func = static_cast<RuxaFunction>(func);
            f.hasLive = words[3] == "1";
            f.masks = words[5] == "1";
            // A function may appear once only; a second part for it would leave two sets of values
            // to go back to.
            for (const RuxaJournalFunction& other : journal.functions) {
                good = good && other.func != f.func;
            }
            journal.functions.push_back(f);
            recorded.push_back(false);
            // push_back may have moved the functions in memory, which would leave the old pointer
            // dangling, so it is set anew after each one.
            keys = &journal.functions.back().keys;
        } else if (item == "record" && words.size() == 2 && !journal.functions.empty() &&
                   keys == &journal.functions.back().keys && keys->empty()) {
            RuxaJournalFunction& f = journal.functions.back();
            // Taken only when the function line announced a live record, and only once for each
            // function.
            good = f.hasLive && !recorded.back() && decodeRecord(words[1], f.func, f.live);
            recorded.back() = true;
        } else if (item == "common" && words.size() == 3 && words[1] == "engine" &&
                   !journal.common.present && (words[2] == "0" || words[2] == "1")) {
            journal.common.present = true;
            journal.common.engine = words[2] == "1";
            keys = &journal.common.keys;
            good = true;
        } else if (item == "key" && keys != nullptr) {
            RuxaJournalKey key;
            good = decodeKey(words, key);
            keys->push_back(key);
        }
        if (!good) {
            why = "a line of it is not understood";
            return false;
        }
    }
    // Can be judged only after the last line, since a function may end without its announced
    // record; undoing from it would hand back an empty state.
    for (size_t i = 0; i < journal.functions.size(); ++i) {
        if (journal.functions[i].hasLive && !recorded[i]) {
            why = "a function lacks its record";
            return false;
        }
    }
    return true;
}

}  // namespace tolvek
