#include "WebRoutes.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Ruxacfg.h"
#include "RuxacfgFaults.h"
#include "WebActions.h"
#include "WebCredentials.h"
#include "WebJsonBody.h"

namespace tolvek {

namespace {

// A ruxacfg command run in this process, as the tool runs it (its lock, its checks).
struct CfgRun {
    int status = kRuxacfgFailed;
    LockResult lock;
    std::string out;
    std::vector<std::string> errors;
};

CfgRun runCfg(std::vector<std::string> args, const std::string* input = nullptr) {
    args.insert(args.begin(), "ruxacfg");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    CfgRun run;
    std::vector<std::string> notes;
    run.status = ruxacfgRun(static_cast<int>(args.size()), argv.data(), run.out, run.errors,
                            &run.lock, input, &notes);
    webLogNotes(notes);
    return run;
}

// The lines of a run without the tool's name, for an error document.
std::vector<std::string> reasons(const CfgRun& run) {
    std::vector<std::string> why;
    for (const std::string& line : run.errors) {
        why.push_back(ruxacfgUnnamed(line));
    }
    if (!run.lock.ok()) {
        why.push_back(webLockRefusal(run.lock));
    }
    if (why.empty()) {
        why.push_back("the settings could not be read");
    }
    return why;
}

// The revision a show or change document carries, quoted as an entity tag.
std::string etagOf(const std::string& document) {
    const std::string key = "\"revision\": \"";
    const size_t at = document.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t end = document.find('"', at + key.size());
    return end == std::string::npos
               ? std::string()
               : "\"" + document.substr(at + key.size(), end - at - key.size()) + "\"";
}

WebResponse getSettings() {
    CfgRun run = runCfg({"show", "--json"});
    // A function that cannot be read is in the document with its error: the page shows the
    // others. No document at all: the camera cannot be read by this program now.
    // Not one function readable: this program lacks the rights, or the camera its files.
    if (run.out.empty() ||
        (run.status != kRuxacfgOk && run.out.find("\"running\": ") == std::string::npos)) {
        return webError(503, reasons(run));
    }
    WebResponse response;
    response.body = std::move(run.out);
    response.header("ETag", etagOf(response.body));
    return response;
}

WebResponse getExport(const WebRequest& request) {
    std::vector<std::string> args = {"export"};
    if (!webExportedFunctions(request.query, args)) {
        return webError(400, {"functions= names od, ta, fd, dis or common, with commas between"});
    }
    CfgRun run = runCfg(args);
    if (run.status != kRuxacfgOk) {
        return webError(503, reasons(run));
    }
    WebResponse response;
    response.contentType = "text/plain; charset=utf-8";
    response.header("Content-Disposition",
                    "attachment; filename=\"" + webExportFileName(args) + "\"");
    response.body = std::move(run.out);
    return response;
}

// The most entity tags a change tries: a page sends one, a cache or a client that kept a few
// versions a handful. Each is one look under the change's lock.
constexpr size_t kMaxIfMatchTags = 8;

// One try of a change made from `revision` ("" for whatever the settings are now).
CfgRun changeFrom(const WebRequest& request, std::vector<std::string> args,
                  const std::string* input, const std::string& revision) {
    std::vector<std::string> options = {"--json"};
    if (webQueryValue(request.query, "dryRun") == "1") {
        options.push_back("--dry-run");
    }
    if (!revision.empty()) {
        options.push_back("--if-revision");
        options.push_back(revision);
    }
    args.insert(args.begin() + 1, options.begin(), options.end());
    return runCfg(args, input);
}

// A change through ruxacfg: its --json result, with the status that says how it ended.
WebResponse change(const WebRequest& request, const std::vector<std::string>& args,
                   const std::string* input) {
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
    // The settings match one of the tags when the change is made from it: each try compares
    // under the lock the change takes, so none can be overtaken between the look and the change.
    CfgRun run;
    for (const std::string& revision : revisions) {
        run = changeFrom(request, args, input, revision);
        if (run.status != kRuxacfgStale || !run.lock.ok()) {
            break;
        }
    }
    if (!run.lock.ok() || run.out.empty()) {
        return webError(503, reasons(run));
    }
    WebResponse response;
    const bool refused = run.out.find("\"refused\": []") == std::string::npos;
    response.status = run.status == kRuxacfgOk      ? 200
                      : run.status == kRuxacfgStale ? 412
                      : refused                     ? 422
                                                    : 500;
    response.body = std::move(run.out);
    response.header("ETag", etagOf(response.body));
    return response;
}

WebResponse postSettings(const WebRequest& request) {
    std::vector<WebJsonMember> members;
    std::string why;
    if (!webParseObject(request.body, members, why)) {
        return webError(400, {why});
    }
    if (members.empty()) {
        return webError(400, {"the body names no setting"});
    }
    std::vector<std::string> args = {"set", "--"};
    for (const WebJsonMember& member : members) {
        // A key holds no '=': the pair's text would split elsewhere.
        if (member.key.empty() || member.key.find('=') != std::string::npos) {
            return webError(400, {"'" + member.key + "' is not a setting's key"});
        }
        args.push_back(member.key + "=" + member.value);
    }
    return change(request, args, nullptr);
}

WebResponse postImport(const WebRequest& request) {
    std::vector<WebJsonMember> members;
    std::string why;
    if (!webParseObject(request.body, members, why)) {
        return webError(400, {why});
    }
    if (members.size() != 1 || members[0].key != "text" || members[0].number) {
        return webError(400, {"an import is {\"text\": \"KEY=VALUE lines\"}"});
    }
    return change(request, {"import", "-"}, &members[0].value);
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

WebResponse webAnswer(WebRequest& request, int bodyFd) {
    WebResponse refusal;
    if (!webAdmit(request, refusal)) {
        return refusal;
    }
    const std::string& path = request.path;
    const std::string& method = request.method;
    const std::string masks = "/masks/";
    const bool mask = path.compare(0, masks.size(), masks) == 0;
    const char* allowed = path == "/settings"                     ? "GET, HEAD, POST"
                          : path == "/export" || path == "/masks" ? "GET, HEAD"
                          : path == "/import"                     ? "POST"
                          : mask                                  ? "PUT, DELETE"
                          : webIsAction(path)                     ? "POST"
                                                                  : nullptr;
    if (allowed == nullptr) {
        return webError(404, {"no such resource"});
    }
    const std::string methods = std::string(", ") + allowed + ",";
    if (method.empty() || methods.find(", " + method + ",") == std::string::npos) {
        return methodNotAllowed(allowed);
    }
    // HEAD is GET without the body, which webWrite leaves out.
    if (method == "GET" || method == "HEAD") {
        return path == "/settings" ? getSettings()
               : path == "/export" ? getExport(request)
                                   : webListMasks();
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
    const std::string name = mask ? path.substr(masks.size()) : std::string();
    if (method == "PUT") {
        return webPutMask(name, request.body);
    }
    if (method == "DELETE") {
        return webDeleteMask(name);
    }
    if (webIsAction(path)) {
        return webAction(request);
    }
    return path == "/settings" ? postSettings(request) : postImport(request);
}

}  // namespace tolvek
