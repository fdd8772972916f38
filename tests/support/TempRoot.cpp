#include "TempRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace ruxatest {

TempRoot::TempRoot() {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruxa-test.XXXXXX";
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

}  // namespace

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    RunResult result;
    std::string program = argv.at(0);
    if (program.find('/') == std::string::npos) {
        program = std::string(RUXA_BIN_DIR) + "/" + program;
    }
    char outName[] = "/tmp/ruxa-out.XXXXXX";
    char errName[] = "/tmp/ruxa-err.XXXXXX";
    int outFd = mkstemp(outName);
    int errFd = mkstemp(errName);
    unlink(outName);
    unlink(errName);
    pid_t pid = fork();
    if (pid == 0) {
        int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        for (const std::string& e : env) {
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<std::string> words;
#ifdef RUXA_EMULATOR
        // Built for another CPU: start the project's tools through the emulator ("qemu-arm -L
        // sysroot"); the machine's own programs (/bin/sh, /bin/rm) run as they are.
        std::string emulator = RUXA_EMULATOR;
        if (program.rfind(std::string(RUXA_BIN_DIR) + "/", 0) != 0) {
            emulator.clear();
        }
        for (size_t pos = 0; pos < emulator.size();) {
            size_t space = emulator.find(' ', pos);
            if (space == std::string::npos) {
                space = emulator.size();
            }
            if (space > pos) {
                words.push_back(emulator.substr(pos, space - pos));
            }
            pos = space + 1;
        }
#endif
        words.push_back(program);
        words.insert(words.end(), argv.begin() + 1, argv.end());
        std::vector<char*> args;
        for (std::string& w : words) {
            args.push_back(&w[0]);
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    result.out = drain(outFd);
    result.err = drain(errFd);
    close(outFd);
    close(errFd);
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
    return lstat(path.c_str(), &st) == 0;
}

void makeDirs(const std::string& path) {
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
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ruxatest
