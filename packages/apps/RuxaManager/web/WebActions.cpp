// The settings page's actions: the service's own operations for the camera's state, each under the
// settings lock as ruxactl takes it, and the repair of a setting file from its template.
#include "WebActions.h"

#include <string.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "RegularFile.h"
#include "RuxaApp.h"
#include "RuxaResultCodes.h"
#include "RuxaSettingsLock.h"
#include "Ruxacfg.h"
#include "RuxacfgJson.h"
#include "RuxacfgKeys.h"
#include "WebJsonBody.h"
#include "WebRoutes.h"

namespace tolvek {

namespace {

enum class Action { Boot, Shutdown, OpenDis, CloseDis, Repair };

struct ActionRoute {
    const char* path;
    Action action;
    const char* done;  // the answer's name of it
};

constexpr ActionRoute kActions[] = {
    {"/actions/boot", Action::Boot, "boot"},
    {"/actions/shutdown", Action::Shutdown, "shutdown"},
    {"/actions/openDis", Action::OpenDis, "openDis"},
    {"/actions/closeDis", Action::CloseDis, "closeDis"},
    {"/actions/repair", Action::Repair, "repair"},
};

const ActionRoute* routeOf(const std::string& path) {
    const ActionRoute* route = std::find_if(std::begin(kActions), std::end(kActions),
                                            [&](const ActionRoute& r) { return path == r.path; });
    return route == std::end(kActions) ? nullptr : route;
}

// The service's error texts of these operations in words for the owner, and whether the text
// says that the engine refused what it was asked in the camera's present state.
struct StepWords {
    const char* service;
    const char* words;
    bool refused;
};

constexpr StepWords kStepWords[] = {
    {" error, ruxa boot fail.", "the engine refused", true},
    {" error, get sensor resolution fail.", "the sensor's resolution could not be read", false},
    {" error, unknown SensorResolution.",
     "the coprocessor has no configuration for the sensor's resolution", false},
    {" error, out of memory.", "out of memory", false},
    {" error, stat fail.", "a setting file could not be looked at", false},
    {" error, fopen fail.", "a setting template could not be opened", false},
    {" error, ftell return 0.", "a setting template is empty", false},
    {" error, buffer is NULL.", "out of memory", false},
    {" error, fread fail.", "a setting template could not be read", false},
    {" error, save file fail.", "a setting file could not be written", false},
    {" error, ruxa open DIS fail.", "the engine refused", true},
    {" error, get saved ruxa state fail.", "the DIS setting file could not be read", false},
    {" error, set ruxa state fail.", "the engine refused them", false},
    {" error, ruxa close DIS fail.", "the engine refused", true},
};

// "WHAT: WORDS (RV_NAME: meaning)", answered 409 when the engine refused, else 500. `info` is
// the text the service appended; an operation without one (shutdown) is the engine's refusal.
WebResponse failed(const std::string& what, const String& info, retval_t code) {
    const char* words = info.length() == 0 ? "the engine refused" : "a step failed";
    bool refused = info.length() == 0;
    for (const StepWords& step : kStepWords) {
        if (strcmp(info.c_str(), step.service) == 0) {
            words = step.words;
            refused = step.refused;
        }
    }
    return webError(refused ? 409 : 500,
                    {what + ": " + words + " (" + ruxaResultWords(code) + ")"});
}

// The one function a repair names: {"function": "od"}; false for anything else.
bool repairedFunction(const std::vector<WebJsonMember>& members, RuxaFunction& func) {
    if (members.size() != 1 || members[0].key != "function" || members[0].number) {
        return false;
    }
    static const RuxaFunction kRepaired[] = {OD, TA, FD, DIS};
    const RuxaFunction* named =
        std::find_if(std::begin(kRepaired), std::end(kRepaired),
                     [&](RuxaFunction f) { return members[0].value == ruxacfgFunctionKey(f); });
    if (named == std::end(kRepaired)) {
        return false;
    }
    func = *named;
    return true;
}

WebResponse done(const ActionRoute& route, const std::vector<std::string>& undone,
                 const char* function) {
    WebResponse response;
    JsonWriter json(response.body);
    json.beginObject();
    appendRecovered(json, undone);
    json.constKey("done");
    json.string(route.done);
    if (function != nullptr) {
        json.constKey("function");
        json.string(function);
    }
    json.endObject();
    response.body += '\n';
    return response;
}

// A setting file that cannot be read is made again from its template, as a boot makes a missing
// one; never one that can be read, which holds the owner's settings.
WebResponse repair(RuxaApp& app, const ActionRoute& route, RuxaFunction func,
                   const std::vector<std::string>& undone) {
    const std::string name = ruxacfgFunctionName(func);
    const int fault = openFault();
    if (fault != 0) {
        return webError(503, {std::string("this program cannot open files now: ") +
                              strerror(fault) + "; try again"});
    }
    RuxaState state{};
    if (app.getSavedRuxaState(func, state) == RV_OK) {
        return webError(409, {"the " + name +
                              " setting file can be read: there is nothing to "
                              "repair"});
    }
    String info;
    const retval_t ret = app.restoreDefParamFile(func, info);
    if (ret != RV_OK) {
        return failed("the " + name + " setting file was not made from its template", info, ret);
    }
    return done(route, undone, ruxacfgFunctionKey(func));
}

}  // namespace

bool webExportedFunctions(const std::string& query, std::vector<std::string>& args) {
    const std::string names = webQueryValue(query, "functions");
    if (names.empty()) {
        return true;
    }
    for (size_t at = 0;;) {
        const size_t comma = names.find(',', at);
        const std::string name = names.substr(at, comma - at);
        if (name != "od" && name != "ta" && name != "fd" && name != "dis" && name != "common") {
            return false;
        }
        args.push_back(name);
        if (comma == std::string::npos) {
            return true;
        }
        at = comma + 1;
    }
}

std::string webExportFileName(const std::vector<std::string>& args) {
    std::string name = "ruxa-settings";
    for (size_t i = 1; i < args.size(); ++i) {
        name += "-" + args[i];
    }
    return name + ".conf";
}

bool webIsAction(const std::string& path) {
    return routeOf(path) != nullptr;
}

WebResponse webAction(const WebRequest& request) {
    const ActionRoute& route = *routeOf(request.path);
    std::vector<WebJsonMember> members;
    std::string why;
    if (!webParseObject(request.body, members, why)) {
        return webError(400, {why});
    }
    RuxaFunction func = OD;
    if (route.action == Action::Repair ? !repairedFunction(members, func) : !members.empty()) {
        return webError(400, {route.action == Action::Repair
                                  ? "a repair is {\"function\": \"od\"} (or ta, fd, dis)"
                                  : std::string("the body of ") + route.done + " is {}"});
    }
    RuxaSettingsLock lock;
    if (!lock.acquire("ruxa-web: settings lock")) {
        return webError(503, {webLockRefusal(lock.failure())});
    }
    RuxaApp app;
    // A change that an earlier run left half made is undone first, as every front end does; a
    // boot then hands the engine the files as they should be.
    std::vector<std::string> undone;
    if (!webSettle(app, lock, false, undone)) {
        return webError(503, {"an interrupted change could not be undone; try again"});
    }
    String info;
    retval_t ret = RV_OK;
    switch (route.action) {
        case Action::Boot:
            ret = app.boot(std::string(), std::string(), info);
            if (ret != RV_OK) {
                return failed("the coprocessor was not booted", info, ret);
            }
            // As ruxactl -b: a function whose setting file is missing or empty gets its template.
            ret = app.genDefParamFile(info);
            if (ret != RV_OK) {
                return failed(
                    "the coprocessor was booted, but the missing setting files were "
                    "not made",
                    info, ret);
            }
            break;
        case Action::Shutdown:
            ret = app.shutdown();
            if (ret != RV_OK) {
                return failed("the coprocessor was not shut down", info, ret);
            }
            break;
        case Action::OpenDis:
            ret = app.openDis(info);
            if (ret != RV_OK) {
                const bool opened = strcmp(info.c_str(), " error, ruxa open DIS fail.") != 0;
                return failed(opened ? "DIS was opened, but not with its saved switches"
                                     : "DIS was not opened",
                              info, ret);
            }
            break;
        case Action::CloseDis:
            ret = app.closeDis(info);
            if (ret != RV_OK) {
                return failed("DIS was not closed", info, ret);
            }
            break;
        case Action::Repair:
            return repair(app, route, func, undone);
    }
    return done(route, undone, nullptr);
}

}  // namespace tolvek
