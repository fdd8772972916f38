// Reading the functions' records (the live record while a function runs, else its setting
// file), their mask choices and the common mask value.
#include <errno.h>

#include <algorithm>

#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

// The line of a setting file that could not be read: a file not made yet is one the first boot
// makes; otherwise the system's reason, when there is one to see.
std::string RuxacfgRecords::readFailure(RuxaFunction func, const char* what, retval_t ret) {
    const std::string line = std::string("ruxacfg: cannot read the ") + ruxacfgFunctionName(func) +
                             " setting file" + what;
    const int err = mApp.settingFileFault(func, false);
    return err == ENOENT ? line + " (the first 'ruxactl -b' creates it)"
                         : line + ruxacfgWhy(err, ret);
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

bool RuxacfgRecords::loadMaskFiles(const RuxacfgMaskKey& key, std::string& error) {
    const size_t index = ruxacfgMaskIndex(key);
    if (mMaskFilesLoaded[index]) {
        return true;
    }
    // OD's mask and detect area are files of one kind: one listing serves both.
    const RuxacfgMaskKey* twin = ruxacfgOtherOdArea(key);
    if (twin != nullptr && mMaskFilesLoaded[ruxacfgMaskIndex(*twin)]) {
        mMaskFiles[index] = mMaskFiles[ruxacfgMaskIndex(*twin)];
        mMaskFilesCut[index] = mMaskFilesCut[ruxacfgMaskIndex(*twin)];
        offerCurrent(key);
        mMaskFilesLoaded[index] = true;
        return true;
    }
    StringArray list;
    bool cut = false;
    if (mApp.getRuxaMaskFileList(key.type, list, &cut) != RV_OK) {
        error = "ruxacfg: cannot list the mask folder for " + ruxacfgKey(key);
        return false;
    }
    std::vector<std::string>& files = mMaskFiles[index];
    files.clear();
    for (int32_t i = 0; i < list.size(); ++i) {
        const char* entry = list.get(i);
        const std::string name = entry != nullptr ? entry : "";
        if (name != RUXA_MASK_NONE) {
            files.push_back(name);
        }
    }
    // Directory order differs between cameras: sorted, the allowed values read the same.
    std::sort(files.begin(), files.end());
    mMaskFilesCut[index] = cut;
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
