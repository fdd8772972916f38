// ruxa-web as a web server runs it: one CGI request a run, its environment and body as the
// server hands them over, and the whole response checked: status, headers and body.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "CfgProbe.h"
#include "JsonFlat.h"
#include "JsonOutputs.h"
#include "SimCamera.h"

using ruxatest::cfg;
using ruxatest::everything;
using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

constexpr const char kHost[] = "127.0.0.1:8080";
// The scheme followed by exactly kHost, so by default the origin matches the host. The refused
// cases change only its port or its scheme.
constexpr const char kOrigin[] = "http://127.0.0.1:8080";

struct Http {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
    // Flattens the body into paths such as "changes[0].new", with numbers as text. A body that
    // does not parse fails the test but still returns a map. Indexing a missing path gives an
    // empty string, so absence has to be tested with count().
    std::map<std::string, std::string> json() const {
        ruxatest::JsonFlat flat;
        EXPECT_TRUE(flat.parse(body)) << body;
        return flat.values;
    }
};

// The request's CGI variables: those a browser's same-origin request of a signed-in user
// brings, then `extra` ("NAME=VALUE", or "NAME=" to leave one out).
std::vector<std::string> environment(const std::string& method, const std::string& path,
                                     const std::string& body,
                                     const std::vector<std::string>& extra) {
    // A map, so an entry of `extra` replaces the default of the same name instead of adding a
    // second variable.
    std::map<std::string, std::string> vars = {
        {"GATEWAY_INTERFACE", "CGI/1.1"},
        {"REQUEST_METHOD", method},
        {"PATH_INFO", path},
        {"HTTP_HOST", kHost},
        {"REMOTE_USER", "admin"},
        {"HTTP_ORIGIN", kOrigin},
        {"CONTENT_TYPE", "application/json"},
    };
    // Set before `extra` is applied, so a case can state a false length or remove it.
    if (method != "GET" && method != "DELETE") {
        vars["CONTENT_LENGTH"] = std::to_string(body.size());
    }
    for (const std::string& e : extra) {
        // Split at the first '=' only: "QUERY_STRING=dryRun=1" gives the name QUERY_STRING and the
        // value "dryRun=1".
        const size_t eq = e.find('=');
        vars[e.substr(0, eq)] = e.substr(eq + 1);
    }
    std::vector<std::string> env;
    for (const auto& [name, value] : vars) {
        // An empty value means the variable is not set at all. A request with an empty path
        // therefore runs without PATH_INFO.
        if (!value.empty()) {
            env.push_back(name + "=" + value);
        }
    }
    return env;
}

Http request(const std::string& method, const std::string& path, const std::string& body = "",
             const std::vector<std::string>& extra = {}) {
    const RunResult r =
        ruxatest::runWithInput({"ruxa-web"}, body, environment(method, path, body, extra));
    Http http;
    EXPECT_EQ(r.status, 0) << method << " " << path << ": " << r.err;
    const size_t end = r.out.find("\r\n\r\n");
    EXPECT_NE(end, std::string::npos) << r.out;
    size_t at = 0;
    while (end != std::string::npos && at < end) {
        const size_t eol = r.out.find("\r\n", at);
        const std::string line = r.out.substr(at, eol - at);
        const size_t colon = line.find(": ");
        http.headers[line.substr(0, colon)] = line.substr(colon + 2);
        at = eol + 2;
    }
    http.status = atoi(http.headers["Status"].c_str());
    http.body = end == std::string::npos ? r.out : r.out.substr(end + 4);
    // Every JSON answer meets the schema: ruxacfg's documents, or the endpoint's own.
    if (http.headers["Content-Type"] == "application/json" && method != "HEAD") {
        const bool change = method == "POST" && http.body.rfind("{\"ok\": ", 0) == 0;
        ruxatest::keepJsonDocument(http.status >= 400 && !change            ? "webErrors"
                                   : path == "/settings" && method == "GET" ? "show"
                                   : change                                 ? "change"
                                   : path == "/masks"                       ? "masks"
                                   : path.rfind("/actions/", 0) == 0        ? "webAction"
                                                                            : "maskSaved",
                                   http.body);
    }
    // Whatever the answer: never cached, sniffed or framed.
    EXPECT_EQ(http.headers["Cache-Control"], "no-store") << method << " " << path;
    EXPECT_EQ(http.headers["X-Content-Type-Options"], "nosniff") << method << " " << path;
    EXPECT_EQ(http.headers["Content-Security-Policy"], "default-src 'self'; frame-ancestors 'none'")
        << method << " " << path;
    return http;
}

// Asks for the current tag with a request of its own. The quotes stay on, as If-Match expects
// them, and the tag has to be fetched again after a change.
std::string etag(SimCamera&) {
    return request("GET", "/settings").headers["ETag"];
}

std::string base64(const std::string& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        n |= i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0;
        n |= i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

class Endpoint : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no request is sent to a
        // camera that is not ready.
        ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
        cam.sim({"viewer", "start", "OD"});
    }
    SimCamera cam;
};

