// The undo journal on the camera: written before a change's first write, removed as its commit,
// and settled (undone) by the next run that takes the settings lock when a change was cut off.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "CameraPath.h"
#include "FileIo.h"
#include "RuxaApp.h"
#include "RuxaResources.h"
#include "RuxaSignalHold.h"

namespace tolvek {

namespace {

RuxaJournalKey::Type journalType(RuxaSavedKeys::Type type) {
    return type == RuxaSavedKeys::Type::Int    ? RuxaJournalKey::Type::Int
           : type == RuxaSavedKeys::Type::Bool ? RuxaJournalKey::Type::Bool
                                               : RuxaJournalKey::Type::Text;
}

bool sameValue(const RuxaSavedKeys::Entry& now, const RuxaJournalKey& was) {
    if (now.present != was.present) {
        return false;
    }
    return now.type == RuxaSavedKeys::Type::Text || !was.text.empty() || !now.text.empty()
               ? now.text == was.text
               : now.number == was.number;
}

// Whether a change of a running function reaches the setting in the engine: what only the file
// holds, or what changes only while the function is stopped, never does.
bool reachesRunning(const RuxaSetting& setting) {
    return setting.reach != RuxaReach::FileOnly && setting.reach != RuxaReach::StoppedOnly;
}

}  // namespace

bool RuxaApp::journalPath(std::string& local) {
    // Asked by the settle, the write and the end of a run's changes: the platform
    // configuration is read for it once.
    if (mJournalPath.empty()) {
        const String dir = getRuxaSettingDir();
        const std::string path = std::string(dir.c_str()) + kRuxaJournalName;
        LocalPath mapped(path.c_str());
        if (mapped.c_str() == nullptr) {
            return false;
        }
        mJournalPath = mapped.c_str();
    }
    local = mJournalPath;
    return true;
}

retval_t RuxaApp::journalFunction(RuxaFunction func, const RuxaSavedKeys& keys,
                                  const RuxaState* oldLive, bool masks, RuxaJournal& journal) {
    RuxaJournalFunction entry;
    entry.func = func;
    entry.hasLive = oldLive != nullptr;
    if (oldLive != nullptr) {
        entry.live = *oldLive;
    }
    entry.masks = masks;
    entry.keys.reserve(keys.count);
    for (size_t i = 0; i < keys.count; ++i) {
        const RuxaSavedKeys::Entry& saved = keys.entries[i];
        RuxaJournalKey key;
        key.key = saved.key;
        key.type = journalType(saved.type);
        key.present = saved.present;
        key.number = saved.number;
        key.text = saved.text;
        entry.keys.push_back(key);
    }
    journal.functions.push_back(std::move(entry));
    return RV_OK;
}

retval_t RuxaApp::journalCommonMask(bool engine, RuxaJournal& journal) {
    if (mPref == nullptr) {
        return RV_UNKNOWN;
    }
    RuxaJournalCommon& common = journal.common;
    common.present = true;
    common.engine = common.engine || engine;
    common.keys.clear();
    RuxaJournalKey value;
    value.key = RUXA_MASKVAL_KEY;
    value.type = RuxaJournalKey::Type::Int;
    const retval_t readValue = Preference_GetInt(mPref, RUXA_MASKVAL_KEY, &value.number);
    value.present = readValue == RV_OK;
    CStringHolder text(StrCreate(""));
    if (text.get() == nullptr) {
        return RV_OUT_OF_MEMORY;
    }
    if (readValue != RV_OK && readValue != RV_NOT_FOUND) {
        // Text that is no number is kept as text, and written back as it was.
        value.present = Preference_GetString(mPref, RUXA_MASKVAL_KEY, text.get()) == RV_OK;
        if (!value.present) {
            return readValue;
        }
        value.text = StrC(text.get());
        if (value.text.empty()) {
            value.present = false;
        }
    }
    RuxaJournalKey file;
    file.key = RUXA_MASKFILE_KEY;
    file.type = RuxaJournalKey::Type::Text;
    const retval_t readFile = Preference_GetString(mPref, RUXA_MASKFILE_KEY, text.get());
    if (readFile != RV_OK && readFile != RV_NOT_FOUND) {
        return readFile;
    }
    file.present = readFile == RV_OK;
    file.text = file.present ? StrC(text.get()) : "";
    common.keys.push_back(value);
    common.keys.push_back(file);
    return RV_OK;
}

retval_t RuxaApp::writeJournal(const RuxaJournal& journal) {
    mJournalFault = 0;
    std::string path;
    if (!journalPath(path)) {
        mJournalFault = ENAMETOOLONG;
        return RV_INVALID_PARAM;
    }
    // A journal still there is a change nobody has settled: never written over.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) {
        mJournalFault = errno == ENOENT ? EEXIST : errno;
        return RV_EXIST;
    }
    const std::string text = ruxaJournalEncode(journal);
    const std::string temp = path + ".tmp";
    FileReplacer file;
    if (!file.createNamed(temp.c_str(), 0600) || !file.write(text.data(), text.size()) ||
        !file.finish() || !file.renameOver(path.c_str())) {
        mJournalFault = errno != 0 ? errno : EIO;
        return RV_IO_ERROR;
    }
    if (!syncDirectoryOf(path.c_str())) {
        // Not known to be on the medium: the change must not start. The journal goes again.
        mJournalFault = errno != 0 ? errno : EIO;
        unlink(path.c_str());
        return RV_IO_ERROR;
    }
    return RV_OK;
}

