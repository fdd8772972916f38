// Holds the signals that end a run while a change is under way.
#ifndef TOLVEK_RUXA_SIGNAL_HOLD_H
#define TOLVEK_RUXA_SIGNAL_HOLD_H

#include <signal.h>

namespace tolvek {

// While it lives, SIGTERM, SIGHUP, SIGINT and SIGQUIT wait: a change is applied and saved, or
// undone, whole, and one of them that came meanwhile takes effect when the change is done (a web
// server's timeout or a closed terminal never leaves one function changed and the next not).
class RuxaSignalHold {
  public:
    RuxaSignalHold() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGQUIT);
        mHeld = sigprocmask(SIG_BLOCK, &set, &mBefore) == 0;
    }
    ~RuxaSignalHold() {
        if (mHeld) {
            sigprocmask(SIG_SETMASK, &mBefore, nullptr);
        }
    }
    RuxaSignalHold(const RuxaSignalHold&) = delete;
    RuxaSignalHold& operator=(const RuxaSignalHold&) = delete;

  private:
    sigset_t mBefore{};
    bool mHeld = false;
};

}  // namespace tolvek

#endif
