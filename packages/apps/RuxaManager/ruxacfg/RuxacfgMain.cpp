// The command line of ruxacfg: one command per run, its arguments, usage errors.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "FullIo.h"
#include "RegularFile.h"
#include "RuxaRecovery.h"
#include "RuxaSettingsLock.h"
#include "Ruxacfg.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"
#include "RuxacfgMasks.h"

namespace tolvek {

namespace {

constexpr const char kUsage[] =
    "usage: ruxacfg show [FUNC...] [--json]\n"
    "       ruxacfg get KEY... [--json]\n"
    "       ruxacfg set KEY=VALUE... [--dry-run] [--if-revision REV] [--json]\n"
    "       ruxacfg export [FUNC...]\n"
    "       ruxacfg import FILE|- [--dry-run] [--if-revision REV] [--json]\n"
    "       ruxacfg masks [--json]\n"
    "       ruxacfg upload NAME FILE|- [--dry-run] [--json]\n"
    "       ruxacfg --version\n"
    "FUNC is od, ta, fd, dis or common; KEY is FUNC.FIELD as 'ruxacfg show' lists them.\n";

// An import file is a few dozen lines; anything much larger is not one.
constexpr size_t kMaxImportSize = size_t{1024} * 1024;

int usageError(const std::string& what, std::vector<std::string>& errors) {
    errors.push_back("ruxacfg: " + what);
    errors.push_back(std::string(kUsage, sizeof kUsage - 2));  // without the last newline
    return kRuxacfgUsage;
}

// FUNC words, and "common" for the common mask value; false (with the usage error) on any other
// word. No word names them all.
bool parseFunctions(const std::vector<std::string>& words, std::vector<RuxaFunction>& funcs,
                    bool& common, std::vector<std::string>& errors) {
    bool given[4] = {false, false, false, false};
    common = words.empty();
    for (const std::string& word : words) {
        RuxaFunction func = OD;
        if (word == kRuxacfgCommonWord) {
            common = true;
        } else if (ruxacfgParseFunction(word.c_str(), func)) {
            given[func] = true;
        } else {
            usageError("unknown function '" + ruxacfgShown(word) + "' (od, ta, fd, dis or common)",
                       errors);
            return false;
        }
    }
    std::copy_if(std::begin(kRuxacfgFunctions), std::end(kRuxacfgFunctions),
                 std::back_inserter(funcs),
                 [&](RuxaFunction func) { return words.empty() || given[func]; });
    return true;
}

// An import file: "-" for standard input, or a file name; a link is followed (the file is the
// user's, not the camera's). Only a regular file is opened by name; standard input may also be a
// pipe, named "-" or by a name that leads to it (/dev/stdin). errno tells why on failure (EINVAL:
// neither a regular file nor standard input).
bool readImport(const std::string& name, const std::string* given, std::string& text,
                size_t bound = kMaxImportSize) {
    if (name == "-" && given != nullptr) {
        if (given->size() > bound) {
            errno = EFBIG;
            return false;
        }
        text = *given;
        return true;
    }
    if (name == "-") {
        return readAll(STDIN_FILENO, bound, text);
    }
    if (readRegularFile(name.c_str(), bound, text)) {
        return true;
    }
    const int err = errno;
    struct stat named;
    struct stat input;
    if (err == EINVAL && stat(name.c_str(), &named) == 0 && fstat(STDIN_FILENO, &input) == 0 &&
        named.st_dev == input.st_dev && named.st_ino == input.st_ino) {
        return readAll(STDIN_FILENO, bound, text);
    }
    errno = err;
    return false;
}

// The line of a file (or standard input, "-") that readImport could not read: err is its errno.
std::string readFailure(const std::string& name, const char* bound, int err) {
    return "ruxacfg: cannot read " +
           (name == "-" ? std::string("standard input") : ruxacfgShown(name)) + ": " +
           (err == EFBIG    ? "larger than " + std::string(bound)
            : err == EINVAL ? std::string("not a regular file or a pipe")
                            : std::string(strerror(err)));
}

// The words of a mask file an upload refused.
std::string uploadRefusal(RuxaMaskUploadFault fault, const std::string& name,
                          const std::string& file, retval_t ret) {
    switch (fault) {
        case RuxaMaskUploadFault::Name:
            return "ruxacfg: " + ruxacfgShown(name) +
                   ": not a mask file's name (letters, digits and underscores, then .dat)";
        case RuxaMaskUploadFault::Data:
            return "ruxacfg: " + ruxacfgShown(file) +
                   ": not a mask file (it begins with MADA, VMSK, VVMF, VDED or VWND and holds "
                   "its whole header and data area)";
        case RuxaMaskUploadFault::InUse:
            return "ruxacfg: " + name +
                   " is chosen now, and a chosen file is never overwritten; give the new mask "
                   "another name";
        case RuxaMaskUploadFault::Choice:
            return "ruxacfg: cannot read the mask choices, so whether " + name +
                   " is chosen is not known" + ruxacfgWhy(0, ret);
        case RuxaMaskUploadFault::None:
        case RuxaMaskUploadFault::Save:
            break;
    }
    return "ruxacfg: cannot save " + name + " in the mask folder" + ruxacfgWhy(openFault(), ret);
}

}  // namespace

const char* Ruxacfg::usage() {
    return kUsage;
}

Ruxacfg::Hold Ruxacfg::hold(int argc, char** argv) {
    if (argc < 2) {
        return Hold::None;
    }
    const char* command = argv[1];
    if (strcmp(command, "show") == 0 || strcmp(command, "get") == 0 ||
        strcmp(command, "export") == 0 || strcmp(command, "masks") == 0) {
        return Hold::Shared;
    }
    if (strcmp(command, "set") != 0 && strcmp(command, "import") != 0 &&
        strcmp(command, "upload") != 0) {
        return Hold::None;
    }
    // As the command line is parsed: options end at "--".
    for (int i = 2; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--dry-run") == 0) {
            return Hold::Shared;
        }
    }
    return Hold::Exclusive;
}

