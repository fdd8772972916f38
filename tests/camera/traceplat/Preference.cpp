// Preference stores: text values per store id. The global store (10) lives in memory, from the
// script. Stores 6 to 9 are the setting files that the global store names, read at their first
// use and written whole at a commit, in this platform's own format ("key: value" lines, not the
// simulator's): code that reads a setting file itself instead of through its store shows up.
#include "Preference.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CameraPath.h"
#include "TraceScript.h"

using traceplat::Line;

// A handle carries a store id and no values. The values sit in the script's shared preference
// table, so two handles with the same id see each other's changes at once, before any commit.
struct Preference {
    int32_t id;
};

namespace {

// Ties a store id to the global store's key that names its file, and to the name used when that
// key is absent.
struct SettingFile {
    int32_t id;
    const char* nameKey;
    const char* defaultName;
};
// The order matters: loadSettingFile finds the flag of a store in gLoaded at id - 6, so the ids
// must stay consecutive from 6.
constexpr SettingFile kSettingFiles[] = {
    {6, "custom.ruxa.setting.od", "od_stream_1.ini"},
    {7, "custom.ruxa.setting.ta", "ta_stream_1.ini"},
    {8, "custom.ruxa.setting.fd", "fd_stream_1.ini"},
    {9, "custom.ruxa.setting.dis", "dis_stream_1.ini"},
};
bool gLoaded[sizeof kSettingFiles / sizeof kSettingFiles[0]];

// Prints the text of errno, so a caller that fails without a system error sets errno itself first.
[[noreturn]] void fatal(const char* what, const char* path) {
    fprintf(stderr, "traceplat: %s %s: %s\n", what, path, strerror(errno));
    abort();
}

// The local path of a setting store's file, or null for the other stores.
const char* settingPath(int32_t id, char* buf, size_t size) {
    for (const SettingFile& file : kSettingFiles) {
        if (file.id != id) {
            continue;
        }
        // Directory and name are joined with nothing between them, so a configured directory must
        // end in "/". With neither key set, store 6 gives
        // /usr/local/tolvek/app/conf/codec/od_stream_1.ini, and tolvek_local_path then puts the
        // test root in front.
        const char* dir = traceplat::findPref(10, "custom.ruxa.setting.path");
        const char* name = traceplat::findPref(10, file.nameKey);
        char camera[PATH_MAX];
        snprintf(camera, sizeof camera, "%s%s", dir ? dir : "/usr/local/tolvek/app/conf/codec/",
                 name ? name : file.defaultName);
        return tolvek_local_path(camera, buf, size);
    }
    // Null has two meanings for callers: a store without a file, or a path that tolvek_local_path
    // refused. They tell them apart by the id.
    return nullptr;
}

// Reads a setting store's file into the store once per process; a missing file is an empty
// store. A malformed line is a broken test fixture.
void loadSettingFile(int32_t id) {
    if (id < 6 || id > 9 || gLoaded[id - 6]) {
        return;
    }
    // Set before the file is opened, so a file that is missing now counts as read. If another
    // process creates it later, this process does not pick it up.
    gLoaded[id - 6] = true;
    char path[PATH_MAX];
    if (!settingPath(id, path, sizeof path)) {
        errno = ENAMETOOLONG;
        fatal("cannot name the setting file of store", "");
    }
    FILE* file = fopen(path, "re");
    if (!file) {
        if (errno == ENOENT) {
            return;
        }
        fatal("cannot read", path);
    }
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, file) >= 0) {
        line[strcspn(line, "\n")] = '\0';
        if (line[0] == '\0') {
            continue;
        }
        // The first ": " splits the line, so a value may contain the separator but a key may not:
        // "a: b: c" gives key "a" and value "b: c". A key that occurs twice keeps its last value.
        char* colon = strstr(line, ": ");
        if (!colon) {
            errno = EINVAL;
            fatal("not a line of this platform's setting files in", path);
        }
        *colon = '\0';
        if (!traceplat::setPref(id, line, colon + 2)) {
            errno = ENOMEM;
            fatal("cannot load", path);
        }
    }
    free(line);
    fclose(file);
}

