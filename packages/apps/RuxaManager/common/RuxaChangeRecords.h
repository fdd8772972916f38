// What a change of settings starts from, read once per run: each function's record (the live one
// while it runs, else its setting file), the mask choices and the files each kind may choose,
// and the common mask value. A front end that shows the settings reads them through the same
// object, so that what it shows is what a change is checked against.
#ifndef TOLVEK_RUXA_CHANGE_RECORDS_H
#define TOLVEK_RUXA_CHANGE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "RetVal.h"
#include "RuxaApp.h"

namespace tolvek {

// One function as a change sees it.
struct RuxaFunctionRecord {
    bool loaded = false;
    bool running = false;
    // The engine's answer to the read of a function that does not run: any non-zero answer
    // means it does not run; only RV_NOT_INITIALIZED says so in so many words, which a front end
    // may tell people.
    retval_t liveRead = RV_OK;
    bool unknown = false;  // not running, and the answer was not RV_NOT_INITIALIZED
    // The engine's record as the service reads it (the OD scaling mode with the viewer flag):
    // the record a change of a running function hands back with its new values.
    RuxaState live{};
    // The values as they count for people and for the setting file: the live record with the
    // fields only the file holds taken from the file (the viewer flag never among them), or the
    // saved record of a function that does not run.
    RuxaState shown{};
    // The setting file's record of a running function, when it could be read: a value the
    // engine has already may still be missing from the file (a run cut short, a failed save).
    bool savedKnown = false;
    RuxaState saved{};
};

// The mask kinds a function's setting file records a choice of (the common mask is the platform
// configuration's): OD's mask, detect area and VMF mask, FD's dead band and wind.
constexpr size_t kRuxaChoiceKinds = 5;
inline bool ruxaChoiceKind(RuxaMaskType type) {
    return type >= VMSK_MASK && type <= VWND;
}
inline size_t ruxaChoiceIndex(RuxaMaskType type) {
    return static_cast<size_t>(type) - VMSK_MASK;
}
inline RuxaFunction ruxaChoiceFunction(RuxaMaskType type) {
    return type <= VVMF ? OD : FD;
}
// OD keeps a mask or a detect area: for either of the two, the other one; MADA for any other.
inline RuxaMaskType ruxaOtherOdArea(RuxaMaskType type) {
    return type == VMSK_MASK ? VMSK_DETECT : type == VMSK_DETECT ? VMSK_MASK : MADA;
}

class RuxaChangeRecords {
  public:
    explicit RuxaChangeRecords(RuxaApp& app) : mApp(app) {}
    RuxaChangeRecords(const RuxaChangeRecords&) = delete;
    RuxaChangeRecords& operator=(const RuxaChangeRecords&) = delete;

    // Forgets everything read, so that the next reads see the camera as it is now.
    void forget();
    // Reads a function's record unless it is read already: RV_OK, or the code of the failed read
    // of the setting file of a function that does not run.
    retval_t load(RuxaFunction func);
    // Reads the setting file of a loaded, running function as well (a change compares with it).
    void loadSaved(RuxaFunction func);
    const RuxaFunctionRecord& operator[](RuxaFunction func) const { return mRecords[func]; }

    // The mask choices of a function (none for TA and DIS), as its setting file records them.
    retval_t loadMasks(RuxaFunction func);
    const std::string& mask(RuxaMaskType type) const { return mMasks[ruxaChoiceIndex(type)]; }
    // The files a kind may choose besides "none" (those the service lists, sorted), read once for
    // every kind; the listing fails as a whole.
    retval_t loadMaskFiles(RuxaMaskType type);
    const std::vector<std::string>& maskFiles(RuxaMaskType type) const {
        return mMaskFiles[ruxaChoiceIndex(type)];
    }
    // Whether the mask folder held more entries than the listing examines: files of the kind may
    // be missing from maskFiles, and are still taken when named.
    bool maskFilesCut(RuxaMaskType type) const { return mMaskFilesCut[ruxaChoiceIndex(type)]; }
    // The common mask value, and how the store holds it (an unreadable or out-of-range value
    // shows as the default, as does a missing one).
    retval_t loadMaskVal();
    int64_t maskVal() const { return mMaskVal; }
    RuxaMaskValHeld maskValHeld() const { return mMaskValHeld; }
    // The common mask's choice as the platform configuration records it (RUXA_MASK_NONE when
    // cleared or never chosen), and the files of its kind, from the same pass over the folder
    // as the other kinds'.
    retval_t loadCommonMask();
    const std::string& commonMask() const { return mCommonMask; }
    retval_t loadCommonMaskFiles();
    const std::vector<std::string>& commonMaskFiles() const { return mCommonFiles; }
    bool commonMaskFilesCut() const { return mCommonFilesCut; }

  protected:
    RuxaApp& app() { return mApp; }

  private:
    // Adds the kind's current file to its listed files when the listing was cut before it.
    void offerCurrent(RuxaMaskType type);
    retval_t listMaskFolder();

    RuxaApp& mApp;
    RuxaFunctionRecord mRecords[4];
    bool mMasksLoaded[4] = {false, false, false, false};
    std::string mMasks[kRuxaChoiceKinds];
    bool mMaskFilesLoaded[kRuxaChoiceKinds] = {};
    std::vector<std::string> mMaskFiles[kRuxaChoiceKinds];
    bool mMaskFilesCut[kRuxaChoiceKinds] = {};
    // The folder's listing of every kind, taken by loadMaskFiles kind by kind.
    bool mFolderListed = false;
    std::vector<std::string> mListed[kRuxaChoiceKinds];
    std::vector<std::string> mListedCommon;
    bool mListedCut = false;
    bool mCommonMaskLoaded = false;
    std::string mCommonMask;
    bool mCommonFilesLoaded = false;
    std::vector<std::string> mCommonFiles;
    bool mCommonFilesCut = false;
    bool mMaskValLoaded = false;
    int64_t mMaskVal = 0;
    RuxaMaskValHeld mMaskValHeld = RuxaMaskValHeld::Absent;
};

}  // namespace tolvek

#endif
