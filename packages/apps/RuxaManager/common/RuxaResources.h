// Owners of the resources the service acquires, so that no path of an operation can forget to
// release a C string object, a file, a descriptor or a directory.
#ifndef TOLVEK_RUXA_RESOURCES_H
#define TOLVEK_RUXA_RESOURCES_H

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include "CString.h"
#include "UniqueFd.h"

namespace tolvek {

class CStringHolder {
  public:
    explicit CStringHolder(CString* str) : mStr(str) {}
    ~CStringHolder() { StrFree(mStr); }
    CStringHolder(const CStringHolder&) = delete;
    CStringHolder& operator=(const CStringHolder&) = delete;
    CString* get() const { return mStr; }

  private:
    CString* mStr;
};

class FileHolder {
  public:
    explicit FileHolder(FILE* file) : mFile(file) {}
    ~FileHolder() { close(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    FILE* get() const { return mFile; }
    void close() {
        if (mFile != nullptr) {
            fclose(mFile);
            mFile = nullptr;
        }
    }

  private:
    FILE* mFile;
};

class DirHolder {
  public:
    explicit DirHolder(DIR* dir) : mDir(dir) {}
    ~DirHolder() {
        if (mDir != nullptr) {
            closedir(mDir);
        }
    }
    DirHolder(const DirHolder&) = delete;
    DirHolder& operator=(const DirHolder&) = delete;
    DIR* get() const { return mDir; }

  private:
    DIR* mDir;
};

}  // namespace tolvek

#endif
