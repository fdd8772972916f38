// Applying a checked change: one live apply and one save per function, in the order od, ta, fd,
// dis, then the common mask value; on a failure every function already changed gets its previous
// record back, live and in its file (the old values of the keys the change wrote, through the
// store, so that what others wrote meanwhile stays).
#include <errno.h>

#include "RegularFile.h"
#include "RuxaSignalHold.h"
#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// The line of a change the engine did not take; when the process itself has run out of
// descriptors or memory, that is said instead of blaming the engine.
std::string refused(const char* name, retval_t ret) {
    const int err = openFault();
    if (err != 0) {
        return std::string("ruxacfg: cannot apply the new ") + name + " settings" +
               ruxacfgWhy(err, ret);
    }
    return std::string("ruxacfg: the engine refused the new ") + name + " settings" +
           ruxacfgWhy(0, ret);
}

}  // namespace

bool RuxacfgChange::apply(std::string& error) {
    const RuxaSignalHold hold;  // the whole change or none of it, applied or undone
    // What an undo needs of every function the change touches, journalled before the first
    // write: a kill or a power cut in the middle is undone by whoever takes the lock next.
    std::vector<RuxaChangeUndo> begun;
    RuxaJournal journal;
    bool maskVal = false;
    for (const Change& change : mChanges) {
        maskVal = maskVal || change.key.maskVal;
        journal.names.push_back(change.key.setting != nullptr ? ruxacfgKey(*change.key.setting)
                                : change.key.mask != nullptr  ? ruxacfgKey(*change.key.mask)
                                                              : std::string(kRuxacfgMaskValKey));
    }
    for (RuxaFunction func : kRuxacfgFunctions) {
        bool touched = false;
        bool masks = false;
        for (const Change& change : mChanges) {
            touched = touched || (!change.key.maskVal && functionOf(change) == func);
            masks = masks || (change.key.mask != nullptr && change.key.mask->func == func);
        }
        if (touched && !beginFunction(func, masks, begun, journal, error)) {
            error += "; nothing was changed";
            return false;
        }
    }
    retval_t ret = maskVal ? mApp.journalCommonMask(false, journal) : RV_OK;
    if (ret == RV_OK) {
        ret = mApp.writeJournal(journal);
    }
    if (ret != RV_OK) {
        // The journal's own write names its reason; a read before it (the common mask's keys)
        // fails for want of descriptors or memory at most.
        const int why = mApp.journalFault() != 0 ? mApp.journalFault() : openFault();
        error = std::string("ruxacfg: cannot write the undo journal of the change") +
                ruxacfgWhy(why, ret) + "; nothing was changed";
        return false;
    }

    std::vector<RuxaChangeUndo> undo;
    bool ok = true;
    for (RuxaChangeUndo& entry : begun) {
        if (!applyFunction(entry, undo, error)) {
            ok = false;
            break;
        }
    }
    // The common mask value goes last: the platform configuration keeps a write at once, and
    // a refused write leaves it as it was, so nothing after it can need its undo.
    for (const Change& change : mChanges) {
        if (ok && change.key.maskVal) {
            String info;
            ret = mApp.setODFDCommonMaskVal(static_cast<uint32_t>(change.value), info);
            if (ret != RV_OK) {
                error = std::string("ruxacfg: cannot record ") + kRuxacfgMaskValKey +
                        " in the platform configuration" + ruxacfgWhy(openFault(), ret);
                ok = false;
            }
        }
    }
    if (ok) {
        if (mApp.endJournal() == RV_OK) {
            return true;
        }
        error =
            "ruxacfg: cannot end the undo journal of the change" + ruxacfgWhy(errno, RV_IO_ERROR);
    }
    std::string rollbackError;
    if (rollback(undo, rollbackError)) {
        // Undone whole: nothing is left for the next run to undo.
        error += undo.empty() ? "; nothing was changed" : "; every change was undone";
        if (mApp.endJournal() != RV_OK) {
            error += "\nruxacfg: the undo journal stays; the next run settles it";
        }
    } else {
        // What could not be given back now stays journalled: the next run tries again.
        error += "\n" + rollbackError;
    }
    return false;
}

