// show, get and export: the settings as KEY=VALUE lines or one JSON object with the ranges this
// camera accepts now.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "Ruxacfg.h"
#include "RuxacfgFaults.h"
#include "RuxacfgJson.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

void appendLine(std::string& out, const std::string& key, int64_t value) {
    out += key;
    out += '=';
    ruxacfgAppendNumber(out, value);
    out += '\n';
}

// Alarm times exist only in a running OD: a stopped one has no value to show or export.
bool hasValue(const RuxaSetting& setting, const RuxacfgRecord& record) {
    return setting.reach != RuxaReach::Running || record.running;
}

// A value the record holds: a running OD may have no alarm times either (shown empty, or null).
bool holdsValue(const RuxaSetting& setting, const RuxacfgRecord& record) {
    return hasValue(setting, record) && ruxaSettingHasValue(setting, record.shown);
}

// What show --json says of a setting whatever the camera holds: its member name and its words
// for people (label, unit, description and the names of its values, and whether it is a switch,
// which a page shows as one box to tick), up to "value". Put together as the program compiles,
// a document costs one copy of each.
struct PeopleWords {
    const char* field;
    const char* label;
    const char* unit;
    const char* description;
    const RuxaChoice* choices;
    size_t choiceCount;
    bool isSwitch;
};

constexpr size_t kMaskValPiece = RUXA_SETTING_COUNT + kRuxacfgMaskKeyCount;
constexpr size_t kPieceCount = kMaskValPiece + 1;

// The settings' rows, then the mask choices, then the common mask value.
constexpr PeopleWords wordsOf(size_t piece) {
    if (piece < RUXA_SETTING_COUNT) {
        const RuxaSetting& s = kRuxaSettings[piece];
        return {s.field,
                s.label,
                s.unit,
                s.description,
                s.choices,
                s.choiceCount,
                s.kind == RuxaValueKind::Switch};
    }
    if (piece < kMaskValPiece) {
        const RuxacfgMaskKey& k = kRuxacfgMaskKeys[piece - RUXA_SETTING_COUNT];
        return {k.field, k.label, "", k.description, nullptr, 0, false};
    }
    return {kRuxacfgMaskValField,
            kRuxacfgMaskValLabel,
            "",
            kRuxacfgMaskValDescription,
            nullptr,
            0,
            false};
}

// Counts the characters it is given, and writes them where it has somewhere to.
struct PieceSink {
    char* text;
    size_t size;

