// Every range a user of ruxactl reads or meets (the parser's ranges in the option table, the help
// text of -h, the manual page) agrees with the settings table that the setters and ruxacfg check
// against: a range changed in one place and not the others fails here.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "RuxaApp.h"
#include "RuxaAppOptions.h"
#include "RuxaSettings.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using tolvek::RuxaSetting;
using tolvek::RuxaSettingId;

namespace {

using Values = std::set<int64_t>;

Values span(int64_t low, int64_t high) {
    Values v;
    for (int64_t i = low; i <= high; ++i) {
        v.insert(i);
    }
    return v;
}

// The values of a table row; a row that a camera limit narrows has none of its own.
Values tableValues(const RuxaSetting& s) {
    Values v = span(s.low, s.high);
    v.erase(s.excluded);
    return v;
}

// "lo-hi,lo-hi" of the parser.
Values parserValues(const char* ranges) {
    Values v;
    const std::regex item("(-?[0-9]+)-(-?[0-9]+)");
    const std::string text = ranges;
    for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
        const Values part = span(std::stoll((*it)[1]), std::stoll((*it)[2]));
        v.insert(part.begin(), part.end());
    }
    return v;
}

// The "range:" lines under an option of the help text: "A ~ B", or one "V, meaning" a line.
Values helpValues(const std::string& help, char letter) {
    const size_t at = help.find("\n  -" + std::string(1, letter) + " ");
    if (at == std::string::npos) {
        return {};
    }
    const size_t next = help.find("\n  -", at + 1);
    const std::string entry = help.substr(at, next == std::string::npos ? next : next - at);
    std::smatch m;
    if (std::regex_search(entry, m, std::regex("range: ([0-9]+) ~ ([0-9]+)"))) {
        return span(std::stoll(m[1]), std::stoll(m[2]));
    }
    Values v;
    const std::regex item("(?:range: |\n {34})([0-9]+),");
    for (std::sregex_iterator it(entry.begin(), entry.end(), item), end; it != end; ++it) {
        v.insert(std::stoll((*it)[1]));
    }
    return v;
}

// The manual page's entry of an option: "A to B", or "V meaning" items after ": " and ", ".
Values manValues(const std::string& man, char letter) {
    const size_t at = man.find(std::string(".BI \\-") + letter + " ");
    if (at == std::string::npos) {
        return {};
    }
    const size_t next = man.find("\n.", man.find('\n', at) + 1);
    std::string entry = man.substr(at, next - at);
    entry = std::regex_replace(entry, std::regex("\n"), " ");
    std::smatch m;
    if (std::regex_search(entry, m, std::regex("([0-9]+) to ([0-9]+)"))) {
        return span(std::stoll(m[1]), std::stoll(m[2]));
    }
    Values v;
    const std::regex item("(?:: |, )([0-9]+) ");
    for (std::sregex_iterator it(entry.begin(), entry.end(), item), end; it != end; ++it) {
        v.insert(std::stoll((*it)[1]));
    }
    return v;
}

TEST(OptionRanges, OptionTableHelpAndManualAgreeWithTheSettingsTable) {
    SimCamera cam("RES_1080P", "1");  // 30 fps
    const std::string help = cam.ruxactl({"-h"}).out;
    const std::string man = ruxatest::readFile(RUXA_SOURCE_DIR "/packaging/man/ruxactl.1");
    ASSERT_FALSE(help.empty());
    ASSERT_FALSE(man.empty());

    tolvek::RuxaApp app;
    uint32_t minInterval = 0;
    ASSERT_EQ(app.getMinimalAvailableInterval(minInterval), RV_OK);
    uint32_t fdMin = 0;
    uint32_t fdMax = 0;
    app.getFdSizeLimitation(fdMin, fdMax);

    CmdlineOpt table[tolvek::kRuxaOptionRows];
    tolvek::RuxaOptionValues holders;
    tolvek::buildRuxaOptionTable(table, holders);
    int checked = 0;
    for (const CmdlineOpt& row : table) {
        RuxaSettingId id;
        if (row.opt == nullptr || !tolvek::ruxaOptionSetting(row.opt[0], id)) {
            continue;
        }
        const char letter = row.opt[0];
        const RuxaSetting& setting = tolvek::ruxaSetting(id);
        ++checked;
        ASSERT_STREQ(row.argType, "n") << letter;
        switch (setting.limit) {
            case tolvek::RuxaLimit::None: {
                const Values values = tableValues(setting);
                EXPECT_EQ(parserValues(row.argRange), values) << "-" << letter << " parser";
                EXPECT_EQ(helpValues(help, letter), values) << "-" << letter << " help";
                EXPECT_EQ(manValues(man, letter), values) << "-" << letter << " manual";
                break;
            }
            case tolvek::RuxaLimit::OdMinInterval:
                // The parser takes the smallest interval any frame rate allows, that of 30 fps
                // and below (this camera); the help
                // shows the camera's own smallest interval.
                EXPECT_EQ(parserValues(row.argRange), span(minInterval, setting.high)) << letter;
                EXPECT_EQ(helpValues(help, letter), span(minInterval, setting.high)) << letter;
                EXPECT_EQ(manValues(man, letter), span(minInterval, setting.high)) << letter;
                break;
            case tolvek::RuxaLimit::FdSizeLower:
            case tolvek::RuxaLimit::FdSizeUpper: {
                // The parser takes what any sensor allows; the help shows this sensor's limit,
                // the manual the widest one.
                EXPECT_EQ(parserValues(row.argRange),
                          span(tolvek::DEF_FD_MIN_LIMIT, tolvek::DEF_FD_MAX_LIMIT))
                    << letter;
                const bool upper = setting.limit == tolvek::RuxaLimit::FdSizeUpper;
                const std::string shown = upper ? "range: Minimum - " + std::to_string(fdMax)
                                                : "range: " + std::to_string(fdMin) + " - Maximum";
                EXPECT_NE(help.find(shown), std::string::npos) << letter;
                const std::string said =
                    upper ? "(at most " + std::to_string(tolvek::DEF_FD_MAX_LIMIT)
                          : "(at least " + std::to_string(tolvek::DEF_FD_MIN_LIMIT);
                EXPECT_NE(man.find(said), std::string::npos) << letter;
                break;
            }
        }
    }
    EXPECT_EQ(checked, 28);
}

}  // namespace
