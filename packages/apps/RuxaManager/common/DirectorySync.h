// Flushing a directory, so that a file created, renamed or removed in it stays so after a
// power cut: the file's own flush does not cover its directory entry.
#ifndef TOLVEK_DIRECTORY_SYNC_H
#define TOLVEK_DIRECTORY_SYNC_H

namespace tolvek {

// localDir: a directory on this machine (a LocalPath). False when it cannot be opened or flushed.
bool syncDirectory(const char* localDir);
// The same for the directory that holds localPath (a file's LocalPath).
bool syncDirectoryOf(const char* localPath);

}  // namespace tolvek

#endif
