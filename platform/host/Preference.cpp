// Host stand-in of the preference stores: the global store is the platform configuration file,
// stores 6 to 9 are the setting files that the configuration names.
#include "Preference.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "CStringHost.h"
#include "CameraPath.h"
#include "Fault.h"
#include "FileUtil.h"
#include "LockFile.h"
#include "PreferenceFile.h"
#include "PreferenceHost.h"
#include "SimLayout.h"

namespace {

using tolvek::sim::PrefTable;

// A write not yet in the file: a new value, or the removal of the key.
struct PrefChange {
    std::string key;
    std::string value;
    bool removed;
};

struct SettingStoreInfo {
    int32_t id;
    const char* nameKey;
    const char* defaultName;
};

constexpr const char kSettingPathKey[] = "custom.ruxa.setting.path";

constexpr SettingStoreInfo kSettingStores[] = {
    {PREFERENCE_ID_OD_SETTING, "custom.ruxa.setting.od", "od_stream_1.ini"},
    {PREFERENCE_ID_TA_SETTING, "custom.ruxa.setting.ta", "ta_stream_1.ini"},
    {PREFERENCE_ID_FD_SETTING, "custom.ruxa.setting.fd", "fd_stream_1.ini"},
    {PREFERENCE_ID_DIS_SETTING, "custom.ruxa.setting.dis", "dis_stream_1.ini"},
};

const SettingStoreInfo* settingStore(int32_t id) {
    for (const SettingStoreInfo& info : kSettingStores) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}

}  // namespace

struct Preference {
    enum State { kUnread, kReady, kBroken };

    int32_t id = 0;
    bool faultsApply = true;
    char selector[12] = {};  // the id as text, for injected failures
    State state = kUnread;
    std::string localPath;
    PrefTable view;  // the file as read or last written, with the pending changes applied
    std::vector<PrefChange> pending;

    bool durable() const { return id == PREFERENCE_ID_GLOBAL; }
};

