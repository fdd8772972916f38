// What every front end does first once it holds the settings lock: settle a change that a kill
// or a power cut left half made, before it reads or changes anything.
#ifndef TOLVEK_RUXA_RECOVERY_H
#define TOLVEK_RUXA_RECOVERY_H

#include <string>
#include <vector>

#include "RuxaApp.h"
#include "RuxaSettingsLock.h"

namespace tolvek {

struct RuxaRecovery {
    std::vector<std::string> names;  // the keys of the change undone; empty when none was
    std::vector<std::string> lines;  // for standard error, each beginning with the tool's name
};

// With `lock` taken (exclusively, or with `shared` shared): a journal left behind is undone. A
// reader takes the lock exclusively for that and then shared again, so that it never shows a
// change half made; a reader that holds no lock (a user who may not take it) cannot settle it,
// and says that a change waits. False when the run must stop: the journal waits or could not
// be settled (it stays for the next run), or the lock could not be taken again.
bool ruxaRecover(RuxaApp& app, RuxaSettingsLock& lock, bool shared, const char* tool,
                 const char* lockWhat, RuxaRecovery& recovery);

}  // namespace tolvek

#endif
