// The option table of ruxactl: letters, dependencies, argument types, ranges and patterns. The
// rows of the setter options come from the settings table: its letter and its range.
#include "RuxaAppOptions.h"

#include <string.h>

namespace tolvek {

namespace {

// Absolute path of letters, digits and underscores whose last component has an extension.
constexpr const char kPathPattern[] = "(^/([a-zA-Z0-9_]+/)*[a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)$)";
// A type digit, a comma, then a file name with an extension or the word none.
constexpr const char kMaskPattern[] = "(^([0-9],)([a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)|none)$)";
// A bare file name with an extension.
constexpr const char kNamePattern[] = "(^[a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)$)";

// The parser's texts of a setter option: "t:" and its ranges, "1-3,5-7" (a value the row
// excludes splits its range in two).
struct SetterTexts {
    char opt[3] = {};
    char range[24] = {};
};

constexpr void appendNumber(char* text, size_t& at, int64_t value) {
    char digits[20] = {};
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) {
        text[at++] = digits[--n];
    }
}

constexpr void appendSpan(char* text, size_t& at, int64_t low, int64_t high) {
    appendNumber(text, at, low);
    text[at++] = '-';
    appendNumber(text, at, high);
}

constexpr SetterTexts setterTexts(const RuxaSetting& setting) {
    SetterTexts texts;
    texts.opt[0] = setting.letter;
    texts.opt[1] = ':';
    const RuxaRange range = ruxaWidestRange(setting);
    size_t at = 0;
    if (setting.excluded > range.low && setting.excluded < range.high) {
        appendSpan(texts.range, at, range.low, setting.excluded - 1);
        texts.range[at++] = ',';
        appendSpan(texts.range, at, setting.excluded + 1, range.high);
    } else {
        appendSpan(texts.range, at, range.low, range.high);
    }
    return texts;
}

struct AllSetterTexts {
    SetterTexts of[RUXA_SETTING_COUNT];
};

constexpr AllSetterTexts allSetterTexts() {
    AllSetterTexts all;
    for (size_t i = 0; i < RUXA_SETTING_COUNT; ++i) {
        all.of[i] = setterTexts(kRuxaSettings[i]);
    }
    return all;
}

constexpr AllSetterTexts kSetterTexts = allSetterTexts();

// One row of the grammar. Its position in the table is also the index of its value holder in
// RuxaOptionValues.
struct OptionRow {
    // The option letter, with colons when it takes an argument; a row has an argType exactly when
    // its opt has a colon.
    const char* opt;
    const char* depOpts;
    // Null for no argument, "n" for a number, "s" for text. The first character decides which
    // holder array receives the value.
    const char* argType;
    // Spans of numbers for an "n" row, such as "1-3,5-7", which leaves out 4; a regular expression
    // for an "s" row.
    const char* argRange;
};

constexpr OptionRow own(const char* opt, const char* depOpts = nullptr,
                        const char* argType = nullptr, const char* argRange = nullptr) {
    return {opt, depOpts, argType, argRange};
}

// The option of a setting: a number in the range the setting may take on any camera.
constexpr OptionRow setter(RuxaSettingId id) {
    return {kSetterTexts.of[id].opt, nullptr, "n", kSetterTexts.of[id].range};
}

constexpr OptionRow kOptionTable[kRuxaOptionRows - 1] = {
    own("h"),
    own("v"),
    own("b::", nullptr, "s", kPathPattern),
    own("w::", "b", "s", kPathPattern),
    own("s"),
    own("M:", nullptr, "n", "0-255"),
    own("o"),
    own("c"),
    own("O"),
    setter(RUXA_SET_OD_OUTPUT),
    setter(RUXA_SET_OD_RES),
    setter(RUXA_SET_OD_INTERVAL),
    setter(RUXA_SET_OD_DIFFIMGNUM),
    setter(RUXA_SET_OD_ALARMTIMES),
    setter(RUXA_SET_OD_SCALINGMODE),
    own("a"),
    setter(RUXA_SET_TA_ALARMMETHOD),
    setter(RUXA_SET_TA_ALARMPERIOD),
    setter(RUXA_SET_TA_GCREGIONSENS),
    setter(RUXA_SET_TA_GCAREARATE),
    setter(RUXA_SET_TA_GCWAITTIME),
    setter(RUXA_SET_TA_GCALARMSHAPE),
    setter(RUXA_SET_TA_DFTHRESH),
    setter(RUXA_SET_TA_DFPIXELRATE),
    setter(RUXA_SET_TA_DFAREARATE),
    setter(RUXA_SET_TA_DFREPEATTH),
    setter(RUXA_SET_TA_DFALARMSHAPE),
    own("f"),
    setter(RUXA_SET_FD_VFLIP),
    setter(RUXA_SET_FD_SIZERESTRICT),
    setter(RUXA_SET_FD_MAXSIZE),
    setter(RUXA_SET_FD_MINSIZE),
    setter(RUXA_SET_FD_ANGLE),
    setter(RUXA_SET_FD_THRESHRATIO),
    own("D"),
    setter(RUXA_SET_DIS_LOCALMOTION),
    setter(RUXA_SET_DIS_ILLUMINANCECHANGE),
    setter(RUXA_SET_DIS_PLAINBACKGROUND),
    setter(RUXA_SET_DIS_SLOWMOTION),
    setter(RUXA_SET_DIS_FRAMEDIFFERENCE),
    own("q:", nullptr, "n", "0-5"),
    own("Q:", nullptr, "s", kMaskPattern),
    own("U:", nullptr, "s", kNamePattern),
};

// Every row of the settings table that has a letter has its option, once.
constexpr bool everyLetterOnce() {
    for (const RuxaSetting& setting : kRuxaSettings) {
        int rows = 0;
        for (const OptionRow& row : kOptionTable) {
            rows += row.opt[0] == setting.letter ? 1 : 0;
        }
        if (rows != (setting.letter != 0 ? 1 : 0)) {
            return false;
        }
    }
    return true;
}
static_assert(everyLetterOnce(), "a setting's letter has no row of the option table, or two");

}  // namespace

bool ruxaOptionSetting(char letter, RuxaSettingId& id) {
    const RuxaSetting* setting = ruxaSettingOfOption(letter);
    if (setting == nullptr) {
        return false;
    }
    id = setting->id;
    return true;
}

// The filled table points into values, so values must outlive every use of the table. Holders are
// not reset here and keep what they held before.
void buildRuxaOptionTable(CmdlineOpt (&table)[kRuxaOptionRows], RuxaOptionValues& values) {
    // The table is a reference to an array, so sizeof covers all its rows. The loop below skips
    // the last row, which stays zero as the end mark.
    memset(table, 0, sizeof table);
    for (int row = 0; row < kRuxaOptionRows - 1; ++row) {
        const OptionRow& r = kOptionTable[row];
        CmdlineOpt& o = table[row];
        o.opt = r.opt;
        o.depOpts = r.depOpts;
        // Rows 3 and 4 (-b, -w) name no parser functions with an empty text.
        o.depFuncs = (row == 2 || row == 3) ? "" : nullptr;
        o.argType = r.argType;
        o.argRange = r.argRange;
        // The null test must come first, because the next branch reads the first character of
        // argType.
        if (r.argType == nullptr) {
            o.argVal = nullptr;
        } else if (r.argType[0] == 's') {
            // The holder's type must match argType: -b, at index 2, gets text[2], and number[2]
            // stays unused.
            o.argVal = &values.text[row];
        } else {
            // For example, -M at index 5 gets number[5].
            o.argVal = &values.number[row];
        }
    }
}

}  // namespace tolvek
