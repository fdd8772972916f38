// The analytics settings service: the one object through which the front end reaches the
// analytics coprocessor, the per-function setting files and the mask files.
#ifndef TOLVEK_RUXA_APP_H
#define TOLVEK_RUXA_APP_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "ImagingControl.h"
#include "Preference.h"
#include "RetVal.h"
#include "Ruxa.h"
#include "RuxaAppDefs.h"
#include "RuxaJournal.h"
#include "RuxaMaskData.h"
#include "RuxaSettings.h"
#include "utils/String.h"
#include "utils/StringArray.h"

namespace tolvek {

// Which step of a mask choice refused or failed.
enum class RuxaMaskChoiceFault {
    None,
    NoList,           // the kind's files could not be listed
    UnknownFile,      // the name is not a file of the kind
    NoCurrent,        // OD's other area could not be read
    BothOdAreasNone,  // OD's mask and detect area would both be "none"
    CommonClear,      // the common mask could not be cleared
    Apply,            // the choice could not be recorded or applied
};

// How the platform configuration holds the common mask value. Every use of the value takes the
// default for anything but a recorded value in range, and records the default then.
enum class RuxaMaskValHeld : uint8_t {
    Recorded,    // a value in range
    Absent,      // no value: a camera that never chose one
    Unreadable,  // text that is no number, a value out of range, or a read that failed
};

// Where the record of a function comes from. The engine promises only a non-zero answer to a read
// of a function that is not open: any such answer means the function does not run, and its
// saved record is the one a change starts from.
enum class RuxaRecordSource : uint8_t {
    Live,     // the engine reported the running function's record
    Stopped,  // the engine did not: the saved record, which a change hands the engine and saves
};

// The names a mask file may have to be listed, chosen or deleted, as the command line takes them:
// letters, digits and underscores, one dot, letters, digits and underscores. A name outside the
// rule (a space, a newline, a byte outside ASCII) is never listed, so it can neither be chosen
// nor forge a listing line.
bool ruxaMaskNameValid(const char* name);

// Why an upload of a mask file was refused.
enum class RuxaMaskUploadFault : uint8_t {
    None,
    Name,    // not a name the mask folder lists (the command line's rule, and ".dat")
    Data,    // no kind's type code, or a header and data area the engine could not load
    InUse,   // a file of that name is chosen now
    Choice,  // the choices could not be read, so whether it is chosen is not known
    Save,    // the file could not be written
};

// The largest mask file an upload takes: a kind's header and data area are under 1 KB, a
// common mask a little more.
constexpr size_t kRuxaMaxMaskUpload = 64 * 1024;

// The four-letter type code that the data begins with (MADA, VMSK, VVMF, VDED or VWND), or null.
const char* ruxaMaskTypeCodeOf(const void* data, size_t size);

// The setting key that records the chosen file of an OD or FD kind; nullptr for the common mask.
const char* ruxaMaskChoiceKey(RuxaMaskType type);
// The key a mask choice has for people and in a journal ("od.maskFile"; "common.maskFile" for the
// common mask).
const char* ruxaMaskChoiceName(RuxaMaskType type);

// The values that a change of a function may write to its setting file (the fixed keys, the
// record keys and the mask choices), as the file held them before the change: an undo puts them
// back through the store, under its own lock, so that every other key (another writer's among
// them) and the file itself stay the store's. A key the file lacked cannot be removed again and
// keeps what the change wrote.
struct RuxaSavedKeys {
    enum class Type : uint8_t { Int, Bool, Text };
    struct Entry {
        const char* key = nullptr;
        Type type = Type::Int;
        bool present = false;
        int32_t number = 0;  // Int, and Bool as 0 or 1
        std::string text;    // Text, or a value that could not be read as its type
    };
    static constexpr size_t kMaxEntries = 32;
    RuxaFunction func = OD;
    size_t count = 0;
    Entry entries[kMaxEntries];
};

// A mask choice written together with a function's record.
struct RuxaMaskStage {
    RuxaMaskType type;
    const char* name;  // a file of the kind's folder, or RUXA_MASK_NONE
};

// One function's part of a checked change, on its way to the engine and the setting file. The
// caller holds a RuxaSignalHold from before commitChange until the change is applied or undone.
struct RuxaFunctionChange {
    RuxaFunction func = OD;
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    // The record the engine gets first, with its mask data when the function runs; null when
    // nothing the engine takes has changed.
    const RuxaState* live = nullptr;
    // The record the file gets.
    const RuxaState* saved = nullptr;
    const RuxaMaskStage* masks = nullptr;
    size_t maskCount = 0;
};

// The step of a change that failed, and for StageMask which of its mask choices.
enum class RuxaChangeStep : uint8_t {
    None,
    Read,        // a record, the mask choices, the mask folder or the common mask value
    Journal,     // what an undo needs could not be read, or the journal not written
    Apply,       // the engine refused the record
    StageMask,   // a mask choice could not be recorded
    Save,        // the setting file could not be saved
    ApplySaved,  // a function that started meanwhile refused its saved record
    MaskVal,     // the common mask value could not be recorded
    CommonMask,  // the common mask could not be given to the engine, or recorded
    EndJournal,  // the end of the change could not be written
};
struct RuxaChangeFailure {
    RuxaChangeStep step = RuxaChangeStep::None;
    size_t mask = 0;
};

// What a change did to a function, and what its undo gives back.
struct RuxaChangeUndo {
    RuxaFunction func = OD;
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    bool liveChanged = false;  // the engine took the new live record
    // The saved record went to the engine after the save: a function that did not report its
    // record took it after all, or one that was stopped has started since.
    bool savedApplied = false;
    RuxaSavedKeys keys;  // the keys the change may write, as the file held them
    // The file's bytes before the change, when they could be read: a file that still holds them
    // needs no undo (a save that failed before it reached the file).
    bool bytesKnown = false;
    std::string bytes;
};

// What an undo could not give back, as bits.
enum : unsigned {
    kRuxaUndoLiveKept = 1,   // the engine refused the old live record
    kRuxaUndoFileKept = 2,   // the old values could not be written back to the file
    kRuxaUndoSavedKept = 4,  // the engine refused the restored file's record
};

// What a run that took the settings lock found of a change that was cut off.
enum class RuxaJournalOutcome : uint8_t {
    None,     // no journal: nothing was cut off
    Nothing,  // a journal whose change had written nothing yet, or nothing that differs: removed
    Undone,   // the change was undone and its journal removed
    Aside,    // a journal that cannot be trusted (torn, foreign): moved aside, nothing undone
    Failed,   // the journal could not be read, or the undo not written: it stays for the next run
};
struct RuxaJournalSettle {
    RuxaJournalOutcome outcome = RuxaJournalOutcome::None;
    std::vector<std::string> names;  // the interrupted change's keys
    bool engineKept = false;         // the engine refused an old record or common mask
    std::string why;                 // Aside, Failed: the reason, when there is one
};

struct RuxaChangeItem;
struct RuxaChangeOptions;
struct RuxaChangeResult;

// The placeholder file that stands for "none" of a kind; nullptr for the common mask.
const char* ruxaMaskPlaceholder(RuxaMaskType type);
// The camera path a choice of an OD or FD kind names: the file in the mask folder, or the kind's
// placeholder for RUXA_MASK_NONE.
String ruxaMaskChoicePath(RuxaMaskType type, const String& name);

class RuxaApp {
  public:
    RuxaApp();
    ~RuxaApp();
    RuxaApp(const RuxaApp&) = delete;
    RuxaApp& operator=(const RuxaApp&) = delete;

