// The endpoint's own configuration, /etc/ruxa-web/ruxa-web.conf (root's, and optional): whether
// it checks the owner's password itself, and the scheme of the page's address where a TLS proxy
// in front of the web server says none.
#ifndef TOLVEK_WEB_CONFIG_H
#define TOLVEK_WEB_CONFIG_H

#include <string>

namespace tolvek {

constexpr const char kWebConfigPath[] = "/etc/ruxa-web/ruxa-web.conf";

struct WebConfig {
    // The users file (a camera path) whose HTTP Basic credentials this program checks itself,
    // trusting no REMOTE_USER; empty: the user the web server authenticated.
    std::string users;
    // "https" or "http", the scheme browsers reach the page with; empty: as the web server says
    // (HTTPS, REQUEST_SCHEME).
    std::string scheme;
};

// Reads the configuration: the defaults when there is none. False, with why, when it cannot be
// read, when another user than root may change it, or when a line is not "name = value" of a
// setting it knows.
bool webReadConfig(WebConfig& config, std::string& why);

}  // namespace tolvek

#endif
