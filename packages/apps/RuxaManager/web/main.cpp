// Process entry of ruxa-web: one CGI request, answered on standard output.
#include <unistd.h>

#include "OutOfMemory.h"
#include "WebRoutes.h"

int main() {
    tolvek::endRunOnFailedAllocation("ruxa-web");
    tolvek::WebRequest request = tolvek::webRequestFromEnvironment();
    const tolvek::WebResponse response = tolvek::webAnswer(request, STDIN_FILENO);
    // Lost output is a failure: the server then answers an error of its own.
    return tolvek::webWrite(response, STDOUT_FILENO) ? 0 : 1;
}
