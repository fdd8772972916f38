/*
 * Replays a system-call trace on an in-memory model of a directory tree and works out which trees
 * a crash could leave behind. replay joins and parses the log lines, and call applies each
 * successful one to the names, the file contents and the descriptor tables. Name changes are kept
 * as an ordered list of operations with the directories that still need a flush, contents as a
 * live and a durable version. crashStates combines lost and kept operations with the possible
 * contents, and materialise turns each combination into a Tree. The model has to start from the
 * tree as it stood before the traced run.
 */
#include "CrashStates.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ruxarel {

namespace {

// Step between the shortened versions of an unflushed file: 10000 bytes may come back cut at 4096
// or at 8192.
constexpr size_t kBlock = 4096;
// Losses that may all happen at one point; more would be a trace this model was not made for.
constexpr size_t kMostPendingOps = 16;
// Sixteen pending operations without unflushed contents give 65536 trees, which still fits, since
// only more than this is refused.
constexpr size_t kMostStatesPerPoint = 1u << 16;

// "/etc/x" gives "/etc", and "/x" gives the empty string, which is how the root directory is named
// throughout the model.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Splits "a, {b, c}, [d]" at its top-level commas.
std::vector<std::string> splitArgs(const std::string& text) {
    std::vector<std::string> out;
    int depth = 0;
    bool quoted = false;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Commas and brackets inside quotes are plain text. The next quote ends the string, as the
        // trace writes strings in hex and a quote within one cannot appear as itself.
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[' || c == '(') {
            ++depth;
        } else if (c == '}' || c == ']' || c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
            // Skips the blanks after a comma. The index stops one short because the loop adds one:
            // in "1, 2" the comma is at 1, next is 3, and i becomes 2. If only blanks follow, the
            // loop ends.
            size_t next = text.find_first_not_of(' ', i + 1);
            i = next == std::string::npos ? text.size() : next - 1;
            continue;
        }
        cur += c;
    }
    // An empty list such as that of "sync()" gives no arguments, not one empty argument.
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

// Every quoted string of an argument, decoded and joined; false when strace cut one short.
bool quotedBytes(const std::string& arg, std::string* bytes) {
    // Decoded bytes are added to what the caller's string already holds, so the buffers of a
    // writev join in their order. An argument without quotes succeeds and adds nothing, which
    // callers must check for themselves.
    size_t pos = 0;
    while ((pos = arg.find('"', pos)) != std::string::npos) {
        size_t end = arg.find('"', pos + 1);
        if (end == std::string::npos) {
            return false;
        }
        *bytes += decodeHexString(arg.substr(pos + 1, end - pos - 1));
        // strace puts three dots right after the closing quote of a string it has cut.
        if (arg.compare(end + 1, 3, "...") == 0) {
            return false;
        }
        pos = end + 1;
    }
    return true;
}

long long number(const std::string& text) {
    // Base 0 reads decimal, octal such as 0644 and hex alike. Reading stops at the first character
    // that does not fit, so a note after the number does no harm, and text without a number gives
    // 0.
    return strtoll(text.c_str(), nullptr, 0);
}

bool has(const std::string& flags, const char* flag) {
    return flags.find(flag) != std::string::npos;
}

}  // namespace

// The parser depends on these options: -f puts a process id before the calls, -xx writes strings
// in hex, and -s sets how long a string may be before it is cut, which makes replay give up on a
// write. A call added to the list needs handling in call as well.
std::vector<std::string> crashTraceOptions() {
    static const char* const kCalls[] = {
        "open",     "openat",    "creat",   "close",     "write",
        "pwrite64", "writev",    "lseek",   "ftruncate", "truncate",
        "fsync",    "fdatasync", "sync",    "syncfs",    "rename",
        "renameat", "renameat2", "unlink",  "unlinkat",  "rmdir",
        "mkdir",    "mkdirat",   "fchmod",  "chmod",     "fchmodat",
        "dup",      "dup2",      "dup3",    "fcntl",     "clone",
        "clone3",   "fork",      "vfork",   "link",      "linkat",
        "symlink",  "symlinkat", "pwritev", "pwritev2",  "copy_file_range",
        "sendfile",
    };
    std::string trace = "trace=";
    for (const char* c : kCalls) {
        // "trace=" has 6 characters, so the first name goes without a comma:
        // "trace=?open,?openat". The question mark keeps strace from failing on a call that the
        // architecture lacks.
        trace += std::string(trace.size() > 6 ? ",?" : "?") + c;
    }
    return {"-f", "-qq", "-xx", "-s", "1048576", "-e", trace};
}

// Takes groups of four characters, a backslash, an x and two hex digits, so the groups for 61 and
// 62 give "ab". It stops at the first group of another form and returns what it has so far.
std::string decodeHexString(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 3 < text.size() + 1; i += 4) {
        if (text[i] != '\\' || text[i + 1] != 'x') {
            break;
        }
        out += static_cast<char>(strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
    }
    return out;
}

// The starting tree counts as fully on disk: live and durable contents are equal, and mInitial is
// the base on which crashStates lays the operations. The umask has to be given because the trace
// shows the modes a program asked for, not those the kernel stored.
CrashModel::CrashModel(const Tree& before, const std::string& hostRoot, mode_t umaskBits)
    : mRoot(hostRoot), mUmask(umaskBits) {
    for (const auto& item : before) {
        const Entry& e = item.second;
        Node n;
        n.kind = e.kind;
        n.mode = e.mode;
        if (e.kind == 'f') {
            Inode inode;
            inode.data = inode.durable = e.data;
            inode.mode = e.mode;
            // Nodes refer to a file by its index, as mInodes may move when it grows. Inodes are
            // not erased when a name goes, so an open descriptor still finds its file after an
            // unlink.
            n.inode = static_cast<int>(mInodes.size());
            mInodes.push_back(inode);
        } else if (e.kind == 'l') {
            n.target = e.data;
        } else if (e.kind != 'd') {
            continue;
        }
        mInitial[item.first] = n;
    }
    mNames = mInitial;
}

// A node creates or replaces a name and a null one removes it. The order matters for a rename,
// which clears the old name before it sets the new one, so renaming a file to itself keeps it.
void CrashModel::apply(Names* names, const DirOp& op) const {
    for (const auto& a : op.assigns) {
        if (a.second) {
            (*names)[a.first] = *a.second;
        } else {
            names->erase(a.first);
        }
    }
}

// mDurable runs parallel to mOps and must grow with it. The unflushed set is read before the move,
// which may empty it.
void CrashModel::addOp(DirOp op) {
    apply(&mNames, op);
    mDurable.push_back(op.unflushed.empty());
    mOps.push_back(std::move(op));
}

// A null node means removal. Either way the change can be lost until the parent directory is
// flushed.
void CrashModel::setName(const std::string& path, std::unique_ptr<Node> node) {
    DirOp op;
    op.assigns.emplace_back(path, std::move(node));
    op.unflushed.insert(parentOf(path));
    addOp(std::move(op));
}

// An operation becomes durable when the last of its directories is flushed: a rename from /a to /b
// needs both. Once durable it stays so.
void CrashModel::flushDir(const std::string& dir) {
    for (size_t i = 0; i < mOps.size(); ++i) {
        mOps[i].unflushed.erase(dir);
        mDurable[i] = mDurable[i] || mOps[i].unflushed.empty();
    }
}

void CrashModel::writeAt(Inode* inode, long long offset, const std::string& bytes) {
    size_t at = static_cast<size_t>(offset);
    // A write beyond the end fills the gap with zeros: at offset 10 in a file of 4 bytes, bytes 4
    // to 9 become zero. Only the live data changes here; the durable copy waits for a flush.
    if (inode->data.size() < at + bytes.size()) {
        inode->data.resize(at + bytes.size(), '\0');
    }
    inode->data.replace(at, bytes.size(), bytes);
    inode->dirty = true;
}

// Fails only when the path cannot be read from the trace. Success with inCamera false means a path
// outside the modelled tree, which callers let pass. Inside it, the result is the host path
// without the root, and empty for the root itself.
bool CrashModel::cameraPath(int pid, const std::string& dirArg, const std::string& pathArg,
                            std::string* path, bool* inCamera, std::string* why) const {
    std::string host;
    if (!quotedBytes(pathArg, &host) || host.empty()) {
        *why = "cannot read the path " + pathArg;
        return false;
    }
    if (host[0] != '/') {
        std::string base;
        // Relative paths are resolved against the working directory of the process that runs the
        // model, so the traced program must have run in the same one.
        if (dirArg.empty() || dirArg == "AT_FDCWD") {
            char cwd[4096];
            base = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
        } else {
            std::shared_ptr<Description> d;
            auto table = mFds.find(pid);
            if (table != mFds.end() && table->second.count(static_cast<int>(number(dirArg))) != 0) {
                d = table->second.at(static_cast<int>(number(dirArg)));
            }
            // A descriptor whose opening was not seen counts as outside the tree.
            if (d == nullptr || !d->inCamera) {
                *inCamera = false;
                return true;
            }
            *path = d->path + "/" + host;
            *inCamera = true;
            while (path->size() > 1 && path->back() == '/') {
                path->pop_back();
            }
            return true;
        }
        host = base + "/" + host;
    }
    // The names in the model have no slash at the end. With the root "/tmp/cam", "/tmp/cam/etc/"
    // becomes "/etc", while "/tmp/cam2/x" stays outside because the comparison includes the slash
    // after the root.
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    *inCamera = host == mRoot || host.compare(0, mRoot.size() + 1, mRoot + "/") == 0;
    *path = *inCamera ? host.substr(mRoot.size()) : std::string();
    return true;
}

// Applies one successful call. False, with the reason in why, means the model can no longer follow
// the run and replay must stop; true with changed left false means there is nothing new to
// examine.
bool CrashModel::call(int pid, const std::string& name, const std::vector<std::string>& args,
                      long long ret, bool* changed, std::string* why) {
    FdTable& fds = mFds[pid];
    auto fdOf = [&](size_t i) -> std::shared_ptr<Description> {
        if (args.size() <= i) {
            return nullptr;
        }
        auto it = fds.find(static_cast<int>(number(args[i])));
        return it == fds.end() ? nullptr : it->second;
    };
    // The pointer reaches into mInodes and is good only until an inode is added. Directories,
    // unknown descriptors and files outside the camera give null.
    auto fileOf = [&](size_t i) -> Inode* {
        std::shared_ptr<Description> d = fdOf(i);
        return d != nullptr && d->inCamera && d->inode >= 0 ? &mInodes[d->inode] : nullptr;
    };
    auto path = [&](size_t dirIndex, size_t pathIndex, std::string* out, bool* in) {
        std::string dirArg = dirIndex < args.size() ? args[dirIndex] : std::string();
        return pathIndex < args.size() && cameraPath(pid, dirArg, args[pathIndex], out, in, why);
    };
    // The first path of a call: after a directory descriptor for the "...at" calls.
    auto named = [&](bool at, std::string* out, bool* in) {
        // args.size() is deliberately out of range: path then passes an empty directory argument,
        // which cameraPath takes as the working directory.
        return path(at ? 0 : args.size(), at ? 1 : 0, out, in);
    };
    auto inodeNamed = [&](const std::string& camera, bool in) -> Inode* {
        auto it = mNames.find(camera);
        return in && it != mNames.end() && it->second.inode >= 0 ? &mInodes[it->second.inode]
                                                                 : nullptr;
    };
    *changed = false;

    if (name == "open" || name == "openat" || name == "creat") {
        size_t p = name == "openat" ? 1 : 0;
        std::string flags =
            name == "creat" ? "O_CREAT|O_WRONLY|O_TRUNC" : (args.size() > p + 1 ? args[p + 1] : "");
        std::string camera;
        bool in = false;
        if (!named(name == "openat", &camera, &in)) {
            return false;
        }
        // A description is recorded for files outside the camera too, so that later writes and
        // closes on that number are known not to concern the model.
        auto d = std::make_shared<Description>();
        d->path = camera;
        d->inCamera = in;
        d->append = has(flags, "O_APPEND");
        if (in) {
            auto it = mNames.find(camera);
            if (it == mNames.end()) {
                if (!has(flags, "O_CREAT")) {
                    *why = name + " of a file the model does not have: " + camera;
                    return false;
                }
                // The mode is argument 1 for creat, 2 for open and 3 for openat. A request of 0666
                // under a umask of 022 is stored as 0644.
                size_t modeArg = name == "creat" ? 1 : p + 2;
                Inode inode;
                inode.mode =
                    (modeArg < args.size() ? static_cast<mode_t>(number(args[modeArg])) : 0) &
                    ~mUmask & 07777;
                inode.dirty = true;
                std::unique_ptr<Node> n(new Node);
                n->inode = static_cast<int>(mInodes.size());
                n->mode = inode.mode;
                mInodes.push_back(inode);
                setName(camera, std::move(n));
                *changed = true;
                // The earlier lookup found nothing, so it is repeated now that setName has added
                // the name.
                it = mNames.find(camera);
            }
            if (it->second.kind == 'l') {
                *why = name + " through a link: " + camera;
                return false;
            }
            d->isDir = it->second.kind == 'd';
            d->inode = it->second.inode;
            // The durable contents stay, so a crash after the truncation may still bring the old
            // text back. Truncating a file that is already empty is no change.
            if (d->inode >= 0 && has(flags, "O_TRUNC") && !mInodes[d->inode].data.empty()) {
                mInodes[d->inode].data.clear();
                mInodes[d->inode].dirty = true;
                *changed = true;
            }
        }
        fds[static_cast<int>(ret)] = d;
        return true;
    }
    if (name == "close") {
        fds.erase(static_cast<int>(number(args.empty() ? "-1" : args[0])));
        return true;
    }
    // Seven characters are compared, so F_DUPFD_CLOEXEC matches as well. Both numbers then share
    // one description, and a write through either moves the offset of both.
    if (name == "dup" || name == "dup2" || name == "dup3" ||
        (name == "fcntl" && args.size() > 1 && args[1].compare(0, 7, "F_DUPFD") == 0)) {
        if (std::shared_ptr<Description> d = fdOf(0)) {
            fds[static_cast<int>(ret)] = d;
        }
        return true;
    }
    if (name == "fcntl") {
        return true;
    }
    if (name == "clone" || name == "clone3" || name == "fork" || name == "vfork") {
        // The child gets its own table but shares the descriptions: its close leaves the parent's
        // descriptor open, while offsets move for both.
        mFds[static_cast<int>(ret)] = mFds[pid];
        return true;
    }
    if (name == "lseek") {
        if (std::shared_ptr<Description> d = fdOf(0)) {
            // The result of lseek is the new position from the start of the file, so the offset
            // and whence arguments need no decoding.
            d->offset = ret;
        }
        return true;
    }
    if (name == "write" || name == "pwrite64" || name == "writev") {
        std::shared_ptr<Description> d = fdOf(0);
        Inode* inode = fileOf(0);
        if (inode == nullptr) {
            return true;  // a terminal, a pipe, or a file outside the camera
        }
        std::string bytes;
        if (args.size() < 2 || !quotedBytes(args[1], &bytes) ||
            bytes.size() < static_cast<size_t>(ret)) {
            *why = name + " whose data strace did not show whole";
            return false;
        }
        // A short write stores only what the kernel accepted: of 100 bytes with a result of 40,
        // the first 40.
        bytes.resize(static_cast<size_t>(ret));
        // pwrite64 brings its own offset and leaves the descriptor's alone. Otherwise the data
        // goes to the end in append mode or to the current offset, which then moves on: 40 bytes
        // written at 10 leave it at 50.
        long long at = name == "pwrite64"
                           ? number(args.size() > 3 ? args[3] : "0")
                           : (d->append ? static_cast<long long>(inode->data.size()) : d->offset);
        writeAt(inode, at, bytes);
        if (name != "pwrite64") {
            d->offset = at + ret;
        }
        *changed = true;
        return true;
    }
    if (name == "ftruncate" || name == "truncate") {
        Inode* inode = nullptr;
        if (name == "ftruncate") {
            inode = fileOf(0);
        } else {
            std::string camera;
            bool in = false;
            if (!named(false, &camera, &in)) {
                return false;
            }
            inode = inodeNamed(camera, in);
        }
        if (inode != nullptr && args.size() > 1) {
            // Cuts the live data or extends it with zeros. Until a flush, a crash may still give
            // the durable contents at their old length.
            inode->data.resize(static_cast<size_t>(number(args[1])), '\0');
            inode->dirty = true;
            *changed = true;
        }
        return true;
    }
    // Flushing a file saves its contents but not its name. A new file can still vanish after its
    // own fsync, until its directory is flushed too.
    if (name == "fsync" || name == "fdatasync") {
        std::shared_ptr<Description> d = fdOf(0);
        if (d != nullptr && d->inCamera) {
            if (d->isDir) {
                flushDir(d->path);
            } else if (d->inode >= 0) {
                mInodes[d->inode].durable = mInodes[d->inode].data;
                mInodes[d->inode].dirty = false;
            }
            *changed = true;
        }
        return true;
    }
    if (name == "sync" || name == "syncfs") {
        for (Inode& inode : mInodes) {
            inode.durable = inode.data;
            inode.dirty = false;
        }
        for (size_t i = 0; i < mOps.size(); ++i) {
            mOps[i].unflushed.clear();
            mDurable[i] = true;
        }
        *changed = true;
        return true;
    }
    if (name == "fchmod" || name == "chmod" || name == "fchmodat") {
        Inode* inode = nullptr;
        if (name == "fchmod") {
            inode = fileOf(0);
        } else {
            std::string camera;
            bool in = false;
            if (!named(name == "fchmodat", &camera, &in)) {
                return false;
            }
            inode = inodeNamed(camera, in);
        }
        if (inode != nullptr) {
            // Modes have no durable version, so a new mode shows in the crash states that follow
            // at once, without a flush.
            inode->mode = static_cast<mode_t>(number(args[name == "fchmodat" ? 2 : 1])) & 07777;
            *changed = true;
        }
        return true;
    }
    if (name == "rename" || name == "renameat" || name == "renameat2") {
        const bool at = name != "rename";
        std::string from, to;
        bool inFrom = false, inTo = false;
        // The paths are arguments 0 and 1 for rename, and 1 and 3 for the "at" forms, each after
        // its directory descriptor.
        if (!named(at, &from, &inFrom) || !path(at ? 2 : args.size(), at ? 3 : 1, &to, &inTo)) {
            return false;
        }
        if (!inFrom && !inTo) {
            return true;
        }
        auto it = mNames.find(from);
        // A directory would take the names below it along, and a move across the camera's border
        // has one end outside the model, so both stop the replay.
        if (!inFrom || !inTo || it == mNames.end() || it->second.kind == 'd') {
            *why = "a rename the model does not follow: " + from + " to " + to;
            return false;
        }
        // Both halves go into one operation, so a crash keeps or loses the rename as a whole. The
        // set holds one entry when both names share a directory, and a single directory flush is
        // then enough.
        DirOp op;
        op.assigns.emplace_back(from, nullptr);
        op.assigns.emplace_back(to, std::unique_ptr<Node>(new Node(it->second)));
        op.unflushed = {parentOf(from), parentOf(to)};
        addOp(std::move(op));
        // Records the tree as running programs see it after the rename. Removals do the same,
        // while writes and new files do not.
        mPublished.push_back(current());
        *changed = true;
        return true;
    }
    const bool removes = name == "unlink" || name == "unlinkat" || name == "rmdir";
    if (removes || name == "mkdir" || name == "mkdirat") {
        const bool at = name == "unlinkat" || name == "mkdirat";
        std::string camera;
        bool in = false;
        if (!named(at, &camera, &in)) {
            return false;
        }
        if (!in) {
            return true;
        }
        // Left null for the removing calls, which setName takes as an order to erase the name.
        std::unique_ptr<Node> dir;
        if (!removes) {
            dir.reset(new Node);
            dir->kind = 'd';
            dir->mode = static_cast<mode_t>(number(args[at ? 2 : 1])) & ~mUmask & 07777;
        }
        setName(camera, std::move(dir));
        if (removes) {
            mPublished.push_back(current());
        }
        *changed = true;
        return true;
    }
    // link, symlink, copy_file_range, sendfile, pwritev: no write path uses them; a run that
    // does needs the model extended first.
    const bool namesAFile = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a.find('"') != std::string::npos;
    });
    // A quoted argument is a path or data, and the call is refused even if that path lies outside
    // the camera.
    if (namesAFile || fileOf(0) != nullptr) {
        *why = "the model does not follow " + name;
        return false;
    }
    return true;
}

