// The preference store's file format: the input is a store file. The line parser, the file
// reader and the store's typed reads must agree with an independent reading of the format, and
// a parsed store written out again must read back the same.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "CString.h"
#include "FuzzSupport.h"
#include "Preference.h"
#include "PreferenceFile.h"
#include "SimLayout.h"

using tolvek::sim::PrefEntries;

namespace {

// Limits the store reads per input; keys skipped for holding a NUL do not count towards it.
constexpr size_t kTypedReads = 8;

std::string gStorePath;

// The first line that is not empty and has no "=" after a non-empty key, from 1; 0 when none.
size_t firstBadLine(const std::string& text) {
    // Empty lines are legal but still counted: in "a=1\n\nb" the bad line is 3. A final newline
    // starts no further line, since pos then equals the size.
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) {
            eol = text.size();
        }
        ++lineNo;
        std::string line = text.substr(pos, eol - pos);
        size_t eq = line.find('=');
        if (!line.empty() && (eq == std::string::npos || eq == 0)) {
            return lineNo;
        }
        pos = eol + 1;
    }
    return 0;
}

// The digits are checked first because strtoll() alone would accept leading blanks and ignore
// trailing text. "+5" is 5; "", "-" and "12a" are not numbers.
bool expectedInt(const char* text, int32_t* value) {
    const char* digits = (*text == '+' || *text == '-') ? text + 1 : text;
    if (*digits < '0' || *digits > '9' || strspn(digits, "0123456789") != strlen(digits)) {
        return false;
    }
    // strtoll() sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number. 2147483648 fits a long long and is refused by the INT32_MAX test instead.
    errno = 0;
    long long v = strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// Only these four exact spellings count, so "TRUE" is refused. "1" and "0" are numbers as well,
// and both typed reads must then succeed.
bool expectedBool(const char* text, bool* value) {
    if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0) {
        *value = true;
        return true;
    }
    if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0) {
        *value = false;
        return true;
    }
    return false;
}

// A value may contain "=", a key may not. Each key is compared with all earlier ones, so a key
// repeated in the input must have become one entry.
void checkEntries(const PrefEntries& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = entries[i].first;
        FUZZ_CHECK(!key.empty());
        FUZZ_CHECK(key.find_first_of("=\n") == std::string::npos);
        FUZZ_CHECK(entries[i].second.find('\n') == std::string::npos);
        for (size_t j = 0; j < i; ++j) {
            FUZZ_CHECK(entries[j].first != key);
        }
    }
}

// Reads through the public store interface, so the input must already be written to gStorePath and
// these entries must come from the same bytes.
void checkTypedReads(const PrefEntries& entries) {
    Preference* pref = Preference_Create(PREFERENCE_ID_GLOBAL);
    FUZZ_CHECK(pref != nullptr);
    CString* text = StrCreate("");
    FUZZ_CHECK(text != nullptr);
    size_t reads = 0;
    for (const auto& entry : entries) {
        const std::string& key = entry.first;
        if (key.find('\0') != std::string::npos) {
            continue;  // not reachable through a C-string key
        }
        if (++reads > kTypedReads) {
            break;
        }
        const std::string& value = entry.second;
        FUZZ_CHECK(Preference_GetString(pref, key.c_str(), text) == RV_OK);
        // Length and bytes are compared, not C strings, because a value may contain a NUL.
        FUZZ_CHECK(StrLength(text) == value.size());
        FUZZ_CHECK(memcmp(StrC(text), value.data(), value.size()) == 0);

        int32_t number = 0;
        int32_t expectedNumber = 0;
        // Here the text does stop at a NUL, through c_str(): the value "1", NUL, "x" is expected
        // to read as 1.
        bool isNumber = expectedInt(value.c_str(), &expectedNumber);
        // Checks both directions: a number must be read and anything else refused. The values are
        // compared only when there is a number.
        FUZZ_CHECK((Preference_GetInt(pref, key.c_str(), &number) == RV_OK) == isNumber);
        FUZZ_CHECK(!isNumber || number == expectedNumber);

        bool flag = false;
        bool expectedFlag = false;
        bool isFlag = expectedBool(value.c_str(), &expectedFlag);
        FUZZ_CHECK((Preference_GetBool(pref, key.c_str(), &flag) == RV_OK) == isFlag);
        FUZZ_CHECK(!isFlag || flag == expectedFlag);
    }
    StrFree(text);
    Preference_Release(pref);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // scratchPath() also sets TOLVEK_ROOT, so the root is in place before the first input opens
    // the store.
    gStorePath = tolvek::fuzz::scratchPath(tolvek::sim::kGlobalStoreFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tolvek::sim::PrefTable table;
    size_t badLine = 0;
    const bool parsed = tolvek::sim::parsePrefText(text, &table, &badLine);
    // Taken before the outcome is looked at, because a refused text must leave the table empty,
    // including any good lines ahead of the bad one.
    const PrefEntries entries = table.entries();
    const size_t expectedBad = firstBadLine(text);
    FUZZ_CHECK(parsed == (expectedBad == 0));
    if (!parsed) {
        FUZZ_CHECK(badLine == expectedBad);
        FUZZ_CHECK(entries.empty());
    } else {
        checkEntries(entries);
        // Written out and read again, a store is what it was.
        const std::string formatted = tolvek::sim::formatPrefText(table);
        FUZZ_CHECK(formatted.size() == table.textSize());
        tolvek::sim::PrefTable again;
        size_t againBad = 0;
        FUZZ_CHECK(tolvek::sim::parsePrefText(formatted, &again, &againBad));
        FUZZ_CHECK(again.entries() == entries);
        // Formatting must settle after one pass: the reread table has to give the same bytes, not
        // just equal entries.
        FUZZ_CHECK(tolvek::sim::formatPrefText(again) == formatted);
    }

    // The same bytes as the platform configuration file, through the reader and the store.
    FUZZ_CHECK(tolvek::fuzz::writeFile(gStorePath, data, size));
    tolvek::sim::PrefTable loaded;
    const retval_t rc = tolvek::sim::loadPrefFile(gStorePath.c_str(), &loaded);
    FUZZ_CHECK((rc == RV_OK) == parsed);
    // Also holds for a refused file: entries is empty then, so a failed load must leave its table
    // empty too.
    FUZZ_CHECK(loaded.entries() == entries);
    if (parsed) {
        checkTypedReads(entries);
    }
    return 0;
}