int ruxacfgRun(int argc, char** argv, std::string& out, std::vector<std::string>& errors,
               LockResult* lock, const std::string* input, std::vector<std::string>* notes) {
    // A change takes the same lock as ruxactl's before the service opens its stores, and holds
    // it until they are released: a change never interleaves with another run's. A reader, a
    // dry run among them, holds it shared over all its reads: what it reports is one moment of
    // the settings, never half of a change. A lock that cannot be taken within its bound fails
    // the run, which then changes nothing.
    const char* const what = "ruxacfg: settings lock";
    const Ruxacfg::Hold hold = Ruxacfg::hold(argc, argv);
    RuxaSettingsLock settingsLock;
    const bool taken = hold == Ruxacfg::Hold::Exclusive ? settingsLock.acquire(what)
                       : hold == Ruxacfg::Hold::Shared  ? settingsLock.acquireShared(what)
                                                        : true;
    if (lock != nullptr) {
        *lock = settingsLock.failure();
    }
    if (!taken) {
        return kRuxacfgFailed;
    }
    Ruxacfg cfg;
    cfg.setInput(input);
    // A change that a kill or a power cut left half made is undone before anything is read.
    RuxaRecovery recovery;
    const bool settled = hold == Ruxacfg::Hold::None ||
                         ruxaRecover(cfg.app(), settingsLock, hold == Ruxacfg::Hold::Shared,
                                     "ruxacfg", what, recovery);
    std::vector<std::string>& told = settled && notes != nullptr ? *notes : errors;
    told.insert(told.end(), recovery.lines.begin(), recovery.lines.end());
    if (!settled) {
        if (lock != nullptr) {
            *lock = settingsLock.failure();  // the lock may have been taken again and failed
        }
        return kRuxacfgFailed;
    }
    cfg.setRecovered(recovery.names);
    return cfg.run(argc, argv, out, errors);
}

bool ruxacfgSplitPair(const std::string& text, RuxacfgPair& pair) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    pair.key = text.substr(0, eq);
    pair.value = text.substr(eq + 1);
    return true;
}

