#include "WebRoutes.h"

#include <string.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "RuxaRecovery.h"
#include "Ruxacfg.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"
#include "WebActions.h"
#include "WebCredentials.h"
#include "WebJsonBody.h"

namespace tolvek {

namespace {

// The settings lock a request's operation needs, taken before anything is read, with a change
// that an earlier run left half made undone first. Its lines go to the server's log once the
// operation can run; when it cannot, they are the answer's reasons.
std::vector<std::string> refusalOf(const RuxacfgSession& session) {
    std::vector<std::string> why;
    for (const std::string& line : session.notes()) {
        why.push_back(webUnnamed(line));
    }
    if (!session.lock().ok()) {
        why.push_back(webLockRefusal(session.lock()));
    }
    if (why.empty()) {
        why.push_back("the settings could not be read");
    }
    return why;
}

bool admitted(const RuxacfgSession& session, WebResponse& refusal) {
    if (!session.ok()) {
        refusal = webError(503, refusalOf(session));
        return false;
    }
    webLogNotes(session.notes());
    return true;
}

// What every setting is read from: all four functions and the common mask value.
const std::vector<RuxaFunction>& allFunctions() {
    static const std::vector<RuxaFunction> kAll(std::begin(kRuxacfgFunctions),
                                                std::end(kRuxacfgFunctions));
    return kAll;
}

// A revision as an entity tag.
std::string tagOf(const std::string& revision) {
    return "\"" + revision + "\"";
}

WebResponse getSettings(const WebRequest&, const std::string&) {
    RuxacfgSession session(RuxacfgHold::Shared, "ruxa-web");
    WebResponse response;
    if (!admitted(session, response)) {
        return response;
    }
    const RuxacfgShown shown = session.cfg().show(allFunctions(), true, true);
    // A function that cannot be read is in the document with its error: the page shows the
    // others. Not one function readable: this program lacks the rights, or the camera its files.
    if (!shown.document() || !shown.anyRead()) {
        return webError(503, shown.errors.empty() ? std::vector<std::string>{"the settings could "
                                                                             "not be read"}
                                                  : shown.errors);
    }
    Ruxacfg::appendShowJson(shown, response.body);
    response.header("ETag", tagOf(shown.revision));
    return response;
}

WebResponse getExport(const WebRequest& request, const std::string&) {
    // ?functions= names those to export (the page's, while one cannot be read); none, all.
    std::vector<std::string> args = {"export"};
    if (!webExportedFunctions(request.query, args)) {
        return webError(400, {"functions= names od, ta, fd, dis or common, with commas between"});
    }
    std::vector<RuxaFunction> funcs;
    bool common = args.size() == 1;
    for (size_t i = 1; i < args.size(); ++i) {
        RuxaFunction func = OD;
        if (args[i] == kRuxacfgCommonWord) {
            common = true;
        } else if (ruxacfgParseFunction(args[i].c_str(), func)) {
            funcs.push_back(func);
        }
    }
    RuxacfgSession session(RuxacfgHold::Shared, "ruxa-web");
    WebResponse response;
    if (!admitted(session, response)) {
        return response;
    }
    std::vector<RuxacfgPair> pairs;
    std::vector<std::string> errors;
    if (session.cfg().exportSettings(args.size() == 1 ? allFunctions() : funcs, common, pairs,
                                     errors) != kRuxacfgOk) {
        return webError(503, errors);
    }
    response.contentType = "text/plain; charset=utf-8";
    response.header("Content-Disposition",
                    "attachment; filename=\"" + webExportFileName(args) + "\"");
    Ruxacfg::appendExport(pairs, response.body);
    return response;
}

// The most entity tags a change tries: a page sends one, a cache or a client that kept a few
// versions a handful. Each is one look under the change's lock.
constexpr size_t kMaxIfMatchTags = 8;

// One change, of the pairs of a body or of an import's text, made from a revision.
using ChangeCall = RuxacfgResult (*)(Ruxacfg& cfg, const void* what,
                                     const RuxacfgChangeOptions& options);

RuxacfgResult setPairs(Ruxacfg& cfg, const void* what, const RuxacfgChangeOptions& options) {
    return cfg.set(*static_cast<const std::vector<RuxacfgPair>*>(what), options);
}

RuxacfgResult importText(Ruxacfg& cfg, const void* what, const RuxacfgChangeOptions& options) {
    return cfg.import(*static_cast<const std::string*>(what), "<stdin>", options);
}

// A change through ruxacfg's library: its JSON result, with the status that says how it ended.
WebResponse change(const WebRequest& request, ChangeCall call, const void* what) {
    if (request.ifMatch.empty()) {
        return webError(428, {"a change needs If-Match with the ETag of the settings it was "
                              "made from (or *)"});
    }
    bool any = false;
    std::vector<std::string> revisions;
    if (!webIfMatchTags(request.ifMatch, any, revisions)) {
        return webError(400, {"If-Match is neither * nor a list of entity tags"});
    }
    if (any) {
        revisions = {std::string()};  // whatever the settings are now
    } else {
        // An empty tag names no revision the settings ever have.
        revisions.erase(std::remove(revisions.begin(), revisions.end(), std::string()),
                        revisions.end());
    }
    if (revisions.empty()) {
        return webError(412, {"If-Match names no strong entity tag of the settings (a weak one "
                              "never matches): read them again, and make the change from their "
                              "ETag"});
    }
    if (revisions.size() > kMaxIfMatchTags) {
        return webError(
            400, {"If-Match names more than " + std::to_string(kMaxIfMatchTags) + " entity tags"});
    }
    RuxacfgChangeOptions options;
    options.dryRun = webQueryValue(request.query, "dryRun") == "1";
    options.revision = true;
    // The settings match one of the tags when the change is made from it: each try compares
    // under the lock the change takes, so none can be overtaken between the look and the change.
    RuxacfgResult result;
    for (const std::string& revision : revisions) {
        RuxacfgSession session(options.dryRun ? RuxacfgHold::Shared : RuxacfgHold::Exclusive,
                               "ruxa-web");
        WebResponse refusal;
        if (!admitted(session, refusal)) {
            return refusal;
        }
        options.ifRevision = revision;
        result = call(session.cfg(), what, options);
        if (!result.stale) {
            break;
        }
    }
    if (!result.parsed) {
        return webError(503, result.errors);
    }
    WebResponse response;
    response.status = result.ok ? 200 : result.stale ? 412 : !result.refusals.empty() ? 422 : 500;
    appendChangeResult(result, response.body);
    response.header("ETag", tagOf(result.revision));
    return response;
}

WebResponse postSettings(const WebRequest& request, const std::string&) {
    std::vector<WebJsonMember> members;
    std::string why;
    if (!webParseObject(request.body, members, why)) {
        return webError(400, {why});
    }
    if (members.empty()) {
        return webError(400, {"the body names no setting"});
    }
    std::vector<RuxacfgPair> pairs;
    for (const WebJsonMember& member : members) {
        // A key holds no '=', as a KEY=VALUE line of ruxacfg's has none.
        if (member.key.empty() || member.key.find('=') != std::string::npos) {
            return webError(400, {"'" + member.key + "' is not a setting's key"});
        }
        pairs.push_back(RuxacfgPair{member.key, member.value});
    }
    return change(request, setPairs, &pairs);
}

WebResponse postImport(const WebRequest& request, const std::string&) {
    std::vector<WebJsonMember> members;
    std::string why;
    if (!webParseObject(request.body, members, why)) {
        return webError(400, {why});
    }
    if (members.size() != 1 || members[0].key != "text" || members[0].number) {
        return webError(400, {"an import is {\"text\": \"KEY=VALUE lines\"}"});
    }
    return change(request, importText, &members[0].value);
}

WebResponse listMasks(const WebRequest&, const std::string&) {
    return webListMasks();
}

WebResponse putMask(const WebRequest& request, const std::string& name) {
    return webPutMask(name, request.body);
}

WebResponse deleteMask(const WebRequest&, const std::string& name) {
    return webDeleteMask(name);
}

// The routes: a path (one ending in '/' takes the name after it) and a method, and what answers
// it. HEAD is answered wherever GET is; a method other than GET changes the camera, and all but
// DELETE bring a body.
struct WebRoute {
    const char* path;
    const char* method;
    WebResponse (*answer)(const WebRequest& request, const std::string& name);
};

// The page's state actions and a function's repair: WebActions says which and does them.
WebResponse action(const WebRequest& request, const std::string&) {
    return webAction(request);
}

const WebRoute kRoutes[] = {
    {"/settings", "GET", getSettings},     {"/settings", "POST", postSettings},
    {"/export", "GET", getExport},         {"/import", "POST", postImport},
    {"/masks", "GET", listMasks},          {"/masks/", "PUT", putMask},
    {"/masks/", "DELETE", deleteMask},     {"/actions/boot", "POST", action},
    {"/actions/shutdown", "POST", action}, {"/actions/openDis", "POST", action},
    {"/actions/closeDis", "POST", action}, {"/actions/repair", "POST", action},
};

bool routeTakes(const WebRoute& route, const std::string& path) {
    const size_t n = strlen(route.path);
    return route.path[n - 1] == '/' ? path.compare(0, n, route.path) == 0 : path == route.path;
}

WebResponse methodNotAllowed(const char* allowed) {
    WebResponse response = webError(405, {std::string("allowed: ") + allowed});
    response.header("Allow", allowed);
    return response;
}

}  // namespace

std::string webLockRefusal(const LockResult& lock) {
    switch (lock.failed) {
        case LockStep::None:
            return std::string();
        case LockStep::TimedOut: {
            const std::string pid = std::to_string(lock.holder.pid);
            std::string by = lock.holder.pid > 0 ? "process " + pid : "another process";
            if (lock.holder.pid > 0 && lock.holder.holding == LockHolding::Reading) {
                by = "a reader (process " + pid + ")";
            } else if (lock.holder.pid > 0 && lock.holder.holding == LockHolding::Writing) {
                by = "another change (process " + pid + ")";
            }
            return "the settings are locked by " + by + "; try again";
        }
        case LockStep::Refused:
            return "the settings lock is not a private file of this program's user";
        case LockStep::Open:
        case LockStep::Lock:
            break;
    }
    return std::string("the settings lock cannot be taken: ") + strerror(lock.err);
}

bool webSettle(RuxaApp& app, RuxaSettingsLock& lock, bool shared,
               std::vector<std::string>& undone) {
    RuxaRecovery recovery;
    const bool settled =
        ruxaRecover(app, lock, shared, "ruxa-web", "ruxa-web: settings lock", recovery);
    webLogNotes(recovery.lines);
    undone = recovery.names;
    return settled;
}

WebResponse webAnswer(WebRequest& request, int bodyFd) {
    WebResponse refusal;
    if (!webAdmit(request, refusal)) {
        return refusal;
    }
    const std::string& path = request.path;
    // HEAD is GET without the body, which webWrite leaves out.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    std::string allowed;
    const WebRoute* route = nullptr;
    for (const WebRoute& r : kRoutes) {
        if (routeTakes(r, path)) {
            allowed += (allowed.empty() ? "" : ", ") + std::string(r.method) +
                       (strcmp(r.method, "GET") == 0 ? ", HEAD" : "");
            route = route == nullptr && method == r.method ? &r : route;
        }
    }
    if (allowed.empty()) {
        return webError(404, {"no such resource"});
    }
    if (route == nullptr) {
        return methodNotAllowed(allowed.c_str());
    }
    const size_t n = strlen(route->path);
    const std::string name = route->path[n - 1] == '/' ? path.substr(n) : std::string();
    if (method == "GET") {
        return route->answer(request, name);
    }
    // Everything else changes the camera.
    const bool hasBody = method != "DELETE";
    const std::string refused = webRefusedChange(request, hasBody);
    if (!refused.empty()) {
        return webError(403, {refused});
    }
    if (hasBody) {
        const int status = webReadBody(request, bodyFd);
        if (status != 0) {
            return webError(status, {status == 413   ? "the body is larger than 256 KiB"
                                     : status == 411 ? "the body's length is not given"
                                                     : "the body was cut short"});
        }
    }
    return route->answer(request, name);
}

}  // namespace tolvek
