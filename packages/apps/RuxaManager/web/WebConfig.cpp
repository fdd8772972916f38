#include "WebConfig.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraPath.h"
#include "RegularFile.h"
#include "RuxacfgFaults.h"

namespace tolvek {

namespace {

constexpr size_t kMaxConfig = 4096;

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

bool webReadConfig(WebConfig& config, std::string& why) {
    config = WebConfig();
    const std::string name = kWebConfigPath;
    LocalPath local(kWebConfigPath);
    UniqueFd fd(local.c_str() != nullptr ? openRegular(local.c_str()) : -1);
    if (!fd.ok() && errno == ENOENT) {
        return true;
    }
    struct stat st;
    std::string text;
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !readAll(fd.get(), kMaxConfig, text)) {
        why = "cannot read " + name + ": " + openFailureText(errno);
        return false;
    }
    // Whoever may change it decides who may change the camera.
    if ((st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = name + " may be changed by other users than root: it is not used";
        return false;
    }
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string content = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (content.empty() || content[0] == '#') {
            continue;
        }
        const size_t eq = content.find('=');
        const std::string key = trimmed(content.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trimmed(content.substr(eq + 1));
        const std::string where = name + ", line " + std::to_string(line) + ": ";
        if (key == "users" && eq != std::string::npos && value.size() > 1 && value[0] == '/') {
            config.users = value;
        } else if (key == "scheme" && (value == "https" || value == "http")) {
            config.scheme = value;
        } else if (key == "users" || key == "scheme") {
            why = where + key +
                  (key == "users" ? " is the users file's absolute path" : " is https or http");
            return false;
        } else {
            why = where + "'" + ruxacfgShown(content) + "' is no setting (users, scheme)";
            return false;
        }
    }
    return true;
}

}  // namespace tolvek
