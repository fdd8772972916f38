// Process entry of ruxacfg.
#include <stdio.h>

#include <optional>

#include "OutOfMemory.h"
#include "RuxaSignalHold.h"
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
    // A change holds the signals that end a run until its answer is written: a change that was
    // made is never left untold.
    std::optional<tolvek::RuxaSignalHold> hold;
    if (tolvek::ruxacfgHold(argc, argv) == tolvek::RuxacfgHold::Exclusive) {
        hold.emplace();
    }
    std::string out;
    std::vector<std::string> errors;
    const int status = tolvek::ruxacfgRun(argc, argv, out, errors);
    // Written once the lock is released: a reader that does not read at once (a pipe read for
    // standard error first, say) then holds up nobody else's change.
    return report(status, out, errors);
}