namespace {

using namespace tolvek::sim;

// Host path of the store's file. A setting store's name is looked up in the configuration as
// it stands now, so a configuration changed earlier in the run is followed.
retval_t resolvePath(Preference* pref) {
    std::string cameraPath;
    if (pref->id == PREFERENCE_ID_GLOBAL) {
        cameraPath = kGlobalStoreFile;
    } else {
        const SettingStoreInfo* info = settingStore(pref->id);
        if (info == nullptr) {
            return RV_INVALID_PARAM;
        }
        tolvek::LocalPath configPath(kGlobalStoreFile);
        if (configPath.c_str() == nullptr) {
            return RV_IO_ERROR;
        }
        PrefTable config;
        retval_t r = loadPrefFile(configPath.c_str(), &config);
        if (r != RV_OK) {
            return r;
        }
        const char* dir = config.find(kSettingPathKey);
        const char* name = config.find(info->nameKey);
        cameraPath = dir != nullptr ? dir : kSettingDir;
        cameraPath += name != nullptr ? name : info->defaultName;
    }
    tolvek::LocalPath local(cameraPath.c_str());
    if (local.c_str() == nullptr) {
        fprintf(stderr, "preference store %d: path too long: %s\n", pref->id, cameraPath.c_str());
        fflush(stderr);
        return RV_IO_ERROR;
    }
    pref->localPath = local.c_str();
    return RV_OK;
}

void applyChange(PrefTable* table, const PrefChange& change) {
    if (change.removed) {
        table->erase(change.key);
    } else {
        table->put(change.key, change.value);
    }
}

// The file is read at the first access, not at creation, so that a file made later in the
// same run (from a template, say) is seen; after a failed commit it is read again, with the
// writes still pending. A file that cannot be used keeps failing: writing over it could destroy
// settings we could not read.
retval_t ensureLoaded(Preference* pref) {
    if (pref->state == Preference::kUnread) {
        retval_t r = pref->localPath.empty() ? resolvePath(pref) : RV_OK;
        if (r == RV_OK) {
            r = loadPrefFile(pref->localPath.c_str(), &pref->view);
        }
        for (const PrefChange& change : pref->pending) {
            applyChange(&pref->view, change);
        }
        pref->state = r == RV_OK ? Preference::kReady : Preference::kBroken;
    }
    return pref->state == Preference::kReady ? RV_OK : RV_IO_ERROR;
}

// Merges the changes into the file as it is on disk now, under the store's own lock file (a
// hidden ".NAME.lock" beside it, in a folder only the camera's services write), so that keys
// written meanwhile by other processes are kept; the file is replaced atomically.
retval_t writeChanges(Preference* pref, const std::vector<PrefChange>& changes) {
    std::string dir = dirOf(pref->localPath);
    std::string lockPath = dir + "." + pref->localPath.substr(dir.size()) + ".lock";
    char what[32];
    snprintf(what, sizeof what, "preference store %d", pref->id);
    tolvek::LockFile lock;
    const tolvek::LockResult locked = lock.acquire(lockPath.c_str());
    if (!locked.ok()) {
        char text[PATH_MAX + 160];
        tolvek::lockFailureText(locked, lockPath.c_str(), text, sizeof text);
        fprintf(stderr, "%s: %s\n", what, text);
        fflush(stderr);
        return RV_IO_ERROR;
    }
    // Every writer of the file holds this lock: a temporary file of the writer's naming
    // (".NAME.XXXXXX") is one that a killed writer left.
    const std::string prefix = "." + pref->localPath.substr(dir.size()) + ".";
    tolvek::removeLeftovers(dir.empty() ? "." : dir.c_str(), [&prefix](const char* name) {
        return tolvek::isUniqueNameOf(name, prefix.c_str());
    });
    // The view is read again from the file below: one copy of a large store at a time.
    pref->view.clear();
    pref->state = Preference::kUnread;
    PrefTable disk;
    retval_t r = loadPrefFile(pref->localPath.c_str(), &disk);
    if (r != RV_OK) {
        return r;
    }
    for (const PrefChange& change : changes) {
        applyChange(&disk, change);
    }
    if (disk.textSize() > kMaxPrefFileSize) {
        fprintf(stderr, "preference store %d: %s would be larger than %zu MiB; nothing written\n",
                pref->id, pref->localPath.c_str(), kMaxPrefFileSize >> 20);
        fflush(stderr);
        return RV_IO_ERROR;
    }
    // The new file keeps the old one's permissions; only a file that does not exist yet gets the
    // default. Guessing after a failed stat could open an owner-only file to everyone.
    struct stat st;
    mode_t mode = 0644;
    if (stat(pref->localPath.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        fprintf(stderr, "preference store %d: cannot read %s: %s\n", pref->id,
                pref->localPath.c_str(), strerror(errno));
        fflush(stderr);
        return RV_IO_ERROR;
    }
    if (!replaceFileWith(pref->localPath.c_str(), mode,
                         [&disk](tolvek::FileReplacer& out) { return disk.writeTo(out); })) {
        fprintf(stderr, "preference store %d: cannot write %s: %s\n", pref->id,
                pref->localPath.c_str(), strerror(errno));
        fflush(stderr);
        return RV_IO_ERROR;
    }
    pref->view.swap(disk);
    pref->state = Preference::kReady;
    return RV_OK;
}

bool injected(Preference* pref, const char* call, const char* key, retval_t* code) {
    return pref->faultsApply && injectedFailure(call, pref->selector, key, code);
}

// A key or value that the line format could not give back as it was.
bool storable(const char* key, const char* value) {
    return key[0] != '\0' && strpbrk(key, "=\n") == nullptr && strchr(value, '\n') == nullptr;
}

// Checks shared by the read calls; *text receives the stored value.
retval_t lookUp(Preference* pref, const char* call, const char* key, const char** text,
                size_t* length) {
    if (pref == nullptr) {
        return RV_INVALID_PARAM;
    }
    retval_t code = 0;
    if (injected(pref, call, key, &code)) {
        return code;
    }
    if (key == nullptr) {
        return RV_INVALID_PARAM;
    }
    retval_t r = ensureLoaded(pref);
    if (r != RV_OK) {
        return r;
    }
    *text = pref->view.find(key, length);
    return *text != nullptr ? RV_OK : RV_NOT_FOUND;
}

retval_t change(Preference* pref, const char* key, const char* value, bool removed) {
    retval_t r = ensureLoaded(pref);
    if (r != RV_OK) {
        return r;
    }
    PrefChange next{key, removed ? std::string() : std::string(value), removed};
    if (pref->durable()) {
        return writeChanges(pref, std::vector<PrefChange>(1, next));
    }
    applyChange(&pref->view, next);
    for (PrefChange& old : pref->pending) {
        if (old.key == next.key) {
            old = next;
            return RV_OK;
        }
    }
    pref->pending.push_back(next);
    return RV_OK;
}

// Checks shared by the write calls, then the write.
retval_t store(Preference* pref, const char* call, const char* key, const char* value) {
    if (pref == nullptr) {
        return RV_INVALID_PARAM;
    }
    retval_t code = 0;
    if (injected(pref, call, key, &code)) {
        return code;
    }
    if (key == nullptr || value == nullptr) {
        return RV_INVALID_PARAM;
    }
    if (!storable(key, value)) {
        return RV_INVALID_PARAM;
    }
    return change(pref, key, value, false);
}

// Decimal text of a number; every store call names its store this way for injected failures.
void formatDecimal(int32_t value, char (&text)[12]) {
    char digits[12];
    int n = 0;
    int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int pos = 0;
    if (value < 0) {
        text[pos++] = '-';
    }
    while (n > 0) {
        text[pos++] = digits[--n];
    }
    text[pos] = '\0';
}

Preference* create(int32_t id, bool faultsApply) {
    if (id != PREFERENCE_ID_GLOBAL && settingStore(id) == nullptr) {
        return nullptr;
    }
    Preference* pref = new (std::nothrow) Preference;
    if (pref == nullptr) {
        return nullptr;
    }
    pref->id = id;
    pref->faultsApply = faultsApply;
    formatDecimal(id, pref->selector);
    return pref;
}

}  // namespace

extern "C" Preference* Preference_Create(int32_t id) {
    char selector[12];
    formatDecimal(id, selector);
    retval_t code = 0;
    if (injectedFailure("Preference_Create", selector, nullptr, &code)) {
        return nullptr;
    }
    return create(id, true);
}

extern "C" void Preference_Release(Preference* pref) {
    delete pref;
}

extern "C" retval_t Preference_GetString(Preference* pref, const char* key, CString* value) {
    const char* text = nullptr;
    size_t length = 0;
    retval_t r = lookUp(pref, "Preference_GetString", key, &text, &length);
    if (r != RV_OK) {
        return r;
    }
    if (value == nullptr || text == nullptr) {
        return RV_INVALID_PARAM;
    }
    return assignCString(value, text, length) ? RV_OK : RV_OUT_OF_MEMORY;
}

extern "C" retval_t Preference_GetInt(Preference* pref, const char* key, int32_t* value) {
    const char* text = nullptr;
    size_t length = 0;
    retval_t r = lookUp(pref, "Preference_GetInt", key, &text, &length);
    if (r != RV_OK) {
        return r;
    }
    if (value == nullptr || text == nullptr) {
        return RV_INVALID_PARAM;
    }
    return parsePrefInt(text, value) ? RV_OK : RV_INVALID_VALUE;
}

extern "C" retval_t Preference_GetBool(Preference* pref, const char* key, bool* value) {
    const char* text = nullptr;
    size_t length = 0;
    retval_t r = lookUp(pref, "Preference_GetBool", key, &text, &length);
    if (r != RV_OK) {
        return r;
    }
    if (value == nullptr || text == nullptr) {
        return RV_INVALID_PARAM;
    }
    return parsePrefBool(text, value) ? RV_OK : RV_INVALID_VALUE;
}

extern "C" retval_t Preference_SetString(Preference* pref, const char* key, const CString* value) {
    return store(pref, "Preference_SetString", key, value != nullptr ? StrC(value) : nullptr);
}

extern "C" retval_t Preference_SetInt(Preference* pref, const char* key, int32_t value) {
    char text[12];
    formatDecimal(value, text);
    return store(pref, "Preference_SetInt", key, text);
}

extern "C" retval_t Preference_SetBool(Preference* pref, const char* key, bool value) {
    return store(pref, "Preference_SetBool", key, value ? "true" : "false");
}

extern "C" retval_t Preference_Commit(Preference* pref) {
    if (pref == nullptr) {
        return RV_INVALID_PARAM;
    }
    retval_t code = 0;
    if (injected(pref, "Preference_Commit", nullptr, &code)) {
        return code;
    }
    retval_t r = ensureLoaded(pref);
    if (r != RV_OK || pref->pending.empty()) {
        return r;  // the global store never has pending writes: each one is already durable
    }
    r = writeChanges(pref, pref->pending);
    if (r == RV_OK) {
        pref->pending.clear();
    }
    return r;
}

namespace tolvek {
namespace sim {

Preference* openPreferenceUnfaulted(int32_t id) {
    return create(id, false);
}

retval_t preferenceGetText(Preference* pref, const char* key, std::string* value) {
    if (pref == nullptr || key == nullptr || value == nullptr) {
        return RV_INVALID_PARAM;
    }
    retval_t r = ensureLoaded(pref);
    if (r != RV_OK) {
        return r;
    }
    size_t length = 0;
    const char* text = pref->view.find(key, &length);
    if (text == nullptr) {
        return RV_NOT_FOUND;
    }
    value->assign(text, length);
    return RV_OK;
}

retval_t preferenceSetText(Preference* pref, const char* key, const char* value) {
    if (pref == nullptr || key == nullptr || value == nullptr || !storable(key, value)) {
        return RV_INVALID_PARAM;
    }
    return change(pref, key, value, false);
}

retval_t preferenceUnset(Preference* pref, const char* key) {
    if (pref == nullptr || key == nullptr) {
        return RV_INVALID_PARAM;
    }
    return change(pref, key, nullptr, true);
}

retval_t preferenceLoad(Preference* pref) {
    return pref == nullptr ? RV_INVALID_PARAM : ensureLoaded(pref);
}

retval_t preferenceEntries(Preference* pref, PrefEntries* out) {
    if (pref == nullptr || out == nullptr) {
        return RV_INVALID_PARAM;
    }
    retval_t r = ensureLoaded(pref);
    if (r == RV_OK) {
        *out = pref->view.entries();
    }
    return r;
}

retval_t preferenceLocalPath(Preference* pref, std::string* out) {
    if (pref == nullptr || out == nullptr) {
        return RV_INVALID_PARAM;
    }
    if (pref->state == Preference::kUnread) {
        retval_t r = resolvePath(pref);
        if (r != RV_OK) {
            return r;
        }
    }
    *out = pref->localPath;
    return pref->localPath.empty() ? RV_IO_ERROR : RV_OK;
}

}  // namespace sim
}  // namespace tolvek
