// Applying a checked change through the service, all or nothing, and the lines that say what
// failed and what an undo could not give back.
#include "RegularFile.h"
#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

namespace {

// The line of a change the engine did not take; when the process itself had run out of
// descriptors or memory, that is said instead of blaming the engine.
std::string refused(const char* name, int err, retval_t ret) {
    if (err != 0) {
        return std::string("cannot apply the new ") + name + " settings" + ruxacfgWhy(err, ret);
    }
    return std::string("the engine refused the new ") + name + " settings" + ruxacfgWhy(0, ret);
}

// The line of the step that failed.
std::string failedStep(const RuxaChangeResult& result, const std::string& maskKey) {
    const char* name = ruxacfgFunctionName(result.func);
    switch (result.failed) {
        case RuxaChangeStep::Journal:
            if (result.journalRead) {
                return std::string("cannot read the ") + name + " setting file" +
                       ruxacfgWhy(result.err, result.code);
            }
            return std::string("cannot write the undo journal of the change") +
                   ruxacfgWhy(result.err, result.code);
        case RuxaChangeStep::StageMask:
            return "cannot record " + maskKey + ruxacfgWhy(result.err, result.code);
        case RuxaChangeStep::Save:
            return std::string("cannot save the ") + name + " setting file" +
                   ruxacfgWhy(result.err, result.code);
        case RuxaChangeStep::Apply:
        case RuxaChangeStep::ApplySaved:
            return refused(name, result.err, result.code);
        case RuxaChangeStep::MaskVal:
            return std::string("cannot record ") + kRuxacfgMaskValKey +
                   " in the platform configuration" + ruxacfgWhy(result.err, result.code);
        case RuxaChangeStep::CommonMask:
            return std::string("cannot choose ") + kRuxacfgCommonMaskKey +
                   ruxacfgWhy(result.err, result.code);
        case RuxaChangeStep::EndJournal:
            return "cannot end the undo journal of the change" +
                   ruxacfgWhy(result.err, RV_IO_ERROR);
        case RuxaChangeStep::Read:
        case RuxaChangeStep::None:
            break;
    }
    return std::string("cannot read the ") + name + " settings" + ruxacfgWhy(0, result.code);
}

}  // namespace

bool RuxacfgChange::apply(std::string& error) {
    if (mChange.apply(mResult)) {
        return true;
    }
    std::string maskKey;
    if (mResult.failed == RuxaChangeStep::StageMask) {
        for (const RuxacfgMaskKey& key : kRuxacfgMaskKeys) {
            maskKey = key.type == mItems[mResult.item].mask ? ruxacfgKey(key) : maskKey;
        }
    }
    error = failedStep(mResult, maskKey);
    if (mResult.failed == RuxaChangeStep::Journal) {
        error += "; nothing was changed";
        return false;
    }
    // What an undo could not give back, newest first: the common mask, then function by
    // function.
    std::string faults;
    if (mResult.commonKept) {
        faults += std::string("\n") + kRuxacfgCommonMaskKey + " and " + kRuxacfgMaskValKey +
                  " may keep the new choice: they could not be given back";
    }
    for (const RuxaFunction func : mResult.undone) {
        const std::string name = ruxacfgFunctionName(func);
        const unsigned bits = mResult.undoFaults[func];
        if ((bits & kRuxaUndoLiveKept) != 0) {
            faults += "\n" + name + " keeps the new settings live: the engine refused the old ones";
        }
        if ((bits & kRuxaUndoFileKept) != 0) {
            faults +=
                "\nthe " + name + " setting file keeps the new settings: it could not be restored";
        }
        if ((bits & kRuxaUndoSavedKept) != 0) {
            faults +=
                "\n" + name + " may keep the new settings live: the engine refused the old ones";
        }
    }
    if (!faults.empty()) {
        // What could not be given back now stays journalled: the next run tries again.
        error += faults + "\nsee what holds now with 'ruxacfg show'";
        return false;
    }
    // Undone whole: nothing is left for the next run to undo.
    error += mResult.touched ? "; every change was undone" : "; nothing was changed";
    if (mResult.journalKept) {
        error += "\nthe undo journal stays; the next run settles it";
    }
    return false;
}

}  // namespace tolvek
