#include "WebCredentials.h"

#include <errno.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraPath.h"
#include "RegularFile.h"
#include "WebBase64.h"
#include "WebConfig.h"
#include "WebPasswordHash.h"

namespace tolvek {

namespace {

constexpr size_t kMaxUsersFile = size_t{64} * 1024;
// Longer passwords are refused unhashed: the hash's work grows with the password's length.
constexpr size_t kMaxPassword = 256;
// Hashed in place of an unknown user's: a guess at a name costs the time of a guess at a
// password, and says nothing by its speed.
constexpr const char kUnknownUser[] =
    "$6$ruxaweb$PyFjmth/"
    "WFB9DbaGYYS6mgejOaDm2zOEFjiFcr4mTEx2.BSlvgaU9fSxLsJibedRazA0SlH2Qtn7Ys0Z21i9k0";

// "Basic BASE64(user:password)" taken apart; false for anything else.
bool basicCredentials(const std::string& authorization, std::string& user, std::string& password) {
    const std::string scheme = "basic ";
    if (authorization.size() <= scheme.size() ||
        strncasecmp(authorization.c_str(), scheme.c_str(), scheme.size()) != 0) {
        return false;
    }
    const size_t start = authorization.find_first_not_of(' ', scheme.size());
    const size_t end = authorization.find_last_not_of(' ');
    std::string decoded;
    if (start == std::string::npos ||
        !webDecodeBase64(authorization.substr(start, end + 1 - start), decoded)) {
        return false;
    }
    const size_t colon = decoded.find(':');
    if (colon == 0 || colon == std::string::npos) {
        return false;
    }
    user = decoded.substr(0, colon);
    password = decoded.substr(colon + 1);
    return password.size() <= kMaxPassword;
}

// The hash of `user` in the users file's text; false when no line names the user.
bool hashOf(const std::string& text, const std::string& user, std::string& hash) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        // A line put out of use ("#admin:...") names nobody, not the user "#admin".
        const size_t colon = line.find(':');
        if (!line.empty() && line[0] != '#' && colon != std::string::npos &&
            line.compare(0, colon, user) == 0 && colon == user.size()) {
            hash = line.substr(colon + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

int webCheckCredentials(const std::string& authorization, const std::string& users,
                        std::string& user, std::string& why) {
    LocalPath local(users.c_str());
    UniqueFd fd(local.c_str() != nullptr ? openRegular(local.c_str()) : -1);
    struct stat st;
    std::string text;
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !readAll(fd.get(), kMaxUsersFile, text)) {
        why = "cannot read the users file " + users + ": " + openFailureText(errno);
        return 503;
    }
    if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        why = "the users file " + users + " is open to other users than root: it is not used";
        return 503;
    }
    std::string name;
    std::string password;
    if (!basicCredentials(authorization, name, password)) {
        return 401;
    }
    std::string hash;
    const bool known = hashOf(text, name, hash);
    const WebPasswordCheck check = webCheckPassword(password, known ? hash : kUnknownUser);
    if (known && check == WebPasswordCheck::Unsupported) {
        webLogNotes({"the users file " + users + " holds no SHA-512 crypt hash ($6$) for " + name +
                     ": nobody can sign in as that user"});
    }
    if (!known || check != WebPasswordCheck::Match) {
        return 401;
    }
    user = name;
    return 0;
}

bool webRunsElevated() {
    if (getuid() != geteuid() || getgid() != getegid()) {
        return true;
    }
    const char* sudo = getenv("SUDO_UID");
    if (sudo == nullptr || *sudo == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = strtoul(sudo, &end, 10);
    return errno != 0 || *end != '\0' || uid != static_cast<unsigned long>(geteuid());
}

bool webAdmit(WebRequest& request, WebResponse& refusal) {
    WebConfig config;
    std::string why;
    if (!webReadConfig(config, why)) {
        refusal = webError(503, {why});
        return false;
    }
    if (!config.scheme.empty()) {
        request.https = config.scheme == "https";
    }
    if (config.users.empty()) {
        if (webRunsElevated()) {
            refusal = webError(
                503, {"this program runs with more rights than the web server and checks no "
                      "password itself: name the owner's users file in " +
                      std::string(kWebConfigPath)});
            return false;
        }
        return true;  // the web server's REMOTE_USER says who asks
    }
    request.remoteUser.clear();
    std::string user;
    const int status = webCheckCredentials(request.authorization, config.users, user, why);
    if (status == 503) {
        refusal = webError(503, {why});
        return false;
    }
    if (status != 0) {
        refusal = webError(401, {"the camera's user name and password are needed"});
        refusal.header("WWW-Authenticate",
                       std::string("Basic realm=\"") + kWebRealm + "\", charset=\"UTF-8\"");
        return false;
    }
    request.remoteUser = user;
    return true;
}

}  // namespace tolvek
