// The change step of a function, the same for every front end: apply the new record live, write
// it (with the mask choices) to the setting file in one commit, give a record saved without a
// live apply to the engine if the function runs, and undo what was done.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "CameraPath.h"
#include "RegularFile.h"
#include "RuxaApp.h"

namespace tolvek {

namespace {

// A setting file is a few dozen short lines; a larger one is not compared, only restored.
constexpr size_t kMaxComparedFileSize = size_t{64} * 1024;

}  // namespace

bool RuxaApp::readSettingFileBytes(RuxaFunction func, std::string& bytes) {
    // One call after the other: the platform is asked in the same order on every compiler.
    const String dir = getRuxaSettingDir();
    const String file = getRuxaSettingFile(func);
    const std::string path = std::string(dir.c_str()) + file.c_str();
    LocalPath local(path.c_str());
    return local.c_str() != nullptr &&
           readRegularFile(local.c_str(), kMaxComparedFileSize, bytes, O_NOFOLLOW);
}

int RuxaApp::settingFileFault(RuxaFunction func, bool writing) {
    const int process = openFault();
    if (process != 0) {
        return process;
    }
    const String dir = getRuxaSettingDir();
    const String file = getRuxaSettingFile(func);
    const std::string path = std::string(dir.c_str()) + file.c_str();
    LocalPath local(path.c_str());
    LocalPath folder(dir.c_str());
    if (local.c_str() == nullptr || folder.c_str() == nullptr) {
        return ENAMETOOLONG;
    }
    // A save replaces the file through a new one beside it: the folder must take it.
    if (writing && faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    const UniqueFd fd(openRegular(local.c_str(), O_NOFOLLOW));
    if (!fd.ok() && !(writing && errno == ENOENT)) {
        return errno;
    }
    return 0;
}

retval_t RuxaApp::beginChange(RuxaFunction func, RuxaRecordSource source, RuxaChangeUndo& undo) {
    undo.func = func;
    undo.source = source;
    undo.liveChanged = false;
    undo.savedApplied = false;
    const retval_t ret = captureSavedKeys(func, undo.keys);
    if (ret != RV_OK) {
        return ret;
    }
    undo.bytesKnown = readSettingFileBytes(func, undo.bytes);
    return RV_OK;
}

retval_t RuxaApp::commitChange(const RuxaFunctionChange& change, RuxaChangeUndo* undo,
                               RuxaChangeFailure& failure) {
    failure = RuxaChangeFailure{};
    if (change.live != nullptr) {
        const retval_t ret = setRuxaState(*change.live);
        // RV_NOT_INITIALIZED: the function is not running; the change still reaches the file
        // so that it takes effect when the function starts. Any other refusal changes nothing:
        // the file must keep describing what the engine runs with.
        if (ret != RV_OK && ret != RV_NOT_INITIALIZED) {
            failure.step = RuxaChangeStep::Apply;
            return ret;
        }
        if (undo != nullptr) {
            undo->liveChanged = ret == RV_OK;
        }
    }
    if (change.keepFileOnly && change.source == RuxaRecordSource::Live) {
        keepFileOnlyFields(*change.saved);
    }
    for (size_t i = 0; i < change.maskCount; ++i) {
        const retval_t ret =
            stageRuxaMaskChoice(change.masks[i].type, String(change.masks[i].name));
        if (ret != RV_OK) {
            failure.step = RuxaChangeStep::StageMask;
            failure.mask = i;
            return ret;
        }
    }
    retval_t ret = saveRuxaState(*change.saved);
    if (ret != RV_OK) {
        failure.step = RuxaChangeStep::Save;
        return ret;
    }
    if (change.source == RuxaRecordSource::Live) {
        return RV_OK;
    }
    if (change.source == RuxaRecordSource::Unknown && change.live == nullptr) {
        // The engine could not report the record: the saved one, which now holds the change and
        // names the chosen mask files, goes to it with their data.
        ret = applySavedState(change.func);
        if (undo != nullptr && ret == RV_OK) {
            undo->savedApplied = true;
        }
    } else {
        // Saved, or applied with the old file's mask choices, while the function did not say it
        // runs: it may have started meanwhile, with the file as it was.
        bool applied = false;
        ret = applySavedIfStarted(change.func, applied);
        if (undo != nullptr) {
            undo->savedApplied = applied;
        }
    }
    if (ret != RV_OK) {
        failure.step = RuxaChangeStep::ApplySaved;
    }
    return ret;
}

unsigned RuxaApp::undoChange(const RuxaChangeUndo& undo, const RuxaState* oldLive) {
    unsigned faults = 0;
    // The engine keeps the mask data it has unless a record brings other data: the data it held
    // goes back with the old record.
    if (undo.liveChanged && (oldLive == nullptr || setRuxaState(*oldLive) != RV_OK)) {
        faults |= kRuxaUndoLiveKept;
    }
    // A file that still holds its old bytes is left alone. Otherwise the keys the change wrote
    // get their old values through the store, which keeps every other key: another writer's,
    // written meanwhile, among them.
    std::string now;
    if (undo.bytesKnown && readSettingFileBytes(undo.func, now) && now == undo.bytes) {
        return faults;
    }
    if (restoreSavedKeys(undo.keys) != RV_OK) {
        return faults | kRuxaUndoFileKept;
    }
    // Where the change may have reached the engine through the saved record, the engine gets the
    // restored one; a function that was stopped may have started with the changed file since.
    bool applied = false;
    const retval_t given = undo.savedApplied ? applySavedState(undo.func)
                           : undo.source == RuxaRecordSource::Stopped
                               ? applySavedIfStarted(undo.func, applied)
                               : RV_OK;
    if (given != RV_OK) {
        faults |= kRuxaUndoSavedKept;
    }
    return faults;
}

}  // namespace tolvek
