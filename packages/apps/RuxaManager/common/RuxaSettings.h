// The one table of the settings a user may change, one row a setting: which record field it is,
// the range it accepts and the camera limit that narrows it, where a change takes effect and
// what keeps one out, its key for scripts, its option of ruxactl, its key in the setting file,
// and the words that tell people what it is. Every front end takes its settings from here:
// ruxactl's option rows and help, ruxacfg's keys, checks and documents, and the files that ship
// with them (tools/ruxa-table writes those), so that no two can disagree.
#ifndef TOLVEK_RUXA_SETTINGS_H
#define TOLVEK_RUXA_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "Ruxa.h"
#include "RuxaAppDefs.h"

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

// What a value stands for.
enum class RuxaValueKind : uint8_t {
    Number,  // a quantity
    Choice,  // one of the named values of `choices`
    Switch,  // 0 or 1, off or on
};

// What keeps a change of the setting out: the state of its function, or another field.
enum class RuxaLock : uint8_t {
    None,
    UnlessRunning,       // exists only while the function runs
    UnlessOpen,          // changes only while the function is open
    UnlessStopped,       // changes only while the function is stopped
    UnlessTriggerAlarm,  // belongs to a trigger alarm only, not to a level alarm
};

constexpr int64_t kRuxaNoExcludedValue = INT64_MIN;
// The shortest OD interval any frame rate allows (30 frames per second and below).
constexpr int64_t kRuxaShortestOdInterval = 2;

// A value of a choice or a switch and its name for people.
struct RuxaChoice {
    int64_t value;
    const char* name;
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
    RuxaSettingId id;     // the row's own number: the table is checked against it as it compiles
    const char* key;      // FUNC.FIELD, as scripts and people name it ("od.interval")
    char letter;          // the option of ruxactl that changes it, or 0
    const char* fileKey;  // its key in the function's setting file; null when it has none
    RuxaValueKind kind;
    RuxaLock lock;
    const char* label;          // a few words for people: never the key
    const char* unit;           // "" when the value has none
    const char* description;    // one sentence for people
    const RuxaChoice* choices;  // a choice's or a switch's values with their names, in value order
    uint8_t choiceCount;
};

namespace valueNames {

// The names of the values. Where ruxactl's reports name a value, they use these words.
inline constexpr RuxaChoice kOdOutput[] = {
    {OD_OUTPUT_DO, "DO output only"},
    {OD_OUTPUT_SO, "SO output only"},
    {OD_OUTPUT_DO_SO, "DO and SO output"},
    {OD_OUTPUT_DO_WITH_ALARM, "DO output with alarm"},
    {OD_OUTPUT_SO_WITH_ALARM, "SO output with alarm"},
    {OD_OUTPUT_DO_SO_WITH_ALARM, "DO and SO output with alarm"},
};
inline constexpr RuxaChoice kOdRes[] = {
    {RUXA_RES_LOW, "Low"}, {RUXA_RES_MIDDLE, "Middle"}, {RUXA_RES_HI, "High"}};
inline constexpr RuxaChoice kEnable[] = {{0, "Disable"}, {1, "Enable"}};
inline constexpr RuxaChoice kTaAlarmMethod[] = {{RUXA_TA_LEVEL_ALARM, "Level Alarm"},
                                                {RUXA_TA_TRIGGER_ALARM, "Trigger Alarm"}};
inline constexpr RuxaChoice kOnOff[] = {{0, "off"}, {1, "on"}};
inline constexpr RuxaChoice kFdAngle[] = {
    {ZERO_DEGREE, "0 degree"}, {MINUS_90_DEGREE, "-90 degree"}, {PLUS_90_DEGREE, "+90 degree"}};

}  // namespace valueNames

// Reads and writes one field of the record. A bool field takes any non-zero value as true.
#define RUXA_FIELD(path, type)                                                  \
    [](const RuxaState& s) -> int64_t { return static_cast<int64_t>(s.path); }, \
        [](RuxaState& s, int64_t v) { s.path = static_cast<type>(v); }
#define RUXA_NAMES(names) valueNames::names, sizeof valueNames::names / sizeof(RuxaChoice)