retval_t RuxaApp::endJournal() {
    std::string path;
    if (!journalPath(path)) {
        return RV_INVALID_PARAM;
    }
    if (unlink(path.c_str()) != 0 || !syncDirectoryOf(path.c_str())) {
        return RV_IO_ERROR;
    }
    return RV_OK;
}

retval_t RuxaApp::finishJournal() {
    if (endJournal() == RV_OK) {
        return RV_OK;
    }
    // The end of the change could not be written: it is undone now, and what cannot be undone
    // now stays journalled for the next run. Never reported done while its journal may undo it.
    RuxaJournalSettle settle;
    (void)settleJournal(settle);
    return RV_IO_ERROR;
}

retval_t RuxaApp::journalWaits(bool& waits) {
    std::string path;
    if (!journalPath(path)) {
        return RV_INVALID_PARAM;
    }
    struct stat st;
    waits = lstat(path.c_str(), &st) == 0;
    return waits || errno == ENOENT ? RV_OK : RV_IO_ERROR;
}

retval_t RuxaApp::undoJournalFunction(const RuxaJournalFunction& entry, bool& undone,
                                      bool& engineKept) {
    RuxaSavedKeys keys;
    retval_t ret = captureSavedKeys(entry.func, keys);
    if (ret != RV_OK) {
        return ret;
    }
    RuxaSavedKeys restore = keys;
    bool fileChanged = false;
    for (const RuxaJournalKey& was : entry.keys) {
        size_t i = 0;
        while (i < keys.count && strcmp(keys.entries[i].key, was.key.c_str()) != 0) {
            ++i;
        }
        if (i == keys.count || journalType(keys.entries[i].type) != was.type) {
            return RV_INVALID_VALUE;  // not a key a change of this function writes
        }
        RuxaSavedKeys::Entry& put = restore.entries[i];
        put.present = was.present;
        put.number = was.number;
        put.text = was.text;
        // A key the file lacked before cannot be taken out again: it keeps what was written.
        fileChanged = fileChanged || (was.present && !sameValue(keys.entries[i], was));
    }
    if (fileChanged) {
        ret = restoreSavedKeys(restore);
        if (ret != RV_OK) {
            return ret;
        }
        undone = true;
    }
    if (entry.hasLive) {
        RuxaState now{};
        if (getRuxaState(entry.func, now) == RV_OK) {
            // The engine's own record with the old values of what a change of a running function
            // reaches: what the engine holds beside them (its mask data, the viewer's flag)
            // stays its own.
            RuxaState old = now;
            bool differs = false;
            for (const RuxaSetting& setting : kRuxaSettings) {
                if (setting.func == entry.func && reachesRunning(setting) &&
                    setting.get(now) != setting.get(entry.live)) {
                    setting.set(old, setting.get(entry.live));
                    differs = true;
                }
            }
            if (differs || (entry.masks && fileChanged)) {
                MaskDataBuffers buffers;
                const retval_t data = entry.masks ? attachChosenMaskData(old, buffers) : RV_OK;
                engineKept = engineKept || data != RV_OK || setRuxaState(old) != RV_OK;
                undone = true;
            }
        }
    } else if (fileChanged) {
        // Not running when the change began: if it has started since, it may run with the
        // changed file; it gets the restored one.
        bool applied = false;
        engineKept = engineKept || applySavedIfStarted(entry.func, applied) != RV_OK;
    }
    return RV_OK;
}

