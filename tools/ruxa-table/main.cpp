// ruxa-table: writes what the files that ship with the tools take from the table of settings,
// so that none of them lists a setting by hand: the JSON Schema's keys and the settings of each
// function, the bash completions' keys and values, ruxacfg's manual page's key list and the key
// list of the Ansible settings module's documentation.
//
//   ruxa-table [--check] SOURCE_DIR
//
// Each file keeps its own text around what is written here: the lines between "ruxa-table
// begin" and "ruxa-table end" in the completions, the manual page and the module, the
// definitions from "key" to the end of "$defs" in the schema. --check changes nothing and
// fails, naming the files, when one of them is not what the table makes.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RuxaSettings.h"
#include "RuxacfgKeys.h"

namespace {

using tolvek::kRuxacfgMaskKeys;
using tolvek::kRuxaSettings;
using tolvek::RuxacfgMaskKey;
using tolvek::RuxaSetting;
using tolvek::RuxaValueKind;

constexpr RuxaFunction kFunctions[] = {OD, TA, FD, DIS};

const char* functionName(RuxaFunction func) {
    return func == TA ? "TA" : func == FD ? "FD" : func == DIS ? "DIS" : "OD";
}

const char* functionLongName(RuxaFunction func) {
    return func == TA    ? "tampering alarm"
           : func == FD  ? "face detection"
           : func == DIS ? "the detection-suppression switches"
                         : "object detection";
}

// --- JSON, laid out as the schema is: two spaces a level, one member or item a line ---

struct Json {
    enum class Kind { Text, Raw, Object, Array } kind = Kind::Object;
    std::string text;  // Text: unescaped; Raw: written as it is
    std::vector<std::pair<std::string, Json>> members;
    std::vector<Json> items;

