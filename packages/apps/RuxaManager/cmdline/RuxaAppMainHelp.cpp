// The help text (-h) and the version text (-v) of ruxactl.
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <string>

#include "RuxaAppMain.h"
#include "RuxaSettings.h"

namespace tolvek {

namespace {

constexpr const char kToolVersion[] = "1.1.0";
// Version of the platform SDK the tool is built against.
constexpr int kSdkMajor = 3;
constexpr int kSdkMinor = 5;
constexpr int kSdkBuild = 24302;

// Kinds of line of the option help.
enum class Line : unsigned char {
    Section,   // empty line, then the heading indented by two spaces
    Option,    // option field padded to 24 characters, a colon, the description
    More,      // a further line of the option above
    TypeItem,  // second or later item of a "fileType:" list, under its first item
    Setting,   // the option of a setting, its lines made from the settings table
};

struct HelpLine {
    Line kind;
    RuxaSettingId setting;
    const char* text;   // Option: the option field; Setting: the argument's name
    const char* text2;  // Option, Setting: the description
    // Setting: the help's own words for the values of a choice, in the order of the table's
    // names; null where the table's names are the help's words too.
    const char* const* valueWords;
    size_t wordCount;
};

constexpr int kOptionWidth = 24;
constexpr int kMoreIndent = 27;
constexpr int kRangeItemIndent = 34;  // under the text after "range: "
constexpr int kTypeItemIndent = 37;   // under the text after "fileType: "

constexpr HelpLine section(const char* heading) {
    return {Line::Section, RUXA_SETTING_COUNT, heading, nullptr, nullptr, 0};
}
constexpr HelpLine option(const char* field, const char* description) {
    return {Line::Option, RUXA_SETTING_COUNT, field, description, nullptr, 0};
}
constexpr HelpLine more(const char* text) {
    return {Line::More, RUXA_SETTING_COUNT, text, nullptr, nullptr, 0};
}
constexpr HelpLine typeItem(const char* text) {
    return {Line::TypeItem, RUXA_SETTING_COUNT, text, nullptr, nullptr, 0};
}
// The option of a setting: "-LETTER argument", the description, then its range from the table
// (with the camera's number where a limit narrows it), one line per value of a choice or a
// switch, and the note of a setting that only a running function holds.
constexpr HelpLine setting(RuxaSettingId id, const char* argument, const char* description) {
    return {Line::Setting, id, argument, description, nullptr, 0};
}
template <size_t N>
constexpr HelpLine setting(RuxaSettingId id, const char* argument, const char* description,
                           const char* const (&valueWords)[N]) {
    return {Line::Setting, id, argument, description, valueWords, N};
}

// The help's words for the values where they are not the table's names.
constexpr const char* kOutputWords[] = {"DO output only ",      "SO output only ",
                                        "DO and SO output",     "DO output with alarm",
                                        "SO output with alarm", "DO and SO output with alarm"};
constexpr const char* kResolutionWords[] = {"low resolution    40x30(40x22)",
                                            "middle resolution 80x60(80x45)",
                                            "high resolution   160x120(160x90)"};
constexpr const char* kAlarmMethodWords[] = {"level alarm", "trigger alarm"};
constexpr const char* kSwitchWords[] = {"disable", "enable"};

constexpr HelpLine kHelpLines[] = {
    option("-h", "Display this information"),
    option("-v", "Display the version information"),
    option("-b[firmware_file]", "Boot ruxa CPU by firmware file. And use full path"),
    option("-w[config_file]", "Set config file and combine -b to boot ruxa CPU. And use full path"),
    more("Usage: ruxactl -b[firmware_file] -w[config_file]"),
    option("-s", "Shutdown ruxa firmware"),
    option("-M argument", "Set ruxa maskVal"),
    more("range: 0 ~ 255"),
    option("-o", "Open and start dis function"),
    option("-c", "Stop and close dis function"),

    section("OD options:"),
    option("-O", "Display OD info"),
    setting(RUXA_SET_OD_OUTPUT, "output", "Enable OD output", kOutputWords),
    setting(RUXA_SET_OD_RES, "resolution", "Set OD resolution", kResolutionWords),
    setting(RUXA_SET_OD_INTERVAL, "interval", "Set OD interval"),
    setting(RUXA_SET_OD_DIFFIMGNUM, "number", "Set OD differ image number"),
    setting(RUXA_SET_OD_ALARMTIMES, "times", "Set OD alarm times"),
    setting(RUXA_SET_OD_SCALINGMODE, "argument", "Enable/disable OD scaling mode", kSwitchWords),

    section("TA option:"),
    option("-a", "Display TA info"),
    setting(RUXA_SET_TA_ALARMMETHOD, "method", "Set TA alarm method", kAlarmMethodWords),
    setting(RUXA_SET_TA_ALARMPERIOD, "period", "Set TA defocus alarm period"),
    setting(RUXA_SET_TA_GCREGIONSENS, "percentage", "Set TA Detect Sensitivity of each region"),
    setting(RUXA_SET_TA_GCAREARATE, "percentage",
            "Set TA Threshold Ratio of global change detection"),
    setting(RUXA_SET_TA_GCWAITTIME, "frame", "Set TA Interval Time of global change detection"),
    setting(RUXA_SET_TA_GCALARMSHAPE, "frame", "Set TA Alarm Lifetime for every detection"),
    setting(RUXA_SET_TA_DFTHRESH, "Level",
            "Set TA Detect Sensitivity / Average Contrast of each region"),
    setting(RUXA_SET_TA_DFPIXELRATE, "percentage",
            "Set TA Detect Sensitivity / High Contrast Pixel Amount of each region"),
    setting(RUXA_SET_TA_DFAREARATE, "percentage", "Set TA Threshold Ratio of de-focus detection"),
    setting(RUXA_SET_TA_DFREPEATTH, "frame", "Set TA False Report Removal of de-focus detection"),
    setting(RUXA_SET_TA_DFALARMSHAPE, "frame", "Set TA Alarm Lifetime of de-focus detection"),

    section("FD option:"),
    option("-f", "Display FD info"),
    setting(RUXA_SET_FD_VFLIP, "argument", "Enable/disable FD vertical flip", kSwitchWords),
    setting(RUXA_SET_FD_SIZERESTRICT, "argument", "Enable/disable FD size restriction",
            kSwitchWords),
    setting(RUXA_SET_FD_MAXSIZE, "argument", "Maximum FD size restriction"),
    setting(RUXA_SET_FD_MINSIZE, "argument", "Minimum FD size restriction"),
    setting(RUXA_SET_FD_ANGLE, "argument", "Set FD detect angle"),
    setting(RUXA_SET_FD_THRESHRATIO, "ratio", "Set FD threshold ratio"),

    section("DIS option:"),
    option("-D", "Display DIS info"),
    setting(RUXA_SET_DIS_LOCALMOTION, "argument", "Enable/disable local motion suppress",
            kSwitchWords),
    setting(RUXA_SET_DIS_ILLUMINANCECHANGE, "argument", "Enable/disable illumination suppress",
            kSwitchWords),
    setting(RUXA_SET_DIS_PLAINBACKGROUND, "argument", "Enable/disable plain background suppress",
            kSwitchWords),
    setting(RUXA_SET_DIS_SLOWMOTION, "argument", "Enable/disable slow motion suppress",
            kSwitchWords),
    setting(RUXA_SET_DIS_FRAMEDIFFERENCE, "argument", "Enable/disable frame difference suppress",
            kSwitchWords),

    section("RuxaMask Option:"),
    option("-q fileType", "Get files by fileType."),
    more("And behind current used file will show an asterisk."),
    more("fileType: 0, OD/FD Common Mask"),
    typeItem("1, OD Mask"),
    typeItem("2, OD Detect"),
    typeItem("3, VMF Mask"),
    typeItem("4, DeadBand Mask"),
    typeItem("5, Wind Mask"),
    option("-Q fileType,fileName", "Set fileName as current mask file."),
    more("Set fileName as 'none' to clear the current mask file."),
    more("OD Mask file and OD detect file cannot be set to none at the same time."),
    more("fileType: 0, OD/FD Common Mask"),
    typeItem("1, OD Mask"),
    typeItem("2, OD Detect"),
    typeItem("3, VMF Mask"),
    typeItem("4, DeadBand Mask"),
    typeItem("5, Wind Mask"),
    option("-U fileName", "Delete ruxa mask file."),
};

// Every setting with an option has its help, and the help's own words name as many values as
// the table does.
constexpr bool helpFitsTheTable() {
    for (const RuxaSetting& s : kRuxaSettings) {
        int lines = 0;
        for (const HelpLine& line : kHelpLines) {
            lines += line.kind == Line::Setting && line.setting == s.id ? 1 : 0;
        }
        if (lines != (s.letter != 0 ? 1 : 0)) {
            return false;
        }
    }
    for (const HelpLine& line : kHelpLines) {
        if (line.kind == Line::Setting && line.valueWords != nullptr &&
            line.wordCount != ruxaSetting(line.setting).choiceCount) {
            return false;
        }
    }
    return true;
}
static_assert(helpFitsTheTable(), "the help of a setting's option does not fit its row");

// The option help as it is put together.
class HelpText {
  public:
    HelpText() { mText.reserve(kExpectedSize); }
    const char* data() const { return mText.data(); }
    size_t size() const { return mText.size(); }
    void add(const char* text) { mText.append(text); }
    void indent(int width) {
        if (width > 0) {
            mText.append(static_cast<size_t>(width), ' ');
        }
    }
    // Numbers print signed, as everywhere in the tool's output.
    void addNumber(int64_t value, const char* after) {
        char number[16];
        const std::to_chars_result r =
            std::to_chars(number, number + sizeof number, static_cast<int32_t>(value));
        mText.append(number, r.ptr);
        mText.append(after);
    }
    void optionLine(const char* field, const char* description) {
        indent(2);
        add(field);
        indent(kOptionWidth - static_cast<int>(strlen(field)));
        add(":");
        add(description);
        add("\n");
    }