retval_t RuxaApp::undoJournalCommon(const RuxaJournalCommon& common, bool& undone,
                                    bool& engineKept) {
    if (mPref == nullptr) {
        return RV_UNKNOWN;
    }
    RuxaJournal now;
    retval_t ret = journalCommonMask(false, now);
    if (ret != RV_OK) {
        return ret;
    }
    bool fileChanged = false;
    for (const RuxaJournalKey& was : common.keys) {
        const RuxaJournalKey* current = nullptr;
        for (const RuxaJournalKey& key : now.common.keys) {
            current = key.key == was.key ? &key : current;
        }
        if (current == nullptr) {
            return RV_INVALID_VALUE;
        }
        // A key the configuration lacked means what every reader takes for it then: the
        // default mask value, no common mask file. That goes back.
        RuxaJournalKey put = was;
        if (!was.present) {
            put.present = true;
            put.number = was.type == RuxaJournalKey::Type::Int ? DEF_ODFD_MASKVAL : 0;
            put.text.clear();
            if (!current->present) {
                continue;
            }
        }
        if (current->present && current->number == put.number && current->text == put.text) {
            continue;
        }
        CStringHolder text(StrCreate(put.text.c_str()));
        if (text.get() == nullptr) {
            return RV_OUT_OF_MEMORY;
        }
        ret = put.type == RuxaJournalKey::Type::Int && put.text.empty()
                  ? Preference_SetInt(mPref, put.key.c_str(), put.number)
                  : Preference_SetString(mPref, put.key.c_str(), text.get());
        if (ret != RV_OK) {
            return ret;
        }
        fileChanged = true;
    }
    if (common.engine) {
        // The engine's common mask cannot be asked for: it gets the one the configuration names
        // again, whether or not the change reached it. One it cannot take (not booted, say) it
        // gets from there at its next start.
        std::string file;
        for (const RuxaJournalKey& was : common.keys) {
            file = was.key == RUXA_MASKFILE_KEY && was.present ? was.text : file;
        }
        uint32_t value = 0;
        RuxaMaskValHeld held = RuxaMaskValHeld::Absent;
        (void)getODFDCommonMaskVal(value, held);
        const retval_t given =
            file.empty() ? Ruxa_ClearODFDCommonMask() : Ruxa_SetODFDCommonMask(value, file.c_str());
        engineKept = engineKept || (fileChanged && given != RV_OK);
    }
    undone = undone || fileChanged;
    return RV_OK;
}

