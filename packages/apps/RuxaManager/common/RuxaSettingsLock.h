// An exclusive lock that one run of the tool holds while it reads, changes and writes settings.
#ifndef TOLVEK_RUXA_SETTINGS_LOCK_H
#define TOLVEK_RUXA_SETTINGS_LOCK_H

namespace tolvek {

// A setter reads a whole record (live or saved), changes one field and writes the whole record
// back to the engine and the setting file. Two runs doing that at once would each write back the
// other's field unchanged, so the lock spans the whole read-modify-write of a run, not single
// file writes. Readers need no lock: every file is replaced whole.
class RuxaSettingsLock {
  public:
    // Waits for the lock. When the lock file cannot be opened (no lock folder), the run goes on
    // unlocked rather than refusing to work.
    RuxaSettingsLock();
    ~RuxaSettingsLock();
    RuxaSettingsLock(const RuxaSettingsLock&) = delete;
    RuxaSettingsLock& operator=(const RuxaSettingsLock&) = delete;

    bool locked() const { return mLocked; }

  private:
    int mFd;
    bool mLocked;
};

}  // namespace tolvek

#endif
