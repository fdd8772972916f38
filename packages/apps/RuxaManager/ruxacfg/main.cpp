// Process entry of ruxacfg.
#include <stdio.h>

#include "OutOfMemory.h"
#include "RuxaSettingsLock.h"
#include "Ruxacfg.h"

namespace {

// Lost output is a failure: a script must not take a cut list for the whole one.
bool writeAll(FILE* stream, const std::string& text) {
    return fwrite(text.data(), 1, text.size(), stream) == text.size() && fflush(stream) == 0;
}

// Writes what a run produced; its status, or a failure when the output could not be written.
int report(int status, const std::string& out, std::vector<std::string>& errors) {
    const bool written = writeAll(stdout, out);
    if (!written) {
        errors.push_back("ruxacfg: cannot write the output");
    }
    std::string err;
    for (const std::string& line : errors) {
        err += line;
        err += '\n';
    }
    (void)writeAll(stderr, err);
    return written || status != tolvek::kRuxacfgOk ? status : tolvek::kRuxacfgFailed;
}

}  // namespace

int main(int argc, char** argv) {
    tolvek::endRunOnFailedAllocation("ruxacfg");
    std::string out;
    std::vector<std::string> errors;
    int status;
    {
        // A change takes the same lock as ruxactl's before the service opens its stores, and
        // holds it until they are released: a change never interleaves with another run's. A
        // reader, a dry run among them, holds it shared over all its reads: what it reports is
        // one moment of the settings, never half of a change. A lock that cannot be taken
        // within its bound fails the run, which then changes nothing; the lock has said why on
        // standard error.
        using Hold = tolvek::Ruxacfg::Hold;
        const char* const what = "ruxacfg: settings lock";
        const Hold hold = tolvek::Ruxacfg::hold(argc, argv);
        tolvek::RuxaSettingsLock settingsLock;
        if ((hold == Hold::Exclusive && !settingsLock.acquire(what)) ||
            (hold == Hold::Shared && !settingsLock.acquireShared(what))) {
            return tolvek::kRuxacfgFailed;
        }
        tolvek::Ruxacfg cfg;
        status = cfg.run(argc, argv, out, errors);
    }
    // Written once the lock is released: a reader that does not read at once (a pipe read for
    // standard error first, say) then holds up nobody else's change.
    return report(status, out, errors);
}
