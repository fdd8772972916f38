/*
 * Replaces files by writing a temporary one and renaming it over the target, so that the target's
 * name leads to either the old content or the complete new one.
 */
#include "FileUtil.h"

#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>

namespace tolvek {
namespace sim {

bool readWholeFile(const char* localPath, std::string* out) {
    return readRegularFile(localPath, SIZE_MAX, *out, O_NOFOLLOW);
}

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool replaceFile(const char* localPath, const std::string& data, mode_t mode) {
    return replaceFileWith(localPath, mode, [&data](FileReplacer& out) {
        return out.write(data.data(), data.size());
    });
}

bool replaceFileWith(const char* localPath, mode_t mode,
                     const std::function<bool(FileReplacer&)>& write) {
    const std::string target(localPath);
    const std::string dir = dirOf(target);
    FileReplacer temp;
    // The temporary file goes beside the target, "/a/.state.XXXXXX" for "/a/state", because a
    // rename works only within one file system. The chain stops at the first failure, so a failed
    // write or finish never reaches the rename.
    if (!temp.createUnique((dir + "." + target.substr(dir.size()) + ".XXXXXX").c_str()) ||
        fchmod(temp.fd(), mode) != 0 || !write(temp) || !temp.finish() ||
        !temp.renameOver(localPath)) {
        return false;
    }
    // Make the rename itself durable.
    syncDirectory(dir.empty() ? "." : dir.c_str());
    return true;
}

}  // namespace sim
}  // namespace tolvek
