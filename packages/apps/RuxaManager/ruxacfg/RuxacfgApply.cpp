// Applying a checked change: one live apply and one save per function, in the order od, ta, fd,
// dis, then the common mask value; on a failure every function already changed gets its previous
// record back, live and in its file (the old values of the keys the change wrote, through the
// store, so that what others wrote meanwhile stays).
#include <stdio.h>

#include "CameraPath.h"
#include "RuxaSignalHold.h"
#include "RuxacfgChange.h"
#include "RuxacfgFiles.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// A setting file is a few dozen short lines; a larger one is not compared, only restored.
constexpr size_t kMaxSettingFileSize = size_t{64} * 1024;

std::string code(retval_t ret) {
    char text[16];
    snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(ret));
    return text;
}

// The line of a change the engine did not take.
std::string refused(const char* name, retval_t ret) {
    return std::string("ruxacfg: the engine refused the new ") + name + " settings (" + code(ret) +
           ")";
}

}  // namespace

bool RuxacfgChange::apply(std::string& error) {
    const RuxaSignalHold hold;  // the whole change or none of it, applied or undone
    std::vector<Undo> undo;
    bool ok = true;
    for (RuxaFunction func : kRuxacfgFunctions) {
        bool touched = false;
        for (const Change& change : mChanges) {
            touched = touched || (!change.key.maskVal && functionOf(change) == func);
        }
        if (touched && !applyFunction(func, undo, error)) {
            ok = false;
            break;
        }
    }
    // The common mask value goes last: the platform configuration keeps a write at once, and
    // a refused write leaves it as it was, so nothing after it can need its undo.
    for (const Change& change : mChanges) {
        if (ok && change.key.maskVal) {
            String info;
            const retval_t ret =
                mApp.setODFDCommonMaskVal(static_cast<uint32_t>(change.value), info);
            if (ret != RV_OK) {
                error = std::string("ruxacfg: cannot record ") + kRuxacfgMaskValKey +
                        " in the platform configuration (" + code(ret) + ")";
                ok = false;
            }
        }
    }
    if (ok) {
        return true;
    }
    std::string rollbackError;
    if (rollback(undo, rollbackError)) {
        error += undo.empty() ? "; nothing was changed" : "; every change was undone";
    } else {
        error += "\n" + rollbackError;
    }
    return false;
}

bool RuxacfgChange::applyFunction(RuxaFunction func, std::vector<Undo>& undo, std::string& error) {
    const RuxacfgRecord& record = mRecords[func];
    const char* name = ruxacfgFunctionName(func);

    Undo entry{};
    entry.func = func;
    entry.stopped = !record.running && !record.unknown;
    const retval_t captured = mApp.captureSavedKeys(func, entry.keys);
    if (captured != RV_OK) {
        error = std::string("ruxacfg: cannot read the ") + name + " setting file (" +
                code(captured) + ")";
        return false;
    }
    // One call after the other: the platform is asked in the same order on every compiler.
    const String dir = mApp.getRuxaSettingDir();
    const String file = mApp.getRuxaSettingFile(func);
    entry.path = std::string(dir.c_str()) + file.c_str();
    LocalPath local(entry.path.c_str());
    entry.bytesKnown = local.c_str() != nullptr &&
                       ruxacfgReadFile(local.c_str(), kMaxSettingFileSize, entry.bytes);

    // The engine gets its own record with the changes it takes live, and the data of newly
    // chosen mask files; what it takes only at start goes to the file alone.
    RuxaState live = mLive[func];
    bool liveChange = false;
    bool maskChange = false;
    for (const Change& change : mChanges) {
        const RuxaSetting* setting = change.key.setting;
        if (setting != nullptr && setting->func == func && setting->reach != RuxaReach::FileOnly) {
            setting->set(live, change.value);
            liveChange = true;
        }
        maskChange = maskChange || (change.key.mask != nullptr && change.key.mask->func == func);
    }
    if (record.running && (liveChange || maskChange)) {
        const retval_t ret = mApp.setRuxaState(live);
        if (ret != RV_OK) {
            error = refused(name, ret);
            return false;
        }
        entry.liveChanged = true;
    }
    // Kept before the save: a failed save may still have replaced the file.
    undo.push_back(entry);
    // The mask choices are written with the record, in the same commit.
    for (const Change& change : mChanges) {
        const RuxacfgMaskKey* mask = change.key.mask;
        if (mask == nullptr || mask->func != func) {
            continue;
        }
        const retval_t ret = mApp.stageRuxaMaskChoice(mask->type, String(change.name.c_str()));
        if (ret != RV_OK) {
            error = "ruxacfg: cannot record " + ruxacfgKey(*mask) + " (" + code(ret) + ")";
            return false;
        }
    }
    retval_t ret = mApp.saveRuxaState(mNext[func]);
    if (ret != RV_OK) {
        error =
            std::string("ruxacfg: cannot save the ") + name + " setting file (" + code(ret) + ")";
        return false;
    }
    if (record.unknown) {
        // The engine could not report the record: the saved one, which now holds the change and
        // names the chosen mask files, goes to it with their data.
        ret = mApp.applySavedState(func);
        if (ret != RV_OK) {
            error = refused(name, ret);
            return false;
        }
        undo.back().savedApplied = true;
    } else if (!record.running) {
        // Saved only, as the function was stopped: it may have started meanwhile.
        bool applied = false;
        ret = mApp.applySavedIfStarted(func, applied);
        undo.back().savedApplied = applied;
        if (ret != RV_OK) {
            error = refused(name, ret);
            return false;
        }
    }
    return true;
}

bool RuxacfgChange::giveBackSaved(const Undo& undo) {
    if (undo.savedApplied) {
        return mApp.applySavedState(undo.func) == RV_OK;
    }
    // A function that was stopped may have started with the changed file since: it gets the
    // file as it is again.
    bool applied = false;
    return !undo.stopped || mApp.applySavedIfStarted(undo.func, applied) == RV_OK;
}

bool RuxacfgChange::rollback(const std::vector<Undo>& undo, std::string& error) {
    bool ok = true;
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        const char* name = ruxacfgFunctionName(it->func);
        // The engine keeps the mask data it has unless a record brings other data: the data
        // it held goes back with the record.
        if (it->liveChanged && mApp.setRuxaState(mUndoLive[it->func]) != RV_OK) {
            error += std::string(error.empty() ? "" : "\n") + "ruxacfg: " + name +
                     " keeps the new settings live: the engine refused the old ones";
            ok = false;
        }
        // A file that still holds its old bytes is left alone. Otherwise the keys the change
        // wrote get their old values through the store, which keeps every other key: another
        // writer's, written meanwhile, among them.
        std::string now;
        LocalPath local(it->path.c_str());
        if (it->bytesKnown && local.c_str() != nullptr &&
            ruxacfgReadFile(local.c_str(), kMaxSettingFileSize, now) && now == it->bytes) {
            continue;
        }
        if (mApp.restoreSavedKeys(it->keys) != RV_OK) {
            error += std::string(error.empty() ? "" : "\n") + "ruxacfg: the " + name +
                     " setting file keeps the new settings: it could not be restored";
            ok = false;
        } else if (!giveBackSaved(*it)) {
            error += std::string(error.empty() ? "" : "\n") + "ruxacfg: " + name +
                     " may keep the new settings live: the engine refused the old ones";
            ok = false;
        }
    }
    if (!ok) {
        error += "\nruxacfg: see what holds now with 'ruxacfg show'";
    }
    return ok;
}

}  // namespace tolvek
