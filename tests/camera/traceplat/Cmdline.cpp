// The option parser: each argument is "-X", with its value attached or (for a required value)
// in the next argument. Values are checked against the table and stored before the result is
// made; any refusal is one line "PROGRAM: REASON" on standard error.
#include "Cmdline.h"

#include <regex.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "TraceScript.h"

namespace {

// The result of the last successful parse. The caller receives this same pointer, so it stays
// valid only until the next ParseOption or FreeParseResult.
CmdlineParseResult* gResult = nullptr;

// Frees the array and the struct only: the rows in the array belong to the caller's option table.
// Resetting the pointer makes a repeated call do nothing.
void freeResult() {
    if (gResult) {
        free(gResult->opts);
        free(gResult);
        gResult = nullptr;
    }
}

// "/data/bin/tool" gives "tool"; a path without a slash comes back whole, and null stays null.
const char* leaf(const char* path) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : path;
}

enum class Argument { None, Required, Optional };

// What follows the letter in opt decides: "x" takes no value, "x:" requires one, "x::" may have
// one. Any other tail counts as no value.
Argument argumentOf(const CmdlineOpt* row) {
    if (strcmp(row->opt + 1, "::") == 0) {
        return Argument::Optional;
    }
    return strcmp(row->opt + 1, ":") == 0 ? Argument::Required : Argument::None;
}

// A row that lists only its own letter counts as free of dependencies, otherwise order() would
// wait for the option to precede itself.
bool hasDependencies(const CmdlineOpt* row) {
    for (const char* d = row->depOpts; d && *d; ++d) {
        if (*d != row->opt[0]) {
            return true;
        }
    }
    return false;
}

// Whether v lies in one of the ranges "lo-hi,lo-hi" (bounds may be negative: "-5--1").
bool inRanges(int64_t v, const char* ranges, bool* malformed) {
    bool inside = false;
    const char* p = ranges;
    for (;;) {
        int64_t lo;
        int64_t hi;
        // The tests run left to right and each moves p on. In "-5--1", lo takes -5, the next '-'
        // is the separator, and hi takes -1.
        if (!traceplat::readDecimal32(&p, &lo) || *p++ != '-' ||
            !traceplat::readDecimal32(&p, &hi) || (*p && *p != ',')) {
            *malformed = true;
            return false;
        }
        // No early return on a hit: the rest of the text is still read, so a malformed later range
        // is reported even when an earlier one holds v.
        inside = inside || (v >= lo && v <= hi);
        if (*p == '\0') {
            return inside;
        }
        ++p;
    }
}

// 1 when the whole text matches the extended regular expression, 0 when not, -1 when the
// pattern cannot be used.
int matchesWhole(const char* pattern, const char* text) {
    const size_t length = strlen(pattern);
    // Four added characters and the terminator: "a|b" becomes "^(a|b)$", 7 characters in 8 bytes.
    char* anchored = static_cast<char*>(malloc(length + 5));
    if (!anchored) {
        return -1;
    }
    // The parentheses keep alternatives inside both anchors. Without them "^a|b$" would accept
    // "ax".
    snprintf(anchored, length + 5, "^(%s)$", pattern);
    regex_t re;
    const int compiled = regcomp(&re, anchored, REG_EXTENDED | REG_NOSUB);
    free(anchored);
    if (compiled != 0) {
        return -1;
    }
    const int found = regexec(&re, text, 0, nullptr, 0);
    regfree(&re);
    return found == 0 ? 1 : 0;
}

// Serves one ParseOption call. run() collects the given rows in mGiven through takeOption(), then
// checks their dependencies, then has order() build the result. The rows are borrowed from the
// caller's table; only the mGiven array is owned here.
class Parser {
  public:
    Parser(int32_t argc, char** argv, CmdlineOpt* opts)
        : mArgc(argc), mArgv(argv), mOpts(opts), mProgram(argc > 0 ? leaf(argv[0]) : nullptr) {}
    ~Parser() { free(mGiven); }
    // A copy would free mGiven a second time.
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // 0 with *result made, or 1 after saying why.
    int32_t run(CmdlineParseResult** result);

  private:
    // The attribute counts the hidden this as argument 1, so the format is argument 2 and its
    // values start at 3.
    void refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const CmdlineOpt* findRow(char letter) const;
    bool isGiven(char letter) const;
    bool takeOption(int32_t* index);
    bool storeValue(const CmdlineOpt* row, const char* text);
    bool checkDependencies();
    CmdlineParseResult* order();

    int32_t mArgc;
    char** mArgv;
    CmdlineOpt* mOpts;
    const char* mProgram;
    const CmdlineOpt** mGiven = nullptr;  // in command-line order
    uint32_t mCount = 0;
};

void Parser::refuse(const char* format, ...) {
    fprintf(stderr, "%s: ", mProgram && *mProgram ? mProgram : "?");
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
}

