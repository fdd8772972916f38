#include "RuxaRecovery.h"

namespace tolvek {

namespace {

bool settle(RuxaApp& app, const char* tool, RuxaRecovery& recovery) {
    RuxaJournalSettle settled;
    (void)app.settleJournal(settled);
    const std::string name(tool);
    switch (settled.outcome) {
        case RuxaJournalOutcome::None:
        case RuxaJournalOutcome::Nothing:
            return true;
        case RuxaJournalOutcome::Undone: {
            std::string line = name + ": an interrupted change was undone: ";
            for (size_t i = 0; i < settled.names.size(); ++i) {
                line += (i == 0 ? "" : ", ") + settled.names[i];
            }
            recovery.lines.push_back(line);
            if (settled.engineKept) {
                recovery.lines.push_back(
                    name + ": the engine refused part of the old settings and may keep them live");
            }
            recovery.names = settled.names;
            return true;
        }
        case RuxaJournalOutcome::Aside:
            recovery.lines.push_back(name + ": an undo journal that cannot be trusted (" +
                                     settled.why + ") was kept aside as " + kRuxaJournalAsideName +
                                     "; nothing was undone");
            return true;
        case RuxaJournalOutcome::Failed:
            break;
    }
    recovery.lines.push_back(name + ": an interrupted change could not be undone" +
                             (settled.why.empty() ? std::string() : " (" + settled.why + ")") +
                             "; the next run tries again");
    return false;
}

}  // namespace

bool ruxaRecover(RuxaApp& app, RuxaSettingsLock& lock, bool shared, const char* tool,
                 const char* lockWhat, RuxaRecovery& recovery) {
    if (!shared) {
        return settle(app, tool, recovery);
    }
    bool waits = false;
    if (app.journalWaits(waits) != RV_OK) {
        recovery.lines.push_back(std::string(tool) +
                                 ": cannot tell whether an interrupted change waits");
        return false;
    }
    if (!waits) {
        return true;
    }
    if (!lock.locked()) {
        recovery.lines.push_back(std::string(tool) +
                                 ": an interrupted change waits to be undone by a run that may "
                                 "change settings; nothing is shown until then");
        return false;
    }
    // Settled with the lock held exclusively, then read under it shared as before.
    lock.release();
    if (!lock.acquire(lockWhat)) {
        return false;
    }
    const bool settled = settle(app, tool, recovery);
    lock.release();
    return lock.acquireShared(lockWhat) && settled;
}

}  // namespace tolvek
