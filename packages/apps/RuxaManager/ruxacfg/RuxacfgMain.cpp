// The command line of ruxacfg: one command per run, its arguments, usage errors, and the
// words of the library's results on standard output and error, each line with the tool's name.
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

// The whole text goes to standard output for help and, less its last newline, into the errors of a
// usage error. An option added to a row of kCommands has to be spelled here too, since nothing
// derives one from the other.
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

constexpr const char kName[] = "ruxacfg: ";

// Adds two entries, the reason with the tool's name and then the usage text, which carries no
// name. Returning the status lets a command end with `return usageError(...)`; parseFunctions
// drops it and its callers return the same status themselves.
int usageError(const std::string& what, std::vector<std::string>& errors) {
    errors.push_back(kName + what);
    // sizeof also counts the terminating NUL, so taking off 2 drops the NUL and the newline before
    // it.
    errors.push_back(std::string(kUsage, sizeof kUsage - 2));  // without the last newline
    return kRuxacfgUsage;
}

// FUNC words, and "common" for the common mask value; false (with the usage error) on any other
// word. No word names them all.
bool parseFunctions(const std::vector<std::string>& words, std::vector<RuxaFunction>& funcs,
                    bool& common, std::vector<std::string>& errors) {
    // Indexed by the RuxaFunction value itself, so each function's value has to stay below 4.
    bool given[4] = {false, false, false, false};
    // No words at all means everything, the common mask value included. `show common` leaves funcs
    // empty with common true, and `show od` gives OD alone with common false.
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
    // Walking the table rather than the words gives the functions in the table's order and each of
    // them once: `show ta od od` asks for OD and TA, however they were typed or repeated.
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
    // Kept because the stat and fstat below may overwrite errno; the caller is to hear why the
    // file was refused, not how this second look went.
    const int err = errno;
    struct stat named;
    struct stat input;
    // The same device and inode mean that the name leads to what is already open as standard
    // input. With a pipe there, /dev/stdin is refused as no regular file (EINVAL), matches here,
    // and is read through the open descriptor instead of by its name.
    if (err == EINVAL && stat(name.c_str(), &named) == 0 && fstat(STDIN_FILENO, &input) == 0 &&
        named.st_dev == input.st_dev && named.st_ino == input.st_ino) {
        return readAll(STDIN_FILENO, bound, text);
    }
    errno = err;
    return false;
}

// The line of a file (or standard input, "-") that readImport could not read: err is its errno.
std::string readFailure(const std::string& name, const char* bound, int err) {
    // The bound comes as words, so a caller has to keep them in step with the size it gave
    // readImport. The caller also has to pass errno before any other call can change it.
    return "cannot read " + (name == "-" ? std::string("standard input") : ruxacfgShown(name)) +
           ": " +
           (err == EFBIG    ? "larger than " + std::string(bound)
            : err == EINVAL ? std::string("not a regular file or a pipe")
                            : std::string(strerror(err)));
}

// The library's lines for standard error, each line of them with the tool's name.
void named(const std::vector<std::string>& lines, std::vector<std::string>& errors) {
    // One text stays one entry, however many lines it has: "a\nb" becomes "ruxacfg: a\nruxacfg:
    // b". The name follows every newline, so a text should not end with one, or a bare name would
    // trail it.
    for (const std::string& text : lines) {
        std::string line = kName;
        for (const char c : text) {
            line += c;
            if (c == '\n') {
                line += kName;
            }
        }
        errors.push_back(std::move(line));
    }
}

// A command line's arguments once its options are taken out.
struct Args {
    std::vector<std::string> words;
    bool json = false;
    bool dryRun = false;
    // Empty means that the option was not given; runCommand refuses an empty REV so that the two
    // cannot be confused.
    std::string ifRevision;
};

// The options a command takes.
constexpr unsigned kJson = 1;
// Each option is a bit of its own, so that a row of kCommands can join several with |.
constexpr unsigned kDryRun = 2;
constexpr unsigned kIfRevision = 4;

using CommandRun = int (*)(Ruxacfg& cfg, const Args& args, std::string& out,
                           std::vector<std::string>& errors);

// A row is used twice in a run: ruxacfgHold takes its hold before the session is opened, then
// runCommand takes its options to parse the arguments and calls run with the result.
struct Command {
    const char* name;
    RuxacfgHold hold;  // a dry run holds it shared
    // An option whose bit is missing here is answered as unknown, even if another command takes
    // it: `export --json` is a usage error.
    unsigned options;
    CommandRun run;
};

int runShow(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    std::vector<RuxaFunction> funcs;
    bool common = false;
    if (!parseFunctions(args.words, funcs, common, errors)) {
        return kRuxacfgUsage;
    }
    const RuxacfgShown shown = cfg.show(funcs, common, args.json);
    named(shown.errors, errors);
    // Without a document only the errors are given and out stays empty. With one, the output is
    // written and the status of show is returned beside it, so errors and output can come
    // together.
    if (!shown.document()) {
        return kRuxacfgFailed;
    }
    if (args.json) {
        Ruxacfg::appendShowJson(shown, out);
    } else {
        Ruxacfg::appendShowLines(shown, out);
    }
    return shown.status;
}

