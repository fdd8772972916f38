// Setting files seeded from templates after boot, one made again from its template on request,
// and the replace-by-rename file writer.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraPath.h"
#include "FileReplacer.h"
#include "RegularFile.h"
#include "RuxaApp.h"
#include "RuxaResources.h"

namespace tolvek {

namespace {

class BufferHolder {
  public:
    explicit BufferHolder(size_t size) : mBuf(static_cast<char*>(malloc(size))) {}
    ~BufferHolder() { free(mBuf); }
    BufferHolder(const BufferHolder&) = delete;
    BufferHolder& operator=(const BufferHolder&) = delete;
    char* get() const { return mBuf; }

  private:
    char* mBuf;
};

// Opens a setting template for reading only when it is a regular file: a FIFO or a device
// planted at its name must not block the boot or feed it endless data.
FILE* openTemplate(const char* localPath) {
    const int fd = openRegular(localPath);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "r");
    if (file == nullptr && fd >= 0) {
        close(fd);
    }
    return file;
}

// The value of a key of the global store, or the default when the key cannot be read.
String configuredDir(Preference* pref, const char* key, const char* def, CString* value) {
    if (pref != nullptr && value != nullptr && Preference_GetString(pref, key, value) == 0) {
        return String(value);
    }
    return String(def);
}

}  // namespace

retval_t RuxaApp::saveFile(const char* fullPathName, const char* tempPath, const char* copyBuf,
                           int32_t size) {
    LocalPath localTarget(fullPathName);
    LocalPath localDir(tempPath);
    if (localTarget.c_str() == nullptr || localDir.c_str() == nullptr) {
        return RV_NOT_FOUND;
    }
    // Boot and mask saves run under the settings lock that every writer of these folders holds:
    // a temporary file of this naming is one that a killed run left.
    const std::string prefix = std::string(PREFIX_TEMP) + ".";
    removeLeftovers(localDir.c_str(),
                    [&prefix](const char* name) { return isUniqueNameOf(name, prefix.c_str()); });
    FileReplacer temp;
    if (!temp.createUnique((localDir.c_str() + prefix + "XXXXXX").c_str())) {
        return RV_NOT_FOUND;
    }
    // Nothing reaches the destination unless every byte is on disk first: a failed write,
    // flush or close leaves the old file in place and the temporary one removed.
    if (copyBuf == nullptr || size <= 0 || !temp.write(copyBuf, static_cast<size_t>(size)) ||
        !temp.finish()) {
        return RV_IO_ERROR;
    }
    if (!temp.renameOver(localTarget.c_str())) {
        return RV_UNKNOWN;
    }
    // Best effort: the rename has happened and the caller is told it did.
    syncDirectoryOf(localTarget.c_str());
    return RV_OK;
}

String RuxaApp::getRuxaSettingDir() {
    CStringHolder value(StrCreate(""));
    return configuredDir(mPref, RUXA_SETTING_PATH_KEY, DEFAULT_RUXA_SETTING_PATH, value.get());
}

retval_t RuxaApp::genDefParamFile(String& retInfo) {
    static const RuxaFunction kFunctions[] = {OD, FD, TA, DIS};

    CStringHolder templateValue(StrCreate(""));
    const String templateDir = configuredDir(mPref, RUXA_TEMPLATE_PATH_KEY,
                                             DEFAULT_RUXA_TEMPLATE_PATH, templateValue.get());
    const String settingDir = getRuxaSettingDir();

    for (RuxaFunction func : kFunctions) {
        const String name = getRuxaSettingFile(func);
        String destination(settingDir);
        destination.append(name);

        // A setting file with content holds the user's settings: never overwrite it. Only a file
        // known to be missing or empty is seeded; one that cannot be looked at (an I/O error)
        // may hold settings, so the boot reports it instead.
        LocalPath localDestination(destination.c_str());
        struct stat st;
        if (localDestination.c_str() != nullptr) {
            if (stat(localDestination.c_str(), &st) == 0) {
                if (st.st_size != 0) {
                    continue;
                }
            } else if (errno != ENOENT) {
                retInfo.append(" error, stat fail.");
                return RV_IO_ERROR;
            }
        }
        const retval_t copied = copyTemplate(name, templateDir, settingDir, retInfo);
        if (copied != RV_OK) {
            return copied;
        }
    }
    return RV_OK;
}

retval_t RuxaApp::restoreDefParamFile(RuxaFunction func, String& retInfo) {
    CStringHolder templateValue(StrCreate(""));
    const String templateDir = configuredDir(mPref, RUXA_TEMPLATE_PATH_KEY,
                                             DEFAULT_RUXA_TEMPLATE_PATH, templateValue.get());
    const String settingDir = getRuxaSettingDir();
    return copyTemplate(getRuxaSettingFile(func), templateDir, settingDir, retInfo);
}

retval_t RuxaApp::copyTemplate(const String& name, const String& templateDir,
                               const String& settingDir, String& retInfo) {
    String source(templateDir);
    source.append(name);
    String destination(settingDir);
    destination.append(name);

    LocalPath localSource(source.c_str());
    FileHolder file(localSource.c_str() ? openTemplate(localSource.c_str()) : nullptr);
    if (file.get() == nullptr) {
        retInfo.append(" error, fopen fail.");
        return RV_NOT_FOUND;
    }
    long size = 0;
    if (fseek(file.get(), 0, SEEK_END) == 0) {
        size = ftell(file.get());
    }
    rewind(file.get());
    if (size == 0) {
        retInfo.append(" error, ftell return 0.");
        return RV_UNKNOWN;
    }
    if (size < 0 || size > INT32_MAX) {
        retInfo.append(" error, fread fail.");
        return RV_IO_ERROR;
    }
    BufferHolder buffer(static_cast<size_t>(size));
    if (buffer.get() == nullptr) {
        retInfo.append(" error, buffer is NULL.");
        return RV_OUT_OF_MEMORY;
    }
    if (fread(buffer.get(), 1, static_cast<size_t>(size), file.get()) !=
        static_cast<size_t>(size)) {
        retInfo.append(" error, fread fail.");
        return RV_IO_ERROR;
    }
    file.close();
    retval_t saved =
        saveFile(destination.c_str(), settingDir.c_str(), buffer.get(), static_cast<int32_t>(size));
    if (saved != RV_OK) {
        retInfo.append(" error, save file fail.");
        return saved;
    }
    return RV_OK;
}

}  // namespace tolvek
