#include "RuxaSettings.h"

#include "RuxaAppDefs.h"

namespace tolvek {

namespace {

// Reads and writes one field of the record. A bool field takes any non-zero value as true.
#define RUXA_FIELD(path, type)                                                  \
    [](const RuxaState& s) -> int64_t { return static_cast<int64_t>(s.path); }, \
        [](RuxaState& s, int64_t v) { s.path = static_cast<type>(v); }

constexpr int64_t kNone = kRuxaNoExcludedValue;

}  // namespace

const RuxaSetting kRuxaSettings[RUXA_SETTING_COUNT] = {
    // "With alarm" alone (4) names no output.
    {OD, "output", OD_OUTPUT_DO, OD_OUTPUT_DO_SO_WITH_ALARM, 4, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(od.output, RuxaOdOutputFlag)},
    {OD, "res", RUXA_RES_LOW, RUXA_RES_HI, kNone, RuxaLimit::None, RuxaReach::LiveAndFile,
     RUXA_FIELD(od.res, RuxaResolution)},
    {OD, "interval", 0, OD_INTERVAL_HI, kNone, RuxaLimit::OdMinInterval, RuxaReach::LiveAndFile,
     RUXA_FIELD(od.interval, uint32_t)},
    {OD, "diffImgNum", OD_DIFFERIMAGE_MIN, OD_DIFFERIMAGE_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(od.diffImgNum, uint32_t)},
    {OD, "alarmTimes", OD_ALARMTIMES_MIN, OD_ALARMTIMES_MAX, kNone, RuxaLimit::None,
     RuxaReach::Running, RUXA_FIELD(od.alarmTimes, uint32_t)},
    {OD, "scalingMode", 0, OD_SCALINGMODE_ON, kNone, RuxaLimit::None, RuxaReach::StoppedOnly,
     RUXA_FIELD(od.scalingMode, uint32_t)},
    {TA, "alarmMethod", RUXA_TA_LEVEL_ALARM, RUXA_TA_TRIGGER_ALARM, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.alarmMethod, RuxaTaAlarmMethod)},
    {TA, "deFocusAlarmTime", TA_ALARMPERIOD_MIN, TA_ALARMPERIOD_MAX, kNone, RuxaLimit::None,
     RuxaReach::FileOnly, RUXA_FIELD(ta.deFocusAlarmTime, uint32_t)},
    {TA, "gcRegionSens", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.gcRegionSens, uint32_t)},
    {TA, "gcAreaRate", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.gcAreaRate, uint32_t)},
    {TA, "gcWaitTime", TA_FRAME_MIN, TA_FRAME_MAX, kNone, RuxaLimit::None, RuxaReach::LiveAndFile,
     RUXA_FIELD(ta.gcWaitTime, uint32_t)},
    {TA, "gcAlarmShape", TA_FRAME_MIN, TA_FRAME_MAX, kNone, RuxaLimit::None, RuxaReach::LiveAndFile,
     RUXA_FIELD(ta.gcAlarmShape, uint32_t)},
    {TA, "dfThresh", TA_DETECTLEVEL_MIM, TA_DETECTLEVEL_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfThresh, uint32_t)},
    {TA, "dfPixelRate", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfPixelRate, uint32_t)},
    {TA, "dfAreaRate", TA_PERCENTAGE_MIN, TA_PERCENTAGE_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(ta.dfAreaRate, uint32_t)},
    {TA, "dfRepeatTh", TA_FRAME_MIN, TA_FRAME_MAX, kNone, RuxaLimit::None, RuxaReach::LiveAndFile,
     RUXA_FIELD(ta.dfRepeatTh, uint32_t)},
    {TA, "dfAlarmShape", TA_FRAME_MIN, TA_FRAME_MAX, kNone, RuxaLimit::None, RuxaReach::LiveAndFile,
     RUXA_FIELD(ta.dfAlarmShape, uint32_t)},
    {FD, "verticalFlip", BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(fd.verticalFlip, bool)},
    {FD, "enableSizeRestrict", BOOLEAN_VALUE_FALSE, BOOLEAN_VALUE_TRUE, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(fd.enableSizeRestrict, bool)},
    {FD, "minSize", 0, UINT32_MAX, kNone, RuxaLimit::FdSizeLower, RuxaReach::LiveAndFile,
     RUXA_FIELD(fd.minSize, uint32_t)},
    {FD, "maxSize", 0, UINT32_MAX, kNone, RuxaLimit::FdSizeUpper, RuxaReach::LiveAndFile,
     RUXA_FIELD(fd.maxSize, uint32_t)},
    {FD, "angle", ZERO_DEGREE, PLUS_90_DEGREE, kNone, RuxaLimit::None, RuxaReach::LiveAndFile,
     RUXA_FIELD(fd.angle, RuxaFdDetectAngle)},
    {FD, "threshRatio", FD_THRESHOLDRATIO_MIN, FD_THRESHOLDRATIO_MAX, kNone, RuxaLimit::None,
     RuxaReach::LiveAndFile, RUXA_FIELD(fd.threshRatio, uint8_t)},
    // DIS switches change only while DIS is open.
    {DIS, "suppressLocalMotion", 0, 1, kNone, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressLocalMotion, bool)},
    {DIS, "suppressIlluminanceChange", 0, 1, kNone, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressIlluminanceChange, bool)},
    {DIS, "suppressPlainBackground", 0, 1, kNone, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressPlainBackground, bool)},
    {DIS, "suppressSlowMotion", 0, 1, kNone, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressSlowMotion, bool)},
    {DIS, "suppressFrameDifference", 0, 1, kNone, RuxaLimit::None, RuxaReach::LiveOnly,
     RUXA_FIELD(dis.suppress.suppressFrameDifference, bool)},
};

#undef RUXA_FIELD

bool ruxaSettingAllowedBy(const RuxaSetting& setting, const RuxaState& record) {
    return &setting != &ruxaSetting(RUXA_SET_TA_ALARMPERIOD) ||
           record.ta.alarmMethod != RUXA_TA_LEVEL_ALARM;
}

bool ruxaSettingHasValue(const RuxaSetting& setting, const RuxaState& record) {
    return &setting != &ruxaSetting(RUXA_SET_OD_ALARMTIMES) ||
           record.od.alarmTimes != static_cast<uint32_t>(OD_ALARMPERIOD_VIEWER_NON);
}

const char* ruxaFunctionKey(RuxaFunction func) {
    return func == TA ? "ta" : func == FD ? "fd" : func == DIS ? "dis" : "od";
}

std::string ruxaSettingKey(const RuxaSetting& setting) {
    std::string key(ruxaFunctionKey(setting.func));
    key += '.';
    key += setting.field;
    return key;
}

const RuxaSetting* ruxaSettingChangedBy(void (*set)(RuxaState& state, int64_t value)) {
    for (const RuxaSetting& setting : kRuxaSettings) {
        if (setting.set == set) {
            return &setting;
        }
    }
    return nullptr;
}

}  // namespace tolvek