// Writes a setting store whole: a temporary file beside it, flushed, renamed into place.
bool saveSettingFile(int32_t id) {
    char path[PATH_MAX];
    char temp[PATH_MAX + 8];
    if (!settingPath(id, path, sizeof path)) {
        // Stores outside 6 to 9 have no file, so committing them succeeds with nothing to write.
        // For 6 to 9 a null path is a real failure.
        return id < 6 || id > 9;
    }
    snprintf(temp, sizeof temp, "%s.commit", path);
    // O_EXCL refuses a temporary file that already exists, so a commit fails while another one's
    // ".commit" file is there. The name adds 7 characters and the terminator, which is what the 8
    // extra bytes of temp hold.
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    FILE* file = fdopen(fd, "w");
    // The descriptor passes to the stream only when fdopen succeeds; until then it has to be
    // closed by hand.
    if (!file) {
        close(fd);
        unlink(temp);
        return false;
    }
    const traceplat::Script& s = traceplat::script();
    bool ok = true;
    for (size_t i = 0; i < s.prefCount; ++i) {
        if (s.prefs[i].id == id) {
            ok = ok && fprintf(file, "%s: %s\n", s.prefs[i].key, s.prefs[i].value) > 0;
        }
    }
    // The flush comes before fsync because fsync sees only what has left the stream's buffer.
    ok = fflush(file) == 0 && ok && fsync(fileno(file)) == 0;
    // fclose stands first in the condition so that the stream is closed even after an earlier
    // error. The rename runs only if everything before it succeeded, so a failed commit leaves the
    // previous file in place.
    ok = fclose(file) == 0 && ok && rename(temp, path) == 0;
    if (!ok) {
        unlink(temp);
    }
    return ok;
}

// The start of every store call's line: "NAME ID KEY".
Line& begin(Line& line, const char* call, const Preference* pref, const char* key) {
    line.text(call);
    if (pref) {
        line.printf(" %d", pref->id);
    } else {
        line.text(" null");
    }
    return line.text(" ").word(key);
}

// Refuses a call without store or key, then applies the script's failures for the store.
retval_t precheck(const char* call, const Preference* pref, const char* key) {
    if (!pref || !key) {
        return RV_INVALID_PARAM;
    }
    // The file is loaded before the failure check, so even a call that the script fails counts as
    // the first use of the store.
    loadSettingFile(pref->id);
    char selector[16];
    snprintf(selector, sizeof selector, "%d", pref->id);
    retval_t code = RV_OK;
    // The result can be ignored: code stays RV_OK without a match, and the script reader refuses a
    // failure whose code is 0.
    traceplat::injectedFailure(call, selector, &code);
    return code;
}

// The key's text, or the code of a read that cannot be made.
retval_t lookUp(const char* call, const Preference* pref, const char* key, const char** text) {
    retval_t code = precheck(call, pref, key);
    if (code == RV_OK) {
        *text = traceplat::findPref(pref->id, key);
        if (!*text) {
            code = RV_NOT_FOUND;
        }
    }
    return code;
}

// Changes the table in memory. A setting file keeps its old content until Preference_Commit.
retval_t store(const char* call, const Preference* pref, const char* key, const char* text) {
    retval_t code = precheck(call, pref, key);
    if (code == RV_OK && !traceplat::setPref(pref->id, key, text)) {
        code = RV_OUT_OF_MEMORY;
    }
    return code;
}

