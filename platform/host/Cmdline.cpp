// Host stand-in of the platform's option parser: getopt for the splitting, POSIX regular
// expressions for text arguments, and one line on standard error for every refusal.
#include "Cmdline.h"

#include <ctype.h>
#include <regex.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CmdlinePattern.h"
#include "Fault.h"

namespace {

CmdlineParseResult* gLastResult = nullptr;

constexpr int32_t kRefused = -1;

const char* baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Prints one refusal line, prefixed with the program's name.
void refuse(const char* prog, const char* format, ...) __attribute__((format(printf, 2, 3)));
void refuse(const char* prog, const char* format, ...) {
    fprintf(stderr, "%s: ", prog);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    fflush(stderr);
}

char letterOf(const CmdlineOpt& row) {
    return row.opt[0];
}
bool takesArgument(const CmdlineOpt& row) {
    return row.opt[1] == ':';
}
bool argumentOptional(const CmdlineOpt& row) {
    return row.opt[1] == ':' && row.opt[2] == ':';
}

// A row is a letter or digit followed by nothing, ":" or "::".
bool validRow(const CmdlineOpt& row) {
    const char* o = row.opt;
    if (!isalnum(static_cast<unsigned char>(o[0]))) {
        return false;
    }
    return o[1] == '\0' || (o[1] == ':' && (o[2] == '\0' || (o[2] == ':' && o[3] == '\0')));
}

// The table row of each option letter.
class LetterIndex {
  public:
    LetterIndex() { memset(mRow, 0xff, sizeof mRow); }
    int find(char letter) const { return mRow[static_cast<unsigned char>(letter)]; }
    void add(char letter, int row) {
        mRow[static_cast<unsigned char>(letter)] = static_cast<int16_t>(row);
    }

  private:
    int16_t mRow[256];  // -1: no such option
};

// Reads an optional sign and decimal digits at *p, leaving *p after them.
bool readNumber(const char** p, int64_t* value) {
    const char* s = *p;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (*s < '0' || *s > '9') {
        return false;
    }
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > static_cast<int64_t>(INT32_MAX) + 1) {
            return false;
        }
    }
    *value = negative ? -v : v;
    *p = s;
    return true;
}

// A decimal number as a text: an optional sign, then digits only.
bool isDecimalText(const char* text) {
    if (*text == '+' || *text == '-') {
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return false;
    }
    while (*text >= '0' && *text <= '9') {
        ++text;
    }
    return *text == '\0';
}