    // Lifecycle.
    retval_t shutdown();
    retval_t boot(const std::string& fwFile, const std::string& cfgFile, String& retInfo);

    // Live state of the running engine.
    retval_t getRuxaState(RuxaFunction func, RuxaState& state);
    retval_t setRuxaState(const RuxaState& state);
    // The function's record as the engine reports it (no value put in for one it did not
    // report), and a record handed to the engine as it is (no limitation step): the road of a
    // mask choice.
    retval_t readLiveRecord(RuxaFunction func, RuxaState& state);
    retval_t applyLiveRecord(const RuxaState& state);

    // Setting files.
    String getRuxaSettingFile(RuxaFunction func);
    // The camera folder of the setting files, ending in "/".
    String getRuxaSettingDir();
    retval_t getSavedRuxaState(RuxaFunction func, RuxaState& state);
    retval_t saveRuxaState(const RuxaState& state);
    // Reads one key of the function's setting file (state.func) into its field of the record;
    // on failure the field keeps its value.
    retval_t getSavedRuxaField(RuxaState& state, const char* key);
    // Commits what was written to the function's setting store (the mask choices staged alone).
    retval_t commitSettingStore(RuxaFunction func);

    // Default setting files and the replace-by-rename writer.
    retval_t saveFile(const char* fullPathName, const char* tempPath, const char* copyBuf,
                      int32_t size);
    retval_t genDefParamFile(String& retInfo);
    // The boot's copy of one function's template, made over whatever its setting file holds:
    // the repair of a file that cannot be read. Fails as genDefParamFile does, in its words.
    retval_t restoreDefParamFile(RuxaFunction func, String& retInfo);