    // The lines of a setting's option.
    void settingLines(const HelpLine& line, uint32_t odMinInterval, uint32_t fdMinLimit,
                      uint32_t fdMaxLimit) {
        const RuxaSetting& s = ruxaSetting(line.setting);
        const char option[] = {'-', s.letter, ' ', '\0'};
        const std::string field = std::string(option) + line.text;
        optionLine(field.c_str(), line.text2);
        indent(kMoreIndent);
        add("range: ");
        if (s.kind != RuxaValueKind::Number) {
            for (uint8_t i = 0; i < s.choiceCount; ++i) {
                if (i > 0) {
                    indent(kRangeItemIndent);
                }
                addNumber(s.choices[i].value, ", ");
                add(line.valueWords != nullptr ? line.valueWords[i] : s.choices[i].name);
                add("\n");
            }
            return;
        }
        switch (s.limit) {
            case RuxaLimit::None:
                addNumber(s.low, " ~ ");
                addNumber(s.high, "\n");
                break;
            case RuxaLimit::OdMinInterval:
                addNumber(odMinInterval, " ~ ");
                addNumber(s.high, "\n");
                break;
            case RuxaLimit::FdSizeUpper:
                add("Minimum - ");
                addNumber(fdMaxLimit, "\n");
                break;
            case RuxaLimit::FdSizeLower:
                addNumber(fdMinLimit, " - Maximum\n");
                break;
        }
        if (s.lock == RuxaLock::UnlessRunning) {
            indent(kMoreIndent);
            add("Viewer must be started to set the value\n");
        }
    }

