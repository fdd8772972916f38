// sysparamctl: the system parameter store on the command line. Every action is one or two calls
// of the store's public functions, and every failure is reported with the store's own message.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "OutOfMemory.h"
#include "OutputCheck.h"
#include "RegularFile.h"
#include "sl_prm.h"
#include "sl_prm_local.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: sysparamctl COMMAND [ARGUMENTS]\n"
    "       sysparamctl --version\n"
    "  get KEYWORD                                  print KEYWORD=TEXT from shared memory\n"
    "  show core|cam [FILE] [--format FMT]          print every parameter of an area or a file\n"
    "  media [--format FMT]                         print the media parameter\n"
    "  edit core|cam [--file FILE] KEYWORD=VALUE... change parameters of an area or a file\n"
    "  save core|cam FILE                           copy an area to a new parameter file\n"
    "  load core|cam FILE                           copy a parameter file into its area\n"
    "  copy SRC DST                                 copy a parameter file\n"
    "  kind FILE                                    print corefw, camfw or unknown\n"
    "FMT takes the keyword and the value text as two %s (default \"%s=%s\\n\");\n"
    "\\n and \\t in it stand for a newline and a tab.\n";

const char kDefaultFormat[] = "%s=%s\n";

int usageError(const char* why) {
    fprintf(stderr, "sysparamctl: %s\n%s", why, kUsage);
    return kExitUsage;
}

// Reports a failed call; what, when given, names what it failed on. A file that could not be
// opened or written is followed by the system's reason (errno, which the caller clears before
// the call).
int failure(int rc, const char* what = nullptr) {
    const int err = errno;
    const char* message = sc_sysl_prm_strerror(rc);
    if (message != nullptr) {
        fprintf(stderr, "sysparamctl: %s", message);
    } else {
        fprintf(stderr, "sysparamctl: error 0x%08X", static_cast<unsigned>(rc));
    }
    if (what != nullptr) {
        fprintf(stderr, ": %s", what);
    }
    if ((rc == SYSL_PRM_E_OPEN || rc == SYSL_PRM_E_WRITE) && err != 0) {
        fprintf(stderr, ": %s", tolvek::openFailureText(err));
    }
    fputc('\n', stderr);
    return kExitFailure;
}

int result(int rc) {
    return rc == SYSL_PRM_OK ? kExitOk : failure(rc);
}

// The result of a call on a parameter file: a file that cannot be opened or is not a parameter
// file is named as the user gave it, and so is a failed write when the call writes the file (a
// show's failed write is its output's).
int fileResult(int rc, const char* file, bool writesFile = true) {
    bool fileError = rc == SYSL_PRM_E_OPEN || rc == SYSL_PRM_E_WRONGFILE ||
                     (writesFile && rc == SYSL_PRM_E_WRITE);
    return rc == SYSL_PRM_OK ? kExitOk : failure(rc, fileError ? file : nullptr);
}

// Turns the escapes \n, \t and \\ into their characters, in place.
char* unescape(char* text) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (in[0] == '\\' && (in[1] == 'n' || in[1] == 't' || in[1] == '\\')) {
            ++in;
            *out++ = *in == 'n' ? '\n' : (*in == 't' ? '\t' : '\\');
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return text;
}

enum class Area { kNone, kCore, kCam };

Area areaOf(const char* word) {
    if (strcmp(word, "core") == 0) {
        return Area::kCore;
    }
    if (strcmp(word, "cam") == 0) {
        return Area::kCam;
    }
    return Area::kNone;
}

// The words of a command, gathered at the front of its part of argv.
struct Words {
    char** items = nullptr;
    size_t count = 0;
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    char* operator[](size_t i) const { return items[i]; }
};

// The arguments of one command: its words, and the value options it accepts.
struct Args {
    Words words;
    const char* format = nullptr;
    const char* file = nullptr;
    bool help = false;
};

