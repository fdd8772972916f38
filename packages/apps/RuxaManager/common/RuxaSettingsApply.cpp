// Applying a checked change: one live apply and one save per function, in the order od, ta, fd,
// dis, then the common mask value and the common mask. The engine gets the record a setter hands
// it: a running function its own record with the new values, one that does not run its saved
// record with them (it answers that it is not open, and the change is saved), and a mask choice
// alone the engine's record as it reported it with the chosen file's data; the common mask goes
// to it as the command line gives it. On a failure, when the front end asks for it, every
// function already changed gets its previous record back, live and in its file, and the common
// mask and its value their previous ones.
#include <errno.h>

#include "RegularFile.h"
#include "RuxaSettingsChange.h"
#include "RuxaSignalHold.h"

namespace tolvek {

namespace {

// The data of a kind as a record carries it.
void copyMaskData(RuxaState& to, const RuxaState& from, RuxaMaskType type) {
    switch (type) {
        case VMSK_MASK:
            to.od.maskAddr = from.od.maskAddr;
            to.od.maskSize = from.od.maskSize;
            break;
        case VMSK_DETECT:
            to.od.detAddr = from.od.detAddr;
            to.od.detSize = from.od.detSize;
            break;
        case VVMF:
            to.od.vmfAddr = from.od.vmfAddr;
            to.od.vmfSize = from.od.vmfSize;
            break;
        case VDED:
            to.fd.deadBandAddr = from.fd.deadBandAddr;
            to.fd.deadBandSize = from.fd.deadBandSize;
            break;
        case VWND:
            to.fd.windAddr = from.fd.windAddr;
            to.fd.windSize = from.fd.windSize;
            break;
        default:
            break;
    }
}

// Whether a change of the setting goes to the engine: what only the file holds, or what changes
// only while the function is stopped, never does.
bool reachesEngine(const RuxaSetting& setting) {
    return setting.reach != RuxaReach::FileOnly && setting.reach != RuxaReach::StoppedOnly;
}

}  // namespace

bool RuxaSettingsChange::apply(RuxaChangeResult& result) {
    result.failed = RuxaChangeStep::None;
    if (mOptions.dryRun) {
        return true;
    }
    const RuxaSignalHold hold;  // the whole change or none of it, applied or undone
    // What an undo needs of every function the change touches, journalled before the first
    // write: a kill or a power cut in the middle is undone by whoever takes the lock next.
    std::vector<RuxaChangeUndo> begun;
    RuxaJournal journal;
    bool common = false;
    bool commonMask = false;
    for (const Pending& change : mChanges) {
        const RuxaChangeItem& item = *change.what;
        common = common || isCommon(item);
        commonMask = commonMask || item.kind == RuxaChangeItem::Kind::CommonMask;
        journal.names.push_back(
            item.kind == RuxaChangeItem::Kind::Setting ? ruxaSettingKey(ruxaSetting(item.setting))
            : item.kind == RuxaChangeItem::Kind::Mask  ? std::string(ruxaMaskChoiceName(item.mask))
            : item.kind == RuxaChangeItem::Kind::CommonMask ? std::string(kRuxaCommonMaskKey)
                                                            : std::string(kRuxaMaskValKey));
    }
    for (RuxaFunction func : {OD, TA, FD, DIS}) {
        bool touched = false;
        bool masks = false;
        for (const Pending& change : mChanges) {
            const RuxaChangeItem& item = *change.what;
            touched = touched || (!isCommon(item) && functionOf(item) == func);
            masks = masks || (item.kind == RuxaChangeItem::Kind::Mask && functionOf(item) == func);
        }
        if (touched && !beginFunction(func, masks, begun, journal, result)) {
            return false;
        }
    }
    // A new common mask reaches the engine: the settle gives the engine the old one again.
    retval_t ret = common ? mApp.journalCommonMask(commonMask, journal) : RV_OK;
    mCommonTouched = false;
    mCommonBefore = journal.common;
    if (ret == RV_OK) {
        ret = mApp.writeJournal(journal);
    }
    if (ret != RV_OK) {
        result.failed = RuxaChangeStep::Journal;
        result.code = ret;
        // The journal's own write names its reason; a read before it (the common mask's keys)
        // fails for want of descriptors or memory at most.
        result.err = mApp.journalFault() != 0 ? mApp.journalFault() : openFault();
        return false;
    }

    std::vector<RuxaChangeUndo> undo;
    bool ok = true;
    for (RuxaChangeUndo& entry : begun) {
        if (!applyFunction(entry, undo, result)) {
            ok = false;
            break;
        }
    }
    ok = ok && applyCommon(result);
    if (!mOptions.undo) {
        // A failed step is reported, and what it left stays as the command line has always left
        // it (a value the engine took before the save failed stays live): the journal only
        // guards against a run that ends without a word. A journal whose end cannot be written
        // is undone now.
        ret = mApp.finishJournal();
        if (ok && ret != RV_OK) {
            result.failed = RuxaChangeStep::EndJournal;
            result.code = ret;
            ok = false;
        }
        return ok;
    }
    if (ok) {
        if (mApp.endJournal() == RV_OK) {
            return true;
        }
        result.failed = RuxaChangeStep::EndJournal;
        result.code = RV_IO_ERROR;
        result.err = errno;
    }
    result.touched = !undo.empty() || mCommonTouched;
    if (mCommonTouched) {
        // Newest first: the common mask and its value went last. The engine gets its old mask
        // back only where the new one may have reached it.
        RuxaJournalCommon before = mCommonBefore;
        before.engine = before.engine && result.failed != RuxaChangeStep::CommonMask;
        bool undone = false;
        bool engineKept = false;
        result.commonKept =
            mApp.undoJournalCommon(before, undone, engineKept) != RV_OK || engineKept;
    }
    rollback(undo, result);
    bool whole = !result.commonKept;
    for (const unsigned faults : result.undoFaults) {
        whole = whole && faults == 0;
    }
    // Undone whole: nothing is left for the next run to undo. What could not be given back now
    // stays journalled: the next run tries again.
    result.journalKept = !whole || mApp.endJournal() != RV_OK;
    return false;
}

bool RuxaSettingsChange::applyCommon(RuxaChangeResult& result) {
    // The value first, so that a common mask chosen with it reaches the engine with it.
    for (const Pending& change : mChanges) {
        if (change.what->kind != RuxaChangeItem::Kind::MaskVal) {
            continue;
        }
        String info;
        const retval_t ret =
            mApp.setODFDCommonMaskVal(static_cast<uint32_t>(change.what->value), info);
        if (ret != RV_OK) {
            result.failed = RuxaChangeStep::MaskVal;
            result.item = change.item;
            result.code = ret;
            result.err = openFault();
            return false;
        }
        // A refused write leaves the value as it was; one taken may need its undo.
        mCommonTouched = true;
    }
    // The common mask as the command line chooses it: given to the engine, then recorded; or
    // "none", forgotten, then cleared in the engine.
    for (const Pending& change : mChanges) {
        const RuxaChangeItem& item = *change.what;
        if (item.kind != RuxaChangeItem::Kind::CommonMask) {
            continue;
        }
        mCommonTouched = true;
        retval_t ret = RV_OK;
        if (item.name == RUXA_MASK_NONE) {
            ret = mApp.clearODFDCommonMask();
        } else {
            String fullPath(RUXA_MASK_FOLDER);
            fullPath.append(String(item.name.c_str()));
            ret = mApp.setODFDCommonMask(fullPath);
        }
        if (ret != RV_OK) {
            result.failed = RuxaChangeStep::CommonMask;
            result.item = change.item;
            result.code = ret;
            result.err = openFault();
            return false;
        }
    }
    return true;
}

bool RuxaSettingsChange::beginFunction(RuxaFunction func, bool masks,
                                       std::vector<RuxaChangeUndo>& begun, RuxaJournal& journal,
                                       RuxaChangeResult& result) {
    const RuxaFunctionRecord& record = mRecords[func];
    const RuxaRecordSource source =
        record.running ? RuxaRecordSource::Live : RuxaRecordSource::Stopped;
    RuxaChangeUndo entry;
    retval_t ret = mApp.beginChange(func, source, entry, mOptions.undo);
    if (ret == RV_OK) {
        ret = mApp.journalFunction(func, entry.keys, record.running ? &mUndoLive[func] : nullptr,
                                   masks, journal);
    }
    if (ret != RV_OK) {
        result.failed = RuxaChangeStep::Journal;
        result.journalRead = true;
        result.func = func;
        result.code = ret;
        result.err = mApp.settingFileFault(func, false);
        return false;
    }
    begun.push_back(std::move(entry));
    return true;
}

retval_t RuxaSettingsChange::applyChoices(RuxaFunction func,
                                          const std::vector<RuxaMaskStage>& masks,
                                          RuxaChangeUndo& undo, RuxaChangeFailure& failure) {
    // Recorded first: the choice stands even when the engine cannot take the data now.
    failure = RuxaChangeFailure{};
    for (size_t i = 0; i < masks.size(); ++i) {
        const retval_t ret = mApp.stageRuxaMaskChoice(masks[i].type, String(masks[i].name));
        if (ret != RV_OK) {
            failure.step = RuxaChangeStep::StageMask;
            failure.mask = i;
            return ret;
        }
    }
    retval_t ret = mApp.commitSettingStore(func);
    if (ret != RV_OK) {
        failure.step = RuxaChangeStep::Save;
        return ret;
    }
    // The engine's own record, as it reports it, with the chosen files' data: a function that
    // does not report one does not run, and reads the files when it starts.
    RuxaState live{};
    if (mApp.readLiveRecord(func, live) != RV_OK) {
        return RV_OK;
    }
    for (const RuxaMaskStage& mask : masks) {
        copyMaskData(live, mLive[func], mask.type);
        if (!mRecords[func].running) {
            // Started since the check: its files are read now.
            MaskDataBuffers& buffers = mNewData[func == OD ? 0 : 1];
            ret = mApp.attachRuxaMaskChoice(live, mask.type, String(mask.name), buffers);
            if (ret != RV_OK) {
                failure.step = RuxaChangeStep::Apply;
                return ret;
            }
        }
    }
    ret = mApp.applyLiveRecord(live);
    if (ret != RV_OK) {
        failure.step = RuxaChangeStep::Apply;
        return ret;
    }
    undo.liveChanged = true;
    return RV_OK;
}

bool RuxaSettingsChange::applyFunction(RuxaChangeUndo& entry, std::vector<RuxaChangeUndo>& undo,
                                       RuxaChangeResult& result) {
    const RuxaFunction func = entry.func;
    const RuxaFunctionRecord& record = mRecords[func];

    // A running function's engine gets its own record with the changes it takes live and the
    // data of newly chosen mask files; one that does not run its saved record with every change.
    // What the engine takes only at start goes to the file alone.
    RuxaState live = mLive[func];
    bool settings = false;
    bool liveChange = false;
    std::vector<RuxaMaskStage> masks;
    for (const Pending& change : mChanges) {
        const RuxaChangeItem& item = *change.what;
        if (item.kind == RuxaChangeItem::Kind::Setting && functionOf(item) == func) {
            const RuxaSetting& setting = ruxaSetting(item.setting);
            settings = true;
            if (reachesEngine(setting)) {
                setting.set(live, item.value);
                liveChange = true;
            }
        }
        if (item.kind == RuxaChangeItem::Kind::Mask && functionOf(item) == func) {
            masks.push_back(RuxaMaskStage{item.mask, item.name.c_str()});
        }
    }
    // Kept before anything is done: a failed save may still have replaced the file.
    undo.push_back(std::move(entry));
    RuxaChangeFailure failure;
    retval_t ret = RV_OK;
    // A choice alone is recorded before the engine hears of it: a refusal then has a file to undo.
    const bool choicesAlone = !settings;
    if (choicesAlone) {
        ret = applyChoices(func, masks, undo.back(), failure);
    } else {
        RuxaFunctionChange plan;
        plan.func = func;
        plan.source = record.running ? RuxaRecordSource::Live : RuxaRecordSource::Stopped;
        plan.live = !liveChange ? nullptr : record.running ? &live : &mNext[func];
        plan.saved = &mNext[func];
        plan.masks = masks.data();
        plan.maskCount = masks.size();
        ret = mApp.commitChange(plan, &undo.back(), failure);
    }
    if (failure.step == RuxaChangeStep::None) {
        return true;
    }
    result.failed = failure.step;
    result.func = func;
    result.code = ret;
    switch (failure.step) {
        case RuxaChangeStep::StageMask:
        case RuxaChangeStep::Save:
            result.err = mApp.settingFileFault(func, true);
            break;
        case RuxaChangeStep::Apply:
            if (!choicesAlone) {
                undo.pop_back();  // refused before anything changed: nothing to undo
            }
            result.err = openFault();
            break;
        default:
            result.err = openFault();
            break;
    }
    if (failure.step == RuxaChangeStep::StageMask) {
        size_t n = 0;
        for (const Pending& change : mChanges) {
            if (change.what->kind == RuxaChangeItem::Kind::Mask &&
                functionOf(*change.what) == func && n++ == failure.mask) {
                result.item = change.item;
            }
        }
    }
    return false;
}

void RuxaSettingsChange::rollback(const std::vector<RuxaChangeUndo>& undo,
                                  RuxaChangeResult& result) {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        result.undone.push_back(it->func);
        result.undoFaults[it->func] |= mApp.undoChange(*it, &mUndoLive[it->func]);
    }
}

retval_t RuxaApp::changeSettings(const std::vector<RuxaChangeItem>& items,
                                 const RuxaChangeOptions& options, RuxaChangeResult& result) {
    RuxaChangeRecords records(*this);
    RuxaSettingsChange change(*this, records);
    if (!change.check(items, options, result) || !change.apply(result)) {
        return result.failed != RuxaChangeStep::None ? result.code : result.refusals.front().code;
    }
    return RV_OK;
}

}  // namespace tolvek
