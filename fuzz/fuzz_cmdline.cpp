// The option parser with ruxactl's own table: the input is the argument vector after the program
// name, one argument per NUL-separated piece. Whatever the parser accepts must be what the walk
// relies on: rows of the table, each once, -w after -b, numbers inside their ranges and texts
// that match their patterns and still point into the argument vector.
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Cmdline.h"
#include "FuzzSupport.h"
#include "RuxaAppOptions.h"

namespace {

constexpr size_t kMaxArgs = 48;

// Independent reading of a range list "lo-hi,lo-hi" (numbers may carry a minus sign).
bool inRanges(const char* ranges, long value) {
    const char* p = ranges;
    while (*p != '\0') {
        char* end = nullptr;
        long lo = strtol(p, &end, 10);
        long hi = lo;
        if (*end == '-') {
            hi = strtol(end + 1, &end, 10);
        }
        if (value >= lo && value <= hi) {
            return true;
        }
        p = *end == ',' ? end + 1 : end;
    }
    return false;
}

bool matches(const char* pattern, const char* text) {
    regex_t re;
    FUZZ_CHECK(regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) == 0);
    bool ok = regexec(&re, text, 0, nullptr, 0) == 0;
    regfree(&re);
    return ok;
}

bool pointsInto(const char* text, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (text >= arg.c_str() && text <= arg.c_str() + arg.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tolvek::fuzz::scratchRoot();  // injected-failure lookups stay inside a private root
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    args.emplace_back("ruxactl");
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size && args.size() < kMaxArgs; ++i) {
        if (i == size || text[i] == '\0') {
            if (i < size || i > start) {
                args.emplace_back(text + start, i - start);
            }
            start = i + 1;
        }
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    tolvek::RuxaOptionValues values;
    CmdlineOpt table[tolvek::kRuxaOptionRows];
    tolvek::buildRuxaOptionTable(table, values);
    CmdlineParseResult* result = nullptr;
    int32_t rc =
        ParseOption(static_cast<int32_t>(args.size()), argv.data(), nullptr, table, &result);
    if (rc != 0) {
        FUZZ_CHECK(result == nullptr);
        FreeParseResult();
        return 0;
    }
    FUZZ_CHECK(result != nullptr && result->opts != nullptr);
    FUZZ_CHECK(result->numOpts >= 1 && result->numOpts <= tolvek::kRuxaOptionRows - 1);
    bool listed[tolvek::kRuxaOptionRows] = {};
    int bPosition = -1;
    for (uint32_t i = 0; i < result->numOpts; ++i) {
        const CmdlineOpt* opt = result->opts[i];
        FUZZ_CHECK(opt >= table && opt < table + tolvek::kRuxaOptionRows - 1);
        const int row = static_cast<int>(opt - table);
        FUZZ_CHECK(!listed[row]);
        listed[row] = true;
        if (opt->opt[0] == 'b') {
            bPosition = static_cast<int>(i);
        }
        if (opt->opt[0] == 'w') {
            FUZZ_CHECK(bPosition >= 0);
        }
        if (opt->argType == nullptr) {
            continue;
        }
        if (opt->argType[0] == 'n') {
            FUZZ_CHECK(inRanges(opt->argRange, values.number[row]));
        } else {
            const char* value = values.text[row];
            if (value != nullptr) {
                FUZZ_CHECK(pointsInto(value, args));
                FUZZ_CHECK(matches(opt->argRange, value));
            }
        }
    }
    FreeParseResult();
    return 0;
}
