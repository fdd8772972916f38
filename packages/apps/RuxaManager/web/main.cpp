// Process entry of ruxa-web: one CGI request, answered on standard output.
#include <unistd.h>

#include <optional>

#include "OutOfMemory.h"
#include "RuxaSignalHold.h"
#include "WebRoutes.h"

int main() {
    tolvek::endRunOnFailedAllocation("ruxa-web");
    tolvek::WebRequest request = tolvek::webRequestFromEnvironment();
    // A request that may change the camera holds the signals that end a run until its answer is
    // written: a web server's timeout never cuts a change in half or leaves it untold.
    std::optional<tolvek::RuxaSignalHold> hold;
    if (request.method != "GET" && request.method != "HEAD") {
        hold.emplace();
    }
    tolvek::WebResponse response = tolvek::webAnswer(request, STDIN_FILENO);
    // Lost output is a failure: the server then answers an error of its own.
    return tolvek::webWrite(response, STDOUT_FILENO, request.method != "HEAD") ? 0 : 1;
}
