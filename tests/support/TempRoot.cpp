/*
 * Gives each test a temporary directory as its root and runs programs against it, collecting exit
 * status, output and peak memory. startRun forks and executes the program with its output going to
 * unlinked temporary files, exitedWithin polls for its end, and finishRun waits if needed, reads
 * the files back and closes them; run and runWithInput chain these steps. Under valgrind a run
 * also gets a log, which finishRun turns into a test failure if it shows problems. Standard input
 * is chosen by a file-level variable that the child reads right after the fork.
 */
#include "TempRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace ruxatest {

namespace {
// What the next run started reads on standard input (runWithInput), or /dev/null when empty.
std::string gInputPath;
}  // namespace

TempRoot::TempRoot() {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruxa-test.XXXXXX";
    // mkdtemp replaces the Xs inside tmpl itself, which is why tmpl afterwards holds the finished
    // path.
    char* made = mkdtemp(&tmpl[0]);
    if (made == nullptr) {
        ADD_FAILURE() << "cannot create a temporary root";
    }
    mPath = tmpl;
    const char* old = getenv("TOLVEK_ROOT");
    if (old != nullptr) {
        mHadOldRoot = true;
        mOldRoot = old;
    }
    setenv("TOLVEK_ROOT", mPath.c_str(), 1);
}

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}
}  // namespace