    static Json str(const std::string& value) {
        Json j;
        j.kind = Kind::Text;
        j.text = value;
        return j;
    }
    static Json raw(const std::string& value) {
        Json j;
        j.kind = Kind::Raw;
        j.text = value;
        return j;
    }
    static Json array() {
        Json j;
        j.kind = Kind::Array;
        return j;
    }
    static Json ref(const std::string& def) {
        Json j;
        j.add("$ref", str("#/$defs/" + def));
        return j;
    }
    Json& add(const std::string& name, Json value) {
        members.emplace_back(name, std::move(value));
        return *this;
    }
    Json& push(Json value) {
        items.push_back(std::move(value));
        return *this;
    }
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void print(const Json& j, int indent, std::string& out) {
    const std::string inner(static_cast<size_t>(indent + 2), ' ');
    switch (j.kind) {
        case Json::Kind::Text:
            out += quoted(j.text);
            return;
        case Json::Kind::Raw:
            out += j.text;
            return;
        case Json::Kind::Object:
            if (j.members.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            for (size_t i = 0; i < j.members.size(); ++i) {
                out += inner + quoted(j.members[i].first) + ": ";
                print(j.members[i].second, indent + 2, out);
                out += i + 1 < j.members.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<size_t>(indent), ' ') + "}";
            return;
        case Json::Kind::Array:
            if (j.items.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (size_t i = 0; i < j.items.size(); ++i) {
                out += inner;
                print(j.items[i], indent + 2, out);
                out += i + 1 < j.items.size() ? ",\n" : "\n";
            }
            out += std::string(static_cast<size_t>(indent), ' ') + "]";
            return;
    }
}

// The keys in the order of "ruxacfg show": each function's settings, then its mask choices;
// then the common mask value and the common mask.
std::vector<std::string> keysOf(RuxaFunction func) {
    std::vector<std::string> keys;
    for (const RuxaSetting& s : kRuxaSettings) {
        if (s.func == func) {
            keys.emplace_back(s.key);
        }
    }
    for (const RuxacfgMaskKey& k : kRuxacfgMaskKeys) {
        if (k.func == func) {
            keys.emplace_back(k.key);
        }
    }
    return keys;
}

// The schema's definitions from "key" on: every key, the keys of the mask choices, and each
// function as show gives it.
std::string schemaDefinitions() {
    Json keys = Json::array();
    for (RuxaFunction func : kFunctions) {
        for (const std::string& key : keysOf(func)) {
            keys.push(Json::str(key));
        }
    }
    keys.push(Json::str(tolvek::kRuxacfgMaskValKey));
    keys.push(Json::str(tolvek::kRuxacfgCommonMaskKey));
    for (RuxaFunction func : kFunctions) {
        keys.push(Json::str(std::string(tolvek::ruxaFunctionKey(func)) + ".running"));
    }
    Json key;
    key.add("description",
            Json::str("A key of 'ruxacfg show' (FUNC.FIELD, common.maskVal or common.maskFile), or "
                      "FUNC.running."));
    key.add("enum", keys);

    Json maskKeys = Json::array();
    for (const RuxacfgMaskKey& k : kRuxacfgMaskKeys) {
        maskKeys.push(Json::str(k.key));
    }
    maskKeys.push(Json::str(tolvek::kRuxacfgCommonMaskKey));
    Json maskKey;
    maskKey.add("description", Json::str("A key that chooses a mask file."));
    maskKey.add("type", Json::str("string"));
    maskKey.add("enum", maskKeys);

    std::vector<std::pair<std::string, Json>> defs;
    defs.emplace_back("key", key);
    defs.emplace_back("maskKey", maskKey);
    for (RuxaFunction func : kFunctions) {
        Json settings;
        settings.add("type", Json::str("object"));
        Json properties;
        Json required = Json::array();
        for (const RuxaSetting& s : kRuxaSettings) {
            if (s.func != func) {
                continue;
            }
            Json setting = Json::ref("setting");
            if (s.kind != RuxaValueKind::Number) {
                Json names = Json::array();
                names.push(Json::str("choices"));
                if (s.kind == RuxaValueKind::Switch) {
                    names.push(Json::str("switch"));
                }
                setting.add("required", names);
            }
            properties.add(s.field, setting);
            required.push(Json::str(s.field));
        }
        for (const RuxacfgMaskKey& k : kRuxacfgMaskKeys) {
            if (k.func == func) {
                properties.add(k.field, Json::ref("maskChoice"));
                required.push(Json::str(k.field));
            }
        }
        settings.add("properties", properties);
        settings.add("required", required);
        settings.add("additionalProperties", Json::raw("false"));

        Json readable;
        readable.add("type", Json::str("object"));
        Json members;
        members.add("running", Json::ref("running"));
        members.add("settings", settings);
        readable.add("properties", members);
        Json both = Json::array();
        both.push(Json::str("running")).push(Json::str("settings"));
        readable.add("required", both);
        readable.add("additionalProperties", Json::raw("false"));

        Json function;
        function.add("description",
                     Json::str(std::string(functionName(func)) + " (" + functionLongName(func) +
                               "): whether it runs and its settings, or why it "
                               "could not be read."));
        Json oneOf = Json::array();
        oneOf.push(readable).push(Json::ref("unreadable"));
        function.add("oneOf", oneOf);
        defs.emplace_back(std::string(tolvek::ruxaFunctionKey(func)) + "Function", function);
    }
    std::string out;
    for (size_t i = 0; i < defs.size(); ++i) {
        out += "    " + quoted(defs[i].first) + ": ";
        print(defs[i].second, 4, out);
        out += i + 1 < defs.size() ? ",\n" : "\n";
    }
    return out;
}

// Words joined by spaces on lines of at most `width` characters, the first after `first`, the
// others after `next`; the whole lines returned, the last one left in `line`.
std::string wrapped(const std::vector<std::string>& words, const std::string& first, size_t width,
                    std::string& line, const std::string& next = std::string()) {
    std::string out;
    line = first;
    bool start = true;
    for (const std::string& word : words) {
        if (!start && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = next;
            start = true;
        }
        line += (start ? "" : " ") + word;
        start = false;
    }
    return out;
}

std::string ruxacfgCompletion() {
    std::string out;
    std::string line = "_ruxacfg_keys=\"";
    for (RuxaFunction func : kFunctions) {
        std::string last;
        out += wrapped(keysOf(func), line, 99, last);
        out += last + "\n";
        line.clear();
    }
    return out + tolvek::kRuxacfgMaskValKey + " " + tolvek::kRuxacfgCommonMaskKey + "\"\n";
}

// The values each option of a setting offers: its names' values, none for a number. Options
// that offer the same share an arm.
std::string ruxactlCompletion() {
    std::vector<std::pair<std::string, std::vector<std::string>>> arms;  // values, options
    for (const RuxaSetting& s : kRuxaSettings) {
        if (s.letter == 0) {
            continue;
        }
        std::string values;
        for (uint8_t i = 0; i < s.choiceCount; ++i) {
            values += (i == 0 ? "" : " ") + std::to_string(s.choices[i].value);
        }
        const std::string option = std::string("-") + s.letter;
        bool found = false;
        for (auto& arm : arms) {
            if (arm.first == values) {
                arm.second.push_back(option);
                found = true;
            }
        }
        if (!found) {
            arms.push_back({values, {option}});
        }
    }
    std::string out;
    for (const auto& [values, options] : arms) {
        std::string pattern;
        for (const std::string& option : options) {
            pattern += (pattern.empty() ? "" : " | ") + option;
        }
        if (values.empty()) {
            out += "    " + pattern + ")\n";
            out += "        return 0 # a number the user chooses: nothing sensible to offer\n";
            out += "        ;;\n";
        } else {
            out += "    " + pattern;
            out += ") values=\"" + values + "\" ;;\n";
        }
    }
    return out;
}

// Text for a roff line: minus signs as such, and no line that starts as a request.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '-') {
            out += "\\-";
        } else if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out = "\\&" + out;
    }
    return out;
}

std::string number(int64_t value) {
    return std::to_string(value);
}

// What a setting takes, in words.
std::string valuesText(const RuxaSetting& s) {
    if (s.kind != RuxaValueKind::Number) {
        std::string text = "Values: ";
        for (uint8_t i = 0; i < s.choiceCount; ++i) {
            text += (i == 0 ? "" : ", ") + number(s.choices[i].value) + " " + s.choices[i].name;
        }
        return text;
    }
    switch (s.limit) {
        case tolvek::RuxaLimit::OdMinInterval:
            return "From the shortest interval at this frame rate (" +
                   number(tolvek::kRuxaShortestOdInterval) + ", or 4 at 60, 59.94 and 50 frames " +
                   "per second) to " + number(s.high);
        case tolvek::RuxaLimit::FdSizeLower:
            return "From the sensor's smallest face (at least " + number(tolvek::DEF_FD_MIN_LIMIT) +
                   ") up to fd.maxSize";
        case tolvek::RuxaLimit::FdSizeUpper:
            return "From fd.minSize up to the sensor's largest face (at most " +
                   number(tolvek::DEF_FD_MAX_LIMIT) + ")";
        case tolvek::RuxaLimit::None:
            break;
    }
    return number(s.low) + " to " + number(s.high);
}

std::string manKey(const std::string& key, const std::string& label, const std::string& unit,
                   const std::string& description, const std::string& values, char letter) {
    std::string out = ".TP\n.B " + roff(key) + "\n";
    out += roff(label) + (unit.empty() ? "" : " (" + unit + ")") + ".\n";
    out += roff(description) + "\n";
    if (values.empty()) {
        return out;
    }
    out += roff(values);
    if (letter != 0) {
        out += std::string(" (\\fBruxactl \\-") + letter + "\\fP)";
    }
    return out + ".\n";
}

std::string ruxacfgManual() {
    std::string out;
    for (RuxaFunction func : kFunctions) {
        for (const RuxaSetting& s : kRuxaSettings) {
            if (s.func == func) {
                out += manKey(s.key, s.label, s.unit, s.description, valuesText(s), s.letter);
            }
        }
        for (const RuxacfgMaskKey& k : kRuxacfgMaskKeys) {
            if (k.func == func) {
                out += manKey(k.key, k.label, "", k.description, "", 0);
            }
        }
    }
    out += manKey(tolvek::kRuxacfgMaskValKey, tolvek::kRuxacfgMaskValLabel, "",
                  tolvek::kRuxacfgMaskValDescription, "0 to " + number(tolvek::kRuxacfgMaskValMax),
                  'M');
    return out + manKey(tolvek::kRuxacfgCommonMaskKey, tolvek::kRuxacfgCommonMaskLabel, "",
                        tolvek::kRuxacfgCommonMaskDescription, "", 0);
}

// A YAML single-quoted scalar of the module's documentation: its text as Ansible's markup has
// it, one item of a description list a key, folded onto lines of at most 100 characters.
std::string ansibleItem(const std::string& key, const std::string& label, const std::string& unit,
                        const std::string& values) {
    std::string text = "C(" + key + ") " + label + (unit.empty() ? "" : " (" + unit + ")") + ".";
    if (!values.empty()) {
        text += " " + values + ".";
    }
    std::string quotedText;
    for (char c : text) {
        quotedText += c == '\'' ? "''" : std::string(1, c);
    }
    std::vector<std::string> words;
    std::istringstream split("'" + quotedText + "'");
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    std::string last;
    const std::string out = wrapped(words, "      - ", 100, last, "        ");
    return out + last + "\n";
}

// The keys of the settings module's option, each with its words and what it takes, in the
// order of "ruxacfg show".
std::string ansibleKeys() {
    const std::string file = "A file name of the mask folder, or C(none)";
    std::string out;
    for (RuxaFunction func : kFunctions) {
        for (const RuxaSetting& s : kRuxaSettings) {
            if (s.func == func) {
                out += ansibleItem(s.key, s.label, s.unit, valuesText(s));
            }
        }
        for (const RuxacfgMaskKey& k : kRuxacfgMaskKeys) {
            if (k.func == func) {
                out += ansibleItem(k.key, k.label, "", file);
            }
        }
    }
    out += ansibleItem(tolvek::kRuxacfgMaskValKey, tolvek::kRuxacfgMaskValLabel, "",
                       "0 to " + number(tolvek::kRuxacfgMaskValMax));
    return out +
           ansibleItem(tolvek::kRuxacfgCommonMaskKey, tolvek::kRuxacfgCommonMaskLabel, "", file);
}

// --- The files ---

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// The text between the line that holds "ruxa-table begin" and the one that holds "ruxa-table
// end" replaced; false when the file lacks either.
bool spliceMarked(std::string& text, const std::string& generated) {
    const size_t begin = text.find("ruxa-table begin");
    const size_t end = text.find("ruxa-table end");
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return false;
    }
    const size_t from = text.find('\n', begin) + 1;
    const size_t to = text.rfind('\n', end) + 1;
    text.replace(from, to - from, generated);
    return true;
}