bool CrashModel::replay(const std::string& log, const std::function<void(const Point&)>& point,
                        std::string* why) {
    // The first point covers a crash before any call. Later ones follow each call that changed the
    // model, and those already reported stand even if replay then fails.
    point(Point{"", crashStates()});
    std::map<int, std::string> unfinished;
    for (const std::string& line : lines(log)) {
        size_t start = line.find(' ');
        if (start == std::string::npos) {
            continue;
        }
        int pid = atoi(line.c_str());
        size_t first = line.find_first_not_of(' ', start);
        std::string rest = first == std::string::npos ? std::string() : line.substr(first);
        const std::string cut = " <unfinished ...>";
        // strace splits a call when another process gets in between. The halves are joined by
        // process id: "fsync(3" and ") = 0" become "fsync(3) = 0", applied where the call resumed.
        if (rest.size() > cut.size() &&
            rest.compare(rest.size() - cut.size(), cut.size(), cut) == 0) {
            unfinished[pid] = rest.substr(0, rest.size() - cut.size());
            continue;
        }
        if (rest.compare(0, 4, "<...") == 0) {
            size_t resumed = rest.find("resumed>");
            if (resumed == std::string::npos || unfinished.count(pid) == 0) {
                continue;
            }
            rest = unfinished[pid] + rest.substr(resumed + 8);
            unfinished.erase(pid);
        }
        // These lines report exits and signals, not calls.
        if (rest.compare(0, 3, "+++") == 0 || rest.compare(0, 3, "---") == 0) {
            continue;
        }
        // "name(args)", padding, "= result": strings are hex, so " = " is the result's.
        size_t open = rest.find('(');
        size_t equals = rest.rfind(" = ");
        // Searching backwards from the result finds the bracket that closes the arguments, past
        // those inside them and before one in a note after the result.
        size_t close = equals == std::string::npos ? equals : rest.rfind(')', equals);
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        long long ret = number(rest.substr(equals + 3));
        if (ret < 0) {
            continue;  // a failed call changed nothing
        }
        std::string name = rest.substr(0, open);
        std::vector<std::string> args = splitArgs(rest.substr(open + 1, close - open - 1));
        bool changed = false;
        if (!call(pid, name, args, ret, &changed, why)) {
            return false;
        }
        if (changed) {
            point(Point{name, crashStates()});
        }
    }
    return true;
}

