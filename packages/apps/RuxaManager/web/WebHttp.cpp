/*
 * Turns the CGI environment and the body on a descriptor into a WebRequest, tests whether a change
 * may go ahead, and turns a WebResponse into CGI output. The environment has to be read first, as
 * webReadBody relies on the length found there and webRefusedChange on the user, origin and
 * scheme. A refusal comes back as a status or a text, and webError makes the JSON answer of such
 * texts. The functions share no changing state: what they know of a request is in their arguments.
 */
#include "WebHttp.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "FullIo.h"
#include "RuxacfgFaults.h"
#include "RuxacfgJson.h"

namespace tolvek {

namespace {

// An unset variable and an empty one look the same to the callers: either way CONTENT_LENGTH
// counts as not given, and REMOTE_USER as nobody signed in.
std::string env(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// A status without a case gets the words of 500 while webWrite still sends its own number, so a
// new status needs its case here.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Content";
        case 428:
            return "Precondition Required";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

}  // namespace

WebRequest webRequestFromEnvironment() {
    WebRequest request;
    request.method = env("REQUEST_METHOD");
    request.path = env("PATH_INFO");
    request.query = env("QUERY_STRING");
    request.contentType = env("CONTENT_TYPE");
    request.ifMatch = env("HTTP_IF_MATCH");
    request.origin = env("HTTP_ORIGIN");
    request.secFetchSite = env("HTTP_SEC_FETCH_SITE");
    request.remoteUser = env("REMOTE_USER");
    request.authorization = env("HTTP_AUTHORIZATION");
    request.host = env("HTTP_HOST");
    const std::string https = env("HTTPS");
    // The scheme decides which origin webRefusedChange takes for this camera's own, so a TLS
    // request not recognised here has its changes refused.
    request.https = https == "on" || https == "1" || env("REQUEST_SCHEME") == "https";
    const std::string length = env("CONTENT_LENGTH");
    if (!length.empty()) {
        char* end = nullptr;
        // strtoull reports an overflow through errno and leaves it alone on success, so an older
        // value has to be cleared first.
        errno = 0;
        const unsigned long long n = strtoull(length.c_str(), &end, 10);
        // strtoull also takes leading blanks and a sign ("-1" would wrap to a huge number), hence
        // the test of the first character; "12x" fails because `end` stops at the x.
        request.hasLength = errno == 0 && *end == '\0' && length[0] >= '0' && length[0] <= '9';
        request.contentLength = request.hasLength ? n : 0;
        if (!request.hasLength) {
            request.hasLength = true;
            request.contentLength = ~0ULL;  // unreadable: answered as too large
        }
    }
    return request;
}

int webReadBody(WebRequest& request, int fd) {
    if (!request.hasLength) {
        return 411;
    }
    // Tested before the resize, so that an announced length cannot make the program allocate more
    // than kWebMaxBody; below that limit the cast to size_t loses nothing.
    if (request.contentLength > kWebMaxBody) {
        return 413;
    }
    request.body.resize(static_cast<size_t>(request.contentLength));
    // Fewer bytes than announced: the client stopped sending, or the read failed.
    if (readFull(fd, &request.body[0], request.body.size()) != request.body.size()) {
        return 400;
    }
    return 0;
}

// The checks run in a fixed order (user, origin, content type) and the first that fails gives the
// text.
std::string webRefusedChange(const WebRequest& request, bool hasBody) {
    if (request.remoteUser.empty()) {
        return "a change needs a signed-in user (the web server passed none)";
    }
    // A page of another site may post to this one with the user's credentials; browsers say
    // where a request comes from, and only this origin's own pages may change anything.
    if (!request.origin.empty()) {
        const std::string own = (request.https ? "https://" : "http://") + request.host;
        if (request.host.empty() || request.origin != own) {
            return "a change must come from a page of this camera (Origin " + request.origin + ")";
        }
    } else if (request.secFetchSite != "same-origin") {
        // Without an Origin header, Sec-Fetch-Site has to vouch for the page; a client that sends
        // neither is refused.
        return "a change must come from a page of this camera (no Origin)";
    }
    if (hasBody) {
        // Only JSON: a cross-site form can send text and form data without asking first.
        const std::string type = request.contentType.substr(0, request.contentType.find(';'));
        // Parameters were cut off at the ';', so "application/json; charset=utf-8" passes, and
        // upper or lower case makes no difference.
        if (strcasecmp(type.c_str(), "application/json") != 0) {
            return "a change is sent as application/json";
        }
    }
    return std::string();
}

// Use `strong` only after true: a list that turns bad halfway leaves the tags read so far in it. A
// header of weak tags alone gives true with `strong` empty, so W/"a", "b" yields just b.
bool webIfMatchTags(const std::string& header, bool& any, std::vector<std::string>& strong) {
    any = false;
    strong.clear();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t at = 0;
    const size_t end = header.size();
    while (at < end && blank(header[at])) {
        ++at;
    }
    // The star has to stand alone: with anything but blanks after it, both `any` and the result
    // are false.
    if (at < end && header[at] == '*') {
        ++at;
        while (at < end && blank(header[at])) {
            ++at;
        }
        any = at == end;
        return any;
    }
    // 1#entity-tag: empty elements between commas are allowed, an entity tag may hold a comma.
    bool named = false;
    while (at < end) {
        if (blank(header[at]) || header[at] == ',') {
            ++at;
            continue;
        }
        const bool weak = header.compare(at, 2, "W/") == 0;
        if (weak) {
            at += 2;
        }
        // After "W/" the text may be over, so the end is tested before the character is read.
        if (at == end || header[at] != '"') {
            return false;
        }
        const size_t start = ++at;
        while (at < end && header[at] != '"') {
            // Unsigned, so that bytes from 0x80 up are allowed in a tag; as a signed char they
            // would be below 0x21 and be refused with the blanks and control characters.
            const unsigned char c = static_cast<unsigned char>(header[at]);
            if (c < 0x21 || c == 0x7f) {
                return false;
            }
            ++at;
        }
        if (at == end) {
            return false;
        }
        const std::string tag = header.substr(start, at - start);
        ++at;
        while (at < end && blank(header[at])) {
            ++at;
        }
        // Two tags need a comma between them: "a" "b" is refused.
        if (at < end && header[at] != ',') {
            return false;
        }
        named = true;
        if (!weak && std::find(strong.begin(), strong.end(), tag) == strong.end()) {
            strong.push_back(tag);
        }
    }
    // An empty header, or one of commas and blanks only, names no tag and is no valid list.
    return named;
}

// Goes through the parts between '&' signs and returns the first match as sent, with no
// percent-decoding. For dryRun in "a=b&dryRun=1" the part "a=b" fails, `start` moves to 4, and
// "dryRun=1" gives "1". A name without '=' counts as absent.
std::string webQueryValue(const std::string& query, const std::string& name) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string part = query.substr(start, end - start);
        if (part.compare(0, name.size() + 1, name + "=") == 0) {
            return part.substr(name.size() + 1);
        }
        start = end + 1;
    }
    return std::string();
}