    constexpr void put(char c) {
        if (text != nullptr) {
            text[size] = c;
        }
        ++size;
    }
    constexpr void put(const char* words) {
        while (*words != '\0') {
            put(*words++);
        }
    }
    constexpr void number(int64_t value) {
        if (value < 0) {
            put('-');
            value = -value;
        }
        char digits[20] = {};
        size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    constexpr void string(const char* words) {
        put('"');
        put(words);
        put('"');
    }
};

constexpr void writePiece(PieceSink& sink, const PeopleWords& w) {
    sink.string(w.field);
    sink.put(": {\"label\": ");
    sink.string(w.label);
    sink.put(", \"unit\": ");
    sink.string(w.unit);
    sink.put(", \"description\": ");
    sink.string(w.description);
    if (w.choiceCount != 0) {
        sink.put(", \"choices\": [");
        for (size_t i = 0; i < w.choiceCount; ++i) {
            sink.put(i == 0 ? "{\"value\": " : ", {\"value\": ");
            sink.number(w.choices[i].value);
            sink.put(", \"name\": ");
            sink.string(w.choices[i].name);
            sink.put('}');
        }
        sink.put(']');
    }
    if (w.isSwitch) {
        sink.put(", \"switch\": true");
    }
    sink.put(", \"value\": ");
}

// The words go into JSON strings as they are.
constexpr bool needsNoEscape(const char* words) {
    for (; *words != '\0'; ++words) {
        if (*words < ' ' || *words > '~' || *words == '"' || *words == '\\') {
            return false;
        }
    }
    return true;
}

constexpr bool piecesNeedNoEscape() {
    for (size_t i = 0; i < kPieceCount; ++i) {
        const PeopleWords w = wordsOf(i);
        if (!needsNoEscape(w.field) || !needsNoEscape(w.label) || !needsNoEscape(w.unit) ||
            !needsNoEscape(w.description)) {
            return false;
        }
        for (size_t c = 0; c < w.choiceCount; ++c) {
            if (!needsNoEscape(w.choices[c].name)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(piecesNeedNoEscape(), "a setting's words need a JSON escape");

constexpr size_t piecesSize() {
    PieceSink sink{nullptr, 0};
    for (size_t i = 0; i < kPieceCount; ++i) {
        writePiece(sink, wordsOf(i));
    }
    return sink.size;
}

struct Pieces {
    char text[piecesSize()] = {};
    size_t start[kPieceCount + 1] = {};
};

constexpr Pieces makePieces() {
    Pieces pieces;
    PieceSink sink{pieces.text, 0};
    for (size_t i = 0; i < kPieceCount; ++i) {
        pieces.start[i] = sink.size;
        writePiece(sink, wordsOf(i));
    }
    pieces.start[kPieceCount] = sink.size;
    return pieces;
}

constexpr Pieces kPieces = makePieces();

// The member of a setting, opened up to its value.
void startSetting(JsonWriter& json, size_t piece) {
    json.memberStart(kPieces.text + kPieces.start[piece],
                     kPieces.start[piece + 1] - kPieces.start[piece]);
}

// A setting's value (or null) and its "min" and "max", in one piece: three numbers of each of
// the many settings of a document.
void appendValueAndRange(JsonWriter& json, bool holds, int64_t value, int64_t low, int64_t high) {
    constexpr size_t kDigits = 20;  // of any int64_t, its sign included
    constexpr char kMin[] = ", \"min\": ";
    constexpr char kMax[] = ", \"max\": ";
    char text[3 * kDigits + sizeof kMin + sizeof kMax];
    size_t size = 0;
    const auto put = [&](const char* words, size_t length) {
        memcpy(text + size, words, length);
        size += length;
    };
    const auto number = [&](int64_t v) {
        size = static_cast<size_t>(std::to_chars(text + size, text + size + kDigits, v).ptr - text);
    };
    if (holds) {
        number(value);
    } else {
        put("null", 4);
    }
    put(kMin, sizeof kMin - 1);
    number(low);
    put(kMax, sizeof kMax - 1);
    number(high);
    json.raw(text, size);
}

size_t maskPiece(const RuxacfgMaskKey& key) {
    return RUXA_SETTING_COUNT + ruxacfgMaskIndex(key);
}

std::string unshowableName(const std::string& key) {
    return "ruxacfg: " + key +
           ": the chosen file's name cannot be shown on a line; choose another with 'ruxactl -Q'";
}

}  // namespace

bool Ruxacfg::loadShown(const std::vector<RuxaFunction>& funcs, bool common, bool& commonRead,
                        std::vector<std::string>& errors) {
    bool all = true;
    const auto unreadable = [&](RuxaFunction func, const std::string& line) {
        errors.push_back(line);
        mUnreadable[func] = ruxacfgUnnamed(line);
        all = false;
    };
    for (RuxaFunction func : funcs) {
        std::string error;
        if (!mRecords.load(func, error) || !mRecords.loadMasks(func, error)) {
            unreadable(func, error);
            continue;
        }
        // A name that a line cannot carry would break the output for every reader.
        const RuxacfgMaskKey* bad =
            std::find_if(std::begin(kRuxacfgMaskKeys), std::end(kRuxacfgMaskKeys),
                         [&](const RuxacfgMaskKey& key) {
                             return key.func == func && !ruxacfgCarriesName(mRecords.mask(key));
                         });
        if (bad != std::end(kRuxacfgMaskKeys)) {
            unreadable(func, unshowableName(ruxacfgKey(*bad)));
        }
    }
    std::string error;
    commonRead = !common || mRecords.loadMaskVal(error);
    if (!commonRead) {
        errors.push_back(error);
    }
    return all && commonRead;
}

int Ruxacfg::show(const std::vector<RuxaFunction>& funcs, bool common, View view, std::string& out,
                  std::vector<std::string>& errors) {
    // The functions that can be read are shown even when another cannot: a page still gets them,
    // and the others' errors (exit 1). An export is whole or nothing, as an import takes it.
    bool commonRead = true;
    const bool all = loadShown(funcs, common, commonRead, errors);
    if (!all && (view == View::Export || !commonRead)) {
        return kRuxacfgFailed;
    }
    if (view == View::Json) {
        // Whole or not at all: a reader must never get half an object.
        const size_t start = out.size();
        if (!appendJson(funcs, common, out, errors)) {
            out.resize(start);
            return kRuxacfgFailed;
        }
        return all ? kRuxacfgOk : kRuxacfgFailed;
    }
    appendLines(funcs, common, view, out);
    return all ? kRuxacfgOk : kRuxacfgFailed;
}

// The lines of the functions read, and of the common mask value.
void Ruxacfg::appendLines(const std::vector<RuxaFunction>& funcs, bool common, View view,
                          std::string& out) {
    for (RuxaFunction func : funcs) {
        if (!mUnreadable[func].empty()) {
            continue;
        }
        const RuxacfgRecord& record = mRecords[func];
        if (view == View::Lines) {
            // A state the engine could not report is not claimed either way.
            const std::string key = std::string(ruxacfgFunctionKey(func)) + ".running";
            if (record.unknown) {
                out += key + "=\n";
            } else {
                appendLine(out, key, record.running);
            }
        }
        for (const RuxaSetting& setting : kRuxaSettings) {
            // Export writes what import can set on a camera whatever runs there.
            if (setting.func == func && hasValue(setting, record) &&
                (view == View::Lines || setting.reach != RuxaReach::Running)) {
                if (holdsValue(setting, record)) {
                    appendLine(out, ruxacfgKey(setting), setting.get(record.shown));
                } else {
                    out += ruxacfgKey(setting) + "=\n";
                }
            }
        }
        for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
            if (key.func == func) {
                out += ruxacfgKey(key) + "=" + mRecords.mask(key) + "\n";
            }
        }
    }
    if (common) {
        appendLine(out, kRuxacfgMaskValKey, mRecords.maskVal());
    }
}

std::string Ruxacfg::revision() {
    const std::vector<RuxaFunction> all(std::begin(kRuxacfgFunctions), std::end(kRuxacfgFunctions));
    std::vector<std::string> errors;
    bool commonRead = true;
    loadShown(all, true, commonRead, errors);
    // FNV-1a, 64 bits, over what show reports, taken as it is held (no text is formed): a change
    // of any of it changes the revision; no secret is at stake.
    uint64_t hash = 14695981039346656037ULL;
    const auto bytes = [&hash](const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash = (hash ^ p[i]) * 1099511628211ULL;
        }
    };
    // A number in one step: values are few and whole, a byte at a time would only cost more.
    const auto number = [&hash](int64_t value) {
        hash = (hash ^ static_cast<uint64_t>(value)) * 1099511628211ULL;
        hash ^= hash >> 29;
    };
    const auto text = [&bytes](const std::string& value) {
        bytes(value.c_str(), value.size() + 1);
    };
    constexpr int64_t kNoValue = INT64_MIN;
    constexpr int64_t kNotShown = INT64_MIN + 1;
    for (RuxaFunction func : all) {
        text(mUnreadable[func]);
        if (!mUnreadable[func].empty()) {
            continue;
        }
        const RuxacfgRecord& record = mRecords[func];
        number(record.unknown ? 2 : static_cast<int64_t>(record.running));
        for (const RuxaSetting& setting : kRuxaSettings) {
            if (setting.func == func) {
                number(!hasValue(setting, record)     ? kNotShown
                       : !holdsValue(setting, record) ? kNoValue
                                                      : setting.get(record.shown));
            }
        }
        for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
            if (key.func == func) {
                text(mRecords.mask(key));
            }
        }
    }
    number(commonRead ? static_cast<int64_t>(mRecords.maskVal()) : kNotShown);
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

bool Ruxacfg::appendJson(const std::vector<RuxaFunction>& funcs, bool common, std::string& out,
                         std::vector<std::string>& errors) {
    // A document of all four functions is some 12 KB: one allocation, not a dozen growths.
    out.reserve(out.size() + 16384);
    JsonWriter json(out);
    json.beginObject();
    json.constKey("revision");
    json.string(revision().c_str());
    appendRecovered(json, mRecovered);
    // The platform has no question for whether the coprocessor is booted: a function that runs
    // says it is; when none does, it may be off or only idle, and that is not guessed.
    json.constKey("booted");
    if (std::any_of(std::begin(kRuxacfgFunctions), std::end(kRuxacfgFunctions),
                    [&](RuxaFunction func) { return mRecords[func].running; })) {
        json.boolean(true);
    } else {
        json.null();
    }
    for (RuxaFunction func : funcs) {
        const RuxacfgRecord& record = mRecords[func];
        json.key(ruxacfgFunctionKey(func));
        json.beginObject();
        if (!mUnreadable[func].empty()) {
            json.constKey("error");
            json.string(mUnreadable[func].c_str());
            json.endObject();
            continue;
        }
        json.constKey("running");
        if (record.unknown) {
            json.null();  // the engine could not report it: stopped, or only unreadable
        } else {
            json.boolean(record.running);
        }
        json.constKey("settings");
        json.beginObject();
        for (const RuxaSetting& setting : kRuxaSettings) {
            if (setting.func != func) {
                continue;
            }
            int64_t low = 0;
            int64_t high = 0;
            if (mApp.getSettingRange(setting, record.shown, low, high) != RV_OK) {
                errors.push_back("ruxacfg: cannot read the video frame rate, which bounds " +
                                 ruxacfgKey(setting));
                return false;
            }
            startSetting(json, setting.id);
            const int64_t value = setting.get(record.shown);
            appendValueAndRange(json, holdsValue(setting, record), value, low, high);
            // A value a camera change left outside what the camera allows now is shown as it is.
            if (holdsValue(setting, record) &&
                (value < low || value > high || value == setting.excluded)) {
                json.constKey("inRange");
                json.boolean(false);
            }
            // A field the function's state lets no change through, in the check's own words.
            if (ruxaStateLocks(setting, record.running)) {
                json.constKey("locked");
                json.string(ruxacfgStateLock(setting, record));
            }
            if (setting.excluded != kRuxaNoExcludedValue) {
                json.constKey("values");
                json.beginArray();
                for (int64_t v = low; v <= high; ++v) {
                    if (v != setting.excluded) {
                        json.number(v);
                    }
                }
                json.endArray();
            }
            json.endObject();
        }
        for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
            if (key.func != func) {
                continue;
            }
            std::string error;
            if (!mRecords.loadMaskFiles(key, error)) {
                errors.push_back(error);
                return false;
            }
            startSetting(json, maskPiece(key));
            json.string(mRecords.mask(key).c_str());
            json.constKey("values");
            json.beginArray();
            // OD keeps a mask or a detect area: "none" is not offered while the other is none.
            const RuxacfgMaskKey* other = ruxacfgOtherOdArea(key);
            if (other == nullptr || mRecords.mask(*other) != RUXA_MASK_NONE) {
                json.string(RUXA_MASK_NONE);
            }
            for (const std::string& file : mRecords.maskFiles(key)) {
                json.string(file.c_str());
            }
            json.endArray();
            if (mRecords.maskFilesCut(key)) {
                // More entries than the listing examines: other files of the kind are taken too.
                json.constKey("valuesCut");
                json.boolean(true);
            }
            json.endObject();
        }
        json.endObject();
        json.endObject();
    }
    if (common) {
        json.key(kRuxacfgCommonWord);
        json.beginObject();
        json.constKey("settings");
        json.beginObject();
        startSetting(json, kMaskValPiece);
        appendValueAndRange(json, true, mRecords.maskVal(), 0, kRuxacfgMaskValMax);
        json.endObject();
        json.endObject();
        json.endObject();
    }
    json.endObject();
    out += '\n';
    return true;
}

std::string Ruxacfg::revisionNow() {
    mRecords.forget();
    for (std::string& why : mUnreadable) {
        why.clear();
    }
    return revision();
}

int Ruxacfg::get(const std::vector<std::string>& keys, bool json, std::string& out,
                 std::vector<std::string>& errors) {
    // What a key holds: a number, none (empty, or null), a mask file's name, or whether its
    // function runs (unknown when the engine could not say).
    struct Got {
        std::string key;
        enum class Kind { Number, None, Name, Running } kind;
        int64_t number;
        std::string name;
    };
    const size_t errorsBefore = errors.size();
    std::vector<Got> got;
    for (const std::string& key : keys) {
        RuxaFunction func = OD;
        const RuxacfgKeyRef ref = ruxacfgLookup(key);
        const size_t dot = key.find('.');
        const bool running = !ref.known() && dot != std::string::npos &&
                             key.compare(dot + 1, std::string::npos, "running") == 0 &&
                             ruxacfgParseFunction(key.substr(0, dot).c_str(), func);
        if (!ref.known() && !running) {
            errors.push_back("ruxacfg: unknown key '" + ruxacfgShown(key) +
                             "' ('ruxacfg show' lists them)");
            continue;
        }
        std::string error;
        if (ref.maskVal) {
            if (!mRecords.loadMaskVal(error)) {
                errors.push_back(error);
                continue;
            }
            got.push_back({key, Got::Kind::Number, mRecords.maskVal(), std::string()});
            continue;
        }
        func = ref.setting != nullptr ? ref.setting->func
               : ref.mask != nullptr  ? ref.mask->func
                                      : func;
        if (!mRecords.load(func, error) ||
            (ref.mask != nullptr && !mRecords.loadMasks(func, error))) {
            errors.push_back(error);
            continue;
        }
        const RuxacfgRecord& record = mRecords[func];
        if (ref.mask != nullptr) {
            const std::string& name = mRecords.mask(*ref.mask);
            if (!ruxacfgCarriesName(name)) {
                errors.push_back(unshowableName(key));
                continue;
            }
            got.push_back({key, Got::Kind::Name, 0, name});
            continue;
        }
        if (ref.setting == nullptr) {
            got.push_back({key, record.unknown ? Got::Kind::None : Got::Kind::Running,
                           static_cast<int64_t>(record.running), std::string()});
            continue;
        }
        if (!hasValue(*ref.setting, record)) {
            errors.push_back("ruxacfg: " + ruxacfgShown(key) + ": " + ruxacfgFunctionName(func) +
                             " is not running; this setting exists only while it runs");
            continue;
        }
        got.push_back({key, holdsValue(*ref.setting, record) ? Got::Kind::Number : Got::Kind::None,
                       ref.setting->get(record.shown), std::string()});
    }
    const bool ok = errors.size() == errorsBefore;
    if (!json) {
        // All or nothing: a script reads the values by position.
        for (const Got& g : ok ? got : std::vector<Got>()) {
            if (g.kind == Got::Kind::Name) {
                out += g.name;
            } else if (g.kind != Got::Kind::None) {
                ruxacfgAppendNumber(out, g.number);
            }
            out += '\n';
        }
        return ok ? kRuxacfgOk : kRuxacfgFailed;
    }
    // The values that could be read, by key, and the errors of the others.
    JsonWriter writer(out);
    writer.beginObject();
    writer.constKey("revision");
    writer.string(revision());
    appendRecovered(writer, mRecovered);
    writer.constKey("values");
    writer.beginObject();
    for (size_t i = 0; i < got.size(); ++i) {
        const Got& g = got[i];
        const auto same = [&](const Got& other) { return other.key == g.key; };
        if (std::any_of(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(i), same)) {
            continue;  // a key asked twice is one member
        }
        writer.key(g.key.c_str());
        switch (g.kind) {
            case Got::Kind::Number:
                writer.number(g.number);
                break;
            case Got::Kind::None:
                writer.null();
                break;
            case Got::Kind::Name:
                writer.string(g.name);
                break;
            case Got::Kind::Running:
                writer.boolean(g.number != 0);
                break;
        }
    }
    writer.endObject();
    writer.constKey("errors");
    writer.beginArray();
    appendErrorLines(
        writer, std::vector<std::string>(errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore),
                                         errors.end()));
    writer.endArray();
    writer.endObject();
    out += '\n';
    return ok ? kRuxacfgOk : kRuxacfgFailed;
}

}  // namespace tolvek