// GET gives what ruxacfg shows, with its revision as the entity tag, and changes nothing.
TEST_F(Endpoint, ReadsAreRuxacfgsDocuments) {
    const std::string before = everything(cam);
    Http got = request("GET", "/settings");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.headers["Content-Type"], "application/json");
    EXPECT_EQ(got.body, cfg({"show", "--json"}).out);
    // The tag is the revision from the body in double quotes, so a client can build either one
    // from the other.
    EXPECT_EQ(got.headers["ETag"], "\"" + got.json()["revision"] + "\"");
    got = request("GET", "/export");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.headers["Content-Type"], "text/plain; charset=utf-8");
    EXPECT_EQ(got.headers["Content-Disposition"], "attachment; filename=\"ruxa-settings.conf\"");
    EXPECT_EQ(got.body, cfg({"export"}).out);
    got = request("GET", "/masks");
    EXPECT_EQ(got.status, 200);
    auto masks = got.json();
    EXPECT_EQ(masks["files[2].name"], "vmsk_sample.dat");
    EXPECT_EQ(masks["files[2].kind"], "VMSK");
    EXPECT_EQ(masks["files[2].keys[1]"], "od.detFile");
    EXPECT_EQ(masks["files[2].chosenBy[0]"], "od.detFile");
    // Covers the three reads above together.
    EXPECT_EQ(everything(cam), before);
}

