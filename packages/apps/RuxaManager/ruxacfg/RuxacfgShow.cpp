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
constexpr size_t kCommonMaskPiece = kMaskValPiece + 1;
constexpr size_t kPieceCount = kCommonMaskPiece + 1;

// The settings' rows, then the mask choices, then the common mask value and the common mask.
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
    if (piece == kMaskValPiece) {
        return {kRuxacfgMaskValField,
                kRuxacfgMaskValLabel,
                "",
                kRuxacfgMaskValDescription,
                nullptr,
                0,
                false};
    }
    return {kRuxacfgCommonMaskField,
            kRuxacfgCommonMaskLabel,
            "",
            kRuxacfgCommonMaskDescription,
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

// A mask choice's member: the chosen file and, with detail, the values it may take now.
void appendMaskChoice(JsonWriter& json, size_t piece, const RuxacfgShownValue& v) {
    startSetting(json, piece);
    json.string(v.name->c_str());
    if (v.files != nullptr) {
        json.constKey("values");
        json.beginArray();
        if (v.offerNone) {
            json.string(RUXA_MASK_NONE);
        }
        for (const std::string& file : *v.files) {
            json.string(file.c_str());
        }
        json.endArray();
    }
    if (v.cut) {
        // More entries than the listing examines: other files of the kind are taken too.
        json.constKey("valuesCut");
        json.boolean(true);
    }
    json.endObject();
}

std::string unshowableName(const std::string& key) {
    return key +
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
    commonRead = !common || (mRecords.loadMaskVal(error) && mRecords.loadCommonMask(error));
    if (commonRead && common && !ruxacfgCarriesName(mRecords.commonMask())) {
        error = unshowableName(kRuxacfgCommonMaskKey);
        commonRead = false;
    }
    if (!commonRead) {
        errors.push_back(error);
    }
    return all && commonRead;
}

bool RuxacfgShown::anyRead() const {
    return functions.empty() ||
           std::any_of(functions.begin(), functions.end(),
                       [](const RuxacfgShownFunction& f) { return f.error.empty(); });
}

RuxacfgShown Ruxacfg::show(const std::vector<RuxaFunction>& funcs, bool common, bool detail) {
    // The functions that can be read are shown even when another cannot: a page still gets them,
    // and the others' errors.
    RuxacfgShown shown;
    shown.detail = detail;
    bool commonRead = true;
    const bool all = loadShown(funcs, common, commonRead, shown.errors);
    shown.status = all ? kRuxacfgOk : kRuxacfgFailed;
    if (!commonRead) {
        return shown;
    }
    if (detail) {
        shown.revision = revision();
        shown.recovered = mRecovered;
    }
    // The platform has no question for whether the coprocessor is booted: a function that runs
    // says it is; when none does, it may be off or only idle, and that is not guessed.
    shown.booted = std::any_of(std::begin(kRuxacfgFunctions), std::end(kRuxacfgFunctions),
                               [&](RuxaFunction func) { return mRecords[func].running; });
    shown.values.reserve(RUXA_SETTING_COUNT + kRuxacfgMaskKeyCount + 2);
    shown.functions.reserve(funcs.size());
    for (RuxaFunction func : funcs) {
        RuxacfgShownFunction f;
        f.func = func;
        f.error = mUnreadable[func];
        f.first = shown.values.size();
        const RuxacfgRecord& record = mRecords[func];
        f.running = f.error.empty() && record.running;
        f.unknown = f.error.empty() && record.unknown;
        for (size_t i = 0; f.error.empty() && i < RUXA_SETTING_COUNT; ++i) {
            const RuxaSetting& setting = kRuxaSettings[i];
            if (setting.func != func) {
                continue;
            }
            RuxacfgShownValue v;
            v.setting = &setting;
            v.holds = holdsValue(setting, record);
            v.value = setting.get(record.shown);
            if (detail) {
                if (mApp.getSettingRange(setting, record.shown, v.low, v.high) != RV_OK) {
                    shown.errors.push_back("cannot read the video frame rate, which bounds " +
                                           ruxacfgKey(setting));
                    shown.status = kRuxacfgFailed;
                    shown.functions.clear();
                    shown.values.clear();
                    return shown;
                }
                // A value a camera change left outside what the camera allows now is shown as
                // it is.
                v.inRange = !v.holds ||
                            (v.value >= v.low && v.value <= v.high && v.value != setting.excluded);
                // A field the function's state lets no change through, in the check's own words.
                v.locked = ruxaStateLocks(setting, record.running);
                if (v.locked) {
                    v.lockedWhy = ruxacfgStateLock(setting, record);
                }
            } else if (!hasValue(setting, record)) {
                continue;  // alarm times of a stopped OD: no value to show or export
            }
            shown.values.push_back(std::move(v));
        }
        for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
            if (key.func != func || !f.error.empty()) {
                continue;
            }
            RuxacfgShownValue v;
            v.mask = &key;
            v.holds = true;
            v.name = &mRecords.mask(key);
            if (detail) {
                std::string error;
                if (!mRecords.loadMaskFiles(key, error)) {
                    shown.errors.push_back(error);
                    shown.status = kRuxacfgFailed;
                    shown.functions.clear();
                    shown.values.clear();
                    return shown;
                }
                v.files = &mRecords.maskFiles(key);
                // OD keeps a mask or a detect area: "none" is not offered while the other is
                // none.
                const RuxacfgMaskKey* other = ruxacfgOtherOdArea(key);
                v.offerNone = other == nullptr || mRecords.mask(*other) != RUXA_MASK_NONE;
                v.cut = mRecords.maskFilesCut(key);
            }
            shown.values.push_back(std::move(v));
        }
        f.count = shown.values.size() - f.first;
        shown.functions.push_back(std::move(f));
    }
    if (common) {
        RuxacfgShownValue file;
        file.commonMask = true;
        file.holds = true;
        file.name = &mRecords.commonMask();
        if (detail) {
            std::string error;
            if (!mRecords.loadCommonMaskFiles(error)) {
                shown.errors.push_back(error);
                shown.status = kRuxacfgFailed;
                shown.functions.clear();
                shown.values.clear();
                return shown;
            }
            // The command line clears the common mask with "none" whatever else is chosen.
            file.files = &mRecords.commonMaskFiles();
            file.offerNone = true;
            file.cut = mRecords.commonMaskFilesCut();
        }
        shown.common = true;
        shown.commonFirst = shown.values.size();
        RuxacfgShownValue v;
        v.holds = true;
        v.value = mRecords.maskVal();
        v.high = kRuxacfgMaskValMax;
        shown.values.push_back(std::move(v));
        shown.values.push_back(std::move(file));
    }
    return shown;
}