    // A change of any set of settings, mask choices and the common mask value: checked whole,
    // then applied and saved function by function (RuxaSettingsChange, which a front end that
    // shares its reads with the change uses itself). RV_OK, or the code of the first refusal or
    // of the failed step; `result` tells which.
    retval_t changeSettings(const std::vector<RuxaChangeItem>& items,
                            const RuxaChangeOptions& options, RuxaChangeResult& result);

    // DIS.
    retval_t openDis(String& retInfo);
    retval_t closeDis(String& retInfo);
    // The five switches of a running DIS, as one change: RV_NOT_INITIALIZED when DIS is not open.
    retval_t enableDisSuppressState(const RuxaDisSuppressionState& suppress);

    // Mask files.
    // The files of a kind among the first MAX_MASK_FILES entries of the mask folder; `cut`, when
    // given, tells that entries were left unexamined.
    retval_t getRuxaMaskFileList(RuxaMaskType type, StringArray& fileList, bool* cut = nullptr);
    // The same for `count` kinds from one pass over the folder: lists[i] receives the files of
    // types[i]. A caller that shows every kind's choices reads the folder and each file once.
    retval_t getRuxaMaskFileLists(const RuxaMaskType* types, size_t count, StringArray* lists,
                                  bool* cut = nullptr);
    // Whether name is a file of the kind in the mask folder, judged on the file itself whatever
    // its place in the folder: a name the listing rule takes, a regular file, the kind's code.
    bool isRuxaMaskFileOf(RuxaMaskType type, const char* name);
    retval_t getCurRuxaMaskFile(RuxaMaskType type, String& file);
    retval_t setRuxaMaskFile(RuxaMaskType type, const String& filePath);
    retval_t clearRuxaMaskFile(RuxaMaskType type);
    retval_t deleteRuxaMaskFile(const String& name);
    // Whether a file of the mask folder may be deleted or replaced: RV_OK when it is a mask file
    // of some kind that no kind has chosen now, RV_INVALID_OBJECT when one has, RV_NOT_FOUND
    // when it is no mask file, or the code of a choice that could not be read.
    retval_t checkRuxaMaskFileFree(const char* name);
    // Writes a mask file brought from outside into the mask folder (replaced by rename), unless
    // its name, its bytes or a choice of a file of that name refuses it (`fault` says which);
    // `replaced` tells that a file of that name was there.
    retval_t uploadRuxaMaskFile(const std::string& name, const void* data, size_t size,
                                RuxaMaskUploadFault& fault, bool& replaced);
    // The judgement of uploadRuxaMaskFile without the write: the same fault for the same name,
    // bytes and choices, and RV_OK when the upload would write the file.
    retval_t checkRuxaMaskUpload(const std::string& name, const void* data, size_t size,
                                 RuxaMaskUploadFault& fault, bool& replaced);
    retval_t saveRuxaMaskFile(const std::string& name, const void* buf, uint32_t size);
    retval_t setODFDCommonMask(const String& filePath);
    retval_t setODFDCommonMaskVal(uint32_t maskValue, String& retInfo);
    retval_t clearODFDCommonMask();
    // A front end's mask choice: a file of the mask folder listed for the kind, or RUXA_MASK_NONE.
    // check only checks it (the file is listed; OD's mask and detect area are not both "none");
    // choose checks and makes it. fault tells the front end which step refused or failed.
    retval_t checkRuxaMaskChoice(RuxaMaskType type, const String& name, RuxaMaskChoiceFault& fault);
    retval_t chooseRuxaMaskFile(RuxaMaskType type, const String& name, RuxaMaskChoiceFault& fault);
    // The chosen file of a kind as a front end names it: the file name, or RUXA_MASK_NONE for
    // the kind's placeholder, for no file chosen and for a cleared common mask.
    retval_t getRuxaMaskChoice(RuxaMaskType type, String& name);
    // Records the choice of a kind kept in OD's or FD's setting file (RUXA_MASK_NONE: its
    // placeholder) without committing it: the function's next saveRuxaState writes it together
    // with the record, in one commit. The name is not checked here.
    retval_t stageRuxaMaskChoice(RuxaMaskType type, const String& name);
    // Puts the data of the named file of an OD or FD kind (RUXA_MASK_NONE: its placeholder)
    // into a live record, read into the kind's area of `buffers`, which must outlive the apply.
    retval_t attachRuxaMaskChoice(RuxaState& state, RuxaMaskType type, const String& name,
                                  MaskDataBuffers& buffers);
    // The common mask value as the next setODFDCommonMask takes it: the default when none can
    // be read or the recorded one is out of range. `held` tells how the store holds it.
    retval_t getODFDCommonMaskVal(uint32_t& maskValue, RuxaMaskValHeld& held);

