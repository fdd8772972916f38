#include "PreferenceFile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "FileUtil.h"

namespace tolvek {
namespace sim {

bool parsePrefText(const std::string& text, PrefEntries* out, size_t* badLine) {
    out->clear();
    size_t pos = 0;
    size_t lineNo = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) {
            eol = text.size();
        }
        ++lineNo;
        size_t length = eol - pos;
        if (length > 0) {
            size_t eq = text.find('=', pos);
            if (eq == std::string::npos || eq >= eol || eq == pos) {
                *badLine = lineNo;
                out->clear();
                return false;
            }
            putPref(out, text.substr(pos, eq - pos), text.substr(eq + 1, eol - eq - 1));
        }
        pos = eol + 1;
    }
    return true;
}

std::string formatPrefText(const PrefEntries& entries) {
    std::string text;
    for (const auto& entry : entries) {
        text.append(entry.first);
        text.push_back('=');
        text.append(entry.second);
        text.push_back('\n');
    }
    return text;
}

retval_t loadPrefFile(const char* localPath, PrefEntries* out) {
    out->clear();
    std::string text;
    if (!readWholeFile(localPath, &text)) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return RV_OK;  // no file yet: an empty store
        }
        fprintf(stderr, "preference store: cannot read %s: %s\n", localPath, strerror(errno));
        fflush(stderr);
        return RV_IO_ERROR;
    }
    size_t badLine = 0;
    if (!parsePrefText(text, out, &badLine)) {
        fprintf(stderr, "preference store: %s:%zu: not a KEY=VALUE line; the file is not used\n",
                localPath, badLine);
        fflush(stderr);
        return RV_IO_ERROR;
    }
    return RV_OK;
}

const std::string* findPref(const PrefEntries& entries, const std::string& key) {
    for (const auto& entry : entries) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

void putPref(PrefEntries* entries, const std::string& key, const std::string& value) {
    for (auto& entry : *entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries->emplace_back(key, value);
}

void erasePref(PrefEntries* entries, const std::string& key) {
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        if (it->first == key) {
            entries->erase(it);
            return;
        }
    }
}

bool parsePrefInt(const char* text, int32_t* value) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    int64_t magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) {
            return false;
        }
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

bool parsePrefBool(const char* text, bool* value) {
    if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0) {
        *value = true;
        return true;
    }
    if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0) {
        *value = false;
        return true;
    }
    return false;
}

}  // namespace sim
}  // namespace tolvek