int Ruxacfg::exportSettings(const std::vector<RuxaFunction>& funcs, bool common,
                            std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors) {
    // Whole or nothing, as an import takes it.
    RuxacfgShown shown = show(funcs, common, false);
    errors.insert(errors.end(), shown.errors.begin(), shown.errors.end());
    if (shown.status != kRuxacfgOk) {
        return kRuxacfgFailed;
    }
    pairs.reserve(shown.values.size());
    for (const RuxacfgShownValue& v : shown.values) {
        // Export writes what import can set on a camera whatever runs there.
        if (v.setting != nullptr && v.setting->reach == RuxaReach::Running) {
            continue;
        }
        RuxacfgPair pair;
        pair.key = v.setting != nullptr ? ruxacfgKey(*v.setting)
                   : v.mask != nullptr  ? ruxacfgKey(*v.mask)
                   : v.commonMask       ? std::string(kRuxacfgCommonMaskKey)
                                        : std::string(kRuxacfgMaskValKey);
        if (v.name != nullptr) {
            pair.value = *v.name;
        } else if (v.holds) {
            ruxacfgAppendNumber(pair.value, v.value);
        }
        pairs.push_back(std::move(pair));
    }
    return kRuxacfgOk;
}

void Ruxacfg::appendExport(const std::vector<RuxacfgPair>& pairs, std::string& out) {
    for (const RuxacfgPair& pair : pairs) {
        out += pair.key;
        out += '=';
        out += pair.value;
        out += '\n';
    }
}

