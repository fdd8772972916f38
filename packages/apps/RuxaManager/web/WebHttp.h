// The HTTP side of ruxa-web, a CGI program: the request as the web server hands it over (its
// environment and a body on standard input), the response as headers and a body, and the checks
// every request that changes something must pass.
#ifndef TOLVEK_WEB_HTTP_H
#define TOLVEK_WEB_HTTP_H

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

namespace tolvek {

// The largest body a request may carry: a settings change or an import is a few KB, a mask
// file's upload (in base64) under 90 KB.
constexpr size_t kWebMaxBody = 256 * 1024;

struct WebRequest {
    std::string method;
    std::string path;   // the endpoint's own path ("/settings"), as the server decoded it
    std::string query;  // as sent
    std::string contentType;
    std::string ifMatch;
    std::string origin;
    std::string secFetchSite;
    std::string remoteUser;     // the user the server authenticated; empty when none
    std::string authorization;  // the Authorization header, where the server passes it on
    std::string host;           // the Host header
    bool https = false;
    bool hasLength = false;
    unsigned long long contentLength = 0;
    std::string body;
};

struct WebResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json";

    void header(const std::string& name, const std::string& value) {
        headers.emplace_back(name, value);
    }
};

// The request from the CGI environment (and `environ`-free: names are looked up one by one).
WebRequest webRequestFromEnvironment();
// Reads the body the request announced, at most kWebMaxBody bytes; 0 when read, else the status
// to answer (411 no length, 413 too large, 400 cut short).
int webReadBody(WebRequest& request, int fd);
// Whether a request that changes something comes from the authenticated user, from a page of
// this very origin, and (with a body) as JSON: "" when it does, else why not (answered 403).
std::string webRefusedChange(const WebRequest& request, bool hasBody);
// The entity tags an If-Match header names: `any` for "*", else the strong tags of its list, in
// order and without their quotes. A weak tag (W/"...") never matches a change and is left out.
// False when the header is neither "*" nor a list of entity tags.
bool webIfMatchTags(const std::string& header, bool& any, std::vector<std::string>& strong);
// The value of a query parameter ("dryRun=1" of "a=b&dryRun=1"); empty when absent.
std::string webQueryValue(const std::string& query, const std::string& name);

// An error response: {"errors": [why...]}.
WebResponse webError(int status, const std::vector<std::string>& why);
// Writes the response as CGI output, with the headers every response carries, and its body
// unless `withBody` is false (the answer to HEAD, which gives the body's length instead); false
// when the output could not be written whole.
bool webWrite(const WebResponse& response, int fd, bool withBody = true);

// A line without the tool's name that begins it (ruxa-web's own, or ruxacfg's).
std::string webUnnamed(const std::string& line);

// Writes lines of a run that are no answer to the request (an interrupted change undone first)
// to standard error, the web server's log, each with this program's name.
void webLogNotes(const std::vector<std::string>& lines);

}  // namespace tolvek

#endif
