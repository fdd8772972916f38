// The option table of ruxactl: letters, dependencies, argument types, ranges and patterns.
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

// Row order matters: buildRuxaOptionTable picks out -b and -w by index, so a row inserted before
// them shifts that choice. A surplus row fails to compile, but a missing one leaves a row with a
// null opt at the end.
constexpr OptionRow kOptionTable[kRuxaOptionRows - 1] = {
    {"h", nullptr, nullptr, nullptr},    {"v", nullptr, nullptr, nullptr},
    {"b::", nullptr, "s", kPathPattern}, {"w::", "b", "s", kPathPattern},
    {"s", nullptr, nullptr, nullptr},    {"M:", nullptr, "n", "0-255"},
    {"o", nullptr, nullptr, nullptr},    {"c", nullptr, nullptr, nullptr},
    {"O", nullptr, nullptr, nullptr},    {"t:", nullptr, "n", "1-3,5-7"},
    {"r:", nullptr, "n", "0-2"},         {"i:", nullptr, "n", "2-8"},
    {"d:", nullptr, "n", "1-15"},        {"A:", nullptr, "n", "0-300"},
    {"j:", nullptr, "n", "0-1"},         {"a", nullptr, nullptr, nullptr},
    {"m:", nullptr, "n", "0-1"},         {"p:", nullptr, "n", "0-300"},
    {"B:", nullptr, "n", "0-100"},       {"E:", nullptr, "n", "0-100"},
    {"G:", nullptr, "n", "0-300"},       {"K:", nullptr, "n", "0-300"},
    {"J:", nullptr, "n", "0-1360"},      {"k:", nullptr, "n", "0-100"},
    {"L:", nullptr, "n", "0-100"},       {"n:", nullptr, "n", "0-300"},
    {"N:", nullptr, "n", "0-300"},       {"f", nullptr, nullptr, nullptr},
    {"V:", nullptr, "n", "0-1"},         {"R:", nullptr, "n", "0-1"},
    {"C:", nullptr, "n", "40-1280"},     {"e:", nullptr, "n", "40-1280"},
    {"g:", nullptr, "n", "0-2"},         {"T:", nullptr, "n", "0-64"},
    {"D", nullptr, nullptr, nullptr},    {"l:", nullptr, "n", "0-1"},
    {"I:", nullptr, "n", "0-1"},         {"P:", nullptr, "n", "0-1"},
    {"S:", nullptr, "n", "0-1"},         {"F:", nullptr, "n", "0-1"},
    {"q:", nullptr, "n", "0-5"},         {"Q:", nullptr, "s", kMaskPattern},
    {"U:", nullptr, "s", kNamePattern},
};

// The setting each setter option changes: the settings table holds its field, range and limits.
struct OptionSetting {
    char letter;
    RuxaSettingId id;
};

// Letters are case-sensitive: d is an OD setting here, while D has no entry. The numeric options M
// and q have none either.
constexpr OptionSetting kOptionSettings[] = {
    {'t', RUXA_SET_OD_OUTPUT},
    {'r', RUXA_SET_OD_RES},
    {'i', RUXA_SET_OD_INTERVAL},
    {'d', RUXA_SET_OD_DIFFIMGNUM},
    {'A', RUXA_SET_OD_ALARMTIMES},
    {'j', RUXA_SET_OD_SCALINGMODE},
    {'m', RUXA_SET_TA_ALARMMETHOD},
    {'p', RUXA_SET_TA_ALARMPERIOD},
    {'B', RUXA_SET_TA_GCREGIONSENS},
    {'E', RUXA_SET_TA_GCAREARATE},
    {'G', RUXA_SET_TA_GCWAITTIME},
    {'K', RUXA_SET_TA_GCALARMSHAPE},
    {'J', RUXA_SET_TA_DFTHRESH},
    {'k', RUXA_SET_TA_DFPIXELRATE},
    {'L', RUXA_SET_TA_DFAREARATE},
    {'n', RUXA_SET_TA_DFREPEATTH},
    {'N', RUXA_SET_TA_DFALARMSHAPE},
    {'V', RUXA_SET_FD_VFLIP},
    {'R', RUXA_SET_FD_SIZERESTRICT},
    {'C', RUXA_SET_FD_MAXSIZE},
    {'e', RUXA_SET_FD_MINSIZE},
    {'g', RUXA_SET_FD_ANGLE},
    {'T', RUXA_SET_FD_THRESHRATIO},
    {'l', RUXA_SET_DIS_LOCALMOTION},
    {'I', RUXA_SET_DIS_ILLUMINANCECHANGE},
    {'P', RUXA_SET_DIS_PLAINBACKGROUND},
    {'S', RUXA_SET_DIS_SLOWMOTION},
    {'F', RUXA_SET_DIS_FRAMEDIFFERENCE},
};

}  // namespace

// A linear search that leaves id untouched when it returns false, so the caller must test the
// result first. For example, 'C' gives RUXA_SET_FD_MAXSIZE, while 'c' gives false.
bool ruxaOptionSetting(char letter, RuxaSettingId& id) {
    for (const OptionSetting& s : kOptionSettings) {
        if (s.letter == letter) {
            id = s.id;
            return true;
        }
    }
    return false;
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
