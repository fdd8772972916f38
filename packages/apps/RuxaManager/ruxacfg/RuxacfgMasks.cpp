// The mask folder as a provisioning tool compares it with its own files: one pass over the
// folder, each file read once for its digest, and the choices of every key. A camera then needs
// no digest program and no file transfer for a tool to know whether a mask is already there.
#include "RuxacfgMasks.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <algorithm>

#include "CameraPath.h"
#include "FullIo.h"
#include "RegularFile.h"
#include "RuxaMaskData.h"
#include "Ruxacfg.h"
#include "RuxacfgFaults.h"
#include "RuxacfgJson.h"
#include "RuxacfgKeys.h"
#include "Sha2.h"
#include "UniqueFd.h"

namespace tolvek {

namespace {

// The kinds as the folder tells them apart: OD's mask and detect area share VMSK.
constexpr RuxaMaskType kKinds[] = {MADA, VMSK_MASK, VVMF, VDED, VWND};
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Filled in two steps: the pass over the folder sets the name, kind, size and digest, and the
// reading of the choices then marks who chose the file. A file whose contents could not be read
// stays in the list with read false.
struct Listed {
    std::string name;
    RuxaMaskType kind = MADA;
    // Size and sha256 count only when this is true: digestFile adds to the size as it goes, so a
    // failure midway leaves a partial one behind.
    bool read = false;
    int64_t size = 0;
    std::string sha256;
    std::vector<std::string> chosenBy;
    bool commonMask = false;
};

// The size and digest of a file of the mask folder, read through one descriptor; false (with
// errno) when it cannot be opened or read. A link at its name is not followed, as the listing
// takes regular files only.
bool digestFile(const std::string& name, int64_t& size, std::string& hex) {
    const std::string path = std::string(RUXA_MASK_FOLDER) + name;
    LocalPath local(path.c_str());
    // A path that LocalPath cannot give is not opened at all; the descriptor is then -1 and the
    // file fails as if the open had.
    UniqueFd fd(local.c_str() != nullptr ? openRegular(local.c_str(), O_NOFOLLOW) : -1);
    if (fd.get() < 0) {
        return false;
    }
    Sha256 digest;
    char buffer[8192];
    size = 0;
    for (;;) {
        // A count short of the buffer is either the end of the file or an error, and errno tells
        // which. A file of 10000 bytes takes two reads, 8192 and 1808. One of exactly 8192 needs a
        // second read of 0 bytes with errno 0 to end the loop.
        const size_t got = readFull(fd.get(), buffer, sizeof buffer);
        if (got == 0 && errno != 0) {
            return false;
        }
        digest.update(buffer, got);
        size += static_cast<int64_t>(got);
        if (got < sizeof buffer) {
            if (errno != 0) {
                return false;
            }
            break;
        }
    }
    // Set only once the whole file went through, so a failed read never leaves a digest of part of
    // it.
    hex = digest.hex();
    return true;
}

// The keys that may choose a file of the kind whose code is `code`.
void appendKeysOf(JsonWriter& json, const char* code) {
    // Compares codes rather than types because VMSK_MASK and VMSK_DETECT share a code: a VMSK file
    // lists the keys of both. A null code, for data of no known kind, gives an empty array.
    json.beginArray();
    if (code != nullptr && strcmp(code, ruxaMaskTypeCode(MADA)) == 0) {
        json.string(kRuxacfgCommonMaskKey);
    }
    for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
        if (code != nullptr && strcmp(ruxaMaskTypeCode(key.type), code) == 0) {
            json.string(ruxacfgKey(key));
        }
    }
    json.endArray();
}

}  // namespace

