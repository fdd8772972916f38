// Reading what a change starts from: the functions' records (the live record while a function
// runs, else its setting file), their mask choices, the files of each kind and the common mask
// value.
#include "RuxaChangeRecords.h"

#include <string.h>

#include <algorithm>

namespace tolvek {

void RuxaChangeRecords::forget() {
    for (RuxaFunctionRecord& record : mRecords) {
        record = RuxaFunctionRecord();
    }
    for (bool& loaded : mMasksLoaded) {
        loaded = false;
    }
    mMaskValLoaded = false;
    mCommonMaskLoaded = false;
}

retval_t RuxaChangeRecords::load(RuxaFunction func) {
    RuxaFunctionRecord& record = mRecords[func];
    if (record.loaded) {
        return RV_OK;
    }
    // Any failed live read means the function does not run: its setting file holds its settings.
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    retval_t liveRead = RV_OK;
    const retval_t read = mApp.getCurrentRecord(func, state, source, &liveRead);
    record.running = source == RuxaRecordSource::Live;
    record.liveRead = liveRead;
    record.unknown = !record.running && liveRead != RV_NOT_INITIALIZED;
    if (record.running) {
        record.live = state;
        record.shown = state;
        if (func == OD) {
            // The viewer flag marks a mode the engine did not report: it is no value of the
            // setting, and the file keeps the mode it names.
            record.shown.od.scalingMode &= ~OD_SCALINGMODE_VIEWER_OPEN;
        }
        // What the engine took at start may differ from the file for the settings it takes only
        // then; the file's values are the ones that count.
        mApp.keepFileOnlyFields(record.shown);
    } else {
        record.live = RuxaState{};
        record.shown = state;
        if (read != RV_OK) {
            return read;
        }
    }
    record.live.func = func;
    record.shown.func = func;
    record.loaded = true;
    return RV_OK;
}

void RuxaChangeRecords::loadSaved(RuxaFunction func) {
    RuxaFunctionRecord& record = mRecords[func];
    if (record.running && !record.savedKnown) {
        record.savedKnown = mApp.getSavedRuxaState(func, record.saved) == RV_OK;
    }
}

retval_t RuxaChangeRecords::loadMasks(RuxaFunction func) {
    if (mMasksLoaded[func]) {
        return RV_OK;
    }
    for (int32_t t = VMSK_MASK; t <= VWND; ++t) {
        const RuxaMaskType type = static_cast<RuxaMaskType>(t);
        if (ruxaChoiceFunction(type) != func) {
            continue;
        }
        String name;
        const retval_t read = mApp.getRuxaMaskChoice(type, name);
        if (read != RV_OK) {
            return read;
        }
        mMasks[ruxaChoiceIndex(type)] = name.c_str();
    }
    mMasksLoaded[func] = true;
    return RV_OK;
}

void RuxaChangeRecords::offerCurrent(RuxaMaskType type) {
    // The current file is offered even where the listing did not reach it.
    const size_t index = ruxaChoiceIndex(type);
    std::vector<std::string>& files = mMaskFiles[index];
    const std::string& current = mMasks[index];
    if (mMaskFilesCut[index] && !current.empty() && current != RUXA_MASK_NONE &&
        std::find(files.begin(), files.end(), current) == files.end() &&
        mApp.isRuxaMaskFileOf(type, current.c_str())) {
        files.push_back(current);
    }
}

retval_t RuxaChangeRecords::listMaskFolder() {
    // One pass over the folder for every kind: each file is read once, whatever the number of
    // kinds shown. OD's mask and detect area are files of one type code and share a list.
    const RuxaMaskType types[] = {VMSK_MASK, VVMF, VDED, VWND, MADA};
    constexpr size_t kLists = sizeof types / sizeof types[0];
    StringArray lists[kLists];
    bool cut = false;
    const retval_t ret = mApp.getRuxaMaskFileLists(types, kLists, lists, &cut);
    if (ret != RV_OK) {
        return ret;
    }
    for (size_t i = 0; i < kLists; ++i) {
        std::vector<std::string>& files =
            types[i] == MADA ? mListedCommon : mListed[ruxaChoiceIndex(types[i])];
        const StringArray& list = lists[i];
        files.clear();
        files.reserve(static_cast<size_t>(list.size()));
        for (int32_t n = 0; n < list.size(); ++n) {
            const char* entry = list.get(n);
            const char* name = entry != nullptr ? entry : "";
            if (strcmp(name, RUXA_MASK_NONE) != 0) {
                files.emplace_back(name);
            }
        }
        // Directory order differs between cameras: sorted, the allowed values read the same.
        std::sort(files.begin(), files.end());
    }
    mListed[ruxaChoiceIndex(VMSK_DETECT)] = mListed[ruxaChoiceIndex(VMSK_MASK)];
    mListedCut = cut;
    mFolderListed = true;
    return RV_OK;
}

retval_t RuxaChangeRecords::loadMaskFiles(RuxaMaskType type) {
    const size_t index = ruxaChoiceIndex(type);
    if (mMaskFilesLoaded[index]) {
        return RV_OK;
    }
    if (!mFolderListed) {
        const retval_t ret = listMaskFolder();
        if (ret != RV_OK) {
            return ret;
        }
    }
    mMaskFiles[index] = std::move(mListed[index]);
    mMaskFilesCut[index] = mListedCut;
    offerCurrent(type);
    mMaskFilesLoaded[index] = true;
    return RV_OK;
}

retval_t RuxaChangeRecords::loadMaskVal() {
    if (mMaskValLoaded) {
        return RV_OK;
    }
    uint32_t value = 0;
    const retval_t ret = mApp.getODFDCommonMaskVal(value, mMaskValHeld);
    if (ret != RV_OK) {
        return ret;
    }
    mMaskVal = value;
    mMaskValLoaded = true;
    return RV_OK;
}

retval_t RuxaChangeRecords::loadCommonMask() {
    if (mCommonMaskLoaded) {
        return RV_OK;
    }
    String name;
    const retval_t ret = mApp.getRuxaMaskChoice(MADA, name);
    if (ret != RV_OK) {
        return ret;
    }
    mCommonMask = name.c_str();
    mCommonMaskLoaded = true;
    return RV_OK;
}

retval_t RuxaChangeRecords::loadCommonMaskFiles() {
    if (mCommonFilesLoaded) {
        return RV_OK;
    }
    if (!mFolderListed) {
        const retval_t ret = listMaskFolder();
        if (ret != RV_OK) {
            return ret;
        }
    }
    mCommonFiles = std::move(mListedCommon);
    mCommonFilesCut = mListedCut;
    // The chosen file is offered even where the listing did not reach it.
    if (mCommonFilesCut && mCommonMaskLoaded && mCommonMask != RUXA_MASK_NONE &&
        std::find(mCommonFiles.begin(), mCommonFiles.end(), mCommonMask) == mCommonFiles.end() &&
        mApp.isRuxaMaskFileOf(MADA, mCommonMask.c_str())) {
        mCommonFiles.push_back(mCommonMask);
    }
    mCommonFilesLoaded = true;
    return RV_OK;
}

}  // namespace tolvek
