// Mask files: listing by kind, the chosen file of each kind, loading into the running engine,
// deletion and upload, and the common OD/FD mask with its mask value.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraPath.h"
#include "FileReplacer.h"
#include "RegularFile.h"
#include "RuxaApp.h"
#include "RuxaMaskData.h"
#include "RuxaResources.h"
#include "RuxaSignalHold.h"
#include "utils/File.h"

namespace tolvek {

namespace {

bool validType(RuxaMaskType type) {
    return type >= MADA && type <= VWND;
}

// True when the file starts with the kind's four-letter code (case matters).
bool hasTypeCode(RuxaMaskType type, int dirFd, const char* path) {
    UniqueFd fd(openRegularAt(dirFd, path));
    return fd.get() >= 0 && maskFileHasTypeCode(fd.get(), type);
}

// A name handed in by a caller must stay inside the mask folder.
bool isPlainFileName(const char* name, size_t length) {
    if (length == 0 || memchr(name, '\0', length) != nullptr || memchr(name, '/', length)) {
        return false;
    }
    return strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// The kinds of OD and FD in the order of their areas in MaskDataBuffers.
constexpr RuxaMaskType kOdKinds[] = {VMSK_MASK, VMSK_DETECT, VVMF};
constexpr RuxaMaskType kFdKinds[] = {VDED, VWND};

// A kind's area in MaskDataBuffers: its place among its function's kinds.
size_t maskSlot(RuxaMaskType type) {
    return type <= VVMF ? static_cast<size_t>(type - kOdKinds[0])
                        : static_cast<size_t>(type - kFdKinds[0]);
}

// Puts a data area into the kind's address and size fields of a live record.
void putMaskData(RuxaState& state, RuxaMaskType type, uint8_t* data, uint32_t size) {
    switch (type) {
        case VMSK_MASK:
            state.od.maskAddr = data;
            state.od.maskSize = size;
            break;
        case VMSK_DETECT:
            state.od.detAddr = data;
            state.od.detSize = size;
            break;
        case VVMF:
            state.od.vmfAddr = data;
            state.od.vmfSize = size;
            break;
        case VDED:
            state.fd.deadBandAddr = data;
            state.fd.deadBandSize = size;
            break;
        default:  // VWND
            state.fd.windAddr = data;
            state.fd.windSize = size;
            break;
    }
}

// Reads the data area of a mask file of a kind (a camera path) into buffer; RV_INVALID_VALUE when
// the file cannot be opened or read, is of another kind, or its header or area is bad.
retval_t loadMaskArea(RuxaMaskType type, const char* cameraPath,
                      uint8_t (&buffer)[MAX_MASKDATA_BUFF_LEN], uint32_t* areaSize) {
    LocalPath local(cameraPath);
    UniqueFd fd(local.c_str() ? openRegular(local.c_str()) : -1);
    if (fd.get() < 0 || !maskFileHasTypeCode(fd.get(), type) ||
        readMaskFileData(fd.get(), buffer, areaSize) != RV_OK) {
        return RV_INVALID_VALUE;
    }
    return RV_OK;
}

bool hasMaskExtension(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot, RUXA_MASK_EXT_NAME) == 0;
}

}  // namespace

bool RuxaApp::checkMaskType(RuxaMaskType type, const char* fullPathName) {
    if (!validType(type) || fullPathName == nullptr) {
        return false;
    }
    LocalPath local(fullPathName);
    return local.c_str() != nullptr && hasTypeCode(type, AT_FDCWD, local.c_str());
}

bool RuxaApp::isRuxaMaskFileOf(RuxaMaskType type, const char* name) {
    if (!validType(type) || name == nullptr || !isPlainFileName(name, strlen(name)) ||
        !hasMaskExtension(name) || !ruxaMaskNameValid(name)) {
        return false;
    }
    // As the listing, which takes regular files only: a link planted in the folder is none.
    String path(RUXA_MASK_FOLDER);
    path.append(name);
    LocalPath local(path.c_str());
    UniqueFd fd(local.c_str() != nullptr ? openRegular(local.c_str(), O_NOFOLLOW) : -1);
    return fd.get() >= 0 && maskFileHasTypeCode(fd.get(), type);
}

retval_t RuxaApp::getRuxaMaskFileList(RuxaMaskType type, StringArray& fileList, bool* cut) {
    return getRuxaMaskFileLists(&type, 1, &fileList, cut);
}

retval_t RuxaApp::getRuxaMaskFileLists(const RuxaMaskType* types, size_t count, StringArray* lists,
                                       bool* cut) {
    if (cut != nullptr) {
        *cut = false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!validType(types[i])) {
            return RV_INVALID_PARAM;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        while (lists[i].size() > 0) {
            lists[i].remove(0);
        }
    }
    LocalPath folder(RUXA_MASK_FOLDER);
    DirHolder dir(folder.c_str() ? opendir(folder.c_str()) : nullptr);
    if (dir.get() == nullptr) {
        return RV_UNKNOWN;
    }
    const int dirFd = dirfd(dir.get());
    // Every entry read counts, taken or not, so that a crowded folder costs a bounded time.
    for (int32_t examined = 0; examined < MAX_MASK_FILES; ++examined) {
        errno = 0;
        const struct dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            return errno != 0 ? RV_IO_ERROR : RV_OK;
        }
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        if (!hasMaskExtension(entry->d_name) || !ruxaMaskNameValid(entry->d_name)) {
            continue;
        }
        // The code is read once, whatever the number of kinds asked for.
        char code[MAX_FOURCC_LEN] = {};
        {
            UniqueFd fd(openRegularAt(dirFd, entry->d_name));
            if (fd.get() < 0 || !readMaskTypeCode(fd.get(), code)) {
                continue;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            if (maskTypeCodeIs(code, types[i]) && lists[i].push(entry->d_name) != 0) {
                return RV_OUT_OF_MEMORY;
            }
        }
    }
    if (cut != nullptr) {
        *cut = readdir(dir.get()) != nullptr;  // entries left unexamined
    }
    return RV_OK;
}

retval_t RuxaApp::getCurRuxaMaskFile(RuxaMaskType type, String& file) {
    CStringHolder value(StrCreate(""));
    if (value.get() == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    if (!validType(type)) {
        return RV_INVALID_PARAM;
    }
    Preference* const pref = type == MADA ? mPref : type <= VVMF ? mPrefOD : mPrefFD;
    const char* const key = type == MADA ? RUXA_MASKFILE_KEY : ruxaMaskChoiceKey(type);
    if (pref == nullptr) {
        return RV_UNKNOWN;
    }
    retval_t ret = Preference_GetString(pref, key, value.get());
    if (ret != RV_OK) {
        return ret;
    }
    file = File::getPathLeaf(String(value.get()));
    return file.length() == 0 ? RV_INVALID_VALUE : RV_OK;
}

retval_t RuxaApp::checkRuxaMaskFileFree(const char* name) {
    if (name == nullptr) {
        return RV_INVALID_PARAM;
    }
    // A file may be listed under several kinds (an OD mask file is both an OD mask and an OD
    // detect area): it is in use when it is the current file of any of them.
    bool listed = false;
    StringArray list;
    for (int32_t t = MADA; t <= VWND; ++t) {
        const RuxaMaskType type = static_cast<RuxaMaskType>(t);
        getRuxaMaskFileList(type, list);
        if (list.find(name) < 0 && !isRuxaMaskFileOf(type, name)) {
            continue;
        }
        listed = true;
        String current;
        const retval_t read = getCurRuxaMaskFile(type, current);
        // Only a missing key or an empty value means "no current file". A setting file that
        // cannot be read could name this very file: refuse rather than guess.
        if (read != RV_OK && read != RV_NOT_FOUND && read != RV_INVALID_VALUE) {
            return read;
        }
        if (current == name) {
            return RV_INVALID_OBJECT;
        }
    }
    return listed ? RV_OK : RV_NOT_FOUND;
}

retval_t RuxaApp::setRuxaMaskFile(RuxaMaskType type, const String& filePath) {
    CStringHolder path(filePath.createCString());
    if (path.get() == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    if (!checkMaskType(type, filePath.c_str())) {
        return RV_INVALID_VALUE;
    }

    // Recorded and loaded, or recorded alone: a signal that ends the run waits for the load.
    const RuxaSignalHold hold;
    // The choice is recorded first: it stands even when the engine cannot take the data now.
    Preference* pref = nullptr;
    RuxaFunction func = OD;
    bool stored = false;
    switch (type) {
        case VMSK_MASK:
        case VMSK_DETECT:
        case VVMF:
            pref = mPrefOD;
            func = OD;
            stored = pref != nullptr &&
                     Preference_SetString(pref, ruxaMaskChoiceKey(type), path.get()) == RV_OK;
            break;
        case VDED:
        case VWND:
            pref = mPrefFD;
            func = FD;
            stored = pref != nullptr &&
                     (type == VWND || Preference_SetInt(pref, "deadBandOn", FD_DEADBAND_ON) == 0) &&
                     Preference_SetString(pref, ruxaMaskChoiceKey(type), path.get()) == RV_OK;
            break;
        default:
            // The common mask has its own operation (setODFDCommonMask).
            return RV_INVALID_PARAM;
    }
    if (!stored || Preference_Commit(pref) != RV_OK) {
        return RV_UNKNOWN;
    }

    if (getRuxaHandle(func) == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    // Any failed read means the function does not run: the choice is recorded, and its file is
    // loaded when the function starts.
    RuxaState state{};
    if (readLiveRecord(func, state) != RV_OK) {
        return RV_OK;
    }

    uint8_t buffer[MAX_MASKDATA_BUFF_LEN];
    uint32_t areaSize = 0;
    if (loadMaskArea(type, filePath.c_str(), buffer, &areaSize) != RV_OK) {
        return RV_INVALID_VALUE;
    }
    // The engine copies the data during the call; the buffer dies with this frame.
    putMaskData(state, type, buffer + kMaskHeaderLen, areaSize);
    return applyLiveRecord(state);
}

retval_t RuxaApp::attachChosenMaskData(RuxaState& state, MaskDataBuffers& buffers) {
    const RuxaMaskType* kinds = state.func == OD ? kOdKinds : kFdKinds;
    const size_t count = state.func == OD ? 3 : state.func == FD ? 2 : 0;
    Preference* const pref = state.func == OD ? mPrefOD : mPrefFD;
    for (size_t i = 0; i < count; ++i) {
        CStringHolder path(StrCreate(""));
        if (path.get() == nullptr) {
            return RV_OUT_OF_MEMORY;
        }
        if (pref == nullptr) {
            return RV_UNKNOWN;
        }
        const retval_t read = Preference_GetString(pref, ruxaMaskChoiceKey(kinds[i]), path.get());
        if (read == RV_NOT_FOUND) {
            continue;  // no file chosen for this kind: the engine has no data for it either
        }
        if (read != RV_OK) {
            return read;
        }
        const String chosen(path.get());
        if (chosen.length() == 0) {
            continue;
        }
        uint32_t areaSize = 0;
        uint8_t(&area)[MAX_MASKDATA_BUFF_LEN] = buffers.area[maskSlot(kinds[i])];
        if (loadMaskArea(kinds[i], chosen.c_str(), area, &areaSize) != RV_OK) {
            return RV_INVALID_VALUE;
        }
        putMaskData(state, kinds[i], area + kMaskHeaderLen, areaSize);
    }
    return RV_OK;
}

retval_t RuxaApp::stageRuxaMaskChoice(RuxaMaskType type, const String& name) {
    Preference* const pref = type >= VMSK_MASK && type <= VVMF ? mPrefOD
                             : type == VDED || type == VWND    ? mPrefFD
                                                               : nullptr;
    if (ruxaMaskChoiceKey(type) == nullptr || pref == nullptr) {
        return RV_INVALID_PARAM;
    }
    CStringHolder path(ruxaMaskChoicePath(type, name).createCString());
    if (path.get() == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    // A dead-band file is chosen with the dead band on, as setRuxaMaskFile records it.
    if (type == VDED) {
        const retval_t ret = Preference_SetInt(pref, "deadBandOn", FD_DEADBAND_ON);
        if (ret != RV_OK) {
            return ret;
        }
    }
    return Preference_SetString(pref, ruxaMaskChoiceKey(type), path.get());
}

retval_t RuxaApp::attachRuxaMaskChoice(RuxaState& state, RuxaMaskType type, const String& name,
                                       MaskDataBuffers& buffers) {
    if (ruxaMaskChoiceKey(type) == nullptr) {
        return RV_INVALID_PARAM;
    }
    const size_t slot = maskSlot(type);
    uint32_t areaSize = 0;
    if (loadMaskArea(type, ruxaMaskChoicePath(type, name).c_str(), buffers.area[slot], &areaSize) !=
        RV_OK) {
        return RV_INVALID_VALUE;
    }
    putMaskData(state, type, buffers.area[slot] + kMaskHeaderLen, areaSize);
    return RV_OK;
}

retval_t RuxaApp::clearRuxaMaskFile(RuxaMaskType type) {
    if (type != VDED || mPrefFD == nullptr) {
        return RV_UNKNOWN;
    }
    if (Preference_SetInt(mPrefFD, "deadBandOn", FD_DEADBAND_OFF) != RV_OK ||
        Preference_Commit(mPrefFD) != RV_OK) {
        return RV_UNKNOWN;
    }
    return RV_OK;
}

retval_t RuxaApp::deleteRuxaMaskFile(const String& name) {
    if (!isPlainFileName(name.c_str(), name.length())) {
        return RV_INVALID_PARAM;
    }
    String path(RUXA_MASK_FOLDER);
    path.append(name);
    LocalPath local(path.c_str());
    if (local.c_str() == nullptr || unlink(local.c_str()) != 0) {
        return RV_NOT_FOUND;
    }
    // Reported done only once the removal would survive a power cut.
    LocalPath folder(RUXA_MASK_FOLDER);
    if (folder.c_str() == nullptr || !syncDirectory(folder.c_str())) {
        return RV_IO_ERROR;
    }
    return RV_OK;
}

retval_t RuxaApp::saveRuxaMaskFile(const std::string& name, const void* buf, uint32_t size) {
    if (!isPlainFileName(name.c_str(), name.size())) {
        return RV_INVALID_PARAM;
    }
    if (size > static_cast<uint32_t>(INT32_MAX)) {
        return RV_IO_ERROR;
    }
    std::string path(RUXA_MASK_FOLDER);
    path += name;
    return saveFile(path.c_str(), RUXA_MASK_FOLDER, static_cast<const char*>(buf),
                    static_cast<int32_t>(size));
}

retval_t RuxaApp::setODFDCommonMask(const String& filePath) {
    if (mPref == nullptr) {
        return RV_UNKNOWN;
    }
    int32_t stored = 0;
    uint32_t maskValue = static_cast<uint32_t>(DEF_ODFD_MASKVAL);
    if (Preference_GetInt(mPref, RUXA_MASKVAL_KEY, &stored) == RV_OK &&
        static_cast<uint32_t>(stored) <= 255) {
        maskValue = static_cast<uint32_t>(stored);
    } else {
        retval_t ret = Preference_SetInt(mPref, RUXA_MASKVAL_KEY, DEF_ODFD_MASKVAL);
        if (ret != RV_OK) {
            return ret;
        }
    }
    retval_t ret = Ruxa_SetODFDCommonMask(maskValue, filePath.c_str());
    if (ret != RV_OK) {
        return ret;
    }
    CStringHolder path(filePath.createCString());
    if (path.get() == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    return Preference_SetString(mPref, RUXA_MASKFILE_KEY, path.get());
}

retval_t RuxaApp::getODFDCommonMaskVal(uint32_t& maskValue, RuxaMaskValHeld& held) {
    if (mPref == nullptr) {
        return RV_UNKNOWN;
    }
    int32_t stored = 0;
    // As setODFDCommonMask reads it: whatever cannot be read, or is out of range, is the
    // default, which that call then writes.
    const retval_t r = Preference_GetInt(mPref, RUXA_MASKVAL_KEY, &stored);
    held = r == RV_NOT_FOUND                                    ? RuxaMaskValHeld::Absent
           : r == RV_OK && static_cast<uint32_t>(stored) <= 255 ? RuxaMaskValHeld::Recorded
                                                                : RuxaMaskValHeld::Unreadable;
    maskValue = held == RuxaMaskValHeld::Recorded ? static_cast<uint32_t>(stored)
                                                  : static_cast<uint32_t>(DEF_ODFD_MASKVAL);
    return RV_OK;
}

retval_t RuxaApp::setODFDCommonMaskVal(uint32_t maskValue, String& retInfo) {
    if (maskValue > 255) {
        retInfo.append(" error, invalid mask value.");
        return RV_INVALID_PARAM;
    }
    retval_t ret = mPref == nullptr ? RV_UNKNOWN
                                    : Preference_SetInt(mPref, RUXA_MASKVAL_KEY,
                                                        static_cast<int32_t>(maskValue));
    if (ret != RV_OK) {
        retInfo.append(" error, preference set int fail.");
    }
    return ret;
}

retval_t RuxaApp::clearODFDCommonMask() {
    CStringHolder empty(StrCreate(""));
    if (empty.get() == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    retval_t ret =
        mPref == nullptr ? RV_UNKNOWN : Preference_SetString(mPref, RUXA_MASKFILE_KEY, empty.get());
    if (ret != RV_OK) {
        return ret;  // the engine keeps its mask while the store still names it
    }
    return Ruxa_ClearODFDCommonMask();
}

}  // namespace tolvek