// A failure adds a line to errors and the work goes on, so the caller gets all that could be read.
// The status at the end depends only on whether errors is empty, which means it has to come in
// empty for the result to speak of this listing alone.
int ruxacfgListMasks(RuxaApp& app, bool json, std::string& out, std::vector<std::string>& errors) {
    StringArray lists[kKindCount];
    bool cut = false;
    std::vector<Listed> files;
    const retval_t listed = app.getRuxaMaskFileLists(kKinds, kKindCount, lists, &cut);
    if (listed != RV_OK) {
        errors.push_back("cannot list the mask folder" + ruxacfgWhy(openFault(), listed));
    }
    // A failed listing skips the files but not the choices, which are still read and reported
    // below.
    for (size_t k = 0; listed == RV_OK && k < kKindCount; ++k) {
        for (int32_t i = 0; i < lists[k].size(); ++i) {
            const char* entry = lists[k].get(i);
            if (entry == nullptr) {
                continue;
            }
            Listed file;
            file.name = entry;
            file.kind = kKinds[k];
            // Cleared so that a failure that sets no errno is not reported with one left over from
            // an earlier file.
            errno = 0;
            file.read = digestFile(file.name, file.size, file.sha256);
            if (!file.read) {
                // Saved before the strings below are built, since that may change errno. A file
                // gone in the meantime is passed over without an error, as if it had never been
                // listed; one that fails in another way is reported and still listed.
                const int err = errno;
                if (err == ENOENT) {
                    continue;  // removed since the folder was read
                }
                errors.push_back("cannot read " + file.name +
                                 " of the mask folder: " + openFailureText(err));
            }
            files.push_back(file);
        }
    }
    // The files were gathered kind by kind; sorting mixes the kinds into one order by name, so the
    // output does not depend on the order of kKinds or of the folder.
    std::sort(files.begin(), files.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });

    // The choices: every key's, and the common mask's.
    std::string choices[kRuxacfgMaskKeyCount];
    // Tells a choice that could not be read from one that is empty: the first is left out of
    // "choices" in the JSON, the second is written there as an empty string.
    bool chosen[kRuxacfgMaskKeyCount] = {};
    for (size_t i = 0; i < kRuxacfgMaskKeyCount; ++i) {
        const RuxacfgMaskKey& key = kRuxacfgMaskKeys[i];
        String name;
        const retval_t ret = app.getRuxaMaskChoice(key.type, name);
        if (ret != RV_OK) {
            errors.push_back("cannot read " + ruxacfgKey(key) + ruxacfgWhy(0, ret));
            continue;
        }
        chosen[i] = true;
        choices[i] = name.c_str();
        // A choice is matched by name alone. A chosen name that is not in the folder marks no
        // file, but still appears under "choices" in the JSON.
        for (Listed& file : files) {
            if (file.name == choices[i]) {
                file.chosenBy.push_back(ruxacfgKey(key));
            }
        }
    }
    String common;
    const retval_t commonRead = app.getRuxaMaskChoice(MADA, common);
    if (commonRead != RV_OK) {
        errors.push_back("cannot read the common mask's choice" + ruxacfgWhy(0, commonRead));
    }
    for (Listed& file : files) {
        // Unlike the keys above, the common mask also asks for the kind, so a file of another kind
        // with the chosen name is not marked.
        file.commonMask = commonRead == RV_OK && file.kind == MADA && file.name == common.c_str();
    }

    if (!json) {
        // One file a line: name, kind, size, digest, then the keys that choose it.
        for (const Listed& file : files) {
            // An unread file gets "- -" for its size and digest, so that the line keeps its
            // columns and the keys still start at the fifth one.
            out += file.name + ' ' + ruxaMaskTypeCode(file.kind) + ' ' +
                   (file.read ? ruxacfgNumber(file.size) + ' ' + file.sha256 : "- -");
            for (const std::string& key : file.chosenBy) {
                out += ' ' + key;
            }
            out += file.commonMask ? " common\n" : "\n";
        }
        return errors.empty() ? kRuxacfgOk : kRuxacfgFailed;
    }
    JsonWriter writer(out);
    writer.beginObject();
    writer.constKey("files");
    writer.beginArray();
    for (const Listed& file : files) {
        writer.beginObject();
        writer.constKey("name");
        writer.string(file.name);
        writer.constKey("kind");
        writer.string(ruxaMaskTypeCode(file.kind));
        if (file.read) {
            writer.constKey("size");
            writer.number(file.size);
            writer.constKey("sha256");
            writer.string(file.sha256);
        }
        // "keys" are those that could choose a file of this kind, "chosenBy" those that do so now;
        // the common mask's key is added to the second by hand, as its choice is kept apart in
        // commonMask.
        writer.constKey("keys");
        appendKeysOf(writer, ruxaMaskTypeCode(file.kind));
        writer.constKey("chosenBy");
        writer.beginArray();
        for (const std::string& key : file.chosenBy) {
            writer.string(key);
        }
        if (file.commonMask) {
            writer.string(kRuxacfgCommonMaskKey);
        }
        writer.endArray();
        writer.constKey("commonMask");
        writer.boolean(file.commonMask);
        writer.endObject();
    }
    writer.endArray();
    writer.constKey("choices");
    writer.beginObject();
    for (size_t i = 0; i < kRuxacfgMaskKeyCount; ++i) {
        if (chosen[i]) {
            writer.key(ruxacfgKey(kRuxacfgMaskKeys[i]).c_str());
            writer.string(choices[i]);
        }
    }
    if (commonRead == RV_OK) {
        writer.key(kRuxacfgCommonMaskKey);
        writer.string(common.c_str());
    }
    writer.endObject();
    writer.constKey("cut");
    writer.boolean(cut);
    writer.constKey("errors");
    writer.beginArray();
    // The same lines stay in errors for the caller, so runMasks also puts them on standard error
    // with the tool's name.
    appendErrorLines(writer, errors);
    writer.endArray();
    writer.endObject();
    out += '\n';
    return errors.empty() ? kRuxacfgOk : kRuxacfgFailed;
}

