// The choice of a mask file for a kind, by name or "none", shared by the front ends: "none" stands
// for the kind's placeholder file (for the common mask: no mask), and OD keeps at least one of
// its mask and detect area.
#include "RuxaApp.h"
#include "RuxaSignalHold.h"

namespace tolvek {

namespace {

constexpr const char ODMASK_DUMMYFILE[] = "ODMASK_NONE.dummydat";
constexpr const char VMF_DUMMYFILE[] = "VMF_NONE.dummydat";
constexpr const char DED_DUMMYFILE[] = "DEADBAND_NONE.dummydat";
constexpr const char WND_DUMMYFILE[] = "WIND_NONE.dummydat";

}  // namespace

namespace {

// The bytes of a name's words (letters, digits, '_'): one look-up a byte, as a listing judges
// every name of the folder.
struct WordTable {
    bool word[256];
    constexpr WordTable() : word() {
        for (int c = 0; c < 256; ++c) {
            word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_';
        }
    }
};
constexpr WordTable kWord;

}  // namespace

bool ruxaMaskNameValid(const char* name) {
    const auto word = [](const char*& p) {
        const char* start = p;
        while (kWord.word[static_cast<unsigned char>(*p)]) {
            ++p;
        }
        return p != start;
    };
    const char* p = name;
    if (p == nullptr || !word(p) || *p != '.') {
        return false;
    }
    ++p;
    return word(p) && *p == '\0';
}

const char* ruxaMaskChoiceKey(RuxaMaskType type) {
    switch (type) {
        case VMSK_MASK:
            return "maskDataFile";
        case VMSK_DETECT:
            return "detDataFile";
        case VVMF:
            return "vmfDataFile";
        case VDED:
            return "deadbandFile";
        case VWND:
            return "windFile";
        default:
            return nullptr;
    }
}

const char* ruxaMaskChoiceName(RuxaMaskType type) {
    static const char* const kNames[] = {"common.maskFile", "od.maskFile",     "od.detFile",
                                         "od.vmfFile",      "fd.deadBandFile", "fd.windFile"};
    return type >= MADA && type <= VWND ? kNames[type] : "mask";
}

const char* ruxaMaskPlaceholder(RuxaMaskType type) {
    switch (type) {
        case VMSK_MASK:
        case VMSK_DETECT:
            return ODMASK_DUMMYFILE;
        case VVMF:
            return VMF_DUMMYFILE;
        case VDED:
            return DED_DUMMYFILE;
        case VWND:
            return WND_DUMMYFILE;
        default:
            return nullptr;  // the common mask is cleared, not replaced by a placeholder
    }
}

String ruxaMaskChoicePath(RuxaMaskType type, const String& name) {
    String fullPath(RUXA_MASK_FOLDER);
    fullPath.append(name == RUXA_MASK_NONE ? String(ruxaMaskPlaceholder(type)) : name);
    return fullPath;
}

retval_t RuxaApp::checkRuxaMaskChoice(RuxaMaskType type, const String& name,
                                      RuxaMaskChoiceFault& fault) {
    fault = RuxaMaskChoiceFault::None;
    StringArray list;
    retval_t r = getRuxaMaskFileList(type, list);
    if (r != RV_OK) {
        fault = RuxaMaskChoiceFault::NoList;
        return r;
    }
    const bool clear = name == RUXA_MASK_NONE;
    // A folder of more entries than the listing examines still lets every file of the kind be
    // chosen.
    if (!clear && list.find(name.c_str()) < 0 && !isRuxaMaskFileOf(type, name.c_str())) {
        fault = RuxaMaskChoiceFault::UnknownFile;
        return RV_NOT_FOUND;
    }
    if (clear && (type == VMSK_MASK || type == VMSK_DETECT)) {
        // OD needs at least one of its two areas: never both placeholders.
        const RuxaMaskType other = type == VMSK_MASK ? VMSK_DETECT : VMSK_MASK;
        String current;
        r = getCurRuxaMaskFile(other, current);
        if (r != RV_OK) {
            fault = RuxaMaskChoiceFault::NoCurrent;
            return r;
        }
        if (current == ODMASK_DUMMYFILE) {
            fault = RuxaMaskChoiceFault::BothOdAreasNone;
            return RV_INVALID_INDEX;
        }
    }
    return RV_OK;
}

retval_t RuxaApp::journalMaskChoice(RuxaMaskType type) {
    RuxaJournal journal;
    // The key as ruxacfg names it, for the line that tells of an undo.
    journal.names.push_back(ruxaMaskChoiceName(type));
    retval_t r = RV_OK;
    if (type == MADA) {
        r = journalCommonMask(true, journal);
    } else {
        const RuxaFunction func = type <= VVMF ? OD : FD;
        RuxaSavedKeys keys;
        RuxaState live{};
        const bool running = getRuxaState(func, live) == RV_OK;
        r = captureSavedKeys(func, keys);
        if (r == RV_OK) {
            r = journalFunction(func, keys, running ? &live : nullptr, true, journal);
        }
    }
    return r == RV_OK ? writeJournal(journal) : r;
}

retval_t RuxaApp::chooseRuxaMaskFile(RuxaMaskType type, const String& name,
                                     RuxaMaskChoiceFault& fault) {
    retval_t r = checkRuxaMaskChoice(type, name, fault);
    if (r != RV_OK) {
        return r;
    }
    // Recorded and given to the engine, or neither: a kill or a power cut between the two is
    // undone from the journal by the next run.
    const RuxaSignalHold hold;
    r = journalMaskChoice(type);
    if (r != RV_OK) {
        fault = RuxaMaskChoiceFault::Apply;
        return r;
    }
    if (type == MADA) {
        if (name == RUXA_MASK_NONE) {
            r = clearODFDCommonMask();
            fault = r != RV_OK ? RuxaMaskChoiceFault::CommonClear : RuxaMaskChoiceFault::None;
            const retval_t ended = finishJournal();
            return r != RV_OK ? r : ended;
        }
        String fullPath(RUXA_MASK_FOLDER);
        fullPath.append(name);
        r = setODFDCommonMask(fullPath);
    } else {
        r = setRuxaMaskFile(type, ruxaMaskChoicePath(type, name));
    }
    // A failed step stays reported as it has always been; the journal guards only against a run
    // that ends without a word.
    const retval_t ended = finishJournal();
    r = r != RV_OK ? r : ended;
    if (r != RV_OK) {
        fault = RuxaMaskChoiceFault::Apply;
    }
    return r;
}

retval_t RuxaApp::getRuxaMaskChoice(RuxaMaskType type, String& name) {
    String file;
    const retval_t r = getCurRuxaMaskFile(type, file);
    // No file recorded for a kind (a missing key, or an empty value as a cleared common mask
    // leaves) gives the engine no mask of it, as the placeholder does.
    const bool unset = r == RV_NOT_FOUND || r == RV_INVALID_VALUE;
    if (r != RV_OK && !unset) {
        return r;
    }
    const char* placeholder = ruxaMaskPlaceholder(type);
    name = unset || (placeholder != nullptr && file == placeholder) ? String(RUXA_MASK_NONE) : file;
    return RV_OK;
}

}  // namespace tolvek