TempRoot::~TempRoot() {
    if (!mPath.empty()) {
        // FTW_DEPTH visits the contents before their directory, as remove() needs an empty one.
        // FTW_PHYS does not follow symbolic links, so a link is removed but what it points to
        // outside the root stays.
        nftw(mPath.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    if (mHadOldRoot) {
        setenv("TOLVEK_ROOT", mOldRoot.c_str(), 1);
    } else {
        unsetenv("TOLVEK_ROOT");
    }
}

namespace {

std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

// Appends the words of a command prefix ("qemu-arm -L sysroot").
void appendWords(const std::string& text, std::vector<std::string>* words) {
    for (size_t pos = 0; pos < text.size();) {
        size_t space = text.find(' ', pos);
        if (space == std::string::npos) {
            space = text.size();
        }
        // Repeated, leading or trailing spaces give empty stretches, which are skipped and never
        // become empty arguments.
        if (space > pos) {
            words->push_back(text.substr(pos, space - pos));
        }
        pos = space + 1;
    }
}

// The tool is started with nothing open but the standard three, so that a descriptor it leaves
// open is its own.
void closeInherited() {
    if (close_range(3, ~0U, 0) == 0) {
        return;
    }
    // Reached when close_range fails, for instance on a kernel that lacks it; descriptors from
    // 4096 up are not covered here.
    for (int fd = 3; fd < 4096; ++fd) {
        close(fd);
    }
}

// What valgrind's log of one run reports against the tool: errors (leaks count as errors) and
// descriptors open at exit besides the standard three and valgrind's own log. Empty when it
// reports nothing.
std::string valgrindProblems(const std::string& log, const std::string& logName) {
    std::string problems;
    if (log.find("ERROR SUMMARY: 0 errors") == std::string::npos) {
        problems += "errors reported; ";
    }
    if (log.find("FILE DESCRIPTORS: ") == std::string::npos) {
        problems += "no descriptor summary (run with --track-fds=yes); ";
    }
    const std::string entry = "Open file descriptor ";
    // For "Open file descriptor 5: /tmp/x", line becomes "5: /tmp/x", fd is 5 and what is
    // "/tmp/x". It counts as a problem unless that path is valgrind's own log.
    for (size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1)) {
        size_t eol = log.find('\n', at);
        std::string line =
            log.substr(at + entry.size(), eol == std::string::npos ? eol : eol - at - entry.size());
        int fd = atoi(line.c_str());
        size_t colon = line.find(": ");
        std::string what = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        if (fd > 2 && what != logName) {
            problems += "descriptor " + line + " left open; ";
        }
    }
    return problems;
}

}  // namespace

StartedRun startRun(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    StartedRun started;
    started.argv = argv;
    std::string program = argv.at(0);
    if (program.find('/') == std::string::npos) {
        program = std::string(RUXA_BIN_DIR) + "/" + program;
    }
    // Only the project's own tools run through the emulator and the tool wrapper; the machine's
    // programs (/bin/sh, strace) run as they are.
    const bool ownTool = program.rfind(std::string(RUXA_BIN_DIR) + "/", 0) == 0;
    // RUXA_TOOL_WRAPPER prefixes every tool run ("valgrind --error-exitcode=99 ..."); under
    // valgrind each run gets a log of its own, checked here.
    std::vector<std::string> wrapper;
    const char* wrapperText = getenv("RUXA_TOOL_WRAPPER");
    if (ownTool && wrapperText != nullptr) {
        appendWords(wrapperText, &wrapper);
    }
    std::string& logName = started.logName;
    // Matches a bare "valgrind" as well as a path ending in it: "/usr/bin/valgrind" has 17
    // characters, so the comparison starts at 9. The length test comes first because a shorter
    // word would make the subtraction wrap around.
    if (!wrapper.empty() && wrapper[0].size() >= 8 &&
        wrapper[0].compare(wrapper[0].size() - 8, 8, "valgrind") == 0) {
        char name[] = "/tmp/ruxa-vg.XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            logName = name;
            // The option goes straight after the valgrind word, since anything placed after the
            // tool's name would be passed to the tool.
            wrapper.insert(wrapper.begin() + 1, "--log-file=" + logName);
        }
    }
    char outName[] = "/tmp/ruxa-out.XXXXXX";
    char errName[] = "/tmp/ruxa-err.XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    started.outFd = outFd;
    started.errFd = errFd;
    // With the names gone, the files live only as long as their descriptors, so nothing is left
    // behind. Being files and not pipes, they also let a child write any amount while nobody
    // reads.
    unlink(outName);
    unlink(errName);
    pid_t pid = fork();
    started.pid = pid;
    if (pid == 0) {
        int nullFd = open(gInputPath.empty() ? "/dev/null" : gInputPath.c_str(), O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // Must follow the dup2 calls: it closes outFd, errFd and nullFd, whose copies on 0, 1 and
        // 2 remain.
        closeInherited();
        for (const std::string& e : env) {
            // putenv keeps the pointer and does not copy, so the strings in env must stay alive
            // until the exec. It runs in the child, leaving the test's own environment unchanged.
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<std::string> words = wrapper;
#ifdef RUXA_EMULATOR
        // Built for another CPU: start the project's tools through the emulator.
        if (ownTool) {
            appendWords(RUXA_EMULATOR, &words);
        }
#endif
        words.push_back(program);
        words.insert(words.end(), argv.begin() + 1, argv.end());
        std::vector<char*> args;
        for (std::string& w : words) {
            // These pointers lead into the strings of words, so words must not change after this
            // loop.
            args.push_back(&w[0]);
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed. _exit skips the exit handlers and buffered output copied
        // from the test process; the caller sees status 127.
        _exit(127);
    }
    return started;
}

bool exitedWithin(StartedRun& started, int milliseconds) {
    for (int waited = 0;; waited += 10) {
        // Covers a run that was collected earlier, whose pid is 0.
        if (started.pid <= 0) {
            return true;
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(started.pid, &status, WNOHANG, &usage) == started.pid) {
            // A child can be waited for only once, so pid 0 tells finishRun that the status and
            // memory figures are already stored.
            started.pid = 0;
            started.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            started.maxRssKiB = usage.ru_maxrss;
            return true;
        }
        // Tested after the poll, so a limit of 0 still checks once. With 25, polls come at about
        // 0, 10, 20 and 30 ms before giving up.
        if (waited >= milliseconds) {
            return false;
        }
        usleep(10 * 1000);
    }
}

RunResult finishRun(StartedRun& started) {
    RunResult result;
    if (started.pid > 0) {
        int status = 0;
        struct rusage usage {};
        wait4(started.pid, &status, 0, &usage);
        started.pid = 0;
        started.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        started.maxRssKiB = usage.ru_maxrss;
    }
    result.status = started.status;
    result.maxRssKiB = started.maxRssKiB;
    // The child wrote through duplicates that share this file offset, so it stands at the end of
    // the output and must be rewound. The descriptors are closed below, so a run can be finished
    // only once.
    lseek(started.outFd, 0, SEEK_SET);
    lseek(started.errFd, 0, SEEK_SET);
    result.out = drain(started.outFd);
    result.err = drain(started.errFd);
    close(started.outFd);
    close(started.errFd);
    const std::string& logName = started.logName;
    const std::vector<std::string>& argv = started.argv;
    if (!logName.empty()) {
        std::string log = readFile(logName);
        unlink(logName.c_str());
        std::string problems = valgrindProblems(log, logName);
        if (!problems.empty()) {
            std::string command;
            for (const std::string& a : argv) {
                command += " " + a;
            }
            ADD_FAILURE() << "valgrind:" << command << ": " << problems << "\n" << log;
        }
    }
    return result;
}

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    StartedRun started = startRun(argv, env);
    return finishRun(started);
}

RunResult runWithInput(const std::vector<std::string>& argv, const std::string& input,
                       const std::vector<std::string>& env) {
    char name[] = "/tmp/ruxa-in.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        ADD_FAILURE() << "cannot make a file for standard input";
        return RunResult();
    }
    close(fd);
    writeFile(name, input);
    // Set before startRun because the child gets its copy at the fork, and cleared right after so
    // that later runs read /dev/null again.
    gInputPath = name;
    StartedRun started = startRun(argv, env);
    gInputPath.clear();
    RunResult result = finishRun(started);
    unlink(name);  // after the run: the child opens it when it starts
    return result;
}

std::string readFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return std::string();
    }
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        s.append(buf, n);
    }
    fclose(f);
    return s;
}

void writeFile(const std::string& path, const std::string& data) {
    makeDirs(path);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

void makeDirs(const std::string& path) {
    // For "/a/b/c.txt" this makes "/a" and then "/a/b"; the last part is left out because no slash
    // follows it. Starting at 1 skips the leading slash, and mkdir simply fails for directories
    // that are already there.
    for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos) {
        mkdir(path.substr(0, pos).c_str(), 0755);
    }
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") {
            names.push_back(n);
        }
    }
    closedir(d);
    // readdir gives no fixed order; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ruxatest
