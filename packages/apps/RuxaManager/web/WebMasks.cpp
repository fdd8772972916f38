// The mask folder over HTTP: the files of every kind with the keys that choose them, an upload
// through the service's checks, and a deletion by the command line's rule.
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CameraPath.h"
#include "RuxaApp.h"
#include "RuxaAppDefs.h"
#include "RuxaMaskData.h"
#include "RuxaResultCodes.h"
#include "RuxaSettingsLock.h"
#include "Ruxacfg.h"
#include "RuxacfgJson.h"
#include "RuxacfgKeys.h"
#include "WebBase64.h"
#include "WebJsonBody.h"
#include "WebRoutes.h"

namespace tolvek {

namespace {

// A kind with no entry of its own in kRuxacfgMaskKeys is chosen by the common key.
std::string keyOf(RuxaMaskType type) {
    for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
        if (key.type == type) {
            return ruxacfgKey(key);
        }
    }
    return kRuxacfgCommonMaskKey;
}

// One file of the listing, however many kinds list it. `keys` grows in the order of the kinds, and
// `chosenBy` holds those of them whose present choice is this file.
struct Listed {
    std::string name;
    const char* code = nullptr;
    std::vector<std::string> keys;
    std::vector<std::string> chosenBy;
};

// The command line's rule for a mask file's name (ruxactl -Q, -U): letters, digits and
// underscores, a dot, more of them; and a name a file of the folder can have.
bool nameInRule(const std::string& name) {
    // A std::string may hold a NUL inside, where the C string given to ruxaMaskNameValid would
    // end; comparing the two lengths refuses such a name instead of checking only its beginning.
    return name.size() == strlen(name.c_str()) && name.size() <= NAME_MAX &&
           ruxaMaskNameValid(name.c_str());
}

// The request's name is not echoed: it may be long, or no text at all.
WebResponse nameRefused() {
    return webError(422, {"the mask file's name is out of the rule: letters, digits and "
                          "underscores, a dot and more of them (.dat for an upload), at most " +
                          std::to_string(NAME_MAX) + " in all"});
}

}  // namespace

