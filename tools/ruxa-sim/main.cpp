// ruxa-sim [--root DIR] COMMAND [ARGS...]
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraPath.h"
#include "FullIo.h"
#include "OutOfMemory.h"
#include "OutputCheck.h"
#include "RuxaSim.h"
#include "SimLayout.h"
#include "UniqueFd.h"

namespace ruxasim {

int fail(const char* format, ...) {
    // Standard output is buffered and standard error is not, so what a command has already printed
    // is flushed first; otherwise the message could appear ahead of it when both go to the same
    // terminal or log.
    fflush(stdout);
    fputs("ruxa-sim: ", stderr);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fputc('\n', stderr);
    fflush(stderr);
    return 1;
}

// Yields an empty string when LocalPath has no path to give. An empty path makes open, mkdir and
// stat fail, so callers meet it as an ordinary failure.
std::string local(const char* cameraPath) {
    tolvek::LocalPath path(cameraPath);
    return path.c_str() != nullptr ? std::string(path.c_str()) : std::string();
}

bool writePlainFile(const std::string& localPath, const std::string& data) {
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link. O_TRUNC empties
    // an existing file before the write, so a write that fails part way leaves the file short.
    tolvek::UniqueFd fd(
        open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    return fd.ok() && tolvek::writeAll(fd.get(), data.data(), data.size()) && fd.close();
}

bool makeDirs(const std::string& localDir) {
    std::string path = localDir;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Starting at 1 skips the leading slash of an absolute path. Each later slash, and the end,
    // closes a prefix to create: "/a/b" makes "/a" at 2 and "/a/b" at 4.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so success is decided here.
    // An empty path reaches this point without any mkdir and fails.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool parseUnsigned(const char* text, uint32_t max, uint32_t* value) {
    // The base is 16 only after an 0x prefix and is never left to strtoull, so "010" is ten, not
    // octal eight, and "0x1F" is 31.
    int base = 10;
    const char* digits = text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    }
    // strtoull takes a sign and would turn "-1" into a huge value. The empty check also refuses a
    // bare "0x".
    if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ') {
        return false;
    }
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so an older error
    // would otherwise be taken for its own.
    errno = 0;
    unsigned long long v = strtoull(digits, &end, base);
    // The bound is checked in the wide type before the cast: 4294967296 is refused here instead of
    // wrapping to 0. On failure *value is left untouched.
    if (errno != 0 || *end != '\0' || v > max) {
        return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

namespace {

const char kUsage[] =
    "usage: ruxa-sim [--root DIR] COMMAND [ARGS...]\n"
    "The camera root is DIR, or else $TOLVEK_ROOT.\n"
    "commands:\n"
    "  init [--sensor RES_NAME] [--fps CODE]   create or reset the camera\n"
    "  sensor RES_NAME|NUMBER|none             sensor resolution the imaging control reports\n"
    "  fps CODE                                video-frame-rate code in the parameter memory\n"
    "  sdcard on|off                           add or remove the SD card block device\n"
    "  boot [FIRMWARE CONFIG]                  boot the coprocessor\n"
    "  shutdown                                stop the coprocessor\n"
    "  viewer start|stop OD|FD|TA              start or stop an analytics function\n"
    "  fail CALL[:SELECTOR] CODE [MW_ERRNO]    make a platform call fail from now on\n"
    "  fail clear                              remove every injected failure\n"
    "  fail --list                             the calls that can fail and their selectors\n"
    "  closed-answer CODE                      what the engine answers for a function not open\n"
    "  pref get ID KEY | set ID KEY TEXT | unset ID KEY | dump ID\n"
    "                                          stores: 10 global, 6 OD, 7 TA, 8 FD, 9 DIS\n"
    "  show                                    the engine's state as name=value lines\n"
    "  log                                     the platform log\n"
    "  run -- CMD [ARGS...]                    run a command with TOLVEK_ROOT set\n";

struct Command {
    const char* name;
    int (*run)(Args);
};

// main matches the whole name here, and also compares the function pointers to tell init and run
// from the rest.
const Command kCommands[] = {
    {"init", cmdInit},
    {"sensor", cmdSensor},
    {"fps", cmdFps},
    {"sdcard", cmdSdcard},
    {"boot", cmdBoot},
    {"shutdown", cmdShutdown},
    {"viewer", cmdViewer},
    {"fail", cmdFail},
    {"pref", cmdPref},
    {"show", cmdShow},
    {"log", cmdLog},
    {"run", cmdRun},
    {"closed-answer", cmdClosedAnswer},
};

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root as an absolute path without trailing slashes, so that `run` hands a child a path
// that works from any working directory.
bool absoluteRoot(const char* given, std::string* out) {
    std::string root = given;
    if (root.empty()) {
        return false;
    }
    if (root[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            return false;
        }
        root = std::string(cwd) + "/" + root;
    }
    // A lone "/" is kept, and "//" shrinks to it, so that main's comparison with "/" catches both.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    *out = root;
    return true;
}

}  // namespace

}  // namespace ruxasim

using namespace ruxasim;

int main(int argc, char** argv) {
    tolvek::endRunOnFailedAllocation("ruxa-sim");
    tolvek::watchStandardOutput();
    int i = 1;
    const char* rootArg = nullptr;
    // A repeated --root replaces the earlier one. An argument such as "--rootdir" leaves the loop
    // and is then looked up as a command name.
    while (i < argc && strncmp(argv[i], "--root", 6) == 0) {
        if (argv[i][6] == '=') {
            rootArg = argv[i] + 7;
            ++i;
        } else if (argv[i][6] == '\0') {
            if (i + 1 >= argc) {
                return fail("--root needs a folder");
            }
            rootArg = argv[i + 1];
            i += 2;
        } else {
            break;
        }
    }
    if (i >= argc) {
        return fail("no command given (ruxa-sim help lists them)");
    }
    const char* name = argv[i];
    // Version and help are answered before the root is looked at, so they work without a camera.
    if (strcmp(name, "--version") == 0) {
        puts("ruxa-sim " RUXA_VERSION);
        return 0;
    }
    if (strcmp(name, "help") == 0 || strcmp(name, "--help") == 0 || strcmp(name, "-h") == 0) {
        fputs(kUsage, stdout);
        return tolvek::standardOutputWritten("ruxa-sim") ? 0 : 1;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (strcmp(c.name, name) == 0) {
            command = &c;
        }
    }
    if (command == nullptr) {
        return fail("unknown command: %s", name);
    }

    if (rootArg == nullptr) {
        rootArg = getenv("TOLVEK_ROOT");
        if (rootArg == nullptr || rootArg[0] == '\0') {
            return fail("no camera root: give --root DIR or set TOLVEK_ROOT");
        }
    }
    std::string root;
    if (!absoluteRoot(rootArg, &root)) {
        return fail("bad camera root: %s", rootArg);
    }
    if (root == "/") {
        return fail("refusing / as the camera root");
    }
    // Has to come before the first use of local(), just below, and before the command, whose child
    // processes inherit the variable.
    setenv("TOLVEK_ROOT", root.c_str(), 1);
    // Only init may create the root. Other commands need it to exist, and all of those but run
    // also need the state directory inside it.
    if (command->run == cmdInit) {
        if (!makeDirs(root)) {
            return fail("cannot create the camera root %s: %s", root.c_str(), strerror(errno));
        }
    } else if (!isDirectory(root)) {
        return fail("no camera root %s", root.c_str());
    } else if (command->run != cmdRun && !isDirectory(local(tolvek::sim::kStateDir))) {
        return fail("%s is not a simulated camera (run ruxa-sim init)", root.c_str());
    }
    // For "ruxa-sim --root /r fps 3", argc is 5 and i is 3, so the command gets one argument, "3".
    int status = command->run(Args{argc - i - 1, argv + i + 1});
    // Output that could not be written turns even a successful command into exit status 1.
    return tolvek::standardOutputWritten("ruxa-sim") ? status : 1;
}
