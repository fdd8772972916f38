// Who asks, where the endpoint checks it itself: where it runs with more rights than the web
// server (sudo), every variable of its environment was set by a process of the server's account,
// and only the owner's password, checked against a users file that root alone reads, says who
// asks.
#ifndef TOLVEK_WEB_CREDENTIALS_H
#define TOLVEK_WEB_CREDENTIALS_H

#include <string>

#include "WebHttp.h"

namespace tolvek {

// The realm of the challenge: the web servers' set-ups name the same, so that a browser's
// credentials for the page are those of the endpoint.
constexpr const char kWebRealm[] = "camera";

// The user whose HTTP Basic credentials `authorization` (the Authorization header) carries,
// checked against the users file at camera path `users` (lines NAME:HASH, hashes as
// webCheckPassword takes them): 0 with `user` set when they match, 401 when they are missing or
// wrong, 503 with why when the file cannot be used (unreadable, readable by others than root).
int webCheckCredentials(const std::string& authorization, const std::string& users,
                        std::string& user, std::string& why);

// Whether this program runs with more rights than whoever started it: set-user-ID, or through
// sudo for another user (sudo always sets SUDO_UID; a caller that sets it only makes this
// stricter).
bool webRunsElevated();

// Whether a request may be answered, and who asks: the configuration read; where the endpoint
// checks credentials itself, REMOTE_USER replaced by the user they prove; the scheme taken
// from the configuration where it names one. False with the answer (401, 503) in `refusal`.
bool webAdmit(WebRequest& request, WebResponse& refusal);

}  // namespace tolvek

#endif