// Each row: function, field, range, excluded value, limit, reach, field access; id, key, option
// letter, setting file key, kind, lock; label, unit, description, names of the values.
inline constexpr RuxaSetting kRuxaSettings[RUXA_SETTING_COUNT] = {
    // "With alarm" alone (4) names no output.
    {OD, "output", OD_OUTPUT_DO, OD_OUTPUT_DO_SO_WITH_ALARM, 4, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(od.output, RuxaOdOutputFlag), RUXA_SET_OD_OUTPUT,
     "od.output", 't', "flags", RuxaValueKind::Choice, RuxaLock::None, "Detection outputs", "",
     "Which outputs of object detection are on: DO, SO or both, each with or without alarm.",
     RUXA_NAMES(kOdOutput)},
    {OD, "res", RUXA_RES_LOW, RUXA_RES_HI, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(od.res, RuxaResolution), RUXA_SET_OD_RES, "od.res", 'r',
     "resolution", RuxaValueKind::Choice, RuxaLock::None, "Detection resolution", "",
     "The resolution object detection works at: low 40x30, middle 80x60 or high 160x120 (40x22, "
     "80x45 or 160x90 on a 16:9 sensor).",
     RUXA_NAMES(kOdRes)},
    {OD, "interval", 0, OD_INTERVAL_HI, kRuxaNoExcludedValue, RuxaLimit::OdMinInterval,
     RuxaReach::LiveAndFile, RUXA_FIELD(od.interval, uint32_t), RUXA_SET_OD_INTERVAL, "od.interval",
     'i', "interval", RuxaValueKind::Number, RuxaLock::None, "Interval", "frames",
     "The OD interval in frames; the shortest one allowed follows the video frame rate.", nullptr,
     0},
    {OD, "diffImgNum", OD_DIFFERIMAGE_MIN, OD_DIFFERIMAGE_MAX, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::LiveAndFile, RUXA_FIELD(od.diffImgNum, uint32_t),
     RUXA_SET_OD_DIFFIMGNUM, "od.diffImgNum", 'd', "diffImgNum", RuxaValueKind::Number,
     RuxaLock::None, "Difference images", "",
     "The number of difference images of object detection.", nullptr, 0},
    {OD, "alarmTimes", OD_ALARMTIMES_MIN, OD_ALARMTIMES_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::Running, RUXA_FIELD(od.alarmTimes, uint32_t), RUXA_SET_OD_ALARMTIMES,
     "od.alarmTimes", 'A', nullptr, RuxaValueKind::Number, RuxaLock::UnlessRunning, "Alarm times",
     "",
     "The OD alarm period, which only a running object detection holds (a viewer must have "
     "started it) and which is never saved.",
     nullptr, 0},
    {OD, "scalingMode", 0, OD_SCALINGMODE_ON, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::StoppedOnly, RUXA_FIELD(od.scalingMode, uint32_t), RUXA_SET_OD_SCALINGMODE,
     "od.scalingMode", 'j', "scalingMode", RuxaValueKind::Switch, RuxaLock::UnlessStopped,
     "Scaling mode", "",
     "Whether scaling is on, which gives the largest detection sizes of the high resolution "
     "whatever the resolution; it changes only while object detection is stopped.",
     RUXA_NAMES(kEnable)},
    {TA, "alarmMethod", RUXA_TA_LEVEL_ALARM, RUXA_TA_TRIGGER_ALARM, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::LiveAndFile, RUXA_FIELD(ta.alarmMethod, RuxaTaAlarmMethod),
     RUXA_SET_TA_ALARMMETHOD, "ta.alarmMethod", 'm', "dfAlarmMtd", RuxaValueKind::Choice,
     RuxaLock::None, "Alarm method", "",
     "Whether the tampering alarm is a level or a trigger alarm.", RUXA_NAMES(kTaAlarmMethod)},
    {TA, "deFocusAlarmTime", TA_ALARMPERIOD_MIN, TA_ALARMPERIOD_MAX, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::FileOnly, RUXA_FIELD(ta.deFocusAlarmTime, uint32_t),
     RUXA_SET_TA_ALARMPERIOD, "ta.deFocusAlarmTime", 'p', "dfAlarmTime", RuxaValueKind::Number,
     RuxaLock::UnlessTriggerAlarm, "Defocus alarm period", "",
     "The defocus alarm period of a trigger alarm, saved for the next start of the tampering "
     "alarm.",
     nullptr, 0},
    {TA, "gcRegionSens", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::LiveAndFile, RUXA_FIELD(ta.gcRegionSens, uint32_t),
     RUXA_SET_TA_GCREGIONSENS, "ta.gcRegionSens", 'B', "gcRegionSens", RuxaValueKind::Number,
     RuxaLock::None, "Global change: sensitivity", "%",
     "The detect sensitivity of each region for global change detection.", nullptr, 0},
    {TA, "gcAreaRate", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.gcAreaRate, uint32_t), RUXA_SET_TA_GCAREARATE,
     "ta.gcAreaRate", 'E', "gcAreaRate", RuxaValueKind::Number, RuxaLock::None,
     "Global change: threshold ratio", "%", "The threshold ratio of global change detection.",
     nullptr, 0},
    {TA, "gcWaitTime", TA_FRAME_MIN, TA_FRAME_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.gcWaitTime, uint32_t), RUXA_SET_TA_GCWAITTIME,
     "ta.gcWaitTime", 'G', "gcWaitTime", RuxaValueKind::Number, RuxaLock::None,
     "Global change: interval time", "frames", "The interval time of global change detection.",
     nullptr, 0},
    {TA, "gcAlarmShape", TA_FRAME_MIN, TA_FRAME_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.gcAlarmShape, uint32_t), RUXA_SET_TA_GCALARMSHAPE,
     "ta.gcAlarmShape", 'K', "gcAlarmShape", RuxaValueKind::Number, RuxaLock::None,
     "Global change: alarm lifetime", "frames",
     "The alarm lifetime for every detection of a global change.", nullptr, 0},
    {TA, "dfThresh", TA_DETECTLEVEL_MIM, TA_DETECTLEVEL_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfThresh, uint32_t), RUXA_SET_TA_DFTHRESH, "ta.dfThresh",
     'J', "dfThresh", RuxaValueKind::Number, RuxaLock::None, "Defocus: contrast sensitivity", "",
     "The defocus detect sensitivity as the average contrast of each region.", nullptr, 0},
    {TA, "dfPixelRate", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfPixelRate, uint32_t), RUXA_SET_TA_DFPIXELRATE,
     "ta.dfPixelRate", 'k', "dfPixelRate", RuxaValueKind::Number, RuxaLock::None,
     "Defocus: high-contrast pixels", "%",
     "The defocus detect sensitivity as the amount of high-contrast pixels of each region.",
     nullptr, 0},
    {TA, "dfAreaRate", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfAreaRate, uint32_t), RUXA_SET_TA_DFAREARATE,
     "ta.dfAreaRate", 'L', "dfAreaRate", RuxaValueKind::Number, RuxaLock::None,
     "Defocus: threshold ratio", "%", "The threshold ratio of defocus detection.", nullptr, 0},
    {TA, "dfRepeatTh", TA_FRAME_MIN, TA_FRAME_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfRepeatTh, uint32_t), RUXA_SET_TA_DFREPEATTH,
     "ta.dfRepeatTh", 'n', "dfRepeatTh", RuxaValueKind::Number, RuxaLock::None,
     "Defocus: false report removal", "frames", "The false report removal of defocus detection.",
     nullptr, 0},
    {TA, "dfAlarmShape", TA_FRAME_MIN, TA_FRAME_MAX, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfAlarmShape, uint32_t), RUXA_SET_TA_DFALARMSHAPE,
     "ta.dfAlarmShape", 'N', "dfAlarmShape", RuxaValueKind::Number, RuxaLock::None,
     "Defocus: alarm lifetime", "frames", "The alarm lifetime of defocus detection.", nullptr, 0},
    {FD, "verticalFlip", BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::LiveAndFile, RUXA_FIELD(fd.verticalFlip, bool), RUXA_SET_FD_VFLIP,
     "fd.verticalFlip", 'V', "vFlipOn", RuxaValueKind::Switch, RuxaLock::None, "Vertical flip", "",
     "Whether the vertical flip of face detection is on.", RUXA_NAMES(kOnOff)},
    {FD, "enableSizeRestrict", BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::LiveAndFile, RUXA_FIELD(fd.enableSizeRestrict, bool),
     RUXA_SET_FD_SIZERESTRICT, "fd.enableSizeRestrict", 'R', "sizeChkMtd", RuxaValueKind::Switch,
     RuxaLock::None, "Size restriction", "",
     "Whether face detection restricts face sizes to the smallest and largest face size.",
     RUXA_NAMES(kOnOff)},
    {FD, "minSize", 0, UINT32_MAX, kRuxaNoExcludedValue, RuxaLimit::FdSizeLower,
     RuxaReach::LiveAndFile, RUXA_FIELD(fd.minSize, uint32_t), RUXA_SET_FD_MINSIZE, "fd.minSize",
     'e', "minSize", RuxaValueKind::Number, RuxaLock::None, "Smallest face size", "",
     "The smallest face size of the size restriction, from the sensor's smallest face up to the "
     "largest face size.",
     nullptr, 0},
    {FD, "maxSize", 0, UINT32_MAX, kRuxaNoExcludedValue, RuxaLimit::FdSizeUpper,
     RuxaReach::LiveAndFile, RUXA_FIELD(fd.maxSize, uint32_t), RUXA_SET_FD_MAXSIZE, "fd.maxSize",
     'C', "maxSize", RuxaValueKind::Number, RuxaLock::None, "Largest face size", "",
     "The largest face size of the size restriction, from the smallest face size up to the "
     "sensor's largest face.",
     nullptr, 0},
    {FD, "angle", ZERO_DEGREE, PLUS_90_DEGREE, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(fd.angle, RuxaFdDetectAngle), RUXA_SET_FD_ANGLE, "fd.angle",
     'g', "angle", RuxaValueKind::Choice, RuxaLock::None, "Detect angle", "",
     "The detect angle of face detection.", RUXA_NAMES(kFdAngle)},
    {FD, "threshRatio", FD_THRESHOLDRATIO_MIN, FD_THRESHOLDRATIO_MAX, kRuxaNoExcludedValue,
     RuxaLimit::None, RuxaReach::LiveAndFile, RUXA_FIELD(fd.threshRatio, uint8_t),
     RUXA_SET_FD_THRESHRATIO, "fd.threshRatio", 'T', "threshRatio", RuxaValueKind::Number,
     RuxaLock::None, "Threshold ratio", "", "The threshold ratio of face detection.", nullptr, 0},
    // DIS switches change only while DIS is open.
    {DIS, "suppressLocalMotion", 0, 1, kRuxaNoExcludedValue, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressLocalMotion, bool), RUXA_SET_DIS_LOCALMOTION,
     "dis.suppressLocalMotion", 'l', "localmot_det", RuxaValueKind::Switch, RuxaLock::UnlessOpen,
     "Local motion suppression", "",
     "Whether DIS suppresses the detection of local motion; it changes only while DIS is open.",
     RUXA_NAMES(kOnOff)},
    {DIS, "suppressIlluminanceChange", 0, 1, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveOnly, RUXA_FIELD(dis.suppress.suppressIlluminanceChange, bool),
     RUXA_SET_DIS_ILLUMINANCECHANGE, "dis.suppressIlluminanceChange", 'I', "illumch_det",
     RuxaValueKind::Switch, RuxaLock::UnlessOpen, "Illuminance change suppression", "",
     "Whether DIS suppresses the detection of illuminance changes; it changes only while DIS is "
     "open.",
     RUXA_NAMES(kOnOff)},
    {DIS, "suppressPlainBackground", 0, 1, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveOnly, RUXA_FIELD(dis.suppress.suppressPlainBackground, bool),
     RUXA_SET_DIS_PLAINBACKGROUND, "dis.suppressPlainBackground", 'P', "edge_det",
     RuxaValueKind::Switch, RuxaLock::UnlessOpen, "Plain background suppression", "",
     "Whether DIS suppresses the detection on a plain background; it changes only while DIS is "
     "open.",
     RUXA_NAMES(kOnOff)},
    {DIS, "suppressSlowMotion", 0, 1, kRuxaNoExcludedValue, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressSlowMotion, bool), RUXA_SET_DIS_SLOWMOTION,
     "dis.suppressSlowMotion", 'S', "motpow_det", RuxaValueKind::Switch, RuxaLock::UnlessOpen,
     "Slow motion suppression", "",
     "Whether DIS suppresses the detection of slow motion; it changes only while DIS is open.",
     RUXA_NAMES(kOnOff)},
    {DIS, "suppressFrameDifference", 0, 1, kRuxaNoExcludedValue, RuxaLimit::None,
     RuxaReach::LiveOnly, RUXA_FIELD(dis.suppress.suppressFrameDifference, bool),
     RUXA_SET_DIS_FRAMEDIFFERENCE, "dis.suppressFrameDifference", 'F', "frdiff_det",
     RuxaValueKind::Switch, RuxaLock::UnlessOpen, "Frame difference suppression", "",
     "Whether DIS suppresses the detection of frame differences; it changes only while DIS is "
     "open.",
     RUXA_NAMES(kOnOff)},
};

