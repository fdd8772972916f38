// The keys of ruxacfg: FUNC.FIELD, FUNC one of od, ta, fd, dis and FIELD the record's field name,
// one per row of the settings table; and the decimal values they take.
#ifndef TOLVEK_RUXACFG_KEYS_H
#define TOLVEK_RUXACFG_KEYS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "RuxaSettings.h"

namespace tolvek {

// The functions in the order ruxacfg lists them.
constexpr RuxaFunction kRuxacfgFunctions[] = {OD, TA, FD, DIS};
constexpr size_t kRuxacfgFunctionCount = 4;

// "od", "ta", "fd" or "dis"; and the upper-case name for messages.
const char* ruxacfgFunctionKey(RuxaFunction func);
const char* ruxacfgFunctionName(RuxaFunction func);
// The function a FUNC word names; false for any other word.
bool ruxacfgParseFunction(const char* word, RuxaFunction& func);

// A mask choice: the file of a kind that OD's or FD's setting file records, named by its file
// name in the mask folder or "none"; with its key and its words for people.
struct RuxacfgMaskKey {
    RuxaFunction func;
    const char* field;
    RuxaMaskType type;
    const char* key;
    const char* label;
    const char* description;
};
constexpr size_t kRuxacfgMaskKeyCount = 5;
inline constexpr RuxacfgMaskKey kRuxacfgMaskKeys[kRuxacfgMaskKeyCount] = {
    {OD, "maskFile", VMSK_MASK, "od.maskFile", "OD mask file",
     "The mask file of object detection (a VMSK file of the mask folder), or none."},
    {OD, "detFile", VMSK_DETECT, "od.detFile", "OD detect area file",
     "The detect area file of object detection (a VMSK file of the mask folder), or none; OD "
     "keeps at least one of its mask and detect area."},
    {OD, "vmfFile", VVMF, "od.vmfFile", "VMF mask file",
     "The VMF mask file of object detection (a VVMF file of the mask folder), or none."},
    {FD, "deadBandFile", VDED, "fd.deadBandFile", "Dead-band mask file",
     "The dead-band mask file of face detection (a VDED file of the mask folder), or none; a "
     "file switches the dead band on."},
    {FD, "windFile", VWND, "fd.windFile", "Wind mask file",
     "The wind mask file of face detection (a VWND file of the mask folder), or none."},
};

// The common mask and its value belong to no function: they are recorded in the platform
// configuration and shared by OD and FD.
constexpr const char kRuxacfgCommonWord[] = "common";
constexpr const char kRuxacfgMaskValField[] = "maskVal";
constexpr const char kRuxacfgMaskValKey[] = "common.maskVal";
constexpr int64_t kRuxacfgMaskValMax = 255;
constexpr const char kRuxacfgMaskValLabel[] = "Common mask value";
constexpr const char kRuxacfgMaskValDescription[] =
    "The mask value of the mask that OD and FD share; it takes effect when a common mask is next "
    "given to the coprocessor.";
constexpr const char kRuxacfgCommonMaskField[] = "maskFile";
constexpr const char kRuxacfgCommonMaskKey[] = "common.maskFile";
constexpr const char kRuxacfgCommonMaskLabel[] = "Common mask file";
constexpr const char kRuxacfgCommonMaskDescription[] =
    "The mask file that OD and FD share (a MADA file of the mask folder), given to the "
    "coprocessor with the common mask value, or none to clear it.";

// What a key names: a field of a function's record, a mask choice, the common mask value or
// the common mask.
struct RuxacfgKeyRef {
    const RuxaSetting* setting = nullptr;
    const RuxacfgMaskKey* mask = nullptr;
    bool maskVal = false;
    bool commonMask = false;

    bool known() const { return setting != nullptr || mask != nullptr || maskVal || commonMask; }
    bool operator==(const RuxacfgKeyRef& other) const {
        return setting == other.setting && mask == other.mask && maskVal == other.maskVal &&
               commonMask == other.commonMask;
    }
};

// What a FUNC.FIELD (or common.maskVal, common.maskFile) key names; known() is false for any
// other text.
RuxacfgKeyRef ruxacfgLookup(const std::string& key);
std::string ruxacfgKey(const RuxaSetting& setting);
std::string ruxacfgKey(const RuxacfgMaskKey& mask);
// OD keeps a mask or a detect area: for either of the two, the other one; null for any other key.
const RuxacfgMaskKey* ruxacfgOtherOdArea(const RuxacfgMaskKey& key);
// The position of a mask key in kRuxacfgMaskKeys.
inline size_t ruxacfgMaskIndex(const RuxacfgMaskKey& mask) {
    return static_cast<size_t>(&mask - kRuxacfgMaskKeys);
}

// A file name that a KEY=VALUE line and a JSON string carry, and import reads back as it was:
// valid UTF-8, no control character (a newline would start a line of its own), no space at
// either end.
bool ruxacfgCarriesName(const std::string& name);
// The length of the UTF-8 character that starts `text` (of `size` bytes, at least 1), or 0 when
// no valid one does (a stray byte, a cut, overlong or surrogate sequence).
size_t ruxacfgUtf8Length(const char* text, size_t size);

// Appends a value in decimal.
void ruxacfgAppendNumber(std::string& out, int64_t value);
inline std::string ruxacfgNumber(int64_t value) {
    std::string text;
    ruxacfgAppendNumber(text, value);
    return text;
}

// A plain decimal number (digits only, at most 18 of them); false for anything else.
bool ruxacfgParseNumber(const std::string& text, int64_t& value);

}  // namespace tolvek

#endif