// The lines of the functions read, each with whether it runs, and of the common mask value.
void Ruxacfg::appendShowLines(const RuxacfgShown& shown, std::string& out) {
    for (const RuxacfgShownFunction& f : shown.functions) {
        if (!f.error.empty()) {
            continue;
        }
        // A state the engine could not report is not claimed either way.
        const std::string key = std::string(ruxacfgFunctionKey(f.func)) + ".running";
        if (f.unknown) {
            out += key + "=\n";
        } else {
            appendLine(out, key, f.running);
        }
        for (size_t i = f.first; i < f.first + f.count; ++i) {
            const RuxacfgShownValue& v = shown.values[i];
            if (v.mask != nullptr) {
                out += ruxacfgKey(*v.mask) + "=" + *v.name + "\n";
            } else if (v.holds) {
                appendLine(out, ruxacfgKey(*v.setting), v.value);
            } else {
                out += ruxacfgKey(*v.setting) + "=\n";
            }
        }
    }
    if (shown.common) {
        appendLine(out, kRuxacfgMaskValKey, shown.values[shown.commonFirst].value);
        out += std::string(kRuxacfgCommonMaskKey) + "=" +
               *shown.values[shown.commonFirst + 1].name + "\n";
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
    text(commonRead ? mRecords.commonMask() : std::string());
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

void Ruxacfg::appendShowJson(const RuxacfgShown& shown, std::string& out) {
    // A document of all four functions is some 12 KB: one allocation, not a dozen growths.
    out.reserve(out.size() + 16384);
    JsonWriter json(out);
    json.beginObject();
    json.constKey("revision");
    json.string(shown.revision.c_str());
    appendRecovered(json, shown.recovered);
    json.constKey("booted");
    if (shown.booted) {
        json.boolean(true);
    } else {
        json.null();
    }
    for (const RuxacfgShownFunction& f : shown.functions) {
        json.key(ruxacfgFunctionKey(f.func));
        json.beginObject();
        if (!f.error.empty()) {
            json.constKey("error");
            json.string(f.error.c_str());
            json.endObject();
            continue;
        }
        json.constKey("running");
        if (f.unknown) {
            json.null();  // the engine could not report it: stopped, or only unreadable
        } else {
            json.boolean(f.running);
        }
        json.constKey("settings");
        json.beginObject();
        for (size_t i = f.first; i < f.first + f.count; ++i) {
            const RuxacfgShownValue& v = shown.values[i];
            if (v.mask != nullptr) {
                appendMaskChoice(json, maskPiece(*v.mask), v);
                continue;
            }
            const RuxaSetting& setting = *v.setting;
            startSetting(json, setting.id);
            appendValueAndRange(json, v.holds, v.value, v.low, v.high);
            if (!v.inRange) {
                json.constKey("inRange");
                json.boolean(false);
            }
            if (v.locked) {
                json.constKey("locked");
                json.string(v.lockedWhy);
            }
            if (setting.excluded != kRuxaNoExcludedValue) {
                json.constKey("values");
                json.beginArray();
                for (int64_t n = v.low; n <= v.high; ++n) {
                    if (n != setting.excluded) {
                        json.number(n);
                    }
                }
                json.endArray();
            }
            json.endObject();
        }
        json.endObject();
        json.endObject();
    }
    if (shown.common) {
        json.key(kRuxacfgCommonWord);
        json.beginObject();
        json.constKey("settings");
        json.beginObject();
        startSetting(json, kMaskValPiece);
        appendValueAndRange(json, true, shown.values[shown.commonFirst].value, 0,
                            kRuxacfgMaskValMax);
        json.endObject();
        appendMaskChoice(json, kCommonMaskPiece, shown.values[shown.commonFirst + 1]);
        json.endObject();
        json.endObject();
    }
    json.endObject();
    out += '\n';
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
            errors.push_back("unknown key '" + ruxacfgShown(key) + "' ('ruxacfg show' lists them)");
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
        if (ref.commonMask) {
            if (!mRecords.loadCommonMask(error)) {
                errors.push_back(error);
            } else if (!ruxacfgCarriesName(mRecords.commonMask())) {
                errors.push_back(unshowableName(key));
            } else {
                got.push_back({key, Got::Kind::Name, 0, mRecords.commonMask()});
            }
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
            errors.push_back(ruxacfgShown(key) + ": " + ruxacfgFunctionName(func) +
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