int runExport(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    std::vector<RuxaFunction> funcs;
    bool common = false;
    if (!parseFunctions(args.words, funcs, common, errors)) {
        return kRuxacfgUsage;
    }
    std::vector<RuxacfgPair> pairs;
    std::vector<std::string> lines;
    const int status = cfg.exportSettings(funcs, common, pairs, lines);
    named(lines, errors);
    // Written whatever the status is: the pairs that were gathered still reach out when
    // exportSettings also reported errors, and only the status tells the caller of them.
    Ruxacfg::appendExport(pairs, out);
    return status;
}

int runGet(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    if (args.words.empty()) {
        return usageError("get needs at least one KEY", errors);
    }
    std::vector<std::string> lines;
    // get writes to out itself, in the form args.json asks for; only its error lines pass through
    // here, to be given the tool's name.
    const int status = cfg.get(args.words, args.json, out, lines);
    named(lines, errors);
    return status;
}

// The words of a set or import: its JSON result, or the lines of a dry run.
int changed(const RuxacfgResult& result, const Args& args, std::string& out,
            std::vector<std::string>& errors) {
    named(result.errors, errors);
    // With --json a parsed change gives its result even when it was refused. Without it, only a
    // successful dry run prints, one line for each difference, such as "KEY: 3 -> 5"; a real
    // change leaves out empty and speaks through its status and errors.
    if (args.json && result.parsed) {
        appendChangeResult(result, out);
    } else if (args.dryRun && result.ok) {
        for (const RuxacfgDiff& diff : result.diffs) {
            out += diff.key + ": ";
            // A difference holds either names or numbers, and this flag tells which pair of fields
            // to print.
            if (diff.names) {
                out += (ruxacfgCarriesName(diff.oldName)
                            ? diff.oldName
                            : std::string("(a name a line cannot carry)")) +
                       " -> " + diff.newName + "\n";
            } else {
                out += ruxacfgNumber(diff.oldValue) + " -> " + ruxacfgNumber(diff.newValue) + "\n";
            }
        }
    }
    return result.status;
}

RuxacfgChangeOptions changeOptions(const Args& args) {
    RuxacfgChangeOptions options;
    options.dryRun = args.dryRun;
    options.ifRevision = args.ifRevision;
    // The revision is asked for only when the result is to be printed as JSON.
    options.revision = args.json;
    return options;
}

int runSet(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    std::vector<RuxacfgPair> pairs;
    // Every word is split before cfg.set is called, so one malformed word refuses the whole
    // command and none of the pairs before it is applied.
    for (const std::string& arg : args.words) {
        RuxacfgPair pair;
        if (!ruxacfgSplitPair(arg, pair)) {
            return usageError("'" + ruxacfgShown(arg) + "' is not KEY=VALUE", errors);
        }
        pairs.push_back(pair);
    }
    if (pairs.empty()) {
        return usageError("set needs at least one KEY=VALUE", errors);
    }
    return changed(cfg.set(pairs, changeOptions(args)), args, out, errors);
}

int runImport(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    if (args.words.size() != 1) {
        return usageError("import needs one FILE, or - for standard input", errors);
    }
    const std::string& name = args.words[0];
    std::string text;
    if (!readImport(name, nullptr, text)) {
        named({readFailure(name, "1 MiB", errno)}, errors);
        return kRuxacfgFailed;
    }
    // Only a label for the library to name the text by; the contents are already in text.
    const std::string source = name == "-" ? "<stdin>" : ruxacfgShown(name);
    return changed(cfg.import(text, source, changeOptions(args)), args, out, errors);
}

int runUpload(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    if (args.words.size() != 2) {
        return usageError("upload needs a NAME and a FILE, or - for standard input", errors);
    }
    const std::string& name = args.words[0];
    const std::string& file = args.words[1];
    // Has to outlive result, which after cfg.upload holds a pointer to this string and not a copy;
    // ruxacfgAppendUpload below still reads the bytes through it.
    std::string data;
    RuxacfgUploadResult result;
    if (readImport(file, nullptr, data, kRuxaMaxMaskUpload)) {
        result = cfg.upload(name, data, file, args.dryRun);
    } else {
        // A file that could not be read never reaches cfg.upload, so the result is filled in here;
        // --json then still prints an object with the name and the error.
        result.name = name;
        result.dryRun = args.dryRun;
        result.errors.push_back(readFailure(file, "64 KiB", errno));
    }
    if (args.json) {
        ruxacfgAppendUpload(result, out);
    }
    named(result.errors, errors);
    return result.accepted ? kRuxacfgOk : kRuxacfgFailed;
}

int runMasks(Ruxacfg& cfg, const Args& args, std::string& out, std::vector<std::string>& errors) {
    if (!args.words.empty()) {
        return usageError("masks takes no arguments", errors);
    }
    std::vector<std::string> lines;
    const int status = ruxacfgListMasks(cfg.app(), args.json, out, lines);
    named(lines, errors);
    return status;
}