// Splits argv into words and the options --format (when allowFormat) and --file (when
// allowFile), as "--opt VALUE" or "--opt=VALUE"; "--" ends the options. Returns null on success,
// else why the command line is wrong.
const char* parseArgs(int argc, char** argv, bool allowFormat, bool allowFile, Args* args) {
    bool options = true;
    args->words.items = argv;
    for (int i = 0; i < argc; ++i) {
        char* arg = argv[i];
        if (!options || strncmp(arg, "--", 2) != 0) {
            argv[args->words.count++] = arg;  // never ahead of i
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (strcmp(arg, "--help") == 0) {
            args->help = true;
            continue;
        }
        const char** target = nullptr;
        const char* name = arg + 2;
        size_t nameLen = strcspn(name, "=");
        if (allowFormat && nameLen == 6 && strncmp(name, "format", 6) == 0) {
            target = &args->format;
        } else if (allowFile && nameLen == 4 && strncmp(name, "file", 4) == 0) {
            target = &args->file;
        } else {
            return "unknown option";
        }
        if (*target != nullptr) {
            return "option given twice";
        }
        if (name[nameLen] == '=') {
            *target = name + nameLen + 1;
        } else if (i + 1 < argc) {
            *target = argv[++i];
        } else {
            return "option needs a value";
        }
    }
    return nullptr;
}

int cmdGet(const Args& args) {
    if (args.words.size() != 1) {
        return usageError("get takes one keyword");
    }
    const char* keyword = args.words[0];
    char none[1] = "";
    SYSL_PRM_RECORDPAIR pair;
    int rc = sc_sysl_prm_get_recordpair(keyword, none, &pair);
    if (rc != SYSL_PRM_OK) {
        return failure(rc, sc_sysl_prm_last_error());
    }
    uint32_t value = 0;
    rc = sc_sysl_prm_get(pair.pid, &value);
    if (rc != SYSL_PRM_OK) {
        return failure(rc);
    }
    printf("%s=%s\n", keyword, sc_sysl_prm_get_string(pair.pid, value));
    return kExitOk;
}

const char* formatOf(const Args& args) {
    return args.format != nullptr ? unescape(const_cast<char*>(args.format)) : kDefaultFormat;
}

int cmdShow(const Args& args) {
    if (args.words.empty() || args.words.size() > 2) {
        return usageError("show takes core or cam and at most one file");
    }
    Area area = areaOf(args.words[0]);
    if (area == Area::kNone) {
        return usageError("show takes core or cam");
    }
    const char* fmt = formatOf(args);
    if (args.words.size() == 2) {
        const char* file = args.words[1];
        errno = 0;
        return fileResult(area == Area::kCore ? sc_sysl_prm_show_corefw_file(file, fmt)
                                              : sc_sysl_prm_show_camfw_file(file, fmt),
                          file, false);
    }
    return result(area == Area::kCore ? sc_sysl_prm_show_corefw(fmt) : sc_sysl_prm_show_camfw(fmt));
}

int cmdMedia(const Args& args) {
    if (!args.words.empty()) {
        return usageError("media takes no arguments");
    }
    return result(sc_sysl_prm_show_media(formatOf(args)));
}

// A number too large for any parameter: blanks, then a digit, and a whole number in the C forms
// (0x hexadecimal, leading 0 octal, decimal) past 32 bits. The parser takes it for a name.
bool numberPast32Bits(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = strtoull(text, &end, 0);
    return *end == '\0' && (errno == ERANGE || n > 0xFFFFFFFFull);
}

// The range a refused value of a field is given with.
std::string rangeText(uint32_t max, bool flag) {
    return (flag ? "0 or " : "0 to ") + std::to_string(max);
}

// A value that the field would cut (a write keeps only its low bits, or a flag's own bit) is
// refused before anything is touched, naming the field's range.
int outOfRange(const std::string& given, uint32_t max, bool flag) {
    fprintf(stderr, "sysparamctl: out of range (%s): %s\n", rangeText(max, flag).c_str(),
            given.c_str());
    return kExitFailure;
}

int cmdEdit(const Args& args) {
    if (args.words.size() < 2) {
        return usageError("edit takes core or cam and at least one KEYWORD=VALUE");
    }
    Area area = areaOf(args.words[0]);
    if (area == Area::kNone) {
        return usageError("edit takes core or cam");
    }
    // Every argument is parsed before anything is touched.
    size_t count = args.words.size() - 1;
    std::unique_ptr<SYSL_PRM_RECORDPAIR, decltype(&free)> pairs(
        static_cast<SYSL_PRM_RECORDPAIR*>(calloc(count, sizeof(SYSL_PRM_RECORDPAIR))), &free);
    if (pairs == nullptr) {
        return failure(SYSL_PRM_E_LINUX);
    }
    for (size_t i = 1; i < args.words.size(); ++i) {
        char* key = args.words[i];
        // The parser may cut the value up: a refusal names the pair as it was given.
        const std::string given = key;
        char* equals = strchr(key, '=');
        if (equals == nullptr) {
            return usageError("edit takes KEYWORD=VALUE arguments");
        }
        *equals = '\0';
        const bool tooLarge = numberPast32Bits(equals + 1);
        SYSL_PRM_RECORDPAIR& pair = pairs.get()[i - 1];
        int rc = sc_sysl_prm_get_recordpair(key, equals + 1, &pair);
        if (rc == SYSL_PRM_E_KEYWORD && tooLarge) {
            // A known keyword with a number past 32 bits: out of range, not an unknown name.
            char none[] = "";
            SYSL_PRM_RECORDPAIR known = {SYSL_PRM_PID_INVALID, 0};
            if (sc_sysl_prm_get_recordpair(key, none, &known) == SYSL_PRM_OK) {
                pair = known;
                pair.value = 0xFFFFFFFFu;
                rc = SYSL_PRM_OK;
            }
        }
        if (rc != SYSL_PRM_OK) {
            return failure(rc, given.c_str());
        }
        // RESPONSECODE keeps a word of its own making; every other field takes its value whole.
        uint32_t max = 0xFFFFFFFFu;
        int flag = 0;
        const bool limited =
            nsp_field_limit(area == Area::kCore, pair.pid, &max, &flag) == SYSL_PRM_OK &&
            pair.pid != SYSL_PRM_PID_RESPONSECODE;
        if (tooLarge ||
            (limited && (flag != 0 ? pair.value != 0 && pair.value != max : pair.value > max))) {
            return outOfRange(given, max, flag != 0);
        }
    }
    const SYSL_PRM_RECORDPAIR* list = pairs.get();
    int n = static_cast<int>(count);
    int rc;
    errno = 0;
    if (args.file != nullptr) {
        rc = area == Area::kCore ? sc_sysl_prm_edit_corefw_file(args.file, list, n)
                                 : sc_sysl_prm_edit_camfw_file(args.file, list, n);
    } else {
        rc = area == Area::kCore ? sc_sysl_prm_edit_corefw(list, n)
                                 : sc_sysl_prm_edit_camfw(list, n);
    }
    return args.file != nullptr ? fileResult(rc, args.file) : result(rc);
}

int cmdSaveLoad(const Args& args, bool save) {
    if (args.words.size() != 2) {
        return usageError(save ? "save takes core or cam and a file"
                               : "load takes core or cam and a file");
    }
    Area area = areaOf(args.words[0]);
    if (area == Area::kNone) {
        return usageError("the area is core or cam");
    }
    const char* file = args.words[1];
    errno = 0;
    if (save) {
        return fileResult(area == Area::kCore ? sc_sysl_prm_copy_corefw_to_file(file)
                                              : sc_sysl_prm_copy_camfw_to_file(file),
                          file);
    }
    return fileResult(area == Area::kCore ? sc_sysl_prm_copy_corefw_from_file(file)
                                          : sc_sysl_prm_copy_camfw_from_file(file),
                      file);
}

int cmdCopy(const Args& args) {
    if (args.words.size() != 2) {
        return usageError("copy takes a source and a destination file");
    }
    // Either file may be the one that failed: both are named.
    std::string files = std::string(args.words[0]) + " to " + args.words[1];
    errno = 0;
    return fileResult(sc_sysl_prm_copy_file(args.words[0], args.words[1]), files.c_str());
}

int cmdKind(const Args& args) {
    if (args.words.size() != 1) {
        return usageError("kind takes one file");
    }
    int kind = sc_sysl_prm_file_format(args.words[0]);
    puts(kind == 1 ? "corefw" : (kind == 0 ? "camfw" : "unknown"));
    return kExitOk;
}

int dispatch(int argc, char** argv) {
    if (argc < 2) {
        return usageError("no command");
    }
    const char* command = argv[1];
    if (strcmp(command, "--version") == 0 || strcmp(command, "-V") == 0) {
        puts("sysparamctl " RUXA_VERSION);
        return kExitOk;
    }
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0 ||
        strcmp(command, "help") == 0) {
        fputs(kUsage, stdout);
        return kExitOk;
    }
    bool isShow = strcmp(command, "show") == 0;
    bool isMedia = strcmp(command, "media") == 0;
    bool isEdit = strcmp(command, "edit") == 0;
    Args args;
    const char* bad = parseArgs(argc - 2, argv + 2, isShow || isMedia, isEdit, &args);
    if (bad != nullptr) {
        return usageError(bad);
    }
    if (args.help) {
        fputs(kUsage, stdout);
        return kExitOk;
    }
    if (strcmp(command, "get") == 0) {
        return cmdGet(args);
    }
    if (isShow) {
        return cmdShow(args);
    }
    if (isMedia) {
        return cmdMedia(args);
    }
    if (isEdit) {
        return cmdEdit(args);
    }
    if (strcmp(command, "save") == 0 || strcmp(command, "load") == 0) {
        return cmdSaveLoad(args, command[0] == 's');
    }
    if (strcmp(command, "copy") == 0) {
        return cmdCopy(args);
    }
    if (strcmp(command, "kind") == 0) {
        return cmdKind(args);
    }
    return usageError("unknown command");
}

}  // namespace

int main(int argc, char** argv) {
    tolvek::endRunOnFailedAllocation("sysparamctl");
    tolvek::watchStandardOutput();
    int status = dispatch(argc, argv);
    // Output that did not reach its reader is a failure too.
    return tolvek::standardOutputWritten("sysparamctl") ? status : kExitFailure;
}