  private:
    static constexpr size_t kExpectedSize = 8192;  // a little more than the whole text
    std::string mText;
};

}  // namespace

retval_t RuxaAppMain::version() {
    printf(
        "\n"
        "  ruxactl version %s\n"
        "  SDK version :  %d.%d.%d\n"
        "  Copyright (C) Tolvek Corporation. All rights reserved.\n"
        "  This program comes with ABSOLUTELY NO WARRANTY.\n"
        "\n",
        kToolVersion, kSdkMajor, kSdkMinor, kSdkBuild);
    fflush(stdout);
    return RV_OK;
}

retval_t RuxaAppMain::usage() {
    // Both limits are asked before anything is printed; a limit that cannot be read shows the
    // value its query left.
    uint32_t fdMinLimit = 0;
    uint32_t fdMaxLimit = 0;
    uint32_t odMinInterval = 0;
    mRuxa.getFdSizeLimitation(fdMinLimit, fdMaxLimit);
    (void)mRuxa.getMinimalAvailableInterval(odMinInterval);

    printf("Tolvek Ruxa Setting Application\n");
    fflush(stdout);

    // The option help is put together first and written in one piece: formatting it line by
    // line would cost the small CPU more than the rest of the run.
    HelpText text;
    text.add("Usage: ruxactl [option] [argument] ...\n\nAvailable global options:\n");
    for (const HelpLine& line : kHelpLines) {
        switch (line.kind) {
            case Line::Section:
                text.add("\n  ");
                text.add(line.text);
                text.add("\n");
                continue;
            case Line::Option:
                text.optionLine(line.text, line.text2);
                continue;
            case Line::Setting:
                text.settingLines(line, odMinInterval, fdMinLimit, fdMaxLimit);
                continue;
            case Line::More:
                text.indent(kMoreIndent);
                break;
            case Line::TypeItem:
                text.indent(kTypeItemIndent);
                break;
        }
        text.add(line.text);
        text.add("\n");
    }
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    return RV_OK;
}

}  // namespace tolvek
