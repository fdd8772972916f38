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

void RuxaApp::keepFileOnlyFields(RuxaState& state) {
    // Some values are written to the setting file only; the engine keeps whatever it was
    // started with: the TA alarm period, the FD dead-band switch and the OD scaling mode (which
    // a live record carries with the viewer flag added). Saving the engine's copy would undo
    // the user's last change, or store the viewer flag, so the file's own values win. Each is
    // read from its own key: another key that cannot be read says nothing about it. When its
    // own key cannot be read, the live value stays.
    const char* const key = state.func == TA   ? "dfAlarmTime"
                            : state.func == FD ? "deadBandOn"
                            : state.func == OD ? "scalingMode"
                                               : nullptr;
    if (key != nullptr) {
        (void)getSavedRuxaField(state, key);
    }
}

retval_t RuxaApp::getCurrentRecord(RuxaFunction func, RuxaState& state, RuxaRecordSource& source,
                                   retval_t* liveRead) {
    // The engine promises no more than a non-zero answer for a function that is not open: any
    // failed read means it does not run, and its setting file holds its settings.
    const retval_t read = getRuxaState(func, state);
    if (liveRead != nullptr) {
        *liveRead = read;
    }
    if (read == RV_OK) {
        source = RuxaRecordSource::Live;
        return RV_OK;
    }
    source = RuxaRecordSource::Stopped;
    state = RuxaState{};
    return getSavedRuxaState(func, state);
}

retval_t RuxaApp::applySavedState(RuxaFunction func) {
    RuxaState state{};
    retval_t ret = getSavedRuxaState(func, state);
    MaskDataBuffers buffers;
    if (ret == RV_OK) {
        ret = attachChosenMaskData(state, buffers);
    }
    if (ret == RV_OK) {
        ret = setRuxaState(state);
    }
    return ret == RV_NOT_INITIALIZED ? RV_OK : ret;
}

retval_t RuxaApp::applySavedIfStarted(RuxaFunction func, bool& applied) {
    applied = false;
    RuxaState probe{};
    if (getRuxaState(func, probe) != RV_OK) {
        return RV_OK;
    }
    applied = true;
    return applySavedState(func);
}

retval_t RuxaApp::commitSettingStore(RuxaFunction func) {
    Preference* const stores[] = {mPrefOD, mPrefFD, mPrefTA, mPrefDIS};  // by RuxaFunction
    if (func < OD || func > DIS || stores[func] == nullptr) {
        return RV_INVALID_PARAM;
    }
    return Preference_Commit(stores[func]);
}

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

retval_t RuxaApp::beginChange(RuxaFunction func, RuxaRecordSource source, RuxaChangeUndo& undo,
                              bool bytes) {
    undo.func = func;
    undo.source = source;
    undo.liveChanged = false;
    undo.savedApplied = false;
    const retval_t ret = captureSavedKeys(func, undo.keys);
    if (ret != RV_OK) {
        return ret;
    }
    undo.bytesKnown = bytes && readSettingFileBytes(func, undo.bytes);
    return RV_OK;
}

retval_t RuxaApp::commitChange(const RuxaFunctionChange& change, RuxaChangeUndo* undo,
                               RuxaChangeFailure& failure) {
    failure = RuxaChangeFailure{};
    // A function that did not report its record does not run; if the engine takes the record
    // all the same, it does run, and the record it took lacked the data of its mask files.
    bool tookSaved = false;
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
            undo->liveChanged = ret == RV_OK && change.source == RuxaRecordSource::Live;
        }
        tookSaved = ret == RV_OK && change.source != RuxaRecordSource::Live;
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
    if (tookSaved) {
        // It now gets the saved record again with the data of the files it names. Files that
        // cannot be read leave it with the record it took: the change itself is made.
        (void)applySavedState(change.func);
        if (undo != nullptr) {
            undo->savedApplied = true;
        }
        return RV_OK;
    }
    // Saved while the function did not run: it may have started meanwhile, with the file as it
    // was.
    bool applied = false;
    ret = applySavedIfStarted(change.func, applied);
    if (undo != nullptr) {
        undo->savedApplied = applied;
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