bool RuxacfgChange::beginFunction(RuxaFunction func, bool masks, std::vector<RuxaChangeUndo>& begun,
                                  RuxaJournal& journal, std::string& error) {
    const RuxacfgRecord& record = mRecords[func];
    const RuxaRecordSource source = record.running   ? RuxaRecordSource::Live
                                    : record.unknown ? RuxaRecordSource::Unknown
                                                     : RuxaRecordSource::Stopped;
    RuxaChangeUndo entry;
    retval_t ret = mApp.beginChange(func, source, entry);
    if (ret == RV_OK) {
        ret = mApp.journalFunction(func, entry.keys, record.running ? &mUndoLive[func] : nullptr,
                                   masks, journal);
    }
    if (ret != RV_OK) {
        error = std::string("ruxacfg: cannot read the ") + ruxacfgFunctionName(func) +
                " setting file" + ruxacfgWhy(mApp.settingFileFault(func, false), ret);
        return false;
    }
    begun.push_back(std::move(entry));
    return true;
}

bool RuxacfgChange::applyFunction(RuxaChangeUndo& entry, std::vector<RuxaChangeUndo>& undo,
                                  std::string& error) {
    const RuxaFunction func = entry.func;
    const RuxacfgRecord& record = mRecords[func];
    const char* name = ruxacfgFunctionName(func);
    const RuxaRecordSource source = entry.source;

    // The engine gets its own record with the changes it takes live, and the data of newly
    // chosen mask files; what it takes only at start goes to the file alone.
    RuxaState live = mLive[func];
    bool liveChange = false;
    std::vector<RuxaMaskStage> masks;
    std::vector<const RuxacfgMaskKey*> maskKeys;
    for (const Change& change : mChanges) {
        const RuxaSetting* setting = change.key.setting;
        if (setting != nullptr && setting->func == func && setting->reach != RuxaReach::FileOnly) {
            setting->set(live, change.value);
            liveChange = true;
        }
        const RuxacfgMaskKey* mask = change.key.mask;
        if (mask != nullptr && mask->func == func) {
            masks.push_back(RuxaMaskStage{mask->type, change.name.c_str()});
            maskKeys.push_back(mask);
        }
    }
    RuxaFunctionChange plan;
    plan.func = func;
    plan.source = source;
    plan.live = record.running && (liveChange || !masks.empty()) ? &live : nullptr;
    plan.saved = &mNext[func];
    plan.masks = masks.data();
    plan.maskCount = masks.size();
    // Kept before anything is done: a failed save may still have replaced the file.
    undo.push_back(std::move(entry));
    RuxaChangeFailure failure;
    const retval_t ret = mApp.commitChange(plan, &undo.back(), failure);
    switch (failure.step) {
        case RuxaChangeStep::None:
            return true;
        case RuxaChangeStep::StageMask:
            error = "ruxacfg: cannot record " + ruxacfgKey(*maskKeys[failure.mask]) +
                    ruxacfgWhy(mApp.settingFileFault(func, true), ret);
            break;
        case RuxaChangeStep::Save:
            error = std::string("ruxacfg: cannot save the ") + name + " setting file" +
                    ruxacfgWhy(mApp.settingFileFault(func, true), ret);
            break;
        case RuxaChangeStep::Apply:
            undo.pop_back();  // refused before anything changed: nothing to undo
            error = refused(name, ret);
            break;
        case RuxaChangeStep::ApplySaved:
            error = refused(name, ret);
            break;
    }
    return false;
}

bool RuxacfgChange::rollback(const std::vector<RuxaChangeUndo>& undo, std::string& error) {
    bool ok = true;
    const auto fault = [&](const std::string& line) {
        error += (error.empty() ? "" : "\n") + line;
        ok = false;
    };
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        const std::string name = ruxacfgFunctionName(it->func);
        const unsigned faults = mApp.undoChange(*it, &mUndoLive[it->func]);
        if ((faults & kRuxaUndoLiveKept) != 0) {
            fault("ruxacfg: " + name +
                  " keeps the new settings live: the engine refused the old ones");
        }
        if ((faults & kRuxaUndoFileKept) != 0) {
            fault("ruxacfg: the " + name +
                  " setting file keeps the new settings: it could not be restored");
        }
        if ((faults & kRuxaUndoSavedKept) != 0) {
            fault("ruxacfg: " + name +
                  " may keep the new settings live: the engine refused the old ones");
        }
    }
    if (!ok) {
        error += "\nruxacfg: see what holds now with 'ruxacfg show'";
    }
    return ok;
}

}  // namespace tolvek
