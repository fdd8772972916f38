// set and import: a list of pairs checked whole, then applied all or nothing, or only described
// with --dry-run.
#include "Ruxacfg.h"
#include "RuxacfgFaults.h"

namespace tolvek {

namespace {

std::string trimmed(const std::string& text) {
    const char* spaces = " \t\r";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

}  // namespace

bool ruxacfgParseImport(const std::string& text, const std::string& source,
                        std::vector<RuxacfgPair>& pairs, std::vector<std::string>& errors) {
    const size_t errorsBefore = errors.size();
    // A byte order mark, as some editors write at the start of a UTF-8 file, is not text.
    const char bom[] = "\xEF\xBB\xBF";
    size_t start = text.compare(0, 3, bom) == 0 ? 3 : 0;
    for (size_t number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        RuxacfgPair pair;
        if (!ruxacfgSplitPair(line, pair)) {
            errors.push_back(source + ":" + std::to_string(number) + ": not KEY=VALUE");
            continue;
        }
        pair.key = trimmed(pair.key);
        pair.value = trimmed(pair.value);
        pairs.push_back(pair);
    }
    return errors.size() == errorsBefore;
}

int Ruxacfg::changeSettings(const std::vector<RuxacfgPair>& pairs,
                            const RuxacfgChangeOptions& options, RuxacfgResult& result) {
    std::vector<std::string>& errors = result.errors;
    // Under the lock a change holds: nothing can change the settings between this look and the
    // change, so a caller's view of them is never overwritten unseen.
    if (!options.ifRevision.empty()) {
        const std::string now = revision();
        if (now != options.ifRevision) {
            errors.push_back("the settings changed since revision " +
                             ruxacfgShown(options.ifRevision) + " (now " + now +
                             "); nothing was changed");
            return kRuxacfgStale;
        }
    }
    RuxacfgChange change(mApp, mRecords);
    if (!change.check(pairs, errors)) {
        result.refusals = change.refusals();
        return kRuxacfgFailed;
    }
    result.diffs = change.diffs();
    if (options.dryRun) {
        return kRuxacfgOk;
    }
    result.applied = !result.diffs.empty();
    std::string error;
    if (!change.apply(error)) {
        errors.push_back(error);
        result.diffs.clear();  // undone; what an undo could not give back, its lines say
        return kRuxacfgFailed;
    }
    return kRuxacfgOk;
}

RuxacfgResult Ruxacfg::change(const std::vector<RuxacfgPair>& pairs,
                              const RuxacfgChangeOptions& options,
                              std::vector<std::string> errors) {
    RuxacfgResult result;
    result.errors = std::move(errors);
    result.dryRun = options.dryRun;
    result.recovered = mRecovered;
    if (!result.errors.empty()) {
        result.parsed = false;  // no import file: nothing was looked at
        return result;
    }
    result.status = changeSettings(pairs, options, result);
    result.ok = result.status == kRuxacfgOk;
    result.stale = result.status == kRuxacfgStale;
    if (options.revision) {
        // Read again after a change (or its undo): the revision a caller passes to its next
        // change.
        result.revision = result.applied ? revisionNow() : revision();
    }
    return result;
}

RuxacfgResult Ruxacfg::set(const std::vector<RuxacfgPair>& pairs,
                           const RuxacfgChangeOptions& options) {
    return change(pairs, options, std::vector<std::string>());
}

RuxacfgResult Ruxacfg::import(const std::string& text, const std::string& source,
                              const RuxacfgChangeOptions& options) {
    std::vector<RuxacfgPair> pairs;
    std::vector<std::string> errors;
    ruxacfgParseImport(text, source, pairs, errors);
    return change(pairs, options, std::move(errors));
}

}  // namespace tolvek
