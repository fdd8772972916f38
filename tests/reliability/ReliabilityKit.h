// Tools of the reliability tests: camera trees copied, snapshotted and compared, programs found
// on the PATH, processes started in the background, locks probed.
#ifndef RUXA_RELIABILITY_KIT_H
#define RUXA_RELIABILITY_KIT_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "TempRoot.h"

namespace ruxarel {

// One entry of a camera tree: its kind, permission bits and content (a link's target).
struct Entry {
    char kind = 'f';  // 'f' file, 'd' directory, 'l' symbolic link, 'o' anything else
    mode_t mode = 0;
    std::string data;
    bool operator==(const Entry& other) const {
        return kind == other.kind && mode == other.mode && data == other.data;
    }
    bool operator!=(const Entry& other) const { return !(*this == other); }
};

// Every entry under a root, keyed by its camera path ("/usr/local/...").
using Tree = std::map<std::string, Entry>;

Tree snapshot(const std::string& root);
// Copies a tree with its permission bits and links; the destination directory exists.
void copyTree(const std::string& from, const std::string& to);
// Writes a tree under a directory that exists.
void writeTree(const Tree& tree, const std::string& to);

// A parameter file carries the minute it was written in its header: a file written by a run and
// by its reference run a minute apart must still compare equal.
Entry withoutParamDate(const Entry& entry);

// What a tree holds after an interrupted run, against the trees that a clean run passes
// through: before it, after each time it published a file (rename, unlink), and after it.
struct TreeVerdict {
    std::vector<std::string> torn;       // a version of a file that no clean run shows
    std::vector<std::string> leftovers;  // in no tree before or after: a temporary file left
    std::vector<std::string> lost;       // in every tree of a clean run, gone now
    bool clean() const { return torn.empty() && leftovers.empty() && lost.empty(); }
    std::string describe() const;
};
// states: the tree before first, the tree after last, the published states between.
TreeVerdict judge(const Tree& now, const std::vector<Tree>& states);

// Camera paths of the directories and files under root that another process cannot lock
// (flock LOCK_NB) right now.
std::vector<std::string> heldLocks(const std::string& root);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

// Full path of a program on the PATH, or "".
std::string findProgram(const std::string& name);
// Full path of a built tool.
std::string tool(const std::string& name);

// A fresh directory under the temporary directory, removed (with what it holds) afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return mPath; }

  private:
    std::string mPath;
};
void removeTree(const std::string& path);

// Prints one line of figures and appends it to the file that RUXA_RELIABILITY_FIGURES names.
void reportFigures(const std::string& line);

// "TOLVEK_ROOT=<root>" for run().
std::string rootEnv(const std::string& root);

// Runs a command on a camera root; argv[0] is a built tool's bare name or a full path.
ruxatest::RunResult runOn(const std::string& root, const std::vector<std::string>& argv);

// Makes the mounts of this process its own: nobody else sees them, and they vanish with it even
// when a test stops half-way. False where that is not allowed.
bool privateMounts();

}  // namespace ruxarel

#endif