// A decimal integer with optional sign, the whole text, inside 32 bits.
bool parseInt(const char* text, int32_t* value) {
    int64_t v = 0;
    // readDecimal32 stops at the first character that is no digit, so the end of the text is
    // checked here: "12" and "+12" pass, "12 " and "12x" do not.
    if (!traceplat::readDecimal32(&text, &v) || *text != '\0') {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

extern "C" {

// Accepts any id and reads no file; a setting file is loaded at the first get, set or commit. The
// handle is freed by Preference_Release.
Preference* Preference_Create(int32_t id) {
    char selector[16];
    snprintf(selector, sizeof selector, "%d", id);
    retval_t code;
    Preference* pref = nullptr;
    if (!traceplat::injectedFailure("Preference_Create", selector, &code)) {
        pref = static_cast<Preference*>(malloc(sizeof(Preference)));
        if (pref) {
            pref->id = id;
        }
    }
    Line line;
    line.printf("Preference_Create %d -> %s", id, pref ? "ok" : "null");
    traceplat::trace(line);
    return pref;
}

void Preference_Release(Preference* pref) {
    Line line;
    line.text("Preference_Release");
    if (pref) {
        line.printf(" %d", pref->id);
    } else {
        line.text(" null");
    }
    traceplat::trace(line);
    free(pref);
}

// With a null value the store is not touched at all: no file is loaded and no scripted failure
// applies, but the call is still traced.
retval_t Preference_GetString(Preference* pref, const char* key, CString* value) {
    const char* text = nullptr;
    retval_t code = value ? lookUp("Preference_GetString", pref, key, &text) : RV_INVALID_PARAM;
    if (code == RV_OK && !traceplat::setCStringText(value, text)) {
        code = RV_OUT_OF_MEMORY;
    }
    Line line;
    begin(line, "Preference_GetString", pref, key).code(code);
    if (code == RV_OK) {
        line.text(" ").quoted(text);
    }
    traceplat::trace(line);
    return code;
}

// *value is written only on success. Text that is no 32-bit decimal gives RV_INVALID_VALUE, while
// an absent key gives RV_NOT_FOUND.
retval_t Preference_GetInt(Preference* pref, const char* key, int32_t* value) {
    const char* text = nullptr;
    int32_t number = 0;
    retval_t code = value ? lookUp("Preference_GetInt", pref, key, &text) : RV_INVALID_PARAM;
    if (code == RV_OK) {
        if (parseInt(text, &number)) {
            *value = number;
        } else {
            code = RV_INVALID_VALUE;
        }
    }
    Line line;
    begin(line, "Preference_GetInt", pref, key).code(code);
    if (code == RV_OK) {
        line.printf(" %d", number);
    }
    traceplat::trace(line);
    return code;
}

retval_t Preference_GetBool(Preference* pref, const char* key, bool* value) {
    const char* text = nullptr;
    bool flag = false;
    retval_t code = value ? lookUp("Preference_GetBool", pref, key, &text) : RV_INVALID_PARAM;
    if (code == RV_OK) {
        // The match is exact and case matters: "true" and "1" are true, "false" and "0" are false,
        // and "True" or an empty text is RV_INVALID_VALUE.
        if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0) {
            flag = true;
        } else if (strcmp(text, "false") != 0 && strcmp(text, "0") != 0) {
            code = RV_INVALID_VALUE;
        }
        if (code == RV_OK) {
            *value = flag;
        }
    }
    Line line;
    begin(line, "Preference_GetBool", pref, key).code(code);
    if (code == RV_OK) {
        line.text(flag ? " true" : " false");
    }
    traceplat::trace(line);
    return code;
}

retval_t Preference_SetString(Preference* pref, const char* key, const CString* value) {
    // A null CString and one without text are treated alike: nothing is stored, and the trace
    // shows null as the value.
    const char* text = value ? StrC(value) : nullptr;
    const retval_t code = text ? store("Preference_SetString", pref, key, text) : RV_INVALID_PARAM;
    Line line;
    begin(line, "Preference_SetString", pref, key).text(" ").quoted(text).code(code);
    traceplat::trace(line);
    return code;
}

retval_t Preference_SetInt(Preference* pref, const char* key, int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    const retval_t code = store("Preference_SetInt", pref, key, text);
    Line line;
    begin(line, "Preference_SetInt", pref, key).printf(" %s", text).code(code);
    traceplat::trace(line);
    return code;
}

retval_t Preference_SetBool(Preference* pref, const char* key, bool value) {
    // These spellings are among the ones Preference_GetBool accepts, so a stored flag reads back.
    const char* text = value ? "true" : "false";
    const retval_t code = store("Preference_SetBool", pref, key, text);
    Line line;
    begin(line, "Preference_SetBool", pref, key).printf(" %s", text).code(code);
    traceplat::trace(line);
    return code;
}

retval_t Preference_Commit(Preference* pref) {
    retval_t code = RV_INVALID_PARAM;
    if (pref) {
        char selector[16];
        snprintf(selector, sizeof selector, "%d", pref->id);
        code = RV_OK;
        if (!traceplat::injectedFailure("Preference_Commit", selector, &code)) {
            // Without this load, a commit that is the first use of a store would write an empty
            // table over the existing file. It follows the failure check, so a scripted failure
            // leaves the file unread and unwritten.
            loadSettingFile(pref->id);
            if (!saveSettingFile(pref->id)) {
                code = RV_IO_ERROR;
            }
        }
    }
    Line line;
    line.text("Preference_Commit");
    if (pref) {
        line.printf(" %d", pref->id);
    } else {
        line.text(" null");
    }
    line.code(code);
    traceplat::trace(line);
    return code;
}

}  // extern "C"
