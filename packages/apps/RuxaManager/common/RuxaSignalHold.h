// Holds the signals that end a run while a change is under way.
#ifndef TOLVEK_RUXA_SIGNAL_HOLD_H
#define TOLVEK_RUXA_SIGNAL_HOLD_H

#include <signal.h>

namespace tolvek {

// While it lives, every signal that ends a run and can be caught waits: a change is applied and
// saved, or undone, whole, and one that came meanwhile takes effect when the hold ends (a web
// server's timeout, a closed terminal or pipe, a timer or a file size limit never leaves one
// function changed and the next not). A front end keeps one until its answer is written, so a
// change that was made is never left untold. SIGKILL cannot wait: the undo journal covers it.
class RuxaSignalHold {
  public:
    RuxaSignalHold() {
        static const int kEnding[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE, SIGUSR1,
                                      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : kEnding) {
            sigaddset(&set, sig);
        }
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