// Gathers the files kind by kind, merges them by name, sorts them and writes the JSON, with the
// lock object alive until the return. A failure to lock, settle or list is answered 503, so no
// partial listing goes out for these.
WebResponse webListMasks() {
    RuxaSettingsLock lock;
    if (!lock.acquireShared("ruxa-web: settings lock")) {
        return webError(503, {webLockRefusal(lock.failure())});
    }
    RuxaApp app;
    std::vector<std::string> undone;
    // The true goes with the shared lock taken above; webPutMask and webDeleteMask use acquire()
    // and pass false.
    if (!webSettle(app, lock, true, undone)) {
        return webError(503, {"an interrupted change could not be undone; try again"});
    }
    // lists[t] belongs to types[t], and the 6 is repeated in the call and the loop, so a new kind
    // means changing them together. The order matters as well: a file listed under several kinds
    // shows the code of the first.
    const RuxaMaskType types[] = {MADA, VMSK_MASK, VMSK_DETECT, VVMF, VDED, VWND};
    StringArray lists[6];
    bool cut = false;
    if (app.getRuxaMaskFileLists(types, 6, lists, &cut) != RV_OK) {
        return webError(503, {"cannot list the mask folder"});
    }
    std::vector<Listed> files;
    for (size_t t = 0; t < 6; ++t) {
        String current;
        // When the present choice cannot be read, the files of this kind are still listed, only
        // without a chosenBy key from it.
        const bool chosen = app.getCurRuxaMaskFile(types[t], current) == RV_OK;
        for (int32_t i = 0; i < lists[t].size(); ++i) {
            const char* entry = lists[t].get(i);
            // A null entry becomes an empty name, which the next test skips.
            const std::string name = entry != nullptr ? entry : "";
            if (name.empty() || name == RUXA_MASK_NONE) {
                continue;
            }
            // A file that the lists for VMSK_MASK and VMSK_DETECT both hold becomes one entry with
            // a key from each. The search goes through all files so far, as the sorting comes only
            // after the merging.
            auto it = std::find_if(files.begin(), files.end(),
                                   [&](const Listed& f) { return f.name == name; });
            if (it == files.end()) {
                files.push_back(Listed{name, ruxaMaskTypeCode(types[t]), {}, {}});
                // push_back may move the vector's storage, so the iterator is taken afresh.
                it = files.end() - 1;
            }
            it->keys.push_back(keyOf(types[t]));
            if (chosen && current == name.c_str()) {
                it->chosenBy.push_back(keyOf(types[t]));
            }
        }
    }
    std::sort(files.begin(), files.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    WebResponse response;
    JsonWriter json(response.body);
    json.beginObject();
    appendRecovered(json, undone);
    json.constKey("files");
    json.beginArray();
    for (const Listed& file : files) {
        json.beginObject();
        json.constKey("name");
        json.string(file.name);
        json.constKey("kind");
        json.string(file.code);
        struct stat st;
        const std::string path = std::string(RUXA_MASK_FOLDER) + file.name;
        LocalPath local(path.c_str());
        // lstat does not follow a link, so a symbolic link is listed without a size, and so is a
        // file that has gone since the folder was read.
        if (local.c_str() != nullptr && lstat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            json.constKey("size");
            json.number(static_cast<int64_t>(st.st_size));
        }
        json.constKey("keys");
        json.beginArray();
        for (const std::string& key : file.keys) {
            json.string(key);
        }
        json.endArray();
        json.constKey("chosenBy");
        json.beginArray();
        for (const std::string& key : file.chosenBy) {
            json.string(key);
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.constKey("cut");
    json.boolean(cut);
    json.endObject();
    response.body += '\n';
    return response;
}

// The name, the JSON and the base64 are checked before the lock is asked for, so a malformed
// request holds up nobody. What needs the settings or the mask folder comes after webSettle has
// dealt with an interrupted change.
WebResponse webPutMask(const std::string& name, const std::string& body) {
    if (!nameInRule(name)) {
        return nameRefused();
    }
    std::vector<WebJsonMember> members;
    std::string why;
    if (!webParseObject(body, members, why)) {
        return webError(400, {why});
    }
    std::string data;
    // The count is tested first, since members[0] exists only then; the decoding comes last and
    // fills `data`. A number, a second member or another key is refused with the same text.
    if (members.size() != 1 || members[0].key != "data" || members[0].number ||
        !webDecodeBase64(members[0].value, data)) {
        return webError(400, {"a mask file is {\"data\": \"the file in base64\"}"});
    }
    RuxaSettingsLock lock;
    if (!lock.acquire("ruxa-web: settings lock")) {
        return webError(503, {webLockRefusal(lock.failure())});
    }
    RuxaApp app;
    std::vector<std::string> undone;
    if (!webSettle(app, lock, false, undone)) {
        return webError(503, {"an interrupted change could not be undone; try again"});
    }
    RuxaMaskUploadFault fault = RuxaMaskUploadFault::None;
    bool replaced = false;
    const retval_t ret = app.uploadRuxaMaskFile(name, data.data(), data.size(), fault, replaced);
    // The fault picks the answer, and `ret` only adds words to the 500. None leaves the switch for
    // the success answer below; the other cases return.
    switch (fault) {
        case RuxaMaskUploadFault::None:
            break;
        case RuxaMaskUploadFault::Name:
            // A name can pass nameInRule and still fail here, as an upload also wants .dat. It can
            // be echoed now, being known to be short and plain.
            return webError(422, {"'" + name +
                                  "' is not a mask file's name: letters, digits and underscores, "
                                  "then .dat"});
        case RuxaMaskUploadFault::Data:
            return webError(422, {"the file is not a mask file: it must begin with MADA, VMSK, "
                                  "VVMF, VDED or VWND and hold its whole header and data area "
                                  "(at most 64 KiB)"});
        case RuxaMaskUploadFault::InUse:
            return webError(409, {name + " is chosen now; choose another file first"});
        case RuxaMaskUploadFault::Choice:
        case RuxaMaskUploadFault::Save:
            return webError(500, {"cannot save " + name + " in the mask folder (" +
                                  ruxaResultWords(ret) + ")"});
    }
    WebResponse response;
    // 201 tells the client that the file is new, 200 that it took the place of one with the same
    // name.
    response.status = replaced ? 200 : 201;
    JsonWriter json(response.body);
    json.beginObject();
    appendRecovered(json, undone);
    json.constKey("name");
    json.string(name);
    json.constKey("kind");
    // The kind is read from the uploaded bytes, not from the name.
    json.string(ruxaMaskTypeCodeOf(data.data(), data.size()));
    json.constKey("size");
    json.number(static_cast<int64_t>(data.size()));
    json.endObject();
    response.body += '\n';
    return response;
}

// The check that the file is free and the deletion happen under one lock, so a program that takes
// the same lock cannot choose the file in between.
WebResponse webDeleteMask(const std::string& name) {
    if (!nameInRule(name)) {
        return nameRefused();
    }
    RuxaSettingsLock lock;
    if (!lock.acquire("ruxa-web: settings lock")) {
        return webError(503, {webLockRefusal(lock.failure())});
    }
    RuxaApp app;
    // An answer without a body: the undo is told in the server's log alone.
    std::vector<std::string> undone;
    if (!webSettle(app, lock, false, undone)) {
        return webError(503, {"an interrupted change could not be undone; try again"});
    }
    // Absent and in use are told apart here, as 404 and 409; another failure of the check ends in
    // the 500 below.
    const retval_t free = app.checkRuxaMaskFileFree(name.c_str());
    if (free == RV_NOT_FOUND) {
        return webError(404, {"no such mask file"});
    }
    if (free == RV_INVALID_OBJECT) {
        return webError(409, {name + " is chosen now; choose another file first"});
    }
    // The deletion is tried only when the check gave RV_OK, as || stops at the first true side.
    if (free != RV_OK || app.deleteRuxaMaskFile(String(name.c_str())) != RV_OK) {
        return webError(500, {"cannot delete " + name});
    }
    WebResponse response;
    // For this status webWrite sends neither a content type nor a body, so the default contentType
    // of the response does not matter.
    response.status = 204;
    return response;
}

}  // namespace tolvek