    // Detection limits of the current camera.
    retval_t getMinimalAvailableInterval(uint32_t& value);
    void getFdSizeLimitation(uint32_t& fdMinLimit, uint32_t& fdMaxLimit);
    // The range a setting accepts on this camera now: the table's bounds narrowed by the frame
    // rate, the sensor and, for the face sizes, the other size limit of `record`. RV_NOT_FOUND
    // when the frame rate cannot be read.
    retval_t getSettingRange(const RuxaSetting& setting, const RuxaState& record, int64_t& low,
                             int64_t& high);

    // A live record lacks what only the setting file holds (the TA alarm period, the FD
    // dead-band switch, the OD scaling mode); before such a record is saved those fields come
    // from the file.
    void keepFileOnlyFields(RuxaState& state);

    // The record a change starts from: the live one while the function runs, else the saved one.
    // `source` tells which; `liveRead`, when given, receives the engine's answer to the live
    // read. Every reader of a function's current record goes through here.
    retval_t getCurrentRecord(RuxaFunction func, RuxaState& state, RuxaRecordSource& source,
                              retval_t* liveRead = nullptr);
    // Applies the saved record, with the data of its chosen mask files, to a function that runs:
    // RV_OK when the engine took it or said the function is not open.
    retval_t applySavedState(RuxaFunction func);
    // After a change saved only because the function was not running: if it has started since
    // (and so may run with the file as it was, or with a record that lacked its mask data), the
    // saved record goes to it. RV_OK when it is still not running or took the record.
    retval_t applySavedIfStarted(RuxaFunction func, bool& applied);
    // The keys a change of `func` may write, as its setting file holds them now; and putting them
    // back with one commit.
    retval_t captureSavedKeys(RuxaFunction func, RuxaSavedKeys& keys);
    retval_t restoreSavedKeys(const RuxaSavedKeys& keys);

