// Process entry of ruxacfg.
#include <stdio.h>

#include "RuxaSettingsLock.h"
#include "Ruxacfg.h"

namespace {

// Lost output is a failure: a script must not take a cut list for the whole one.
bool writeAll(FILE* stream, const std::string& text) {
    return fwrite(text.data(), 1, text.size(), stream) == text.size() && fflush(stream) == 0;
}

int runAndReport(int argc, char** argv) {
    std::string out;
    std::vector<std::string> errors;
    int status;
    {
        tolvek::Ruxacfg cfg;
        status = cfg.run(argc, argv, out, errors);
    }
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
    if (tolvek::Ruxacfg::changes(argc, argv)) {
        // The same lock as ruxactl's, taken before the service opens its stores and held until
        // they are released: a change never interleaves with another run's.
        // A lock that cannot be taken within its bound fails the run, which then changes
        // nothing; the lock has said why on standard error.
        tolvek::RuxaSettingsLock settingsLock;
        if (!settingsLock.acquire()) {
            return tolvek::kRuxacfgFailed;
        }
        return runAndReport(argc, argv);
    }
    // Readers need no lock: every file is replaced whole.
    return runAndReport(argc, argv);
}
