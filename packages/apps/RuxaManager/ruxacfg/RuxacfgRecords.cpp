// Reading the functions' records: the live record while a function runs, else its setting file.
#include "RuxacfgChange.h"
#include "RuxacfgKeys.h"

namespace tolvek {

bool RuxacfgRecords::load(RuxaFunction func, std::string& error) {
    RuxacfgRecord& record = mRecords[func];
    if (record.loaded) {
        return true;
    }
    // The engine answers a function that is not open with some non-zero code: the file holds
    // its settings then.
    if (mApp.getRuxaState(func, record.live) == RV_OK) {
        record.running = true;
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
        record.running = false;
        record.live = RuxaState{};
        record.shown = RuxaState{};
        if (mApp.getSavedRuxaState(func, record.shown) != RV_OK) {
            error = "ruxacfg: cannot read the ";
            error += ruxacfgFunctionName(func);
            error += " setting file (the first 'ruxactl -b' creates it)";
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

}  // namespace tolvek