// A change: all or nothing, guarded by the revision it was made from.
TEST_F(Endpoint, ChangesAreGuardedByTheirRevision) {
    // Used three times: for the preview, for the real change, which works because the preview left
    // the revision alone, and later as the stale tag.
    const std::string tag = etag(cam);
    const std::string body = "{\"od.interval\": 6, \"ta.gcRegionSens\": 70}";
    Http got =
        request("POST", "/settings", body, {"QUERY_STRING=dryRun=1", "HTTP_IF_MATCH=" + tag});
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.json()["changes[1].new"], "70");
    EXPECT_EQ(etag(cam), tag) << "a preview changes nothing";

    got = request("POST", "/settings", body, {"HTTP_IF_MATCH=" + tag});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(got.json()["changes[0].old"], "4");
    // The answer carries the tag of the new state, so a client can make its next change without
    // reading the settings again.
    EXPECT_EQ(got.headers["ETag"], etag(cam));
    EXPECT_EQ(cam.show("od.interval"), "6");
    // The change must have reached the stored preference too, not only what the program reports.
    EXPECT_EQ(cam.pref(7, "gcRegionSens"), "70");

    const std::string before = everything(cam);
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> extra;
        int status;
    };
    // The codes tell the stages apart: 412 for an old revision, 428 for none, 422 for values that
    // are refused and 400 for a body that cannot be used. The malformed bodies come with "*",
    // which matches any revision, so it is the body that stops them.
    const Case cases[] = {
        {"a stale revision", "{\"od.interval\": 5}", {"HTTP_IF_MATCH=" + tag}, 412},
        {"no revision", "{\"od.interval\": 5}", {}, 428},
        {"a refused pair",
         "{\"od.interval\": 1, \"od.diffImgNum\": 3}",
         {"HTTP_IF_MATCH=" + etag(cam)},
         422},
        {"not JSON", "od.interval=5", {"HTTP_IF_MATCH=*"}, 400},
        {"a nested value", "{\"od.interval\": {\"v\": 5}}", {"HTTP_IF_MATCH=*"}, 400},
        {"a member twice", "{\"od.interval\": 5, \"od.interval\": 6}", {"HTTP_IF_MATCH=*"}, 400},
        {"a key with '='", "{\"od.interval=5\": 5}", {"HTTP_IF_MATCH=*"}, 400},
    };
    for (const Case& c : cases) {
        got = request("POST", "/settings", c.body, c.extra);
        EXPECT_EQ(got.status, c.status) << c.what << ": " << got.body;
        // Compared after each case, so a partial write is reported under the case that made it.
        EXPECT_EQ(everything(cam), before) << c.what;
    }
    // A refusal names the limit as well as the reason, so a page can show the allowed range: 1 is
    // below the minimum of 2.
    got = request("POST", "/settings", "{\"od.interval\": 1}", {"HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.json()["refused[0].min"], "2");
    EXPECT_EQ(got.json()["refused[0].reason"],
              "out of range, allowed 2 to 8 (the shortest interval at this frame rate is 2)");
}

// Nothing changes unless the server signed the user in, the request comes from a page of this
// origin, and it is JSON (a cross-site form can send text or form data without asking first).
TEST_F(Endpoint, ChangesNeedTheUserThisOriginAndJson) {
    const std::string before = everything(cam);
    const std::string body = "{\"od.interval\": 6}";
    const std::vector<std::vector<std::string>> refused = {
        {"REMOTE_USER="},
        {"HTTP_ORIGIN=http://127.0.0.1:8081"},
        {"HTTP_ORIGIN=https://127.0.0.1:8080"},
        {"HTTP_ORIGIN=null"},
        {"HTTP_ORIGIN=", "HTTP_SEC_FETCH_SITE=cross-site"},
        {"HTTP_ORIGIN="},
        {"CONTENT_TYPE=text/plain"},
        {"CONTENT_TYPE=application/x-www-form-urlencoded"},
        {"CONTENT_TYPE=multipart/form-data; boundary=x"},
    };
    for (std::vector<std::string> extra : refused) {
        extra.push_back("HTTP_IF_MATCH=*");
        for (const char* path : {"/settings", "/import", "/actions/shutdown"}) {
            const Http got = request("POST", path, body, extra);
            EXPECT_EQ(got.status, 403) << extra[0] << " " << path;
        }
        EXPECT_EQ(request("DELETE", "/masks/vvmf_sample.dat", "", extra).status,
                  extra[0].rfind("CONTENT_TYPE", 0) == 0 ? 204 : 403)
            << extra[0];
        cam.sim({"pref", "set", "6", "interval", "4"});
        ruxatest::writeFile(
            cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/vvmf_sample.dat"),
            ruxatest::readFile(
                cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/vmsk_sample.dat"))
                .replace(0, 4, "VVMF"));
    }
    // A browser that sends no Origin on a same-origin request says so another way.
    const Http got =
        request("POST", "/settings", body,
                {"HTTP_ORIGIN=", "HTTP_SEC_FETCH_SITE=same-origin", "HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(cam.show("od.interval"), "6");
    (void)before;
}

// Unknown paths and methods, bodies over the bound or cut short.
TEST_F(Endpoint, PathsMethodsAndLimits) {
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        std::vector<std::string> extra;
        int status;
    };
    const std::string big(300 * 1024, ' ');
    const Case cases[] = {
        {"GET", "/nope", "", {}, 404},
        {"GET", "/settings/od", "", {}, 404},
        {"GET", "", "", {}, 404},
        {"GET", "/../settings", "", {}, 404},
        {"PUT", "/settings", "{}", {}, 405},
        {"GET", "/import", "", {}, 405},
        {"POST", "/export", "{}", {}, 405},
        {"GET", "/masks/vmsk_sample.dat", "", {}, 405},
        {"POST", "/settings", big, {"HTTP_IF_MATCH=*"}, 413},
        {"POST", "/settings", "{}", {"HTTP_IF_MATCH=*", "CONTENT_LENGTH="}, 411},
        {"POST", "/settings", "{}", {"HTTP_IF_MATCH=*", "CONTENT_LENGTH=100"}, 400},
        {"POST", "/settings", "{}", {"HTTP_IF_MATCH=*", "CONTENT_LENGTH=-1"}, 413},
        {"DELETE", "/masks/../engine", "", {}, 422},
        {"DELETE", "/masks/none.dat", "", {}, 404},
        {"GET", "/actions/shutdown", "", {}, 405},
        {"POST", "/actions/reboot", "{}", {}, 404},
        {"POST", "/actions/shutdown", "{\"now\": 1}", {}, 400},
        {"POST", "/actions/shutdown", "", {}, 400},
        {"POST", "/actions/repair", "{}", {}, 400},
        {"POST", "/actions/repair", "{\"function\": \"common\"}", {}, 400},
        {"GET", "/export", "", {"QUERY_STRING=functions=od,"}, 400},
        {"GET", "/export", "", {"QUERY_STRING=functions=od,rm"}, 400},
    };
    const std::string before = everything(cam);
    for (const Case& c : cases) {
        const Http got = request(c.method, c.path, c.body, c.extra);
        EXPECT_EQ(got.status, c.status) << c.method << " " << c.path;
        if (c.status == 405) {
            EXPECT_EQ(got.headers.count("Allow"), 1u) << c.method << " " << c.path;
        }
    }
    EXPECT_EQ(everything(cam), before);
}

// A NUL in a key or a value is refused whole: the service would take the text before it, and
// this check the text after it.
TEST_F(Endpoint, ANulAnywhereIsRefused) {
    const std::string before = everything(cam);
    const struct {
        const char* method;
        const char* path;
        std::string body;
    } cases[] = {
        {"POST", "/settings", "{\"od.interval\": \"6\\u0000junk\"}"},
        {"POST", "/settings", "{\"od.interval\\u0000junk\": 6}"},
        {"POST", "/settings", "{\"od.interval\": 6, \"ta.gcRegionSens\": \"\\u0000\"}"},
        {"POST", "/import", "{\"text\": \"od.interval=6\\u0000\\nta.gcRegionSens=70\\n\"}"},
        {"PUT", "/masks/area_1.dat", "{\"data\": \"TUFEQQ==\\u0000\"}"},
    };
    for (const auto& c : cases) {
        const Http got = request(c.method, c.path, c.body, {"HTTP_IF_MATCH=*"});
        EXPECT_EQ(got.status, 400) << c.body << ": " << got.body;
        EXPECT_EQ(got.json()["errors[0]"], "a key or value holds a NUL character (\\u0000)")
            << c.body;
    }
    EXPECT_EQ(everything(cam), before);
    EXPECT_FALSE(
        ruxatest::exists(cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/area_1.dat")));
}

// If-Match compares strongly and takes a list: the change is made when the settings are one of
// the strong tags named, and never from a weak one.
TEST_F(Endpoint, IfMatchIsAStrongListOfTags) {
    const std::string now = etag(cam);
    const std::string stale = "\"0123456789abcdef\"";
    ASSERT_NE(now, stale);
    std::string many;
    for (int i = 0; i < 9; ++i) {
        many += "\"" + std::to_string(i) + "\", ";
    }
    struct Case {
        std::string ifMatch;
        int status;
    };
    const Case refused[] = {
        {"W/" + now, 412},
        {"W/" + now + ", " + stale, 412},
        {"\"\"", 412},
        {stale + ", \"\"", 412},
        {"*, " + now, 400},
        {now + " " + stale, 400},
        {now.substr(0, now.size() - 1), 400},
        {"w/" + now, 400},
        {"od", 400},
        {", ,", 400},
        {many + now, 400},
    };
    const std::string body = "{\"od.interval\": 6}";
    const std::string before = everything(cam);
    for (const Case& c : refused) {
        Http got = request("POST", "/settings", body, {"HTTP_IF_MATCH=" + c.ifMatch});
        EXPECT_EQ(got.status, c.status) << c.ifMatch << ": " << got.body;
        EXPECT_EQ(everything(cam), before) << c.ifMatch;
    }
    // One strong tag of the list is the settings' now, wherever it stands and however the list
    // is spaced; a tag may hold a comma.
    const std::string taken[] = {
        stale + ", " + now,
        " , " + now + ",W/" + stale + " ,",
        "\"a,b\",\t" + now,
    };
    int value = 6;
    for (const std::string& ifMatch : taken) {
        const std::string tag = etag(cam);
        std::string list = ifMatch;
        list.replace(list.find(now), now.size(), tag);
        Http got = request("POST", "/settings", "{\"od.interval\": " + std::to_string(value) + "}",
                           {"HTTP_IF_MATCH=" + list});
        EXPECT_EQ(got.status, 200) << list << ": " << got.body;
        EXPECT_EQ(cam.show("od.interval"), std::to_string(value)) << list;
        EXPECT_EQ(got.headers["ETag"], etag(cam));
        ++value;
    }
}

// HEAD is answered wherever GET is: the same status and headers, and the length of the body it
// leaves out.
TEST_F(Endpoint, HeadIsGetWithoutTheBody) {
    const std::string before = everything(cam);
    for (const char* path : {"/settings", "/export", "/masks", "/nope"}) {
        Http get = request("GET", path);
        Http head = request("HEAD", path);
        EXPECT_EQ(head.status, get.status) << path;
        // The length GET's body has, which the server counts for GET itself.
        EXPECT_EQ(head.headers["Content-Length"], std::to_string(get.body.size())) << path;
        head.headers.erase("Content-Length");
        EXPECT_EQ(head.headers, get.headers) << path;
        EXPECT_EQ(head.body, "") << path;
    }
    Http got = request("POST", "/export", "{}");
    EXPECT_EQ(got.status, 405);
    EXPECT_EQ(got.headers["Allow"], "GET, HEAD");
    EXPECT_EQ(request("PUT", "/settings", "{}").headers["Allow"], "GET, HEAD, POST");
    EXPECT_EQ(everything(cam), before);
}

// A mask name outside the command line's rule is refused before any file is looked at, whatever
// its length; the longest name a file can have is taken.
TEST_F(Endpoint, MaskNamesOutOfTheRule) {
    const std::string folder = cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/");
    const std::string data = ruxatest::readFile(folder + "vmsk_sample.dat");
    const std::string body = "{\"data\": \"" + base64(data) + "\"}";
    const std::string longest = std::string(251, 'a') + ".dat";
    const std::string before = everything(cam);
    for (const std::string& name :
         {"a" + longest, std::string(256, 'a'), std::string("a.b.dat"), std::string(".dat"),
          std::string("area\xff.dat"), std::string("none"), std::string("a/b.dat")}) {
        for (const char* method : {"PUT", "DELETE"}) {
            const Http got = request(method, "/masks/" + name, method[0] == 'P' ? body : "");
            EXPECT_EQ(got.status, 422) << method << " " << name.size() << ": " << got.body;
        }
    }
    EXPECT_EQ(everything(cam), before);
    Http got = request("PUT", "/masks/" + longest, body);
    EXPECT_EQ(got.status, 201) << got.body;
    EXPECT_EQ(ruxatest::readFile(folder + longest), data);
    got = request("DELETE", "/masks/" + longest);
    EXPECT_EQ(got.status, 204) << got.body;
    EXPECT_FALSE(ruxatest::exists(folder + longest));
}

// The endpoint's own configuration and users file, root's, as its production set-up has them:
// the owner "admin" with the password "correct horse" (openssl passwd -6 made the hash).
class OwnCredentials : public Endpoint {
  protected:
    void SetUp() override {
        Endpoint::SetUp();
        ruxatest::makeDirs(config);
        configure("users = /etc/ruxa-web/users\n");
        ruxatest::writeFile(
            users,
            "# made by openssl passwd -6\n"
            "admin:$6$Ruxa0Endpoint$PerMW50DcTXO4/.uz9I7gXh7u6Rsp4NEnDdc0prHvcAYfQlhc2R"
            "3YseR/jA6vF80kvd5FQP5dzp8h.XseFmm80\n"
            "guest:$1$saltsalt$qjXMvbEw8oaL.CzflDugX/\n"
            "#old:$6$Ruxa0Endpoint$PerMW50DcTXO4/.uz9I7gXh7u6Rsp4NEnDdc0prHvcAYfQlhc2R"
            "3YseR/jA6vF80kvd5FQP5dzp8h.XseFmm80\n");
        ASSERT_EQ(chmod(users.c_str(), 0600), 0);
    }
    void configure(const std::string& text) {
        ruxatest::writeFile(config, text);
        ASSERT_EQ(chmod(config.c_str(), 0644), 0);
    }
    static std::string basic(const std::string& credentials) {
        return "HTTP_AUTHORIZATION=Basic " + base64(credentials);
    }
    const std::string config = cam.root().local("/etc/ruxa-web/ruxa-web.conf");
    const std::string users = cam.root().local("/etc/ruxa-web/users");
    const std::string owner = basic("admin:correct horse");
};

// No process of the web server's account changes or reads anything by setting what a web server
// would have set (REMOTE_USER, a same-origin Origin): only the owner's password does.
TEST_F(OwnCredentials, OnlyTheOwnersPasswordLetsARequestIn) {
    const std::string before = everything(cam);
    const std::string body = "{\"od.interval\": 6}";
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"HTTP_AUTHORIZATION="},
        {basic("admin:correct horse ")},
        {basic("admin:Correct horse")},
        {basic("admin:")},
        {basic("root:correct horse")},
        {basic("guest:secret")},        // its hash is no SHA-512 crypt hash: never taken
        {basic("#old:correct horse")},  // a line put out of use
        {basic("admin")},
        {"HTTP_AUTHORIZATION=Basic @@@@"},
        {"HTTP_AUTHORIZATION=Bearer " + base64("admin:correct horse")},
        {basic("admin:" + std::string(300, 'x'))},
    };
    for (std::vector<std::string> extra : refused) {
        extra.push_back("HTTP_IF_MATCH=*");
        extra.push_back("REMOTE_USER=admin");
        for (const char* method : {"POST", "GET"}) {
            Http got = request(method, "/settings", method[0] == 'P' ? body : "", extra);
            EXPECT_EQ(got.status, 401) << method << " " << extra[0] << ": " << got.body;
            EXPECT_EQ(got.headers["WWW-Authenticate"], "Basic realm=\"camera\", charset=\"UTF-8\"")
                << extra[0];
            EXPECT_EQ(got.json()["errors[0]"], "the camera's user name and password are needed");
        }
    }
    EXPECT_EQ(request("DELETE", "/masks/vmsk_sample.dat", "", {"REMOTE_USER=admin"}).status, 401);
    EXPECT_EQ(everything(cam), before);

    // The owner's password: read and changed, with the other checks of a change still made.
    Http got = request("GET", "/settings", "", {"REMOTE_USER=", owner});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(request("POST", "/settings", body,
                      {owner, "HTTP_IF_MATCH=*", "HTTP_ORIGIN=http://elsewhere"})
                  .status,
              403);
    got = request("POST", "/settings", body, {"REMOTE_USER=", owner, "HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(cam.show("od.interval"), "6");
}

// The endpoint takes its configuration and users file only as root's own; anything else answers
// 503 with why, and nothing is let in on the server's word meanwhile.
TEST_F(OwnCredentials, TheFilesAreRootsAlone) {
    const std::string before = everything(cam);
    struct Case {
        const char* what;
        std::string config;
        mode_t configMode;
        mode_t usersMode;
        std::string why;
    };
    const Case cases[] = {
        {"a users file others read", "users = /etc/ruxa-web/users\n", 0644, 0640,
         "the users file /etc/ruxa-web/users is open to other users than root: it is not used"},
        {"a configuration others change", "users = /etc/ruxa-web/users\n", 0664, 0600,
         "/etc/ruxa-web/ruxa-web.conf may be changed by other users than root: it is not used"},
        {"no users file", "users = /etc/ruxa-web/nobody\n", 0644, 0600,
         "cannot read the users file /etc/ruxa-web/nobody: No such file or directory"},
        {"a setting misspelt", "# the owner's\nuser = /etc/ruxa-web/users\n", 0644, 0600,
         "/etc/ruxa-web/ruxa-web.conf, line 2: 'user = /etc/ruxa-web/users' is no setting "
         "(users, scheme)"},
        {"a relative users file", "users = users\n", 0644, 0600,
         "/etc/ruxa-web/ruxa-web.conf, line 1: users is the users file's absolute path"},
        {"another scheme", "scheme = ftp\n", 0644, 0600,
         "/etc/ruxa-web/ruxa-web.conf, line 1: scheme is https or http"},
    };
    for (const Case& c : cases) {
        configure(c.config);
        ASSERT_EQ(chmod(config.c_str(), c.configMode), 0);
        ASSERT_EQ(chmod(users.c_str(), c.usersMode), 0);
        Http got = request("POST", "/settings", "{\"od.interval\": 6}", {owner, "HTTP_IF_MATCH=*"});
        EXPECT_EQ(got.status, 503) << c.what << ": " << got.body;
        EXPECT_EQ(got.json()["errors[0]"], c.why) << c.what;
    }
    EXPECT_EQ(everything(cam), before);
}

// Started by sudo for another user, or set-user-ID, with no users file of its own, it answers
// nothing: the server's word is a forged one there.
TEST_F(Endpoint, WithMoreRightsThanTheServerItNeedsItsOwnUsersFile) {
    const std::string before = everything(cam);
    const std::string other = "SUDO_UID=" + std::to_string(geteuid() + 33);
    for (const char* method : {"GET", "POST"}) {
        Http got = request(method, "/settings", method[0] == 'P' ? "{\"od.interval\": 6}" : "",
                           {other, "HTTP_IF_MATCH=*"});
        EXPECT_EQ(got.status, 503) << method << ": " << got.body;
        EXPECT_EQ(got.json()["errors[0]"],
                  "this program runs with more rights than the web server and checks no password "
                  "itself: name the owner's users file in /etc/ruxa-web/ruxa-web.conf");
    }
    EXPECT_EQ(everything(cam), before);
    // sudo by the same user gives no more rights.
    const std::string same = "SUDO_UID=" + std::to_string(geteuid());
    EXPECT_EQ(request("GET", "/settings", "", {same}).status, 200);
}

// Behind a TLS proxy that sets no HTTPS the page's origin is https: configured, never taken from
// a header that anyone can send.
TEST_F(OwnCredentials, TheSchemeIsConfiguredNeverGuessed) {
    const std::string body = "{\"od.interval\": 6}";
    const std::string https = std::string("HTTP_ORIGIN=https://") + kHost;
    Http got = request("POST", "/settings", body,
                       {owner, "HTTP_IF_MATCH=*", https, "HTTP_X_FORWARDED_PROTO=https",
                        "HTTP_X_FORWARDED_SSL=on", "HTTP_FORWARDED=proto=https"});
    EXPECT_EQ(got.status, 403) << got.body;
    configure("users = /etc/ruxa-web/users\nscheme = https\n");
    got = request("POST", "/settings", body, {owner, "HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.status, 403) << "an http origin, where the page is https: " << got.body;
    EXPECT_EQ(cam.show("od.interval"), "4");
    got = request("POST", "/settings", body, {owner, "HTTP_IF_MATCH=*", https});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(cam.show("od.interval"), "6");
}

// Export then import is no change; an import takes a change of the text, and previews it.
TEST_F(Endpoint, ExportImportRoundTrip) {
    const std::string text = request("GET", "/export").body;
    // Builds the JSON string by hand and escapes only line ends, which holds as long as the
    // exported text has no quotes, backslashes or other control characters.
    std::string body = "{\"text\": \"";
    for (const char c : text) {
        body += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    body += "\"}";
    const std::string before = everything(cam);
    Http got = request("POST", "/import", body, {"HTTP_IF_MATCH=" + etag(cam)});
    EXPECT_EQ(got.status, 200) << got.body;
    // Looked up with count(), because indexing would create an empty entry. An import that repeats
    // the present values reports no change.
    EXPECT_EQ(got.json().count("changes[0].key"), 0u);
    EXPECT_EQ(everything(cam), before);
    // The doubled backslash leaves \n in the JSON, so the imported text has two lines, one setting
    // each.
    const std::string changed = "{\"text\": \"od.interval=7\\nta.gcRegionSens=71\\n\"}";
    got = request("POST", "/import", changed, {"HTTP_IF_MATCH=*", "QUERY_STRING=dryRun=1"});
    EXPECT_EQ(got.json()["changes[0].new"], "7");
    EXPECT_EQ(everything(cam), before);
    got = request("POST", "/import", changed, {"HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(cam.show("od.interval"), "7");
    EXPECT_EQ(request("POST", "/import", "{\"text\": 5}", {"HTTP_IF_MATCH=*"}).status, 400);
}

// A mask file uploaded is checked (name, type code, header), written whole, chosen like any
// other; a file chosen now is neither replaced nor deleted.
TEST_F(Endpoint, MaskUploadsAndDeletions) {
    const std::string folder = cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/");
    std::string data = ruxatest::readFile(folder + "vmsk_sample.dat");
    ASSERT_GE(data.size(), 128u);
    const auto upload = [](const std::string& bytes) {
        return "{\"data\": \"" + base64(bytes) + "\"}";
    };
    Http got = request("PUT", "/masks/area_1.dat", upload(data));
    EXPECT_EQ(got.status, 201) << got.body;
    EXPECT_EQ(ruxatest::readFile(folder + "area_1.dat"), data);
    EXPECT_EQ(request("PUT", "/masks/area_1.dat", upload(data)).status, 200);

    // Chosen through the settings, its data reaches the running engine.
    got = request("POST", "/settings", "{\"od.maskFile\": \"area_1.dat\"}", {"HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(cam.show("od.maskSize"), std::to_string(data.size() - 128));

    const std::string before = everything(cam) + ruxatest::readFile(folder + "area_1.dat");
    std::string spoiled = data;
    spoiled.replace(0, 4, "XXXX");
    std::string oversized = data;
    oversized[84] = static_cast<char>(0xff);
    oversized[85] = static_cast<char>(0x7f);
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"over the chosen file", "PUT", "/masks/area_1.dat", upload(data), 409},
        {"delete the chosen file", "DELETE", "/masks/area_1.dat", "", 409},
        {"no type code", "PUT", "/masks/area_2.dat", upload(spoiled), 422},
        {"an area past the data", "PUT", "/masks/area_2.dat", upload(oversized), 422},
        {"a name out of the rule", "PUT", "/masks/area 2.dat", upload(data), 422},
        {"a path", "PUT", "/masks/../area_2.dat", upload(data), 422},
        {"not .dat", "PUT", "/masks/area_2.txt", upload(data), 422},
        {"not base64", "PUT", "/masks/area_2.dat", "{\"data\": \"@@@@\"}", 400},
        {"an unknown file", "DELETE", "/masks/area_9.dat", "", 404},
    };
    for (const Case& c : cases) {
        got = request(c.method, c.path, c.body);
        EXPECT_EQ(got.status, c.status) << c.what << ": " << got.body;
        EXPECT_EQ(everything(cam) + ruxatest::readFile(folder + "area_1.dat"), before) << c.what;
        EXPECT_FALSE(ruxatest::exists(folder + "area_2.dat")) << c.what;
        EXPECT_FALSE(ruxatest::exists(folder + "area_2.txt")) << c.what;
    }
    ASSERT_EQ(cfg({"set", "od.maskFile=vmsk_sample.dat"}).status, 0);
    EXPECT_EQ(request("DELETE", "/masks/area_1.dat").status, 204);
    EXPECT_FALSE(ruxatest::exists(folder + "area_1.dat"));
}

// The common mask the masks listing offers is a key of the settings like any other: chosen (as
// ruxactl -Q 0 chooses it), listed as chosen, and a file of another kind refused.
TEST_F(Endpoint, TheCommonMaskIsChosenThroughTheSettings) {
    const std::string before = everything(cam);
    Http got = request("POST", "/settings", "{\"common.maskFile\": \"vmsk_sample.dat\"}",
                       {"HTTP_IF_MATCH=*"});
    EXPECT_EQ(got.status, 422) << got.body;
    EXPECT_EQ(got.json()["refused[0].values[1]"], "mada_sample.dat") << got.body;
    EXPECT_EQ(everything(cam), before);

    got = request("POST", "/settings", "{\"common.maskFile\": \"mada_sample.dat\"}",
                  {"HTTP_IF_MATCH=" + etag(cam)});
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(got.json()["changes[0].key"], "common.maskFile");
    EXPECT_EQ(got.json()["changes[0].old"], "none");
    EXPECT_EQ(cam.show("commonMask.file"), "/usr/local/tolvek/app/conf/data/ruxa/mada_sample.dat");
    auto masks = request("GET", "/masks").json();
    EXPECT_EQ(masks["files[0].name"], "mada_sample.dat");
    EXPECT_EQ(masks["files[0].keys[0]"], "common.maskFile");
    EXPECT_EQ(masks["files[0].chosenBy[0]"], "common.maskFile");
    EXPECT_EQ(request("GET", "/settings").json()["common.settings.maskFile.value"],
              "mada_sample.dat");
}

// A request that finds the settings locked for the whole wait answers 503 and says who holds
// them, a reader or another change, and which process: the page can tell its user to try again.
TEST_F(Endpoint, ALockedCameraSaysWhoHoldsItsSettings) {
    const std::string lockPath = cam.root().local("/var/lock/ruxactl.lock");
    ruxatest::makeDirs(lockPath);
    const std::string pid = std::to_string(getpid());
    struct Case {
        int how;  // this process holds the lock so
        const char* method;
        const char* path;
        std::string body;
        std::string why;
    };
    const Case cases[] = {
        {LOCK_SH, "POST", "/settings", "{\"od.interval\": 6}",
         "the settings are locked by a reader (process " + pid + "); try again"},
        {LOCK_EX, "GET", "/masks", "",
         "the settings are locked by another change (process " + pid + "); try again"},
        {LOCK_SH, "POST", "/actions/shutdown", "{}",
         "the settings are locked by a reader (process " + pid + "); try again"},
    };
    const std::string before = everything(cam);
    for (const Case& c : cases) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, c.how), 0);
        const Http got = request(c.method, c.path, c.body, {"HTTP_IF_MATCH=*"});
        close(fd);
        EXPECT_EQ(got.status, 503) << c.method << " " << c.path << ": " << got.body;
        EXPECT_EQ(got.json()["errors[0]"], c.why) << c.method << " " << c.path;
    }
    EXPECT_EQ(everything(cam), before);
}

// A change that a kill cut off is undone by the next request, one of the mask folder's too, and
// the answer names what was undone, as the settings' documents do.
TEST_F(Endpoint, MaskAnswersTellOfAChangeUndoneFirst) {
#ifdef RUXA_EMULATOR
    GTEST_SKIP() << "the kill is injected by strace, on the machine's own architecture only";
#endif
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "needs strace";
    }
    const std::string interval = cam.show("od.interval");
    const std::string next = interval == "6" ? "7" : "6";
    const struct {
        const char* method;
        const char* path;
        const char* body;
        int status;
    } cases[] = {
        {"GET", "/masks", "", 200},
        {"PUT", "/masks/area_9.dat", "{\"data\": \"TUFEQQ==\"}", 201},  // "MADA"
        {"POST", "/actions/openDis", "{}", 200},
    };
    for (const auto& c : cases) {
        // Killed at its third replacement (the journal, OD's engine record, OD's file): the
        // engine holds the new interval, the file the old one.
        ruxatest::run({"/usr/bin/strace", "-f", "-o", "/dev/null", "-e",
                       "inject=rename:signal=KILL:when=3", "--",
                       std::string(RUXA_BIN_DIR) + "/ruxacfg", "set", "od.interval=" + next});
        ASSERT_EQ(cam.show("od.interval"), next) << c.method << " " << c.path;
        const Http got = request(c.method, c.path, c.body, {"HTTP_IF_MATCH=*"});
        EXPECT_EQ(got.status, c.status) << c.method << " " << c.path << ": " << got.body;
        EXPECT_EQ(got.json()["recovered[0]"], "od.interval") << c.method << " " << c.path;
        EXPECT_EQ(cam.show("od.interval"), interval) << c.method << " " << c.path;
        // Told once: the next answer has nothing to say of it.
        EXPECT_EQ(request(c.method, c.path, c.body, {"HTTP_IF_MATCH=*"}).body.find("\"recovered\""),
                  std::string::npos)
            << c.method << " " << c.path;
    }
}

// The camera's state changes through the service's own operations, with their checks: what the
// engine refuses in the camera's present state is 409, in words, with the result code's name.
TEST_F(Endpoint, StateActionsAsRuxactlTakesThem) {
    // DIS opens with the switches saved last; a boot makes a missing setting file again.
    cam.sim({"pref", "set", "9", "motpow_det", "false"});
    const struct {
        const char* action;
        int status;
        const char* error;
        const char* booted;
        const char* dis;
    } steps[] = {
        {"boot", 409,
         "the coprocessor was not booted: the engine refused (RV_INVALID_OPERATION: the call is "
         "not allowed in this state)",
         "1", "0"},
        {"closeDis", 409,
         "DIS was not closed: the engine refused (RV_DIS_NOT_OPEN: DIS is not open)", "1", "0"},
        {"openDis", 200, "", "1", "1"},
        {"closeDis", 200, "", "1", "0"},
        {"shutdown", 200, "", "0", "0"},
        {"shutdown", 409,
         "the coprocessor was not shut down: the engine refused (RV_NOT_INITIALIZED: not started "
         "or not open)",
         "0", "0"},
        {"openDis", 409,
         "DIS was not opened: the engine refused (RV_NOT_INITIALIZED: not started or not open)",
         "0", "0"},
        {"boot", 200, "", "1", "0"},
    };
    for (const auto& step : steps) {
        if (std::string(step.action) == "boot" && step.status == 200) {
            ASSERT_EQ(unlink(cam.settingPath("fd").c_str()), 0);
        }
        const Http got = request("POST", std::string("/actions/") + step.action, "{}");
        EXPECT_EQ(got.status, step.status) << step.action << ": " << got.body;
        auto doc = got.json();
        EXPECT_EQ(step.status == 200 ? doc["done"] : doc["errors[0]"],
                  step.status == 200 ? step.action : step.error)
            << step.action;
        EXPECT_EQ(cam.show("booted"), step.booted) << step.action;
        EXPECT_EQ(cam.show("dis"), step.dis) << step.action;
        if (std::string(step.action) == "openDis" && step.status == 200) {
            EXPECT_EQ(cam.show("dis.suppressSlowMotion"), "0");
        }
    }
    EXPECT_EQ(cam.settingFile("fd"),
              ruxatest::readFile(cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/" +
                                                  std::string("fd_stream_1.ini"))));
}

// A setting file that cannot be read is shown with its reason (the code by name), the others
// still export, and the repair makes that file alone again from its template; a file that can be
// read is never replaced.
TEST_F(Endpoint, AnUnreadableSettingFileIsRepairedAlone) {
    const std::string templ = ruxatest::readFile(
        cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/od_stream_1.ini"));
    ASSERT_EQ(cfg({"set", "od.interval=6", "ta.gcRegionSens=70"}).status, 0);
    const std::string held = cam.settingFile("od");
    Http got = request("POST", "/actions/repair", "{\"function\": \"od\"}");
    EXPECT_EQ(got.status, 409) << got.body;
    EXPECT_EQ(got.json()["errors[0]"],
              "the OD setting file can be read: there is nothing to repair");
    EXPECT_EQ(cam.settingFile("od"), held);

    std::string spoiled = held;
    spoiled.replace(spoiled.find("interval=6"), 10, "interval=x");
    ruxatest::writeFile(cam.settingPath("od"), spoiled);
    got = request("GET", "/settings");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.json()["od.error"],
              "cannot read the OD setting file (RV_INVALID_VALUE: a value is not one the call takes)");
    EXPECT_EQ(got.json()["ta.settings.gcRegionSens.value"], "70");
    EXPECT_EQ(request("GET", "/export").status, 503);
    got = request("GET", "/export", "", {"QUERY_STRING=functions=ta,fd,dis,common"});
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, cfg({"export", "ta", "fd", "dis", "common"}).out);
    EXPECT_EQ(got.headers["Content-Disposition"],
              "attachment; filename=\"ruxa-settings-ta-fd-dis-common.conf\"");
    EXPECT_NE(got.body.find("ta.gcRegionSens=70\n"), std::string::npos);

    // Without its template the repair fails in words and leaves the file as it was.
    const std::string templatePath =
        cam.root().local("/usr/local/tolvek/app/conf/data/ruxa/od_stream_1.ini");
    ASSERT_EQ(rename(templatePath.c_str(), (templatePath + ".away").c_str()), 0);
    got = request("POST", "/actions/repair", "{\"function\": \"od\"}");
    EXPECT_EQ(got.status, 500) << got.body;
    EXPECT_EQ(got.json()["errors[0]"],
              "the OD setting file was not made from its template: a setting template could not "
              "be opened (RV_NOT_FOUND: not found)");
    EXPECT_EQ(cam.settingFile("od"), spoiled);
    ASSERT_EQ(rename((templatePath + ".away").c_str(), templatePath.c_str()), 0);

    const std::string ta = cam.settingFile("ta");
    got = request("POST", "/actions/repair", "{\"function\": \"od\"}");
    EXPECT_EQ(got.status, 200) << got.body;
    EXPECT_EQ(got.json()["function"], "od");
    EXPECT_EQ(cam.settingFile("od"), templ);
    EXPECT_EQ(cam.settingFile("ta"), ta);
    EXPECT_EQ(request("GET", "/export").status, 200);
}

// Without the rights it needs on the camera, the program says so, with the system's reason.
TEST_F(Endpoint, WithoutRightsItSaysWhy) {
#ifdef RUXA_EMULATOR
    GTEST_SKIP() << "setpriv would start the program without its emulator";
#endif
    // Only root can switch to another user, so elsewhere the test is skipped rather than failed.
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    // Lets the other user enter the test root's top folder, so the refusal comes from what lies
    // inside it.
    ASSERT_EQ(chmod(cam.root().path().c_str(), 0755), 0);
    // Runs the program as user and group 65534 with no supplementary groups, so root's rights do
    // not carry over. It is named by its full path because setpriv is the one that starts it.
    const RunResult r = ruxatest::run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups", std::string(RUXA_BIN_DIR) + "/ruxa-web"},
                                      {"REQUEST_METHOD=GET", "PATH_INFO=/settings"});
    // The answer is still a complete CGI response, with the status on its first line, rather than
    // a crash or empty output.
    EXPECT_EQ(r.out.rfind("Status: 503 Service Unavailable\r\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Permission denied"), std::string::npos) << r.out;
}

}  // namespace
