// The one table of the settings a user may change: which record field each one is, the range it
// accepts and the camera limit that narrows that range. ruxactl's setters and ruxacfg both
// check against it, so the two front ends can never disagree about what is allowed.
#ifndef TOLVEK_RUXA_SETTINGS_H
#define TOLVEK_RUXA_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Ruxa.h"

namespace tolvek {

// A limit that follows from the camera or from another field of the record.
enum class RuxaLimit : uint8_t {
    None,
    OdMinInterval,  // low bound: the shortest interval the engine keeps up with at this frame rate
    FdSizeLower,    // the sensor's smallest face .. the record's upper size limit
    FdSizeUpper,    // the record's lower size limit .. the sensor's largest face
};

// Where a change of the setting takes effect.
enum class RuxaReach : uint8_t {
    LiveAndFile,  // applied to the running engine and saved
    LiveOnly,     // applied and saved, but only while the function runs
    Running,      // exists only in the running function: the setting file has no key for it
    FileOnly,     // the engine takes it when the function starts: saved only
    StoppedOnly,  // saved only, and only while the function is stopped
};

constexpr int64_t kRuxaNoExcludedValue = INT64_MIN;

struct RuxaSetting {
    RuxaFunction func;
    const char* field;  // the record's field name
    int64_t low;
    int64_t high;
    int64_t excluded;  // a value inside low..high that names nothing, or kRuxaNoExcludedValue
    RuxaLimit limit;
    RuxaReach reach;
    int64_t (*get)(const RuxaState& state);
    void (*set)(RuxaState& state, int64_t value);
};

// Row numbers of the table, in its order (the order of show and export).
enum RuxaSettingId : uint8_t {
    RUXA_SET_OD_OUTPUT,
    RUXA_SET_OD_RES,
    RUXA_SET_OD_INTERVAL,
    RUXA_SET_OD_DIFFIMGNUM,
    RUXA_SET_OD_ALARMTIMES,
    RUXA_SET_OD_SCALINGMODE,
    RUXA_SET_TA_ALARMMETHOD,
    RUXA_SET_TA_ALARMPERIOD,
    RUXA_SET_TA_GCREGIONSENS,
    RUXA_SET_TA_GCAREARATE,
    RUXA_SET_TA_GCWAITTIME,
    RUXA_SET_TA_GCALARMSHAPE,
    RUXA_SET_TA_DFTHRESH,
    RUXA_SET_TA_DFPIXELRATE,
    RUXA_SET_TA_DFAREARATE,
    RUXA_SET_TA_DFREPEATTH,
    RUXA_SET_TA_DFALARMSHAPE,
    RUXA_SET_FD_VFLIP,
    RUXA_SET_FD_SIZERESTRICT,
    RUXA_SET_FD_MINSIZE,
    RUXA_SET_FD_MAXSIZE,
    RUXA_SET_FD_ANGLE,
    RUXA_SET_FD_THRESHRATIO,
    RUXA_SET_DIS_LOCALMOTION,
    RUXA_SET_DIS_ILLUMINANCECHANGE,
    RUXA_SET_DIS_PLAINBACKGROUND,
    RUXA_SET_DIS_SLOWMOTION,
    RUXA_SET_DIS_FRAMEDIFFERENCE,
    RUXA_SETTING_COUNT
};

extern const RuxaSetting kRuxaSettings[RUXA_SETTING_COUNT];

inline const RuxaSetting& ruxaSetting(RuxaSettingId id) {
    return kRuxaSettings[id];
}

// Whether the other fields of `record` let the setting have a value at all: the TA alarm period
// belongs to a trigger alarm only (a level alarm lasts as long as the defocus does).
bool ruxaSettingAllowedBy(const RuxaSetting& setting, const RuxaState& record);

// Whether `record` holds a value for the setting: the engine reports the OD alarm times as
// OD_ALARMPERIOD_VIEWER_NON when it has none.
bool ruxaSettingHasValue(const RuxaSetting& setting, const RuxaState& record);

// The word that names a function in a setting's key ("od"), and the key of a setting as every
// front end names it to people and scripts ("od.interval").
const char* ruxaFunctionKey(RuxaFunction func);
std::string ruxaSettingKey(const RuxaSetting& setting);
// The row whose field `set` changes; null for a change that is no row's.
const RuxaSetting* ruxaSettingChangedBy(void (*set)(RuxaState& state, int64_t value));

}  // namespace tolvek

#endif
