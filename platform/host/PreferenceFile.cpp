#include "PreferenceFile.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string_view>
#include <tuple>
#include <unordered_map>

#include "FileUtil.h"

namespace tolvek {
namespace sim {

bool parsePrefText(const std::string& text, PrefEntries* out, size_t* badLine) {
    out->clear();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // At most one entry a line: room for all of them at once.
    size_t lines = 1;
    for (const char* p = begin;
         (p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)))); ++p) {
        ++lines;
    }
    out->reserve(lines);
    // Keys point into `text`, which outlives the index.
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(lines);
    size_t lineNo = 0;
    for (const char* line = begin; line < end;) {
        const char* eol =
            static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (eol == nullptr) {
            eol = end;
        }
        ++lineNo;
        if (eol > line) {
            const char* eq =
                static_cast<const char*>(memchr(line, '=', static_cast<size_t>(eol - line)));
            if (eq == nullptr || eq == line) {
                *badLine = lineNo;
                out->clear();
                return false;
            }
            const size_t keyLength = static_cast<size_t>(eq - line);
            const char* value = eq + 1;
            const size_t valueLength = static_cast<size_t>(eol - value);
            // A key given again takes the later value, in the place of its first line. The
            // index keeps that linear: a file of many keys must not cost their square.
            auto found = index.emplace(std::string_view(line, keyLength), out->size());
            if (!found.second) {
                (*out)[found.first->second].second.assign(value, valueLength);
            } else {
                out->emplace_back(std::piecewise_construct, std::forward_as_tuple(line, keyLength),
                                  std::forward_as_tuple(value, valueLength));
            }
        }
        if (eol == end) {
            break;
        }
        line = eol + 1;
    }
    return true;
}

std::string formatPrefText(const PrefEntries& entries) {
    size_t size = 0;
    for (const auto& entry : entries) {
        size += entry.first.size() + entry.second.size() + 2;
    }
    std::string text;
    text.reserve(size);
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

const std::string* findPref(const PrefEntries& entries, const char* key) {
    const size_t length = strlen(key);
    for (const auto& entry : entries) {
        if (entry.first.size() == length && memcmp(entry.first.data(), key, length) == 0) {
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