bool parseInt32(const char* text, int32_t* value) {
    int64_t v = 0;
    if (!readNumber(&text, &v) || *text != '\0' || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// Ranges "lo-hi,lo-hi" (a single number is a range of one). 1 inside, 0 outside, -1 when the
// range text itself is malformed.
int inRanges(const char* ranges, int64_t value) {
    const char* p = ranges;
    bool inside = false;
    for (;;) {
        int64_t lo = 0;
        int64_t hi = 0;
        if (!readNumber(&p, &lo)) {
            return -1;
        }
        hi = lo;
        if (*p == '-') {
            ++p;
            if (!readNumber(&p, &hi)) {
                return -1;
            }
        }
        inside = inside || (value >= lo && value <= hi);
        if (*p == '\0') {
            return inside ? 1 : 0;
        }
        if (*p != ',') {
            return -1;
        }
        ++p;
    }
}

// 1 when the whole text matches the extended regular expression, 0 when not, -1 when the
// pattern does not compile.
int matchesPattern(const char* pattern, const char* text) {
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) {
        return -1;
    }
    int r = regexec(&re, text, 0, nullptr, 0) == 0 ? 1 : 0;
    regfree(&re);
    return r;
}

// Checks and stores one option's argument; false after a refusal line.
bool takeValue(const char* prog, const CmdlineOpt& row, const char* arg) {
    char letter = letterOf(row);
    if (arg == nullptr || row.argType == nullptr) {
        return true;  // an optional argument left out: the holder stays as it was
    }
    if (row.strLenLimit > 0 && strlen(arg) > static_cast<size_t>(row.strLenLimit)) {
        refuse(prog, "-%c %s is longer than %d characters", letter, arg, row.strLenLimit);
        return false;
    }
    if (strcmp(row.argType, "n") == 0) {
        int32_t value = 0;
        if (!isDecimalText(arg)) {
            refuse(prog, "-%c %s is not a decimal number", letter, arg);
            return false;
        }
        if (!parseInt32(arg, &value)) {
            // A number all the same, only too long for any range the table can hold.
            refuse(prog, "-%c %s is outside its range %s", letter, arg,
                   row.argRange != nullptr ? row.argRange : "-2147483648-2147483647");
            return false;
        }
        if (row.argRange != nullptr) {
            int inside = inRanges(row.argRange, value);
            if (inside < 0) {
                refuse(prog, "-%c has a malformed range %s", letter, row.argRange);
                return false;
            }
            if (inside == 0) {
                refuse(prog, "-%c %s is outside its range %s", letter, arg, row.argRange);
                return false;
            }
        }
        if (row.argVal != nullptr) {
            *static_cast<int32_t*>(row.argVal) = value;
        }
        return true;
    }
    if (strcmp(row.argType, "s") == 0) {
        if (row.argRange != nullptr) {
            int match = matchesPattern(row.argRange, arg);
            if (match < 0) {
                refuse(prog, "-%c has a malformed pattern %s", letter, row.argRange);
                return false;
            }
            if (match == 0) {
                std::string words;
                std::string example;
                if (tolvek::sim::describePattern(row.argRange, &words, &example)) {
                    refuse(prog, "-%c %s is not of the form expected: %s (for example %s)", letter,
                           arg, words.c_str(), example.c_str());
                } else {
                    refuse(prog, "-%c %s does not match the pattern %s", letter, arg, row.argRange);
                }
                return false;
            }
        }
        if (row.argVal != nullptr) {
            *static_cast<char**>(row.argVal) = const_cast<char*>(arg);
        }
        return true;
    }
    refuse(prog, "-%c has an unknown argument type %s", letter, row.argType);
    return false;
}

bool dependenciesPlaced(const CmdlineOpt* opts, const LetterIndex& index, int row,
                        const std::vector<bool>& placed) {
    for (const char* d = opts[row].depOpts; d != nullptr && *d != '\0'; ++d) {
        int needed = index.find(*d);
        if (needed < 0 || !placed[needed]) {
            return false;
        }
    }
    return true;
}

bool hasDependencies(const CmdlineOpt& row) {
    return row.depOpts != nullptr && row.depOpts[0];
}

// Places a row, then every given row that waited for it (in command-line order).
void place(const CmdlineOpt* opts, const LetterIndex& index, const std::vector<int>& given, int row,
           std::vector<bool>* placed, std::vector<int>* order) {
    order->push_back(row);
    (*placed)[row] = true;
    for (int next : given) {
        if (!(*placed)[next] && hasDependencies(opts[next]) &&
            dependenciesPlaced(opts, index, next, *placed)) {
            place(opts, index, given, next, placed, order);
        }
    }
}

// Command-line order, except that an option needing others comes right after the last of them.
std::vector<int> runOrder(const CmdlineOpt* opts, int rows, const LetterIndex& index,
                          const std::vector<int>& given) {
    std::vector<bool> placed(static_cast<size_t>(rows), false);
    std::vector<int> order;
    for (int row : given) {
        if (!placed[row] &&
            (!hasDependencies(opts[row]) || dependenciesPlaced(opts, index, row, placed))) {
            place(opts, index, given, row, &placed, &order);
        }
    }
    for (int row : given) {  // options that need each other: as given
        if (!placed[row]) {
            order.push_back(row);
            placed[row] = true;
        }
    }
    return order;
}

// The argument getopt is at when it met a "-" inside an option cluster: the one that begins
// with "--" (a long option, which this parser does not have), or null.
const char* longOptionAt(int argc, char** argv) {
    for (int i : {optind, optind - 1}) {
        if (i >= 1 && i < argc && strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0') {
            return argv[i];
        }
    }
    return nullptr;
}

void refuseLongOption(const char* prog, const char* arg, const LetterIndex& index) {
    if (index.find('h') >= 0) {
        refuse(prog, "unknown option %s: options are single letters (%s -h lists them)", arg, prog);
    } else {
        refuse(prog, "unknown option %s: options are single letters", arg);
    }
}

void resetGetopt() {
    opterr = 0;
#ifdef __GLIBC__
    optind = 0;  // glibc: also forgets the position inside a previous command line's cluster
#else
    optind = 1;
#endif
}

int32_t parse(int32_t argc, char** argv, CmdlineOpt* opts, CmdlineParseResult** result,
              const char* prog) {
    int rows = 0;
    LetterIndex index;
    while (opts[rows].opt != nullptr) {
        if (!validRow(opts[rows]) || index.find(letterOf(opts[rows])) >= 0) {
            refuse(prog, "bad option table entry \"%s\"", opts[rows].opt);
            return kRefused;
        }
        index.add(letterOf(opts[rows]), rows);
        ++rows;
    }
    if (argc < 2) {
        int help = index.find('h');
        if (help >= 0 && !takesArgument(opts[help])) {
            refuse(prog, "no option given; %s -h lists them", prog);
        } else {
            refuse(prog, "no option given");
        }
        return kRefused;
    }

    // "+": stop at the first argument that is not an option, so argv is never reordered and
    // a stray argument can be refused; ":": report a missing argument apart from unknown ones.
    std::string optstring("+:");
    for (int i = 0; i < rows; ++i) {
        optstring += opts[i].opt;
    }

    std::vector<int> given;
    int lastRow = -1;
    bool lastLeftOut = false;  // the last option's optional argument was not given
    resetGetopt();
    int c;
    while ((c = getopt(argc, argv, optstring.c_str())) != -1) {
        if (c == '?') {
            const char* longForm = longOptionAt(argc, argv);
            if (optopt == '-' && longForm != nullptr) {
                refuseLongOption(prog, longForm, index);
            } else if (isprint(optopt)) {
                refuse(prog, "unknown option -%c", optopt);
            } else {
                refuse(prog, "unknown option");
            }
            return kRefused;
        }
        if (c == ':') {
            refuse(prog, "-%c needs a value", optopt);
            return kRefused;
        }
        int row = index.find(static_cast<char>(c));
        if (row < 0) {
            refuse(prog, "unknown option -%c", c);
            return kRefused;
        }
        for (int seen : given) {
            if (seen == row) {
                refuse(prog, "-%c given twice", c);
                return kRefused;
            }
        }
        if (!takeValue(prog, opts[row], takesArgument(opts[row]) ? optarg : nullptr)) {
            return kRefused;
        }
        given.push_back(row);
        lastRow = row;
        lastLeftOut = argumentOptional(opts[row]) && optarg == nullptr;
    }
    if (optind < argc) {
        const char* stray = argv[optind];
        if (lastLeftOut && strcmp(argv[optind - 1], "--") != 0) {
            char letter = letterOf(opts[lastRow]);
            refuse(prog,
                   "%s belongs to no option (an optional argument goes right after its letter: "
                   "-%c%s)",
                   stray, letter, stray);
        } else {
            refuse(prog, "%s belongs to no option", stray);
        }
        return kRefused;
    }
    if (given.empty()) {
        refuse(prog, "no option given");
        return kRefused;
    }
    for (int row : given) {
        for (const char* d = opts[row].depOpts; d != nullptr && *d != '\0'; ++d) {
            int needed = index.find(*d);
            bool present = false;
            for (int g : given) {
                present = present || g == needed;
            }
            if (needed < 0 || !present) {
                refuse(prog, "-%c needs -%c", letterOf(opts[row]), *d);
                return kRefused;
            }
        }
    }

    std::vector<int> order = runOrder(opts, rows, index, given);
    CmdlineParseResult* parsed =
        static_cast<CmdlineParseResult*>(calloc(1, sizeof(CmdlineParseResult)));
    if (parsed == nullptr) {
        refuse(prog, "out of memory");
        return kRefused;
    }
    parsed->opts = static_cast<CmdlineOpt**>(calloc(order.size(), sizeof(CmdlineOpt*)));
    if (parsed->opts == nullptr) {
        free(parsed);
        refuse(prog, "out of memory");
        return kRefused;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        parsed->opts[i] = &opts[order[i]];
    }
    parsed->numOpts = static_cast<uint32_t>(order.size());
    parsed->func = nullptr;  // no function words: every option stands on its own
    gLastResult = parsed;
    *result = parsed;
    return 0;
}

}  // namespace

extern "C" int32_t ParseOption(int32_t argc, char** argv, CmdlineFunc* funcs, CmdlineOpt* opts,
                               CmdlineParseResult** result) {
    (void)funcs;
    FreeParseResult();
    if (result != nullptr) {
        *result = nullptr;
    }
    const char* prog =
        argc > 0 && argv != nullptr && argv[0] != nullptr ? baseName(argv[0]) : "ParseOption";
    retval_t code = 0;
    if (tolvek::sim::injectedFailure("ParseOption", nullptr, nullptr, &code)) {
        refuse(prog, "the option parser failed (code 0x%08x)", static_cast<unsigned>(code));
        return code != 0 ? code : kRefused;
    }
    if (opts == nullptr || result == nullptr || argv == nullptr) {
        refuse(prog, "the option parser was called without a table or a result");
        return kRefused;
    }
    return parse(argc, argv, opts, result, prog);
}

extern "C" void FreeParseResult(void) {
    if (gLastResult != nullptr) {
        free(gLastResult->opts);
        free(gLastResult);
        gLastResult = nullptr;
    }
}
