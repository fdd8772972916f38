// What a camera's disk may hold after a power cut during one traced run.
//
// The run is recorded with strace (file and descriptor calls, with the bytes written) and
// replayed on a model of the file system. At each call that changes the disk or flushes it, the
// states the disk could be in after a power cut are built under a conservative model:
// - data written to a file but not yet flushed by fsync/fdatasync (or sync) may be lost, in
//   whole or past any 4 KiB boundary;
// - a creation, rename, unlink or mkdir in a directory that was not flushed afterwards (fsync of
//   the directory, or sync) may be lost, each on its own, whatever happened to the others;
// - nothing flushed is lost.
// Permission bits are not modelled as losable: a file keeps the bits it has at that point.
// Writes through a mapping are not seen: the parameter area under /dev is memory, mapped, and
// no judge of what lasts.
#ifndef RUXA_RELIABILITY_CRASH_STATES_H
#define RUXA_RELIABILITY_CRASH_STATES_H

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ReliabilityKit.h"

namespace ruxarel {

// The -e options that make strace record what the model needs.
std::vector<std::string> crashTraceOptions();

class CrashModel {
  public:
    // before: the camera tree when the run starts, all of it on disk. hostRoot: the directory
    // the run's camera lives in (the trace names host paths). umaskBits: the run's umask.
    CrashModel(const Tree& before, const std::string& hostRoot, mode_t umaskBits);

    // One point of the run where the power may go, and the states the disk may then hold.
    struct Point {
        std::string call;          // the call just made ("" for the start of the run)
        std::vector<Tree> states;  // every combination of losses, duplicates included
    };

    // Replays a strace log (made with crashTraceOptions()), calling `point` after every call
    // that changes or flushes the disk, and once at the start. False, with the reason, on a
    // call the model cannot follow.
    bool replay(const std::string& log, const std::function<void(const Point&)>& point,
                std::string* why);

    // The tree the run leaves, as the model sees it (for checking the model against the run).
    Tree current() const;
    // The trees a reader could see while the run went on: after each rename or unlink.
    const std::vector<Tree>& published() const { return mPublished; }

  private:
    struct Node {
        char kind = 'f';  // 'f' file, 'd' directory, 'l' link
        int inode = -1;
        mode_t mode = 0;
        std::string target;
    };
    using Names = std::map<std::string, Node>;
    struct Inode {
        std::string data;     // as the run sees it
        std::string durable;  // as it was at its last flush
        mode_t mode = 0;
        bool dirty = false;
    };
    // A change of directory entries: each name set to a node or removed, all at once.
    struct DirOp {
        std::vector<std::pair<std::string, std::unique_ptr<Node>>> assigns;
        std::set<std::string> unflushed;  // directories that must be flushed for it to last
    };
    struct Description {
        std::string path;  // camera path, "" outside the camera
        bool inCamera = false;
        bool isDir = false;
        int inode = -1;
        long long offset = 0;
        bool append = false;
    };
    using FdTable = std::map<int, std::shared_ptr<Description>>;

    bool call(int pid, const std::string& name, const std::vector<std::string>& args, long long ret,
              bool* changed, std::string* why);
    bool cameraPath(int pid, const std::string& dirArg, const std::string& pathArg,
                    std::string* path, bool* inCamera, std::string* why) const;
    void apply(Names* names, const DirOp& op) const;
    void addOp(DirOp op);
    // One name set to a node, or removed (null), in its own directory.
    void setName(const std::string& path, std::unique_ptr<Node> node);
    void flushDir(const std::string& dir);
    void writeAt(Inode* inode, long long offset, const std::string& bytes);
    Tree materialise(const Names& names, const std::map<int, const std::string*>& data) const;
    std::vector<Tree> crashStates() const;

    std::string mRoot;
    mode_t mUmask;
    Names mInitial;
    Names mNames;
    std::vector<Inode> mInodes;
    std::vector<DirOp> mOps;
    std::vector<bool> mDurable;
    std::map<int, FdTable> mFds;
    std::vector<Tree> mPublished;
};

// Decodes one string of an strace -xx log ("\x41\x42" without its quotes).
std::string decodeHexString(const std::string& text);

}  // namespace ruxarel

#endif