int Ruxacfg::run(int argc, char** argv, std::string& out, std::vector<std::string>& errors) {
    if (argc < 2) {
        return usageError("no command given", errors);
    }
    const std::string command = argv[1];
    std::vector<std::string> args;
    bool json = false;
    bool dryRun = false;
    bool options = true;
    std::string ifRevision;
    const bool changing = command == "set" || command == "import";
    const bool masks = command == "masks" || command == "upload";
    for (int i = 2; i < argc; ++i) {
        if (!options) {
            args.push_back(argv[i]);
        } else if (strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (strcmp(argv[i], "--json") == 0 &&
                   (command == "show" || command == "get" || changing || masks)) {
            json = true;
        } else if (strcmp(argv[i], "--dry-run") == 0 && (changing || command == "upload")) {
            dryRun = true;
        } else if (strcmp(argv[i], "--if-revision") == 0 && changing) {
            if (i + 1 == argc || argv[i + 1][0] == '\0') {
                return usageError("--if-revision needs the REV that 'ruxacfg show --json' gave",
                                  errors);
            }
            ifRevision = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usageError("unknown option '" + ruxacfgShown(argv[i]) + "'", errors);
        } else {
            args.push_back(argv[i]);
        }
    }

    if (command == "-h" || command == "--help" || command == "help") {
        out += kUsage;
        return kRuxacfgOk;
    }
    if (command == "--version") {
        out += "ruxacfg " RUXA_VERSION "\n";
        return kRuxacfgOk;
    }
    if (command == "show" || command == "export") {
        std::vector<RuxaFunction> funcs;
        bool common = false;
        if (!parseFunctions(args, funcs, common, errors)) {
            return kRuxacfgUsage;
        }
        const View view = command == "export" ? View::Export : json ? View::Json : View::Lines;
        return show(funcs, common, view, out, errors);
    }
    if (command == "get") {
        if (args.empty()) {
            return usageError("get needs at least one KEY", errors);
        }
        return get(args, json, out, errors);
    }
    if (command == "set") {
        std::vector<RuxacfgPair> pairs;
        for (const std::string& arg : args) {
            RuxacfgPair pair;
            if (!ruxacfgSplitPair(arg, pair)) {
                return usageError("'" + ruxacfgShown(arg) + "' is not KEY=VALUE", errors);
            }
            pairs.push_back(pair);
        }
        if (pairs.empty()) {
            return usageError("set needs at least one KEY=VALUE", errors);
        }
        return change(pairs, dryRun, ifRevision, json, out, errors);
    }
    if (command == "import") {
        if (args.size() != 1) {
            return usageError("import needs one FILE, or - for standard input", errors);
        }
        std::string text;
        if (!readImport(args[0], mInput, text)) {
            errors.push_back(readFailure(args[0], "1 MiB", errno));
            return kRuxacfgFailed;
        }
        std::vector<RuxacfgPair> pairs;
        if (!ruxacfgParseImport(text, args[0] == "-" ? "<stdin>" : ruxacfgShown(args[0]), pairs,
                                errors)) {
            return kRuxacfgFailed;
        }
        return change(pairs, dryRun, ifRevision, json, out, errors);
    }
    if (command == "upload") {
        if (args.size() != 2) {
            return usageError("upload needs a NAME and a FILE, or - for standard input", errors);
        }
        std::string data;
        RuxacfgUploadResult result;
        result.name = args[0];
        result.dryRun = dryRun;
        result.data = &data;
        result.read = readImport(args[1], mInput, data, kRuxaMaxMaskUpload);
        if (!result.read) {
            result.errors.push_back(readFailure(args[1], "64 KiB", errno));
        } else {
            RuxaMaskUploadFault fault = RuxaMaskUploadFault::None;
            const retval_t ret = dryRun
                                     ? mApp.checkRuxaMaskUpload(args[0], data.data(), data.size(),
                                                                fault, result.replaced)
                                     : mApp.uploadRuxaMaskFile(args[0], data.data(), data.size(),
                                                               fault, result.replaced);
            result.accepted = fault == RuxaMaskUploadFault::None;
            if (!result.accepted) {
                result.errors.push_back(uploadRefusal(fault, args[0], args[1], ret));
            }
        }
        if (json) {
            ruxacfgAppendUpload(result, out);
        }
        errors.insert(errors.end(), result.errors.begin(), result.errors.end());
        return result.accepted ? kRuxacfgOk : kRuxacfgFailed;
    }
    if (command == "masks") {
        if (!args.empty()) {
            return usageError("masks takes no arguments", errors);
        }
        return ruxacfgListMasks(mApp, json, out, errors);
    }
    return usageError("unknown command '" + ruxacfgShown(command) + "'", errors);
}

}  // namespace tolvek
