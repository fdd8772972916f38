// Applying a checked change: one live apply and one save per function, in the order od, ta, fd,
// dis; on a failure every function already changed gets its previous record back, live and in
// its file (the file's own bytes, so it is exactly as it was).
#include <stdio.h>

#include "CameraPath.h"
#include "RuxacfgChange.h"
#include "RuxacfgFiles.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// A setting file is a few dozen short lines.
constexpr size_t kMaxSettingFileSize = size_t{64} * 1024;

std::string code(retval_t ret) {
    char text[16];
    snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(ret));
    return text;
}

}  // namespace

bool RuxacfgChange::apply(std::string& error) {
    std::vector<Undo> undo;
    for (RuxaFunction func : kRuxacfgFunctions) {
        bool touched = false;
        for (const Change& change : mChanges) {
            touched = touched || change.setting->func == func;
        }
        if (!touched || applyFunction(func, undo, error)) {
            continue;
        }
        std::string rollbackError;
        if (rollback(undo, rollbackError)) {
            error += undo.empty() ? "; nothing was changed" : "; every change was undone";
        } else {
            error += "\n" + rollbackError;
        }
        return false;
    }
    return true;
}

bool RuxacfgChange::applyFunction(RuxaFunction func, std::vector<Undo>& undo, std::string& error) {
    const RuxacfgRecord& record = mRecords[func];
    const char* name = ruxacfgFunctionName(func);

    Undo entry{func, false, std::string(mApp.getRuxaSettingDir().c_str()), std::string()};
    entry.path += mApp.getRuxaSettingFile(func).c_str();
    LocalPath local(entry.path.c_str());
    if (local.c_str() == nullptr ||
        !ruxacfgReadFile(local.c_str(), kMaxSettingFileSize, entry.bytes)) {
        error = std::string("ruxacfg: cannot read the ") + name + " setting file";
        return false;
    }

    // The engine gets its own record with the changes it takes live; what it takes only at
    // start goes to the file alone.
    RuxaState live = record.live;
    bool liveChange = false;
    for (const Change& change : mChanges) {
        if (change.setting->func == func && change.setting->reach != RuxaReach::FileOnly) {
            change.setting->set(live, change.value);
            liveChange = true;
        }
    }
    if (record.running && liveChange) {
        const retval_t ret = mApp.setRuxaState(live);
        if (ret != RV_OK) {
            error = std::string("ruxacfg: the engine refused the new ") + name + " settings (" +
                    code(ret) + ")";
            return false;
        }
        entry.liveChanged = true;
    }
    // Kept before the save: a failed save may still have replaced the file.
    undo.push_back(entry);
    const retval_t ret = mApp.saveRuxaState(mNext[func]);
    if (ret != RV_OK) {
        error =
            std::string("ruxacfg: cannot save the ") + name + " setting file (" + code(ret) + ")";
        return false;
    }
    return true;
}

bool RuxacfgChange::rollback(const std::vector<Undo>& undo, std::string& error) {
    bool ok = true;
    const String dir = mApp.getRuxaSettingDir();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        const char* name = ruxacfgFunctionName(it->func);
        if (it->liveChanged && mApp.setRuxaState(mRecords[it->func].live) != RV_OK) {
            error += std::string(error.empty() ? "" : "\n") + "ruxacfg: " + name +
                     " keeps the new settings live: the engine refused the old ones";
            ok = false;
        }
        // A file that still holds its old bytes is left alone.
        std::string now;
        LocalPath local(it->path.c_str());
        if (local.c_str() != nullptr && ruxacfgReadFile(local.c_str(), kMaxSettingFileSize, now) &&
            now == it->bytes) {
            continue;
        }
        if (mApp.saveFile(it->path.c_str(), dir.c_str(), it->bytes.data(),
                          static_cast<int32_t>(it->bytes.size())) != RV_OK) {
            error += std::string(error.empty() ? "" : "\n") + "ruxacfg: the " + name +
                     " setting file keeps the new settings: it could not be restored";
            ok = false;
        }
    }
    if (!ok) {
        error += "\nruxacfg: see what holds now with 'ruxacfg show'";
    }
    return ok;
}

}  // namespace tolvek