#undef RUXA_NAMES
#undef RUXA_FIELD

constexpr const RuxaSetting& ruxaSetting(RuxaSettingId id) {
    return kRuxaSettings[id];
}

// The range a setting may take on any camera: its own, or for a camera limit the widest one
// that limit ever gives (what ruxactl's option parser takes before the camera is asked).
struct RuxaRange {
    int64_t low;
    int64_t high;
};
constexpr RuxaRange ruxaWidestRange(const RuxaSetting& setting) {
    switch (setting.limit) {
        case RuxaLimit::OdMinInterval:
            return {kRuxaShortestOdInterval, setting.high};
        case RuxaLimit::FdSizeLower:
        case RuxaLimit::FdSizeUpper:
            return {DEF_FD_MIN_LIMIT, DEF_FD_MAX_LIMIT};
        case RuxaLimit::None:
            break;
    }
    return {setting.low, setting.high};
}

// The name of a value of a choice or a switch; null for a value that has none.
constexpr const char* ruxaChoiceName(const RuxaSetting& setting, int64_t value) {
    for (uint8_t i = 0; i < setting.choiceCount; ++i) {
        if (setting.choices[i].value == value) {
            return setting.choices[i].name;
        }
    }
    return nullptr;
}

// The row of ruxactl's option `letter`; null for an option that changes no setting.
constexpr const RuxaSetting* ruxaSettingOfOption(char letter) {
    for (const RuxaSetting& setting : kRuxaSettings) {
        if (letter != 0 && setting.letter == letter) {
            return &setting;
        }
    }
    return nullptr;
}

// Whether the function's state keeps a change of the setting out now, `running` telling whether
// the function runs (for DIS: is open).
constexpr bool ruxaStateLocks(const RuxaSetting& setting, bool running) {
    switch (setting.lock) {
        case RuxaLock::UnlessRunning:
        case RuxaLock::UnlessOpen:
            return !running;
        case RuxaLock::UnlessStopped:
            return running;
        case RuxaLock::None:
        case RuxaLock::UnlessTriggerAlarm:
            break;
    }
    return false;
}

// Whether the other fields of `record` let the setting have a value at all: the TA alarm period
// belongs to a trigger alarm only.
bool ruxaSettingAllowedBy(const RuxaSetting& setting, const RuxaState& record);

// Whether `record` holds a value for the setting: the engine reports the OD alarm times as
// OD_ALARMPERIOD_VIEWER_NON when it has none.
bool ruxaSettingHasValue(const RuxaSetting& setting, const RuxaState& record);

// The word that names a function in a setting's key ("od"), and the key of a setting as every
// front end names it to people and scripts ("od.interval").
const char* ruxaFunctionKey(RuxaFunction func);
std::string ruxaSettingKey(const RuxaSetting& setting);

}  // namespace tolvek

#endif