// The schema's definitions from "key" to the end of "$defs" replaced.
bool spliceSchema(std::string& text, const std::string& generated) {
    const size_t begin = text.find("\n    \"key\": {");
    const size_t end = text.rfind("\n  }\n}");
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return false;
    }
    text.replace(begin + 1, end + 1 - (begin + 1), generated);
    return true;
}

struct Target {
    const char* file;
    bool (*splice)(std::string& text, const std::string& generated);
    std::string (*make)();
};

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int arg = 1;
    if (arg < argc && strcmp(argv[arg], "--check") == 0) {
        check = true;
        ++arg;
    }
    if (arg + 1 != argc) {
        fprintf(stderr, "usage: ruxa-table [--check] SOURCE_DIR\n");
        return 2;
    }
    const std::string source = argv[arg];
    const Target targets[] = {
        {"packaging/schema/ruxacfg.schema.json", spliceSchema, schemaDefinitions},
        {"packaging/completion/ruxacfg", spliceMarked, ruxacfgCompletion},
        {"packaging/completion/ruxactl", spliceMarked, ruxactlCompletion},
        {"packaging/man/ruxacfg.1", spliceMarked, ruxacfgManual},
        {"ansible/plugins/modules/settings.py", spliceMarked, ansibleKeys},
    };
    int stale = 0;
    for (const Target& target : targets) {
        const std::string path = source + "/" + target.file;
        std::string text;
        if (!readFile(path, text)) {
            fprintf(stderr, "ruxa-table: cannot read %s\n", path.c_str());
            return 1;
        }
        std::string made = text;
        if (!target.splice(made, target.make())) {
            fprintf(stderr, "ruxa-table: %s: no place for the table's text\n", path.c_str());
            return 1;
        }
        if (made == text) {
            continue;
        }
        if (check) {
            fprintf(stderr, "ruxa-table: %s is not what the table of settings makes\n",
                    target.file);
            ++stale;
        } else if (!writeFile(path, made)) {
            fprintf(stderr, "ruxa-table: cannot write %s\n", path.c_str());
            return 1;
        } else {
            printf("ruxa-table: wrote %s\n", target.file);
        }
    }
    if (stale != 0) {
        fprintf(stderr,
                "ruxa-table: build the target table-files (cmake --build BUILD --target "
                "table-files) to write them\n");
        return 1;
    }
    return 0;
}