namespace {

// The words of a mask file an upload refused; `source` names the data (a file, standard input).
std::string uploadRefusal(RuxaMaskUploadFault fault, const std::string& name,
                          const std::string& source, retval_t ret) {
    switch (fault) {
        case RuxaMaskUploadFault::Name:
            return ruxacfgShown(name) +
                   ": not a mask file's name (letters, digits and underscores, then .dat)";
        case RuxaMaskUploadFault::Data:
            return ruxacfgShown(source) +
                   ": not a mask file (it begins with MADA, VMSK, VVMF, VDED or VWND and holds "
                   "its whole header and data area)";
        case RuxaMaskUploadFault::InUse:
            return name +
                   " is chosen now, and a chosen file is never overwritten; give the new mask "
                   "another name";
        case RuxaMaskUploadFault::Choice:
            return "cannot read the mask choices, so whether " + name + " is chosen is not known" +
                   ruxacfgWhy(0, ret);
        // upload does not call this for None; it is listed with Save so that the switch names
        // every case, and both would get the words below.
        case RuxaMaskUploadFault::None:
        case RuxaMaskUploadFault::Save:
            break;
    }
    return "cannot save " + name + " in the mask folder" + ruxacfgWhy(openFault(), ret);
}

}  // namespace

// The result keeps a pointer to the caller's data, not a copy, so that string has to live as long
// as the result is used. The source serves only the words of a refusal.
RuxacfgUploadResult Ruxacfg::upload(const std::string& name, const std::string& data,
                                    const std::string& source, bool dryRun) {
    RuxacfgUploadResult result;
    result.name = name;
    result.dryRun = dryRun;
    result.read = true;
    result.data = &data;
    RuxaMaskUploadFault fault = RuxaMaskUploadFault::None;
    // A dry run takes the very judgement the upload makes before it writes.
    const retval_t ret =
        dryRun ? mApp.checkRuxaMaskUpload(name, data.data(), data.size(), fault, result.replaced)
               : mApp.uploadRuxaMaskFile(name, data.data(), data.size(), fault, result.replaced);
    // The verdict comes from the fault alone; ret only adds its reason to the words of a refusal.
    result.accepted = fault == RuxaMaskUploadFault::None;
    if (!result.accepted) {
        result.errors.push_back(uploadRefusal(fault, name, source, ret));
    }
    return result;
}

// Works for a refused upload as well as an accepted one. When the data was never read, "kind",
// "keys", "size" and "sha256" are left out rather than given empty, while "ok", "replaced" and
// "errors" are always there.
void ruxacfgAppendUpload(const RuxacfgUploadResult& result, std::string& out) {
    JsonWriter json(out);
    json.beginObject();
    json.constKey("ok");
    json.boolean(result.accepted);
    json.constKey("dryRun");
    json.boolean(result.dryRun);
    json.constKey("name");
    json.string(result.name);
    if (result.read && result.data != nullptr) {
        const std::string& data = *result.data;
        // Judged from the bytes themselves, not the name; null when they begin as no known kind,
        // which gives a null "kind" and no keys.
        const char* code = ruxaMaskTypeCodeOf(data.data(), data.size());
        json.constKey("kind");
        if (code != nullptr) {
            json.string(code);
        } else {
            json.null();
        }
        json.constKey("keys");
        appendKeysOf(json, code);
        json.constKey("size");
        json.number(static_cast<int64_t>(data.size()));
        json.constKey("sha256");
        // Taken from the bytes in memory and not from the folder, so a dry run gives it too, and a
        // tool can compare it with the digest that ruxacfgListMasks prints for a file.
        json.string(sha256Hex(data.data(), data.size()));
    }
    json.constKey("replaced");
    json.boolean(result.replaced);
    json.constKey("errors");
    json.beginArray();
    appendErrorLines(json, result.errors);
    json.endArray();
    json.endObject();
    out += '\n';
}

}  // namespace tolvek
