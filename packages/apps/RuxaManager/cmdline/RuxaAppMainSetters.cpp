// The setter options of ruxactl: one row of the settings table each, changed through the
// service's one change call. The command line's own part is its words: the label an option
// writes first, and the error text of each refusal and failed step.
#include <stddef.h>

#include <vector>

#include "RuxaAppMain.h"
#include "RuxaAppRange.h"
#include "RuxaSettingsChange.h"

namespace tolvek {

namespace {

// The words of a failed read, apply or save: most setters share them, the two that save only
// name their function, and the DIS switches have one text for every step.
struct SetterWords {
    const char* read;
    const char* apply;
    const char* save;
};
constexpr SetterWords kApplyAndSave = {" error, get saved ruxa state fail.",
                                       " error, set ruxa state fail.",
                                       " error, save ruxa state fail."};
constexpr SetterWords kOdSavedOnly = {" error, get OD saved ruxa state fail.",
                                      " error, set ruxa state fail.",
                                      " error, save OD ruxa state fail."};
constexpr SetterWords kTaSavedOnly = {" error, get TA saved ruxa state fail.",
                                      " error, set ruxa state fail.",
                                      " error, save TA ruxa state fail."};
constexpr const char kDisFail[] = " error, enable DIS suppress state fail.";
constexpr SetterWords kDisSwitch = {kDisFail, kDisFail, kDisFail};

// How the option's argument reaches the setter: the threshold ratio travels in one byte, the
// interval and the face sizes as unsigned numbers.
enum class Argument : uint8_t { Signed, Unsigned, Byte };

struct SetterRow {
    RuxaSettingId id;
    const char* label;
    const SetterWords* words;
    Argument argument;
};

constexpr SetterRow kSetterRows[] = {
    {RUXA_SET_OD_OUTPUT, "Enable OD Output", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_OD_RES, "Set OD Resolution", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_OD_INTERVAL, "Set OD Interval", &kApplyAndSave, Argument::Unsigned},
    {RUXA_SET_OD_DIFFIMGNUM, "Set OD DiffImgNum", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_OD_ALARMTIMES, "Set OD AlarmTimes", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_OD_SCALINGMODE, "Set OD ScalingMode", &kOdSavedOnly, Argument::Signed},
    {RUXA_SET_TA_ALARMMETHOD, "Set Ta AlarmMethod", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_ALARMPERIOD, "Set Ta AlarmPeriod", &kTaSavedOnly, Argument::Signed},
    {RUXA_SET_TA_GCREGIONSENS, "Set Ta GcSensitivity", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_GCAREARATE, "Set Ta GcThreshold", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_GCWAITTIME, "Set Ta GcInterval", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_GCALARMSHAPE, "Set Ta GcAlarmlifetime", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_DFTHRESH, "Set Ta DfLevel", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_DFPIXELRATE, "Set Ta DfAmount", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_DFAREARATE, "Set Ta DfThreshold", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_DFREPEATTH, "Set Ta DfRepeatTH", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_TA_DFALARMSHAPE, "Set Ta DfAlarmlifetime", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_FD_VFLIP, "Enable FD VFlip", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_FD_SIZERESTRICT, "Enable FD SizeRestrict", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_FD_MINSIZE, "Set FD SizeLowerLimit", &kApplyAndSave, Argument::Unsigned},
    {RUXA_SET_FD_MAXSIZE, "Set FD SizeUpperLimit", &kApplyAndSave, Argument::Unsigned},
    {RUXA_SET_FD_ANGLE, "Set FD Angle", &kApplyAndSave, Argument::Signed},
    {RUXA_SET_FD_THRESHRATIO, "Set FD ThresholdRatio", &kApplyAndSave, Argument::Byte},
    {RUXA_SET_DIS_LOCALMOTION, "Set DIS LocalMotion Suppress", &kDisSwitch, Argument::Signed},
    {RUXA_SET_DIS_ILLUMINANCECHANGE, "Set DIS IlluminationChange Suppress", &kDisSwitch,
     Argument::Signed},
    {RUXA_SET_DIS_PLAINBACKGROUND, "Set DIS PlainBackground Suppress", &kDisSwitch,
     Argument::Signed},
    {RUXA_SET_DIS_SLOWMOTION, "Set DIS SlowMotion Suppress", &kDisSwitch, Argument::Signed},
    {RUXA_SET_DIS_FRAMEDIFFERENCE, "Set DIS FrameDifference Suppress", &kDisSwitch,
     Argument::Signed},
};

// A row for every setting, in the table's order: a setting without its option's words would
// print a bare label.
constexpr bool rowsInTableOrder() {
    for (size_t i = 0; i < sizeof kSetterRows / sizeof kSetterRows[0]; ++i) {
        if (kSetterRows[i].id != i) {
            return false;
        }
    }
    return sizeof kSetterRows / sizeof kSetterRows[0] == RUXA_SETTING_COUNT;
}
static_assert(rowsInTableOrder(), "one setter row per setting, in RuxaSettingId order");

// The words of the rule that refused the value.
const char* refusalText(RuxaChangeRule rule) {
    switch (rule) {
        case RuxaChangeRule::Excluded:
            return " error, invalid OD output flag value, please refer to help information!";
        case RuxaChangeRule::FrameRate:
            return " error, get minimal available interval fail.";
        case RuxaChangeRule::NotRunning:
            return " error, get OD state fail.";
        case RuxaChangeRule::Closed:
            return " error, cannot get DIS state.";
        case RuxaChangeRule::Running:
            return " error, cannot set OD scaling mode when OD function is opened.";
        case RuxaChangeRule::LevelAlarm:
            return " error, cannot set TA AlarmPeriod when TA AlarmMethod is Level.";
        default:
            return RUXA_OUT_OF_RANGE_TEXT;
    }
}

}  // namespace

const char* ruxaSetterLabel(RuxaSettingId id) {
    return kSetterRows[id].label;
}

retval_t ruxaSetterOption(RuxaApp& app, RuxaSettingId id, int64_t argument, String& retInfo) {
    const SetterRow& row = kSetterRows[id];
    const int64_t value = row.argument == Argument::Byte       ? (argument & 0xFF)
                          : row.argument == Argument::Unsigned ? static_cast<uint32_t>(argument)
                                                               : argument;
    RuxaChangeResult result;
    const retval_t ret =
        app.changeSettings({RuxaChangeItem::of(id, value)}, RuxaChangeOptions(), result);
    if (!result.refusals.empty()) {
        retInfo.append(refusalText(result.refusals.front().rule));
        return ret;
    }
    switch (result.failed) {
        case RuxaChangeStep::None:
            break;
        case RuxaChangeStep::Read:
            retInfo.append(row.words->read);
            break;
        case RuxaChangeStep::Apply:
        case RuxaChangeStep::ApplySaved:
            retInfo.append(row.words->apply);
            break;
        default:
            // The journal of the change, the save, and the end of the change.
            retInfo.append(row.words->save);
            break;
    }
    return ret;
}

}  // namespace tolvek
