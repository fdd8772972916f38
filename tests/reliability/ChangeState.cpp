#include "ChangeState.h"

#include <gtest/gtest.h>

#include "ReliabilityKit.h"

namespace ruxarel {

namespace {

constexpr char kAbsent[] = "<absent>";
constexpr char kOd[] = "/usr/local/tolvek/app/conf/codec/od_stream_1.ini";
constexpr char kTa[] = "/usr/local/tolvek/app/conf/codec/ta_stream_1.ini";
constexpr char kFd[] = "/usr/local/tolvek/app/conf/codec/fd_stream_1.ini";
constexpr char kDis[] = "/usr/local/tolvek/app/conf/codec/dis_stream_1.ini";

// Where a key of ruxacfg lives: its file (camera path) and the key there, and the field that
// "ruxa-sim show" names for it while its function runs ("" for none).
struct Place {
    const char* key;
    const char* file;
    const char* fileKey;
    const char* engineField;
    const char* absentMeans = nullptr;  // the value a file without the key holds
    bool flag = false;                  // "true"/"false" in the file, 1/0 in the engine
};

const Place kPlaces[] = {
    {"od.interval", kOd, "interval", "od.interval"},
    {"od.diffImgNum", kOd, "diffImgNum", "od.diffImgNum"},
    // The engine reports a mask by its size alone.
    {"od.maskFile", kOd, "maskDataFile", "od.maskSize"},
    {"ta.gcRegionSens", kTa, "gcRegionSens", "ta.gcRegionSens"},
    {"ta.dfThresh", kTa, "dfThresh", "ta.dfThresh"},
    {"fd.threshRatio", kFd, "threshRatio", "fd.threshRatio"},
    // The platform configuration holds the default until a value is recorded: an undo may give
    // back either.
    {"common.maskVal", "/usr/local/tolvek/app/conf/platform.conf", "persistent.ruxa.maskVal", "",
     "128"},
    {"dis.suppressLocalMotion", kDis, "localmot_det", "dis.suppressLocalMotion", nullptr, true},
};

std::string valueIn(const std::string& text, const std::string& key) {
    for (const std::string& line : lines(text)) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            return line.substr(key.size() + 1);
        }
    }
    return kAbsent;
}

std::string at(const ChangeState& state, const std::string& key) {
    auto it = state.find(key);
    return it == state.end() ? kAbsent : it->second;
}

std::set<std::string> allKeys(const ChangeState& a, const ChangeState& b, const ChangeState& c) {
    std::set<std::string> keys;
    for (const ChangeState* s : {&a, &b, &c}) {
        for (const auto& item : *s) {
            keys.insert(item.first);
        }
    }
    return keys;
}

}  // namespace

bool isChangeJournal(const std::string& cameraPath) {
    return cameraPath == kChangeJournal || cameraPath == kChangeJournalTmp;
}

ChangeState readChangeState(const std::string& root, const std::vector<std::string>& keys) {
    ChangeState state;
    std::string engine;
    bool engineRead = false;
    for (const std::string& key : keys) {
        if (key[0] == '/') {
            const std::string path = root + key;
            state["bytes " + key] = ruxatest::exists(path) ? ruxatest::readFile(path) : kAbsent;
            continue;
        }
        const Place* place = nullptr;
        for (const Place& p : kPlaces) {
            place = key == p.key ? &p : place;
        }
        if (place == nullptr) {
            ADD_FAILURE() << "no place known for the key " << key;
            continue;
        }
        const std::string file = root + place->file;
        std::string value = ruxatest::exists(file)
                                ? valueIn(ruxatest::readFile(file), place->fileKey)
                                : std::string(kAbsent);
        if (value == kAbsent && place->absentMeans != nullptr) {
            value = place->absentMeans;
        }
        if (place->flag && (value == "true" || value == "false")) {
            value = value == "true" ? "1" : "0";
        }
        state["file " + key] = value;
        if (place->engineField[0] == '\0') {
            continue;
        }
        if (!engineRead) {
            const ruxatest::RunResult show = ruxatest::run({"ruxa-sim", "--root", root, "show"});
            engine = show.status == 0 ? show.out : std::string();
            engineRead = true;
            if (show.status != 0) {
                state["engine"] = "unreadable: " + show.err;
            }
        }
        // A function's fields are shown while it runs, and only then.
        const std::string func = key.substr(0, key.find('.'));
        if (valueIn(engine, func) == "1") {
            state[std::string("engine ") + place->engineField] =
                valueIn(engine, place->engineField);
        }
    }
    return state;
}

Whole wholeness(const ChangeState& now, const ChangeState& before, const ChangeState& after) {
    bool asBefore = true;
    bool asAfter = true;
    for (const std::string& key : allKeys(now, before, after)) {
        asBefore = asBefore && at(now, key) == at(before, key);
        asAfter = asAfter && at(now, key) == at(after, key);
    }
    return asBefore ? Whole::Old : asAfter ? Whole::New : Whole::Mixed;
}

std::string describeChange(const ChangeState& now, const ChangeState& before,
                           const ChangeState& after) {
    std::string text;
    for (const std::string& key : allKeys(now, before, after)) {
        const std::string value = at(now, key);
        const bool bytes = key.compare(0, 6, "bytes ") == 0;
        const char* which = value == at(before, key)  ? "old"
                            : value == at(after, key) ? "new"
                                                      : "?";
        text += " " + key + " " + (bytes ? std::string() : value + " ") + "(" + which + ");";
    }
    return text;
}

std::string engineFileDisagreement(const ChangeState& state) {
    std::string text;
    for (const auto& item : state) {
        if (item.first.compare(0, 5, "file ") != 0) {
            continue;
        }
        const std::string key = item.first.substr(5);
        auto engine = state.find("engine " + key);
        if (engine != state.end() && engine->second != item.second) {
            text += " " + key + ": file " + item.second + ", engine " + engine->second + ";";
        }
    }
    return text;
}

RecoveryReport recoveryReport(const std::string& err, const std::string& tool) {
    RecoveryReport report;
    const std::string prefix = tool + ": an interrupted change was undone: ";
    for (const std::string& line : lines(err)) {
        if (line.compare(0, prefix.size(), prefix) != 0) {
            report.otherLines.push_back(line);
            continue;
        }
        ++report.lines;
        const std::string list = line.substr(prefix.size());
        for (size_t pos = 0; pos <= list.size();) {
            size_t comma = list.find(", ", pos);
            if (comma == std::string::npos) {
                comma = list.size();
            }
            report.keys.insert(list.substr(pos, comma - pos));
            pos = comma + 2;
        }
    }
    return report;
}

}  // namespace ruxarel