int runHelp(Ruxacfg&, const Args&, std::string& out, std::vector<std::string>&) {
    out += kUsage;
    return kRuxacfgOk;
}

int runVersion(Ruxacfg&, const Args&, std::string& out, std::vector<std::string>&) {
    out += "ruxacfg " RUXA_VERSION "\n";
    return kRuxacfgOk;
}

// The subcommands: a new one is a row.
constexpr Command kCommands[] = {
    {"show", RuxacfgHold::Shared, kJson, runShow},
    {"get", RuxacfgHold::Shared, kJson, runGet},
    {"set", RuxacfgHold::Exclusive, kJson | kDryRun | kIfRevision, runSet},
    {"export", RuxacfgHold::Shared, 0, runExport},
    {"import", RuxacfgHold::Exclusive, kJson | kDryRun | kIfRevision, runImport},
    {"masks", RuxacfgHold::Shared, kJson, runMasks},
    {"upload", RuxacfgHold::Exclusive, kJson | kDryRun, runUpload},
    {"help", RuxacfgHold::None, 0, runHelp},
    {"-h", RuxacfgHold::None, 0, runHelp},
    {"--help", RuxacfgHold::None, 0, runHelp},
    {"--version", RuxacfgHold::None, 0, runVersion},
};

const Command* commandOf(int argc, char** argv) {
    if (argc < 2) {
        return nullptr;
    }
    for (const Command& command : kCommands) {
        if (strcmp(argv[1], command.name) == 0) {
            return &command;
        }
    }
    return nullptr;
}

int runCommand(Ruxacfg& cfg, int argc, char** argv, std::string& out,
               std::vector<std::string>& errors) {
    if (argc < 2) {
        return usageError("no command given", errors);
    }
    // An unknown command is reported only after the loop. Until then it takes no options, so `foo
    // --json` is answered with the unknown option and `foo bar` with the unknown command.
    const Command* command = commandOf(argc, argv);
    const unsigned options = command != nullptr ? command->options : 0;
    Args args;
    bool taking = true;
    for (int i = 2; i < argc; ++i) {
        if (!taking) {
            args.words.push_back(argv[i]);
        } else if (strcmp(argv[i], "--") == 0) {
            // The first "--" is dropped and all that follows are words, which lets an import name
            // a file called --json. A second "--" is a word like the others.
            taking = false;
        } else if (strcmp(argv[i], "--json") == 0 && (options & kJson) != 0) {
            args.json = true;
        } else if (strcmp(argv[i], "--dry-run") == 0 && (options & kDryRun) != 0) {
            args.dryRun = true;
        } else if (strcmp(argv[i], "--if-revision") == 0 && (options & kIfRevision) != 0) {
            // The next argument is taken as the REV whatever it looks like, so only its absence or
            // an empty string can be refused here.
            if (i + 1 == argc || argv[i + 1][0] == '\0') {
                return usageError("--if-revision needs the REV that 'ruxacfg show --json' gave",
                                  errors);
            }
            args.ifRevision = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            // Two dashes make an option. A single "-" goes on to the words, where import and
            // upload take it for standard input.
            return usageError("unknown option '" + ruxacfgShown(argv[i]) + "'", errors);
        } else {
            args.words.push_back(argv[i]);
        }
    }
    if (command == nullptr) {
        return usageError("unknown command '" + ruxacfgShown(argv[1]) + "'", errors);
    }
    return command->run(cfg, args, out, errors);
}

}  // namespace

// Answers before the arguments are parsed, because the session needs its hold first. A command
// that is missing or unknown needs none, as it ends in a usage error; an exclusive hold is lowered
// to a shared one for a dry run.
RuxacfgHold ruxacfgHold(int argc, char** argv) {
    const Command* command = commandOf(argc, argv);
    if (command == nullptr || command->hold != RuxacfgHold::Exclusive) {
        return command != nullptr ? command->hold : RuxacfgHold::None;
    }
    // As the command line is parsed: options end at "--".
    for (int i = 2; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--dry-run") == 0) {
            return RuxacfgHold::Shared;
        }
    }
    return RuxacfgHold::Exclusive;
}

// The session comes first and, being a local, lasts until the command has returned. Its notes go
// ahead of the command's own errors, as they come and without passing through named. If the
// session is not ok, the command line is not even parsed, and the run fails.
int ruxacfgRun(int argc, char** argv, std::string& out, std::vector<std::string>& errors) {
    RuxacfgSession session(ruxacfgHold(argc, argv), "ruxacfg");
    errors.insert(errors.end(), session.notes().begin(), session.notes().end());
    if (!session.ok()) {
        return kRuxacfgFailed;
    }
    return runCommand(session.cfg(), argc, argv, out, errors);
}

// Splits at the first '=', so a value may hold more of them: "a=b=c" gives key "a" and value
// "b=c". Either side may come out empty, as in "=x" or "a=", which is left to the caller to judge.
// Without a '=' the pair is untouched.
bool ruxacfgSplitPair(const std::string& text, RuxacfgPair& pair) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    pair.key = text.substr(0, eq);
    pair.value = text.substr(eq + 1);
    return true;
}

}  // namespace tolvek
