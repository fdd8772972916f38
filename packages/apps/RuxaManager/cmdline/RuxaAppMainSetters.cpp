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
    const char* label;
    const SetterWords* words;
    RuxaSettingId id;
    Argument argument;
};

constexpr SetterRow kSetterRows[] = {
    {"Enable OD Output", &kApplyAndSave, RUXA_SET_OD_OUTPUT, Argument::Signed},
    {"Set OD Resolution", &kApplyAndSave, RUXA_SET_OD_RES, Argument::Signed},
    {"Set OD Interval", &kApplyAndSave, RUXA_SET_OD_INTERVAL, Argument::Unsigned},
    {"Set OD DiffImgNum", &kApplyAndSave, RUXA_SET_OD_DIFFIMGNUM, Argument::Signed},
    {"Set OD AlarmTimes", &kApplyAndSave, RUXA_SET_OD_ALARMTIMES, Argument::Signed},
    {"Set OD ScalingMode", &kOdSavedOnly, RUXA_SET_OD_SCALINGMODE, Argument::Signed},
    {"Set Ta AlarmMethod", &kApplyAndSave, RUXA_SET_TA_ALARMMETHOD, Argument::Signed},
    {"Set Ta AlarmPeriod", &kTaSavedOnly, RUXA_SET_TA_ALARMPERIOD, Argument::Signed},
    {"Set Ta GcSensitivity", &kApplyAndSave, RUXA_SET_TA_GCREGIONSENS, Argument::Signed},
    {"Set Ta GcThreshold", &kApplyAndSave, RUXA_SET_TA_GCAREARATE, Argument::Signed},
    {"Set Ta GcInterval", &kApplyAndSave, RUXA_SET_TA_GCWAITTIME, Argument::Signed},
    {"Set Ta GcAlarmlifetime", &kApplyAndSave, RUXA_SET_TA_GCALARMSHAPE, Argument::Signed},
    {"Set Ta DfLevel", &kApplyAndSave, RUXA_SET_TA_DFTHRESH, Argument::Signed},
    {"Set Ta DfAmount", &kApplyAndSave, RUXA_SET_TA_DFPIXELRATE, Argument::Signed},
    {"Set Ta DfThreshold", &kApplyAndSave, RUXA_SET_TA_DFAREARATE, Argument::Signed},
    {"Set Ta DfRepeatTH", &kApplyAndSave, RUXA_SET_TA_DFREPEATTH, Argument::Signed},
    {"Set Ta DfAlarmlifetime", &kApplyAndSave, RUXA_SET_TA_DFALARMSHAPE, Argument::Signed},
    {"Enable FD VFlip", &kApplyAndSave, RUXA_SET_FD_VFLIP, Argument::Signed},
    {"Enable FD SizeRestrict", &kApplyAndSave, RUXA_SET_FD_SIZERESTRICT, Argument::Signed},
    {"Set FD SizeLowerLimit", &kApplyAndSave, RUXA_SET_FD_MINSIZE, Argument::Unsigned},
    {"Set FD SizeUpperLimit", &kApplyAndSave, RUXA_SET_FD_MAXSIZE, Argument::Unsigned},
    {"Set FD Angle", &kApplyAndSave, RUXA_SET_FD_ANGLE, Argument::Signed},
    {"Set FD ThresholdRatio", &kApplyAndSave, RUXA_SET_FD_THRESHRATIO, Argument::Byte},
    {"Set DIS LocalMotion Suppress", &kDisSwitch, RUXA_SET_DIS_LOCALMOTION, Argument::Signed},
    {"Set DIS IlluminationChange Suppress", &kDisSwitch, RUXA_SET_DIS_ILLUMINANCECHANGE,
     Argument::Signed},
    {"Set DIS PlainBackground Suppress", &kDisSwitch, RUXA_SET_DIS_PLAINBACKGROUND,
     Argument::Signed},
    {"Set DIS SlowMotion Suppress", &kDisSwitch, RUXA_SET_DIS_SLOWMOTION, Argument::Signed},
    {"Set DIS FrameDifference Suppress", &kDisSwitch, RUXA_SET_DIS_FRAMEDIFFERENCE,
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
