// The table of settings and everything that takes its rows: each row is found, with its letter,
// range, key, words and names, in ruxactl's option table, help and manual page, in ruxacfg's
// keys, show --json and manual page, in the JSON Schema, in both completions, in the Ansible
// settings module's documentation and in the setting files. A consumer that loses a row, or holds
// another range or name, fails here.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "JsonFlat.h"
#include "RuxaApp.h"
#include "RuxaAppOptions.h"
#include "RuxaSettings.h"
#include "RuxacfgKeys.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using tolvek::kRuxaSettings;
using tolvek::RuxaSetting;
using tolvek::RuxaValueKind;

namespace {

using Values = std::set<int64_t>;

Values span(int64_t low, int64_t high) {
    Values v;
    for (int64_t i = low; i <= high; ++i) {
        v.insert(i);
    }
    return v;
}

// What a row takes on any camera; its named values for a choice or a switch.
Values rowValues(const RuxaSetting& s) {
    const tolvek::RuxaRange range = tolvek::ruxaWidestRange(s);
    Values v = span(range.low, range.high);
    v.erase(s.excluded);
    return v;
}

Values namedValues(const RuxaSetting& s) {
    Values v;
    for (uint8_t i = 0; i < s.choiceCount; ++i) {
        v.insert(s.choices[i].value);
    }
    return v;
}

std::string letterOf(const RuxaSetting& s) {
    return std::string(1, s.letter);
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

// The lines of an option's entry in a text, from its first line to the next option's.
std::string entryOf(const std::string& text, const std::string& start, const std::string& next) {
    const size_t at = text.find(start);
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t end = text.find(next, at + 1);
    return text.substr(at, end == std::string::npos ? end : end - at);
}

// The "range:" lines under an option of the help text: "A ~ B", or one "V, meaning" a line.
Values helpValues(const std::string& help, char letter) {
    const std::string entry = entryOf(help, "\n  -" + std::string(1, letter) + " ", "\n  -");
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

// ruxactl(1)'s entry of an option: "A to B", or "V meaning" items after ": " and ", ".
Values manValues(const std::string& man, char letter) {
    const size_t at = man.find(std::string(".BI \\-") + letter + " ");
    if (at == std::string::npos) {
        return {};
    }
    const size_t next = man.find("\n.", man.find('\n', at) + 1);
    const std::string entry = std::regex_replace(man.substr(at, next - at), std::regex("\n"), " ");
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

std::string source(const std::string& path) {
    return ruxatest::readFile(std::string(RUXA_SOURCE_DIR) + "/" + path);
}

// ruxactl's option table as its command-line grammar has it, row for row: the rows of the setter
// options come from the settings table and must print today's letters and ranges.
TEST(SettingsTable, OptionTableIsTheToolsGrammar) {
    struct Row {
        const char* opt;
        const char* depOpts;
        const char* argType;
        const char* argRange;
    };
    const char* path = "(^/([a-zA-Z0-9_]+/)*[a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)$)";
    const Row grammar[] = {
        {"h", nullptr, nullptr, nullptr},
        {"v", nullptr, nullptr, nullptr},
        {"b::", nullptr, "s", path},
        {"w::", "b", "s", path},
        {"s", nullptr, nullptr, nullptr},
        {"M:", nullptr, "n", "0-255"},
        {"o", nullptr, nullptr, nullptr},
        {"c", nullptr, nullptr, nullptr},
        {"O", nullptr, nullptr, nullptr},
        {"t:", nullptr, "n", "1-3,5-7"},
        {"r:", nullptr, "n", "0-2"},
        {"i:", nullptr, "n", "2-8"},
        {"d:", nullptr, "n", "1-15"},
        {"A:", nullptr, "n", "0-300"},
        {"j:", nullptr, "n", "0-1"},
        {"a", nullptr, nullptr, nullptr},
        {"m:", nullptr, "n", "0-1"},
        {"p:", nullptr, "n", "0-300"},
        {"B:", nullptr, "n", "0-100"},
        {"E:", nullptr, "n", "0-100"},
        {"G:", nullptr, "n", "0-300"},
        {"K:", nullptr, "n", "0-300"},
        {"J:", nullptr, "n", "0-1360"},
        {"k:", nullptr, "n", "0-100"},
        {"L:", nullptr, "n", "0-100"},
        {"n:", nullptr, "n", "0-300"},
        {"N:", nullptr, "n", "0-300"},
        {"f", nullptr, nullptr, nullptr},
        {"V:", nullptr, "n", "0-1"},
        {"R:", nullptr, "n", "0-1"},
        {"C:", nullptr, "n", "40-1280"},
        {"e:", nullptr, "n", "40-1280"},
        {"g:", nullptr, "n", "0-2"},
        {"T:", nullptr, "n", "0-64"},
        {"D", nullptr, nullptr, nullptr},
        {"l:", nullptr, "n", "0-1"},
        {"I:", nullptr, "n", "0-1"},
        {"P:", nullptr, "n", "0-1"},
        {"S:", nullptr, "n", "0-1"},
        {"F:", nullptr, "n", "0-1"},
        {"q:", nullptr, "n", "0-5"},
        {"Q:", nullptr, "s", "(^([0-9],)([a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)|none)$)"},
        {"U:", nullptr, "s", "(^[a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)$)"},
    };
    static_assert(sizeof grammar / sizeof grammar[0] == tolvek::kRuxaOptionRows - 1, "43 rows");
    CmdlineOpt table[tolvek::kRuxaOptionRows];
    tolvek::RuxaOptionValues holders;
    tolvek::buildRuxaOptionTable(table, holders);
    const auto same = [](const char* a, const char* b) {
        return (a == nullptr) == (b == nullptr) && (a == nullptr || std::string(a) == b);
    };
    int setters = 0;
    for (int i = 0; i < tolvek::kRuxaOptionRows - 1; ++i) {
        const Row& want = grammar[i];
        const CmdlineOpt& got = table[i];
        SCOPED_TRACE(want.opt);
        EXPECT_TRUE(same(got.opt, want.opt));
        EXPECT_TRUE(same(got.depOpts, want.depOpts));
        EXPECT_TRUE(same(got.argType, want.argType));
        EXPECT_TRUE(same(got.argRange, want.argRange)) << (got.argRange ? got.argRange : "null");
        // The option of a row changes that row's setting, and takes what the row takes.
        tolvek::RuxaSettingId id = tolvek::RUXA_SETTING_COUNT;
        const bool setter = tolvek::ruxaOptionSetting(want.opt[0], id);
        EXPECT_EQ(setter, tolvek::ruxaSettingOfOption(want.opt[0]) != nullptr);
        if (setter) {
            ++setters;
            EXPECT_EQ(kRuxaSettings[id].letter, want.opt[0]);
            EXPECT_EQ(parserValues(want.argRange), rowValues(kRuxaSettings[id]));
        }
    }
    EXPECT_EQ(table[tolvek::kRuxaOptionRows - 1].opt, nullptr);
    EXPECT_EQ(setters, 28);
}

// The help (on a camera whose limits are not the widest) and ruxactl(1) show each setter's
// range; a choice's or a switch's lines list exactly its named values.
TEST(SettingsTable, HelpAndManualShowEachSettersRange) {
    SimCamera cam("RES_SVGA", "0");  // 60 fps: the shortest interval is 4; faces 40 to 320
    const std::string help = cam.ruxactl({"-h"}).out;
    const std::string man = source("packaging/man/ruxactl.1");
    ASSERT_FALSE(help.empty());
    for (const RuxaSetting& s : kRuxaSettings) {
        SCOPED_TRACE(s.key);
        if (s.kind != RuxaValueKind::Number) {
            EXPECT_EQ(helpValues(help, s.letter), namedValues(s));
            EXPECT_EQ(manValues(man, s.letter), namedValues(s));
            continue;
        }
        switch (s.limit) {
            case tolvek::RuxaLimit::None:
                EXPECT_EQ(helpValues(help, s.letter), span(s.low, s.high));
                EXPECT_EQ(manValues(man, s.letter), span(s.low, s.high));
                break;
            case tolvek::RuxaLimit::OdMinInterval:
                EXPECT_EQ(helpValues(help, s.letter), span(4, s.high));
                EXPECT_EQ(manValues(man, s.letter), rowValues(s));
                break;
            case tolvek::RuxaLimit::FdSizeLower:
            case tolvek::RuxaLimit::FdSizeUpper: {
                const bool upper = s.limit == tolvek::RuxaLimit::FdSizeUpper;
                const std::string entry = entryOf(help, "\n  -" + letterOf(s) + " ", "\n  -");
                EXPECT_NE(
                    (entry + "\n").find(upper ? "range: Minimum - 320\n" : "range: 40 - Maximum\n"),
                    std::string::npos);
                const tolvek::RuxaRange widest = tolvek::ruxaWidestRange(s);
                const std::string said = upper ? "(at most " + std::to_string(widest.high)
                                               : "(at least " + std::to_string(widest.low);
                EXPECT_NE(man.find(said), std::string::npos);
                break;
            }
        }
        const std::string entry = entryOf(help, "\n  -" + letterOf(s) + " ", "\n  -");
        EXPECT_EQ(entry.find("Viewer must be started") != std::string::npos,
                  s.lock == tolvek::RuxaLock::UnlessRunning);
    }
}

// ruxacfg names every row by its key, and show --json carries its words and names as the row has
// them; the mask choices and the common mask value carry theirs.
TEST(SettingsTable, RuxacfgShowsEachRowsKeyAndWords) {
    SimCamera cam;
    ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
    cam.sim({"viewer", "start", "OD"});
    const ruxatest::RunResult r = ruxatest::run({"ruxacfg", "show", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    ruxatest::JsonFlat doc;
    ASSERT_TRUE(doc.parse(r.out));
    const auto expectWords = [&doc](const std::string& at, const char* label, const char* unit,
                                    const char* description) {
        EXPECT_EQ(doc.values[at + "label"], label);
        EXPECT_EQ(doc.values[at + "unit"], unit);
        EXPECT_EQ(doc.values[at + "description"], description);
    };
    for (const RuxaSetting& s : kRuxaSettings) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(tolvek::ruxacfgLookup(s.key).setting, &s);
        const std::string at =
            std::string(tolvek::ruxaFunctionKey(s.func)) + ".settings." + s.field + ".";
        expectWords(at, s.label, s.unit, s.description);
        EXPECT_NE(std::string(s.label), s.key);
        for (uint8_t i = 0; i < s.choiceCount; ++i) {
            const std::string choice = at + "choices[" + std::to_string(i) + "].";
            EXPECT_EQ(doc.values[choice + "value"], std::to_string(s.choices[i].value));
            EXPECT_EQ(doc.values[choice + "name"], s.choices[i].name);
        }
        EXPECT_EQ(doc.values.count(at + "choices[" + std::to_string(s.choiceCount) + "].value"),
                  0u);
    }
    for (const tolvek::RuxacfgMaskKey& k : tolvek::kRuxacfgMaskKeys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(tolvek::ruxacfgLookup(k.key).mask, &k);
        expectWords(std::string(tolvek::ruxaFunctionKey(k.func)) + ".settings." + k.field + ".",
                    k.label, "", k.description);
    }
    expectWords("common.settings.maskVal.", tolvek::kRuxacfgMaskValLabel, "",
                tolvek::kRuxacfgMaskValDescription);
}

// The files that ship hold every row: the schema's keys and each function's settings, both
// completions, ruxacfg(1)'s key list.
TEST(SettingsTable, ShippedFilesHoldEachRow) {
    ruxatest::JsonFlat schema;
    ASSERT_TRUE(schema.parse(source("packaging/schema/ruxacfg.schema.json")));
    std::set<std::string> schemaKeys;
    for (int i = 0; schema.values.count("$defs.key.enum[" + std::to_string(i) + "]") != 0; ++i) {
        schemaKeys.insert(schema.values["$defs.key.enum[" + std::to_string(i) + "]"]);
    }
    const std::string cfgCompletion = source("packaging/completion/ruxacfg");
    const std::string ctlCompletion = source("packaging/completion/ruxactl");
    const std::string cfgManual = source("packaging/man/ruxacfg.1");
    const std::string keysSection = cfgManual.substr(cfgManual.find(".SH KEYS"));
    const std::string options = std::regex_replace(
        entryOf(ctlCompletion, "_ruxactl_options=\"", "\"\n") + " ", std::regex("\n"), " ");
    for (const RuxaSetting& s : kRuxaSettings) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(schemaKeys.count(s.key), 1u);
        const std::string property = std::string("$defs.") + tolvek::ruxaFunctionKey(s.func) +
                                     "Function.oneOf[0].properties.settings.properties." + s.field +
                                     ".$ref";
        EXPECT_EQ(schema.values[property], "#/$defs/setting");
        const std::regex word("[\" \n]" + std::string(s.key) + "[\" \n]");
        EXPECT_TRUE(std::regex_search(cfgCompletion, word));
        const std::string label = std::regex_replace(s.label, std::regex("-"), "\\-");
        EXPECT_NE(keysSection.find(".B " + std::string(s.key) + "\n" + label), std::string::npos);
        // ruxactl's completion: the option, and the arm that offers the row's named values.
        EXPECT_NE(options.find(" -" + letterOf(s) + " "), std::string::npos);
        std::smatch arm;
        const std::regex armOf("\n    ((?:-. \\| )*-" + letterOf(s) +
                               "(?: \\| -.)*)\\)( values=\"([0-9 ]*)\")?");
        ASSERT_TRUE(std::regex_search(ctlCompletion, arm, armOf));
        Values offered;
        std::stringstream values(arm[3].str());
        for (int64_t v = 0; values >> v;) {
            offered.insert(v);
        }
        EXPECT_EQ(offered, namedValues(s));
    }
}

// The settings module of the Ansible collection lists every key, a description item each, with
// the row's label, unit and values; no key is listed twice or that the table lacks.
TEST(SettingsTable, AnsibleModuleDocsListEachKey) {
    const std::string module = source("ansible/plugins/modules/settings.py");
    const size_t begin = module.find("ruxa-table begin");
    const size_t end = module.find("ruxa-table end");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Each item unfolded onto one line and unquoted, by its key.
    std::map<std::string, std::string> items;
    std::string item;
    const auto keep = [&items, &item]() {
        std::smatch m;
        if (!item.empty()) {
            ASSERT_TRUE(std::regex_match(item, m, std::regex("'C\\(([a-zA-Z.]+)\\) (.*)'")))
                << item;
            EXPECT_TRUE(
                items.emplace(m[1], std::regex_replace(m[2].str(), std::regex("''"), "'")).second)
                << m[1];
        }
        item.clear();
    };
    std::istringstream lines(module.substr(module.find('\n', begin) + 1, end - begin));
    for (std::string line; std::getline(lines, line) && line.find("ruxa-table end") == line.npos;) {
        if (line.rfind("      - ", 0) == 0) {
            keep();
            item = line.substr(8);
        } else {
            ASSERT_EQ(line.rfind("        ", 0), 0u) << line;
            item += " " + line.substr(8);
        }
    }
    keep();
    for (const RuxaSetting& s : kRuxaSettings) {
        SCOPED_TRACE(s.key);
        ASSERT_EQ(items.count(s.key), 1u);
        const std::string& text = items[s.key];
        const std::string unit = *s.unit == 0 ? "" : std::string(" (") + s.unit + ")";
        EXPECT_EQ(text.rfind(std::string(s.label) + unit + ". ", 0), 0u) << text;
        for (uint8_t i = 0; i < s.choiceCount; ++i) {
            EXPECT_NE(text.find(std::to_string(s.choices[i].value) + " " + s.choices[i].name),
                      std::string::npos);
        }
        if (s.kind == RuxaValueKind::Number && s.limit == tolvek::RuxaLimit::None) {
            EXPECT_NE(text.find(std::to_string(s.low) + " to " + std::to_string(s.high)),
                      std::string::npos);
        }
    }
    for (const tolvek::RuxacfgMaskKey& k : tolvek::kRuxacfgMaskKeys) {
        ASSERT_EQ(items.count(k.key), 1u) << k.key;
        EXPECT_EQ(items[k.key].rfind(std::string(k.label) + ". ", 0), 0u) << items[k.key];
    }
    EXPECT_EQ(items.count(tolvek::kRuxacfgMaskValKey), 1u);
    EXPECT_EQ(items.count(tolvek::kRuxacfgCommonMaskKey), 1u);
    EXPECT_EQ(items.size(), std::size(kRuxaSettings) + tolvek::kRuxacfgMaskKeyCount + 2);
}

// The row's key in the setting file is the one the setting files take: a saved record holds
// the row's value under it.
TEST(SettingsTable, SettingFilesHoldEachRowUnderItsKey) {
    SimCamera cam;
    cam.installSettingFiles();
    tolvek::RuxaApp app;
    const int stores[] = {6, 8, 7, 9};  // by RuxaFunction: OD, FD, TA, DIS
    for (const RuxaSetting& s : kRuxaSettings) {
        SCOPED_TRACE(s.key);
        if (s.fileKey == nullptr) {
            EXPECT_EQ(s.reach, tolvek::RuxaReach::Running);
            continue;
        }
        RuxaState state{};
        ASSERT_EQ(app.getSavedRuxaState(s.func, state), RV_OK);
        int64_t low = 0;
        int64_t high = 0;
        ASSERT_EQ(app.getSettingRange(s, state, low, high), RV_OK);
        const int64_t value = s.get(state) != high ? high : low;
        s.set(state, value);
        ASSERT_EQ(app.saveRuxaState(state), RV_OK);
        std::string held = cam.pref(stores[s.func], s.fileKey);
        held = held == "true" ? "1" : held == "false" ? "0" : held;
        EXPECT_EQ(held, std::to_string(value));
    }
}

}  // namespace
