/*
 * Reads a directory tree into a map from path to entry, writes such a map back to disk, and
 * compares maps to tell what an interrupted run did. Paths are relative to the root and start with
 * a slash, so snapshots of different roots compare directly and a root plus a key is a real path.
 * A typical check fills a scratch directory, runs a command with its root passed in the
 * environment, takes a snapshot and hands it to the judge with the states of a clean run. The rest
 * probes flock locks, finds programs, prints figures and isolates mounts.
 */
#include "ReliabilityKit.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruxarel {

namespace {

void walk(const std::string& root, const std::string& rel, Tree* tree) {
    std::string dirPath = root + rel;
    DIR* dir = opendir(dirPath.c_str());
    if (dir == nullptr) {
        return;
    }
    // The names are collected and the directory closed before descending, so recursion holds no
    // descriptor open per level.
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            names.push_back(e->d_name);
        }
    }
    closedir(dir);
    for (const std::string& name : names) {
        std::string cameraPath = rel + "/" + name;
        std::string local = root + cameraPath;
        struct stat st;
        // lstat keeps a link as a link. An entry that vanished since readdir, such as a temporary
        // file of a live process, is skipped.
        if (lstat(local.c_str(), &st) != 0) {
            continue;
        }
        Entry entry;
        entry.mode = st.st_mode & 07777;
        if (S_ISDIR(st.st_mode)) {
            entry.kind = 'd';
            (*tree)[cameraPath] = entry;
            walk(root, cameraPath, tree);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            entry.kind = 'l';
            char target[4096];
            ssize_t n = readlink(local.c_str(), target, sizeof target);
            // readlink adds no terminating null, so the length must come from its result.
            entry.data.assign(target, n > 0 ? static_cast<size_t>(n) : 0);
            entry.mode = 0;  // a link's own bits mean nothing
        } else if (S_ISREG(st.st_mode)) {
            entry.data = ruxatest::readFile(local);
        } else {
            entry.kind = 'o';
        }
        (*tree)[cameraPath] = entry;
    }
}

}  // namespace

// The root itself gets no entry; a missing or unreadable root gives an empty tree.
Tree snapshot(const std::string& root) {
    Tree tree;
    walk(root, "", &tree);
    return tree;
}

void copyTree(const std::string& from, const std::string& to) {
    writeTree(snapshot(from), to);
}

void writeTree(const Tree& tree, const std::string& to) {
    // std::map orders a directory before everything inside it.
    for (const auto& item : tree) {
        std::string dest = to + item.first;
        const Entry& e = item.second;
        if (e.kind == 'd') {
            // mkdir here and O_EXCL below refuse existing names, so the destination must not
            // already hold any of these paths. Entries of kind 'o' are not recreated.
            ASSERT_EQ(mkdir(dest.c_str(), 0700), 0) << dest << ": " << strerror(errno);
        } else if (e.kind == 'l') {
            ASSERT_EQ(symlink(e.data.c_str(), dest.c_str()), 0) << dest;
        } else if (e.kind == 'f') {
            int fd = open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0) << dest << ": " << strerror(errno);
            ssize_t n = e.data.empty() ? 0 : write(fd, e.data.data(), e.data.size());
            close(fd);
            ASSERT_EQ(n, static_cast<ssize_t>(e.data.size())) << dest;
        }
    }
    // Permission bits last, deepest first, so that a read-only directory is still filled.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        // Links are left out because chmod would follow them and change their target. chmod also
        // ignores the umask, so the bits come out exactly as recorded.
        if (it->second.kind == 'f' || it->second.kind == 'd') {
            chmod((to + it->first).c_str(), it->second.mode);
        }
    }
}

// Blanks bytes 16 to 47 of a file that starts with one of the two magics and has at least 48
// bytes. Kind, mode and all other bytes still count in a comparison.
Entry withoutParamDate(const Entry& entry) {
    const std::string& d = entry.data;
    if (entry.kind != 'f' || d.size() < 48 ||
        (d.compare(0, 4, "CAPA") != 0 && d.compare(0, 4, "COPA") != 0)) {
        return entry;
    }
    Entry copy = entry;
    for (size_t i = 16; i < 48; ++i) {
        copy.data[i] = '\0';
    }
    return copy;
}

namespace {

bool sameAs(const Tree& tree, const std::string& path, const Entry& entry) {
    auto it = tree.find(path);
    return it != tree.end() && withoutParamDate(it->second) == withoutParamDate(entry);
}

void list(std::string* out, const char* what, const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    out->append(what);
    for (const std::string& p : paths) {
        out->append(" ");
        out->append(p);
    }
    out->append(";");
}

}  // namespace