// The table ends at the row whose opt is null. If two rows share a letter the first one wins, and
// a null table has no options.
const CmdlineOpt* Parser::findRow(char letter) const {
    for (const CmdlineOpt* row = mOpts; row && row->opt; ++row) {
        if (row->opt[0] == letter) {
            return row;
        }
    }
    return nullptr;
}

bool Parser::isGiven(char letter) const {
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mGiven[i]->opt[0] == letter) {
            return true;
        }
    }
    return false;
}

// Takes the option at *index (and the next argument when that holds its value).
bool Parser::takeOption(int32_t* index) {
    const char* arg = mArgv[*index];
    // A lone "-" is refused like a plain word. Letters cannot be grouped: "-ab" is option a with
    // the value "b".
    if (!arg || arg[0] != '-' || arg[1] == '\0') {
        refuse("argument '%s' belongs to no option", arg ? arg : "");
        return false;
    }
    const CmdlineOpt* row = findRow(arg[1]);
    if (!row) {
        refuse("unknown option -%c", arg[1]);
        return false;
    }
    if (isGiven(arg[1])) {
        refuse("option -%c given twice", arg[1]);
        return false;
    }
    // Recorded before its value is checked. If the value is refused, run() stops, so the row never
    // reaches a result. Each argument adds at most one row, which keeps mCount within the array.
    mGiven[mCount++] = row;
    const char* attached = arg[2] ? arg + 2 : nullptr;
    switch (argumentOf(row)) {
        case Argument::None:
            if (attached) {
                refuse("option -%c takes no argument: '%s'", arg[1], arg);
                return false;
            }
            return true;
        case Argument::Optional:
            // An optional value must be attached. In "-x 5" the option gets null, and "5" is then
            // refused as an argument of its own.
            return storeValue(row, attached);
        case Argument::Required:
            if (!attached) {
                if (*index + 1 >= mArgc || !mArgv[*index + 1]) {
                    refuse("option -%c needs an argument", arg[1]);
                    return false;
                }
                // Moves the loop counter of run() too, so the value is not parsed as an option. It
                // is taken as it stands, even with a leading '-': "-n -5" gives "-5".
                attached = mArgv[++*index];
            }
            return storeValue(row, attached);
    }
    return true;
}

// Checks the value (null: an optional one left out) and stores it through the row's holder.
bool Parser::storeValue(const CmdlineOpt* row, const char* text) {
    const char letter = row->opt[0];
    // A row without a type has its value neither checked nor stored.
    if (!row->argType) {
        return true;
    }
    if (strcmp(row->argType, "n") == 0) {
        if (!text) {
            return true;  // no value: the holder keeps what it had
        }
        int64_t value;
        const char* end = text;
        // The number must fill the whole text, so "12x" is refused.
        if (!traceplat::readDecimal32(&end, &value) || *end) {
            refuse("option -%c: '%s' is not a 32-bit integer", letter, text);
            return false;
        }
        bool malformed = false;
        if (row->argRange && !inRanges(value, row->argRange, &malformed)) {
            if (malformed) {
                refuse("option -%c: bad range '%s' in the option table", letter, row->argRange);
            } else {
                refuse("option -%c: %s is outside %s", letter, text, row->argRange);
            }
            return false;
        }
        // Without a holder the value is still checked, just not kept.
        if (row->argVal) {
            *static_cast<int32_t*>(row->argVal) = static_cast<int32_t>(value);
        }
        return true;
    }
    if (strcmp(row->argType, "s") == 0) {
        // A limit of zero or less means no limit. With a limit of 3, "abc" passes and "abcd" is
        // refused.
        if (text && row->strLenLimit > 0 && strlen(text) > static_cast<size_t>(row->strLenLimit)) {
            refuse("option -%c: '%s' is longer than %d characters", letter, text, row->strLenLimit);
            return false;
        }
        if (text && row->argRange) {
            // For strings argRange is a regular expression, not the number ranges used for type
            // "n".
            const int match = matchesWhole(row->argRange, text);
            if (match < 0) {
                refuse("option -%c: bad pattern '%s' in the option table", letter, row->argRange);
                return false;
            }
            if (match == 0) {
                refuse("option -%c: '%s' is not a valid argument", letter, text);
                return false;
            }
        }
        // The pointer is stored, not a copy, so the text must outlive its use by the tool. An
        // optional value left out stores null here, whereas a number's holder keeps its old value.
        if (row->argVal) {
            *static_cast<const char**>(row->argVal) = text;
        }
        return true;
    }
    refuse("option -%c: unknown argument type '%s' in the option table", letter, row->argType);
    return false;
}

// Runs once all options are collected, so a needed option may come later on the command line. An
// option naming itself passes.
bool Parser::checkDependencies() {
    for (uint32_t i = 0; i < mCount; ++i) {
        for (const char* d = mGiven[i]->depOpts; d && *d; ++d) {
            if (!isGiven(*d)) {
                refuse("option -%c needs -%c", mGiven[i]->opt[0], *d);
                return false;
            }
        }
    }
    return true;
}