    // The change step every front end takes for a function. beginChange keeps what an undo
    // needs (`bytes`: the file's bytes too, for an undo made at once); commitChange applies the
    // record live, stages the mask choices, saves, and gives a record saved without a live apply
    // to the engine if the function runs (undo, when given, records what was done); undoChange
    // puts back the old live record (when the change reached the engine) and, in the file, only
    // the keys the change wrote. RV_OK, or the failed step.
    retval_t beginChange(RuxaFunction func, RuxaRecordSource source, RuxaChangeUndo& undo,
                         bool bytes = true);
    retval_t commitChange(const RuxaFunctionChange& change, RuxaChangeUndo* undo,
                          RuxaChangeFailure& failure);
    unsigned undoChange(const RuxaChangeUndo& undo, const RuxaState* oldLive);
    // The system's reason (an errno value) why a read or save of a function's setting file may
    // have failed, as far as the process can see it: out of descriptors or memory, the file
    // absent (ENOENT, only when reading) or not readable, its folder not writable. 0 when none.
    int settingFileFault(RuxaFunction func, bool writing);

    // The undo journal. A change adds what its undo needs for each function it touches (the
    // keys it may write as they are now, the engine's record when the function runs, whether it
    // chooses other mask files) and for the common mask, writes the journal before its first
    // write and ends it once whole; a change whose journal cannot be written must not start.
    retval_t journalFunction(RuxaFunction func, const RuxaSavedKeys& keys, const RuxaState* oldLive,
                             bool masks, RuxaJournal& journal);
    retval_t journalCommonMask(bool engine, RuxaJournal& journal);
    retval_t writeJournal(const RuxaJournal& journal);
    // The system's reason (an errno value) why the last writeJournal failed; 0 when it did not.
    int journalFault() const { return mJournalFault; }
    retval_t endJournal();
    // Ends a journalled change (RV_OK); when its end cannot be written the change is undone
    // from the journal and RV_IO_ERROR returned.
    retval_t finishJournal();
    // Whether a journal is there, without reading it (a reader that may not settle it).
    retval_t journalWaits(bool& waits);
    // With the settings lock held exclusively: undoes the change a journal left behind lists,
    // in the files and, for functions that run, in the engine, and removes the journal.
    retval_t settleJournal(RuxaJournalSettle& settle);
    // Puts the common mask value and file that a journal holds back in the platform
    // configuration and, when the change reached the engine, gives the engine that mask again:
    // the settle's undo of the common part, and a change's own undo at once.
    retval_t undoJournalCommon(const RuxaJournalCommon& common, bool& undone, bool& engineKept);

  private:
    friend class RuxaAppTestAccess;

    retval_t getSensorResolution(SensorResolution& sensorRes);
    RuxaHandle getRuxaHandle(RuxaFunction func);
    retval_t releaseRuxaHandle();
    retval_t getDefaultRuxaState(RuxaFunction func, RuxaState& state);
    retval_t saveDefaultRuxaData(RuxaFunction func);
    bool checkMaskType(RuxaMaskType type, const char* fullPathName);
    retval_t getODLimitation(RuxaOdState& od);
    // Copies the template `name` of templateDir over the setting file of that name in settingDir.
    retval_t copyTemplate(const String& name, const String& templateDir, const String& settingDir,
                          String& retInfo);

    // Puts the data of the function's chosen mask files (OD, FD) into a record going to its
    // running engine, read into buffers; fails when a chosen file cannot be read.
    retval_t attachChosenMaskData(RuxaState& state, MaskDataBuffers& buffers);
    // The setting file's bytes, when it is a regular file small enough to compare.
    bool readSettingFileBytes(RuxaFunction func, std::string& bytes);
    // Journals a mask choice of a kind: the keys of the function that records it (the
    // platform configuration's for the common mask) and the engine's record when it runs.
    retval_t journalMaskChoice(RuxaMaskType type);
    // The journal's local path in the settings folder.
    bool journalPath(std::string& local);
    bool journalKeysKnown(const RuxaJournal& journal);
    retval_t setJournalAside(const std::string& path, RuxaJournalSettle& settle);
    retval_t undoJournalFunction(const RuxaJournalFunction& entry, bool& undone, bool& engineKept);

    std::map<RuxaFunction, RuxaHandle> mHandleMap;
    Preference* mPref;
    Preference* mPrefOD;
    Preference* mPrefTA;
    Preference* mPrefFD;
    Preference* mPrefDIS;
    std::string mJournalPath;  // the journal's local path, once known
    int mJournalFault = 0;
};

}  // namespace tolvek

#endif