// data maps an inode's index to the contents chosen for it; files not listed get their live
// contents. The single pass relies on a directory coming before its entries, and the empty name
// stands for the root, which is present from the start.
Tree CrashModel::materialise(const Names& names,
                             const std::map<int, const std::string*>& data) const {
    Tree tree;
    std::set<std::string> dirs = {""};
    for (const auto& item : names) {
        const std::string& path = item.first;
        const Node& n = item.second;
        if (dirs.count(parentOf(path)) == 0) {
            continue;  // its directory was lost
        }
        Entry e;
        e.kind = n.kind;
        e.mode = n.mode;
        if (n.kind == 'd') {
            dirs.insert(path);
        } else if (n.kind == 'l') {
            e.data = n.target;
            e.mode = 0;
        } else {
            auto it = data.find(n.inode);
            e.data = it != data.end() ? *it->second : mInodes[n.inode].data;
            e.mode = mInodes[n.inode].mode;
        }
        tree[path] = e;
    }
    return tree;
}

Tree CrashModel::current() const {
    // With no contents chosen, the live ones show.
    return materialise(mNames, {});
}

std::vector<Tree> CrashModel::crashStates() const {
    std::vector<size_t> pending;
    for (size_t i = 0; i < mOps.size(); ++i) {
        if (!mDurable[i]) {
            pending.push_back(i);
        }
    }
    std::vector<Tree> states;
    if (pending.size() > kMostPendingOps) {
        return states;  // the caller sees a point without states and says so
    }
    // Each bit of the mask stands for one pending operation. With operations 2 and 5 pending, mask
    // 1 keeps 2 and loses 5, and four masks cover all cases. The kept ones are applied in their
    // original order, so a later change can survive an earlier one that was lost.
    for (size_t mask = 0; mask < (size_t(1) << pending.size()); ++mask) {
        Names names = mInitial;
        for (size_t i = 0, k = 0; i < mOps.size(); ++i) {
            bool kept = mDurable[i];
            if (!kept && k < pending.size() && pending[k] == i) {
                kept = (mask >> k) & 1;
                ++k;
            }
            if (kept) {
                apply(&names, mOps[i]);
            }
        }
        // The contents each file whose data was not flushed may come back with.
        std::vector<std::pair<int, std::vector<std::string>>> choices;
        // One inode can stand under two names: if a rename from a to b is lost and the next from b
        // to c is kept, both a and c remain. It must get one choice, so that both show the same
        // contents.
        std::set<int> seen;
        for (const auto& item : names) {
            int id = item.second.inode;
            if (item.second.kind != 'f' || !mInodes[id].dirty || !seen.insert(id).second) {
                continue;
            }
            const Inode& inode = mInodes[id];
            std::vector<std::string> options = {inode.durable, inode.data};
            for (size_t cut = kBlock; cut < inode.data.size(); cut += kBlock) {
                options.push_back(inode.data.substr(0, cut));
            }
            // Equal options would only repeat trees. A new file that is still empty has the same
            // durable and live contents and so counts once.
            std::sort(options.begin(), options.end());
            options.erase(std::unique(options.begin(), options.end()), options.end());
            choices.emplace_back(id, options);
        }
        // pick counts like an odometer through the options of each file: two files with 2 and 3
        // options give 6 trees. Without unflushed files the loop runs once.
        std::vector<size_t> pick(choices.size(), 0);
        while (true) {
            std::map<int, const std::string*> data;
            for (size_t c = 0; c < choices.size(); ++c) {
                data[choices[c].first] = &choices[c].second[pick[c]];
            }
            states.push_back(materialise(names, data));
            if (states.size() > kMostStatesPerPoint) {
                // Too many trees empties the whole point, the same sign as too many pending
                // operations, so a partial list is not mistaken for a full one.
                return std::vector<Tree>();
            }
            size_t c = 0;
            // A counter that reaches its end goes back to 0 and carries to the next. A carry past
            // the last one means each combination has been used.
            while (c < choices.size() && ++pick[c] == choices[c].second.size()) {
                pick[c++] = 0;
            }
            if (c == choices.size()) {
                break;
            }
        }
    }
    return states;
}

}  // namespace ruxarel
