// The help text (-h) and the version text (-v) of ruxactl.
#include <stdio.h>
#include <string.h>

#include <string>

#include "RuxaAppMain.h"

namespace tolvek {

namespace {

constexpr const char kToolVersion[] = "1.1.0";
// Version of the platform SDK the tool is built against.
constexpr int kSdkMajor = 3;
constexpr int kSdkMinor = 5;
constexpr int kSdkBuild = 24302;

// Kinds of line of the option help.
enum class Line : unsigned char {
    Section,    // empty line, then the heading indented by two spaces
    Option,     // option field padded to 24 characters, a colon, the description
    More,       // a further line of the option above
    RangeItem,  // second or later item of a "range:" list, under its first item
    TypeItem,   // second or later item of a "fileType:" list, under its first item
};

// Numbers of the current camera that some lines show between their two texts.
enum class Number : unsigned char { None, MinInterval, FdMaxLimit, FdMinLimit };

struct HelpLine {
    Line kind;
    Number number;
    const char* text;   // Option: the option field
    const char* text2;  // Option: the description; otherwise what follows the number
};

constexpr int kOptionWidth = 24;
constexpr int kMoreIndent = 27;
constexpr int kRangeItemIndent = 34;  // under the text after "range: "
constexpr int kTypeItemIndent = 37;   // under the text after "fileType: "

constexpr HelpLine section(const char* heading) {
    return {Line::Section, Number::None, heading, nullptr};
}
constexpr HelpLine option(const char* field, const char* description) {
    return {Line::Option, Number::None, field, description};
}
constexpr HelpLine more(const char* text) {
    return {Line::More, Number::None, text, nullptr};
}
// A further line showing a number of the camera between two texts.
constexpr HelpLine more(const char* before, Number number, const char* after) {
    return {Line::More, number, before, after};
}
constexpr HelpLine rangeItem(const char* text) {
    return {Line::RangeItem, Number::None, text, nullptr};
}
constexpr HelpLine typeItem(const char* text) {
    return {Line::TypeItem, Number::None, text, nullptr};
}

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
    option("-t output", "Enable OD output"),
    more("range: 1, DO output only "),
    rangeItem("2, SO output only "),
    rangeItem("3, DO and SO output"),
    rangeItem("5, DO output with alarm"),
    rangeItem("6, SO output with alarm"),
    rangeItem("7, DO and SO output with alarm"),
    option("-r resolution", "Set OD resolution"),
    more("range: 0, low resolution    40x30(40x22)"),
    rangeItem("1, middle resolution 80x60(80x45)"),
    rangeItem("2, high resolution   160x120(160x90)"),
    option("-i interval", "Set OD interval"),
    more("range: ", Number::MinInterval, " ~ 8"),
    option("-d number", "Set OD differ image number"),
    more("range: 1 ~ 15"),
    option("-A times", "Set OD alarm times"),
    more("range: 0 ~ 300"),
    more("Viewer must be started to set the value"),
    option("-j argument", "Enable/disable OD scaling mode"),
    more("range: 0, disable"),
    rangeItem("1, enable"),

    section("TA option:"),
    option("-a", "Display TA info"),
    option("-m method", "Set TA alarm method"),
    more("range: 0, level alarm"),
    rangeItem("1, trigger alarm"),
    option("-p period", "Set TA defocus alarm period"),
    more("range: 0 ~ 300"),
    option("-B percentage", "Set TA Detect Sensitivity of each region"),
    more("range: 0 ~ 100"),
    option("-E percentage", "Set TA Threshold Ratio of global change detection"),
    more("range: 0 ~ 100"),
    option("-G frame", "Set TA Interval Time of global change detection"),
    more("range: 0 ~ 300"),
    option("-K frame", "Set TA Alarm Lifetime for every detection"),
    more("range: 0 ~ 300"),
    option("-J Level", "Set TA Detect Sensitivity / Average Contrast of each region"),
    more("range: 0 ~ 1360"),
    option("-k percentage",
           "Set TA Detect Sensitivity / High Contrast Pixel Amount of each region"),
    more("range: 0 ~ 100"),
    option("-L percentage", "Set TA Threshold Ratio of de-focus detection"),
    more("range: 0 ~ 100"),
    option("-n frame", "Set TA False Report Removal of de-focus detection"),
    more("range: 0 ~ 300"),
    option("-N frame", "Set TA Alarm Lifetime of de-focus detection"),
    more("range: 0 ~ 300"),

    section("FD option:"),
    option("-f", "Display FD info"),
    option("-V argument", "Enable/disable FD vertical flip"),
    more("range: 0, disable"),
    rangeItem("1, enable"),
    option("-R argument", "Enable/disable FD size restriction"),
    more("range: 0, disable"),
    rangeItem("1, enable"),
    option("-C argument", "Maximum FD size restriction"),
    more("range: Minimum - ", Number::FdMaxLimit, ""),
    option("-e argument", "Minimum FD size restriction"),
    more("range: ", Number::FdMinLimit, " - Maximum"),
    option("-g argument", "Set FD detect angle"),
    more("range: 0, 0 degree"),
    rangeItem("1, -90 degree"),
    rangeItem("2, +90 degree"),
    option("-T ratio", "Set FD threshold ratio"),
    more("range: 0 ~ 64"),

    section("DIS option:"),
    option("-D", "Display DIS info"),
    option("-l argument", "Enable/disable local motion suppress"),
    more("range: 0, disable"),
    rangeItem("1, enable"),
    option("-I argument", "Enable/disable illumination suppress"),
    more("range: 0, disable"),
    rangeItem("1, enable"),
    option("-P argument", "Enable/disable plain background suppress"),
    more("range: 0, disable"),
    rangeItem("1, enable"),
    option("-S argument", "Enable/disable slow motion suppress"),
    more("range: 0, disable"),
    rangeItem("1, enable"),
    option("-F argument", "Enable/disable frame difference suppress"),
    more("range: 0, disable"),
    rangeItem("1, enable"),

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
    void addNumber(uint32_t value, const char* after) {
        char number[16];
        snprintf(number, sizeof number, "%d", static_cast<int32_t>(value));
        mText.append(number);
        mText.append(after);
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
                text.indent(2);
                text.add(line.text);
                text.indent(kOptionWidth - static_cast<int>(strlen(line.text)));
                text.add(":");
                text.add(line.text2);
                text.add("\n");
                continue;
            case Line::More:
                text.indent(kMoreIndent);
                break;
            case Line::RangeItem:
                text.indent(kRangeItemIndent);
                break;
            case Line::TypeItem:
                text.indent(kTypeItemIndent);
                break;
        }
        text.add(line.text);
        switch (line.number) {
            case Number::None:
                break;
            case Number::MinInterval:
                text.addNumber(odMinInterval, line.text2);
                break;
            case Number::FdMaxLimit:
                text.addNumber(fdMaxLimit, line.text2);
                break;
            case Number::FdMinLimit:
                text.addNumber(fdMinLimit, line.text2);
                break;
        }
        text.add("\n");
    }
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    return RV_OK;
}

}  // namespace tolvek
