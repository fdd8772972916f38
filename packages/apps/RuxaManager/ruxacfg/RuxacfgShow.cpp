// show, get and export: the settings as KEY=VALUE lines or one JSON object with the ranges this
// camera accepts now.
#include "Ruxacfg.h"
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

}  // namespace

int Ruxacfg::show(const std::vector<RuxaFunction>& funcs, View view, std::string& out,
                  std::vector<std::string>& errors) {
    for (RuxaFunction func : funcs) {
        std::string error;
        if (!mRecords.load(func, error)) {
            errors.push_back(error);
            return kRuxacfgFailed;
        }
    }
    if (view == View::Json) {
        return appendJson(funcs, out, errors) ? kRuxacfgOk : kRuxacfgFailed;
    }
    for (RuxaFunction func : funcs) {
        const RuxacfgRecord& record = mRecords[func];
        if (view == View::Lines) {
            appendLine(out, std::string(ruxacfgFunctionKey(func)) + ".running", record.running);
        }
        for (const RuxaSetting& setting : kRuxaSettings) {
            // Export writes what import can set on a camera whatever runs there.
            if (setting.func == func && hasValue(setting, record) &&
                (view == View::Lines || setting.reach != RuxaReach::Running)) {
                appendLine(out, ruxacfgKey(setting), setting.get(record.shown));
            }
        }
    }
    return kRuxacfgOk;
}

bool Ruxacfg::appendJson(const std::vector<RuxaFunction>& funcs, std::string& out,
                         std::vector<std::string>& errors) {
    JsonWriter json(out);
    json.beginObject();
    for (RuxaFunction func : funcs) {
        const RuxacfgRecord& record = mRecords[func];
        json.key(ruxacfgFunctionKey(func));
        json.beginObject();
        json.key("running");
        json.boolean(record.running);
        json.key("settings");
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
            json.key(setting.field);
            json.beginObject();
            json.key("value");
            if (hasValue(setting, record)) {
                json.number(setting.get(record.shown));
            } else {
                json.null();
            }
            json.key("min");
            json.number(low);
            json.key("max");
            json.number(high);
            if (setting.excluded != kRuxaNoExcludedValue) {
                json.key("values");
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
        json.endObject();
        json.endObject();
    }
    json.endObject();
    out += '\n';
    return true;
}

int Ruxacfg::get(const std::vector<std::string>& keys, std::string& out,
                 std::vector<std::string>& errors) {
    std::string values;
    for (const std::string& key : keys) {
        RuxaFunction func = OD;
        const RuxaSetting* setting = ruxacfgFindKey(key);
        const size_t dot = key.find('.');
        const bool running = setting == nullptr && dot != std::string::npos &&
                             key.compare(dot + 1, std::string::npos, "running") == 0 &&
                             ruxacfgParseFunction(key.substr(0, dot).c_str(), func);
        if (setting == nullptr && !running) {
            errors.push_back("ruxacfg: unknown key '" + key + "' ('ruxacfg show' lists them)");
            continue;
        }
        if (setting != nullptr) {
            func = setting->func;
        }
        std::string error;
        if (!mRecords.load(func, error)) {
            errors.push_back(error);
            continue;
        }
        const RuxacfgRecord& record = mRecords[func];
        if (setting != nullptr && !hasValue(*setting, record)) {
            errors.push_back("ruxacfg: " + key + ": " + ruxacfgFunctionName(func) +
                             " is not running; this setting exists only while it runs");
            continue;
        }
        ruxacfgAppendNumber(values, setting != nullptr ? setting->get(record.shown)
                                                       : static_cast<int64_t>(record.running));
        values += '\n';
    }
    if (!errors.empty()) {
        return kRuxacfgFailed;
    }
    out += values;
    return kRuxacfgOk;
}

}  // namespace tolvek