bool RuxaApp::journalKeysKnown(const RuxaJournal& journal) {
    for (const RuxaJournalFunction& entry : journal.functions) {
        RuxaSavedKeys keys;
        if (captureSavedKeys(entry.func, keys) != RV_OK) {
            return true;  // the undo fails on the read itself, and the journal waits
        }
        for (const RuxaJournalKey& was : entry.keys) {
            bool known = false;
            for (size_t i = 0; i < keys.count; ++i) {
                known = known || (strcmp(keys.entries[i].key, was.key.c_str()) == 0 &&
                                  journalType(keys.entries[i].type) == was.type);
            }
            if (!known) {
                return false;
            }
        }
    }
    for (const RuxaJournalKey& was : journal.common.keys) {
        if ((was.key != RUXA_MASKVAL_KEY || was.type != RuxaJournalKey::Type::Int) &&
            (was.key != RUXA_MASKFILE_KEY || was.type != RuxaJournalKey::Type::Text)) {
            return false;
        }
    }
    return true;
}

retval_t RuxaApp::setJournalAside(const std::string& path, RuxaJournalSettle& settle) {
    const std::string aside =
        path.substr(0, path.size() - strlen(kRuxaJournalName)) + kRuxaJournalAsideName;
    if (rename(path.c_str(), aside.c_str()) != 0 || !syncDirectoryOf(path.c_str())) {
        settle.outcome = RuxaJournalOutcome::Failed;
        settle.why = strerror(errno);
        return RV_IO_ERROR;
    }
    settle.outcome = RuxaJournalOutcome::Aside;
    return RV_OK;
}

retval_t RuxaApp::settleJournal(RuxaJournalSettle& settle) {
    settle = RuxaJournalSettle{};
    std::string path;
    if (!journalPath(path)) {
        settle.outcome = RuxaJournalOutcome::Failed;
        settle.why = strerror(ENAMETOOLONG);
        return RV_INVALID_PARAM;
    }
    const UniqueFd fd(openRegular(path.c_str(), O_NOFOLLOW));
    if (!fd.ok() && errno == ENOENT) {
        return RV_OK;  // no change was cut off
    }
    // Not a private regular file of this user, or not readable as a journal: it is not ours to
    // carry out. It is moved aside, and what it holds is left for a person to look at.
    std::string text;
    struct stat st;
    RuxaJournal journal;
    const bool own = fd.ok() && fstat(fd.get(), &st) == 0 && st.st_uid == geteuid() &&
                     st.st_nlink == 1 && (st.st_mode & 022) == 0;
    if (!fd.ok() && errno != ELOOP && errno != EINVAL) {
        settle.outcome = RuxaJournalOutcome::Failed;
        settle.why = strerror(errno);
        return RV_IO_ERROR;
    }
    if (own && !readAll(fd.get(), kRuxaJournalMaxSize, text) && errno != EFBIG) {
        settle.outcome = RuxaJournalOutcome::Failed;
        settle.why = strerror(errno);
        return RV_IO_ERROR;
    }
    if (!own) {
        settle.why = "it is not a private file of this user";
    }
    if (!own || !ruxaJournalDecode(text, journal, settle.why)) {
        return setJournalAside(path, settle);
    }

    if (!journalKeysKnown(journal)) {
        settle.why = "it names keys no change writes";
        return setJournalAside(path, settle);
    }

    // The undo itself is whole or is tried again by the next run: signals wait for it.
    const RuxaSignalHold hold;
    bool undone = false;
    // Newest first, as the change went: the common mask value, then the functions.
    retval_t ret = journal.common.present
                       ? undoJournalCommon(journal.common, undone, settle.engineKept)
                       : RV_OK;
    for (auto it = journal.functions.rbegin(); ret == RV_OK && it != journal.functions.rend();
         ++it) {
        ret = undoJournalFunction(*it, undone, settle.engineKept);
    }
    if (ret == RV_OK && endJournal() != RV_OK) {
        ret = RV_IO_ERROR;
    }
    if (ret != RV_OK) {
        settle.outcome = RuxaJournalOutcome::Failed;
        return ret;
    }
    settle.outcome = undone ? RuxaJournalOutcome::Undone : RuxaJournalOutcome::Nothing;
    settle.names = journal.names;
    return RV_OK;
}

}  // namespace tolvek