WebResponse webError(int status, const std::vector<std::string>& why) {
    WebResponse response;
    response.status = status;
    JsonWriter json(response.body);
    json.beginObject();
    json.constKey("errors");
    json.beginArray();
    for (const std::string& line : why) {
        json.string(line);
    }
    json.endArray();
    json.endObject();
    response.body += '\n';
    return response;
}

bool webWrite(const WebResponse& response, int fd, bool withBody) {
    std::string head =
        "Status: " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    // A 204 has no content, so its type, length and body are all left out, whatever the response
    // holds.
    const bool body = response.status != 204;
    if (body) {
        head += "Content-Type: ";
        head += response.contentType;
        head += "\r\n";
    }
    if (body && !withBody) {
        // The server counts the length of a body it is given; of one left out for HEAD, it
        // cannot: the answer says what GET would send.
        head += "Content-Length: ";
        head += std::to_string(response.body.size());
        head += "\r\n";
    }
    // Every answer: never cached (settings change under it), never sniffed as another type,
    // never framed by another site's page.
    head +=
        "Cache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\n"
        "Content-Security-Policy: default-src 'self'; frame-ancestors 'none'\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    // The head goes first, and a failure there stops the body from being written.
    return writeAll(fd, head.data(), head.size()) &&
           (!body || !withBody || writeAll(fd, response.body.data(), response.body.size()));
}

std::string webUnnamed(const std::string& line) {
    static const char kName[] = "ruxa-web: ";
    // sizeof counts the closing NUL, hence the - 1: the ten characters of the name are compared
    // and cut.
    return line.compare(0, sizeof kName - 1, kName) == 0 ? line.substr(sizeof kName - 1)
                                                         : ruxacfgUnnamed(line);
}

void webLogNotes(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // A name already there is taken off before this one is put on, so that a line does not
        // carry two. The lines are gathered and go out in one writeAll call.
        text += "ruxa-web: " + webUnnamed(line) + "\n";
    }
    if (!text.empty()) {
        (void)writeAll(STDERR_FILENO, text.data(), text.size());
    }
}

}  // namespace tolvek