std::string TreeVerdict::describe() const {
    std::string text;
    list(&text, " torn:", torn);
    list(&text, " left behind:", leftovers);
    list(&text, " lost:", lost);
    return text;
}

// Needs at least one state, since the first and last are read unconditionally. A path that exists
// only in a middle state counts as left behind if it is still there. A file may match any state,
// each path on its own: with versions A, B and C published in turn, finding B is fine, but half of
// B is torn.
TreeVerdict judge(const Tree& now, const std::vector<Tree>& states) {
    TreeVerdict verdict;
    const Tree& before = states.front();
    const Tree& after = states.back();
    for (const auto& item : now) {
        const std::string& path = item.first;
        if (before.count(path) == 0 && after.count(path) == 0) {
            verdict.leftovers.push_back(path);
            continue;
        }
        bool known = false;
        for (const Tree& state : states) {
            known = known || sameAs(state, path, item.second);
        }
        if (!known) {
            verdict.torn.push_back(path);
        }
    }
    for (const auto& item : before) {
        bool always = true;
        for (const Tree& state : states) {
            always = always && state.count(item.first) != 0;
        }
        // A path that some clean state lacks may rightly be gone, so only one present throughout
        // is lost.
        if (always && now.count(item.first) == 0) {
            verdict.lost.push_back(item.first);
        }
    }
    return verdict;
}

// A flock lock belongs to the open file description, so this fresh open conflicts even with a lock
// held by the calling process. LOCK_NB makes a held lock show as a failure instead of a wait.
std::vector<std::string> heldLocks(const std::string& root) {
    std::vector<std::string> held;
    for (const auto& item : snapshot(root)) {
        if (item.second.kind != 'd' && item.second.kind != 'f') {
            continue;
        }
        int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (item.second.kind == 'd' ? O_DIRECTORY : 0);
        int fd = open((root + item.first).c_str(), flags);
        if (fd < 0) {
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            held.push_back(item.first);
        }
        close(fd);  // drops the probe's own lock
    }
    return held;
}

// A final line end adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) {
            eol = text.size();
        }
        out.push_back(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return out;
}

std::string findProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= dirs.size()) {
        size_t colon = dirs.find(':', pos);
        if (colon == std::string::npos) {
            colon = dirs.size();
        }
        std::string candidate = dirs.substr(pos, colon - pos) + "/" + name;
        // An empty PATH element, as in "/a::/b", is skipped rather than taken as the current
        // directory.
        if (colon > pos && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        pos = colon + 1;
    }
    return std::string();
}

std::string tool(const std::string& name) {
    return std::string(RUXA_BIN_DIR) + "/" + name;
}

ScratchDir::ScratchDir() {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruxa-rel.XXXXXX";
    // mkdtemp replaces the six X in place, so the template must be a writable buffer.
    if (mkdtemp(&tmpl[0]) == nullptr) {
        ADD_FAILURE() << "cannot create a scratch directory";
    }
    mPath = tmpl;
}

ScratchDir::~ScratchDir() {
    removeTree(mPath);
}

void removeTree(const std::string& path) {
    struct stat st;
    // lstat makes a link to a directory go to unlink below, so nothing outside the tree is removed
    // through it.
    if (path.empty() || lstat(path.c_str(), &st) != 0) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // A directory without write permission would not let its entries be removed.
        chmod(path.c_str(), 0700);
        DIR* dir = opendir(path.c_str());
        if (dir != nullptr) {
            std::vector<std::string> names;
            while (struct dirent* e = readdir(dir)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
                    names.push_back(e->d_name);
                }
            }
            closedir(dir);
            for (const std::string& n : names) {
                removeTree(path + "/" + n);
            }
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void reportFigures(const std::string& line) {
    printf("[ figures  ] %s\n", line.c_str());
    fflush(stdout);
    const char* file = getenv("RUXA_RELIABILITY_FIGURES");
    if (file == nullptr || *file == '\0') {
        return;
    }
    int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        std::string text = line + "\n";
        // One write on an O_APPEND descriptor puts the whole line at the end of the file, after
        // what earlier runs left.
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
}

std::string rootEnv(const std::string& root) {
    return "TOLVEK_ROOT=" + root;
}

ruxatest::RunResult runOn(const std::string& root, const std::vector<std::string>& argv) {
    return ruxatest::run(argv, {rootEnv(root)});
}

bool privateMounts() {
    // -1 means not tried yet, then 0 or 1. The outcome is kept, so later calls neither unshare
    // again nor retry a refusal.
    static int state = -1;
    if (state < 0) {
        // A new namespace inherits shared propagation, so without the recursive MS_PRIVATE later
        // mounts could still reach the original one.
        state = unshare(CLONE_NEWNS) == 0 &&
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    return state == 1;
}

}  // namespace ruxarel
