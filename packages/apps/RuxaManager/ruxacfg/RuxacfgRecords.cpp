// Reading the functions' records (the live record while a function runs, else its setting
// file), their mask choices and the common mask value.
#include <errno.h>
#include <string.h>

#include <algorithm>

#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

// The line of a setting file that could not be read, with the system's reason when there is one
// to see; a missing file is one that a boot makes from its template, which the camera may not
// have had yet.
std::string RuxacfgRecords::readFailure(RuxaFunction func, const char* what, retval_t ret) {
    const std::string line = std::string("ruxacfg: cannot read the ") + ruxacfgFunctionName(func) +
                             " setting file" + what;
    const int err = mApp.settingFileFault(func, false);
    return err == ENOENT ? line + ": " + strerror(err) +
                               " (a boot with 'ruxactl -b' makes it from its template)"
                         : line + ruxacfgWhy(err, ret);
}

void RuxacfgRecords::forget() {
    for (RuxacfgRecord& record : mRecords) {
        record = RuxacfgRecord();
    }
    for (bool& loaded : mMasksLoaded) {
        loaded = false;
    }
    mMaskValLoaded = false;
}

bool RuxacfgRecords::load(RuxaFunction func, std::string& error) {
    RuxacfgRecord& record = mRecords[func];
    if (record.loaded) {
        return true;
    }
    // The file holds the settings of a function that is not running, or whose record the engine
    // could not report.
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    const retval_t read = mApp.getCurrentRecord(func, state, source);
    record.running = source == RuxaRecordSource::Live;
    record.unknown = source == RuxaRecordSource::Unknown;
    if (record.running) {
        record.live = state;
        if (func == OD) {
            // The viewer flag marks a mode the engine did not report. Handing it back to the
            // engine would store it there: it gets the mode it was started with instead.
            record.live.od.scalingMode &= ~OD_SCALINGMODE_VIEWER_OPEN;
        }
        record.shown = record.live;
        // What the engine took at start may differ from the file for the settings it takes only
        // then; the file's values are the ones that count.
        mApp.keepFileOnlyFields(record.shown);
    } else {
        record.live = RuxaState{};
        record.shown = state;
        if (read != RV_OK) {
            error = readFailure(func, "", read);
            return false;
        }
    }
    record.shown.func = func;
    record.loaded = true;
    return true;
}

void RuxacfgRecords::loadSaved(RuxaFunction func) {
    RuxacfgRecord& record = mRecords[func];
    if (record.running && !record.savedKnown) {
        record.savedKnown = mApp.getSavedRuxaState(func, record.saved) == RV_OK;
    }
}

bool RuxacfgRecords::loadMasks(RuxaFunction func, std::string& error) {
    if (mMasksLoaded[func]) {
        return true;
    }
    for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
        if (key.func != func) {
            continue;
        }
        String name;
        const retval_t read = mApp.getRuxaMaskChoice(key.type, name);
        if (read != RV_OK) {
            error = readFailure(func, "'s mask choices", read);
            return false;
        }
        mMasks[ruxacfgMaskIndex(key)] = name.c_str();
    }
    mMasksLoaded[func] = true;
    return true;
}

void RuxacfgRecords::offerCurrent(const RuxacfgMaskKey& key) {
    // The current file is offered even where the listing did not reach it.
    const size_t index = ruxacfgMaskIndex(key);
    std::vector<std::string>& files = mMaskFiles[index];
    const std::string& current = mMasks[index];
    if (mMaskFilesCut[index] && !current.empty() && current != RUXA_MASK_NONE &&
        std::find(files.begin(), files.end(), current) == files.end() &&
        mApp.isRuxaMaskFileOf(key.type, current.c_str())) {
        files.push_back(current);
    }
}

bool RuxacfgRecords::listMaskFolder(const RuxacfgMaskKey& key, std::string& error) {
    // One pass over the folder for every key: each file is read once, whatever the number of
    // kinds shown. OD's mask and detect area are files of one kind and share a list.
    RuxaMaskType types[kRuxacfgMaskKeyCount];
    size_t listOf[kRuxacfgMaskKeyCount];   // by key: its place in types
    size_t firstOf[kRuxacfgMaskKeyCount];  // by key: the first key of its kind
    size_t count = 0;
    for (size_t k = 0; k < kRuxacfgMaskKeyCount; ++k) {
        const RuxacfgMaskKey* twin = ruxacfgOtherOdArea(kRuxacfgMaskKeys[k]);
        firstOf[k] = twin != nullptr && ruxacfgMaskIndex(*twin) < k ? ruxacfgMaskIndex(*twin) : k;
        if (firstOf[k] != k) {
            listOf[k] = listOf[firstOf[k]];
            continue;
        }
        listOf[k] = count;
        types[count++] = kRuxacfgMaskKeys[k].type;
    }
    StringArray lists[kRuxacfgMaskKeyCount];
    bool cut = false;
    if (mApp.getRuxaMaskFileLists(types, count, lists, &cut) != RV_OK) {
        error = "ruxacfg: cannot list the mask folder for " + ruxacfgKey(key);
        return false;
    }
    for (size_t k = 0; k < kRuxacfgMaskKeyCount; ++k) {
        std::vector<std::string>& files = mListed[k];
        if (firstOf[k] != k) {
            files = mListed[firstOf[k]];  // the twin's list, sorted already
            continue;
        }
        const StringArray& list = lists[listOf[k]];
        files.clear();
        files.reserve(static_cast<size_t>(list.size()));
        for (int32_t i = 0; i < list.size(); ++i) {
            const char* entry = list.get(i);
            const char* name = entry != nullptr ? entry : "";
            if (strcmp(name, RUXA_MASK_NONE) != 0) {
                files.emplace_back(name);
            }
        }
        // Directory order differs between cameras: sorted, the allowed values read the same.
        std::sort(files.begin(), files.end());
    }
    mListedCut = cut;
    mFolderListed = true;
    return true;
}

bool RuxacfgRecords::loadMaskFiles(const RuxacfgMaskKey& key, std::string& error) {
    const size_t index = ruxacfgMaskIndex(key);
    if (mMaskFilesLoaded[index]) {
        return true;
    }
    if (!mFolderListed && !listMaskFolder(key, error)) {
        return false;
    }
    mMaskFiles[index] = std::move(mListed[index]);
    mMaskFilesCut[index] = mListedCut;
    offerCurrent(key);
    mMaskFilesLoaded[index] = true;
    return true;
}

bool RuxacfgRecords::loadMaskVal(std::string& error) {
    if (mMaskValLoaded) {
        return true;
    }
    uint32_t value = 0;
    if (mApp.getODFDCommonMaskVal(value, mMaskValHeld) != RV_OK) {
        error = std::string("ruxacfg: cannot read ") + kRuxacfgMaskValKey +
                " from the platform configuration";
        return false;
    }
    mMaskVal = value;
    mMaskValLoaded = true;
    return true;
}

}  // namespace tolvek