// Command-line order, except that an option needing others comes right after the last of
// them (after those placed there before it, so that such options keep their own order).
CmdlineParseResult* Parser::order() {
    CmdlineParseResult* result =
        static_cast<CmdlineParseResult*>(calloc(1, sizeof(CmdlineParseResult)));
    // The extra element keeps the size above zero when no option was given.
    CmdlineOpt** out = static_cast<CmdlineOpt**>(calloc(mCount + 1, sizeof(CmdlineOpt*)));
    bool* placed = static_cast<bool*>(calloc(mCount + 1, sizeof(bool)));
    if (!result || !out || !placed) {
        free(result);
        free(out);
        free(placed);
        return nullptr;
    }
    uint32_t count = 0;
    // Options that need no other go first, in command-line order; the rest are inserted among
    // them.
    for (uint32_t i = 0; i < mCount; ++i) {
        if (!hasDependencies(mGiven[i])) {
            out[count++] = const_cast<CmdlineOpt*>(mGiven[i]);
            placed[i] = true;
        }
    }
    // Repeats because an option may need one that is placed later in the same pass. For "-c -b
    // -a", where c needs b and b needs a, the first pass gives a b and the second a b c. A pass
    // that places nothing ends the loop.
    for (bool progress = true; progress;) {
        progress = false;
        for (uint32_t i = 0; i < mCount; ++i) {
            if (placed[i]) {
                continue;
            }
            int64_t anchor = -1;
            bool ready = true;
            for (const char* d = mGiven[i]->depOpts; *d && ready; ++d) {
                if (*d == mGiven[i]->opt[0]) {
                    continue;
                }
                int64_t at = -1;
                for (uint32_t k = 0; k < count; ++k) {
                    if (out[k]->opt[0] == *d) {
                        at = k;
                    }
                }
                // A missing letter leaves at at -1 and ends the search; otherwise anchor becomes
                // the highest position among the needed options.
                ready = at >= 0;
                anchor = at > anchor ? at : anchor;
            }
            if (!ready) {
                continue;
            }
            uint32_t at = static_cast<uint32_t>(anchor + 1);
            // With a and b both needing x, "-x -a -b -y" starts as x y. Then a goes to index 1,
            // and b steps over a to index 2, giving x a b y.
            while (at < count && hasDependencies(out[at])) {
                ++at;
            }
            memmove(&out[at + 1], &out[at], (count - at) * sizeof(CmdlineOpt*));
            out[at] = const_cast<CmdlineOpt*>(mGiven[i]);
            ++count;
            placed[i] = true;
            progress = true;
        }
    }
    // Options that need each other have no right place; they keep command-line order.
    for (uint32_t i = 0; i < mCount; ++i) {
        // An option waiting on one of these lands here too.
        if (!placed[i]) {
            out[count++] = const_cast<CmdlineOpt*>(mGiven[i]);
        }
    }
    free(placed);
    result->func = nullptr;
    result->numOpts = count;
    result->opts = out;
    return result;
}

int32_t Parser::run(CmdlineParseResult** result) {
    // Zero arguments with a null argv are accepted and give an empty result.
    if (!result || mArgc < 0 || (mArgc > 0 && !mArgv)) {
        refuse("bad call of the option parser");
        return 1;
    }
    mGiven = static_cast<const CmdlineOpt**>(
        calloc(static_cast<size_t>(mArgc) + 1, sizeof(CmdlineOpt*)));
    if (!mGiven) {
        refuse("out of memory");
        return 1;
    }
    // Starts after the program name. A refusal does not undo values already stored: in "-n5 -z"
    // with z unknown, the holder of n keeps 5 although the call returns 1.
    for (int32_t i = 1; i < mArgc; ++i) {
        if (!takeOption(&i)) {
            return 1;
        }
    }
    if (!checkDependencies()) {
        return 1;
    }
    // ParseOption has already freed the previous result, so this assignment loses nothing.
    gResult = order();
    if (!gResult) {
        refuse("out of memory");
        return 1;
    }
    *result = gResult;
    return 0;
}

}  // namespace

extern "C" {

int32_t ParseOption(int32_t argc, char** argv, CmdlineFunc* funcs, CmdlineOpt* opts,
                    CmdlineParseResult** result) {
    (void)funcs;  // the tool defines no parser functions
    // The old result goes first, even if this parse then fails; the caller's pointer is cleared so
    // that it cannot keep pointing at freed memory.
    freeResult();
    if (result) {
        *result = nullptr;
    }
    Parser parser(argc, argv, opts);
    const int32_t code = parser.run(result);

    traceplat::Line line;
    line.text("ParseOption");
    // The arguments are traced for refused calls too, with the program's path cut to its last
    // part.
    for (int32_t i = 0; argv && i < argc; ++i) {
        line.text(" ").word(i == 0 ? leaf(argv[0]) : argv[i]);
    }
    line.code(code);
    traceplat::trace(line);
    return code;
}

// May be called with no result held; the call is traced either way.
void FreeParseResult(void) {
    freeResult();
    traceplat::Line line;
    line.text("FreeParseResult");
    traceplat::trace(line);
}

}  // extern "C"
