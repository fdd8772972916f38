// Mask and suppression commands of ruxactl: -Q (choose a mask file), -U (may a file be
// deleted), -q (listing) and the five DIS suppression switches.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "RuxaAppMain.h"
#include "RuxaAppRange.h"
#include "utils/NumberUtils.h"

namespace tolvek {

namespace {

// Turns the text of a mask or suppression option into calls on mRuxa and its results into
// messages. Input is checked before the service is asked to change anything, so a malformed
// argument changes nothing. The two setters append their error text to retInfo and return the
// status, while the listing goes straight to standard output. The delete check only passes its
// argument on.
constexpr const char DEFAULT_RUXA_MASK_PATH[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char EMPTYFOLDER[] = "\n";

constexpr const char kOutOfRange[] =
    " error, the input value is out of range, please refer to help information!";
constexpr const char kBadFormat[] =
    " error, invalid input format, please refer to help information!";

}  // namespace

// Splits "type,name" at the first comma, so any later comma stays part of the name. Null input, a
// missing comma and a leading comma are all rejected here, which guarantees commaAt is at least 1
// below.
retval_t RuxaAppMain::setRuxaMaskFile(char* param, String& retInfo) {
    const char* comma = param != nullptr ? strchr(param, ',') : nullptr;
    if (comma == nullptr || comma == param) {
        retInfo.append(kBadFormat);
        return RV_INVALID_VALUE;
    }
    const String input(param);
    const int32_t commaAt = static_cast<int32_t>(comma - param);
    // The index passed is that of the last character before the comma: for "3,a.bin" commaAt is 1
    // and the index is 0.
    const String typeText = input.substring(0, commaAt - 1);
    const String name(comma + 1);

    if (!NumberUtils::isNumber(typeText)) {
        retInfo.append(" error, invalid input, please refer to help information!");
        return RV_INVALID_VALUE;
    }
    // strtoll saturates on overlong digits instead of wrapping, so a huge number still fails the
    // range test before the cast to the enum.
    const long long typeValue = strtoll(typeText.c_str(), nullptr, 10);
    if (typeValue < MADA || typeValue > VWND) {
        retInfo.append(kOutOfRange);
        return RV_INVALID_VALUE;
    }
    const RuxaMaskType type = static_cast<RuxaMaskType>(typeValue);
    // Catches input such as "1,", where nothing follows the comma.
    if (name.length() == 0) {
        retInfo.append(kBadFormat);
        return RV_INVALID_VALUE;
    }

    RuxaMaskChoiceFault fault = RuxaMaskChoiceFault::None;
    const retval_t r = mRuxa.chooseRuxaMaskFile(type, name, fault);
    // The fault only selects the message; the status returned is always that of the service call.
    switch (fault) {
        case RuxaMaskChoiceFault::None:
            break;
        case RuxaMaskChoiceFault::NoList:
            retInfo.append(" error, get ruxa mask file list fail.");
            break;
        case RuxaMaskChoiceFault::UnknownFile:
            retInfo.append(" error, invalid filename.");
            break;
        case RuxaMaskChoiceFault::NoCurrent:
            retInfo.append(" error, get current ruxa mask file fail.");
            break;
        case RuxaMaskChoiceFault::BothOdAreasNone:
            retInfo.append(
                " error, OD mask file and OD detect file cannot be set 'none' at a same time!");
            break;
        case RuxaMaskChoiceFault::CommonClear:
            retInfo.append(" error, clear OD/FD Common Mask fail.");
            break;
        case RuxaMaskChoiceFault::Apply:
            retInfo.append(" error, set ruxa mask fail.");
            break;
    }
    return r;
}

retval_t RuxaAppMain::checkDeleteFile(char* param) {
    return mRuxa.checkRuxaMaskFileFree(param);
}

// Marks the file in use with an asterisk: files a and b with b current give "a" and "b *". If no
// name equals currentFile, no line is marked.
retval_t RuxaAppMain::getMaskListInfo(StringArray& fileList, String& currentFile) {
    printf("%s:\n", DEFAULT_RUXA_MASK_PATH);
    fflush(stdout);
    const int32_t count = fileList.size();
    if (count == 0) {
        fputs(EMPTYFOLDER, stdout);
        fflush(stdout);
        return RV_OK;
    }
    String text;
    for (int32_t i = 0; i < count; ++i) {
        const char* name = fileList.get(i);
        text.append(name);
        if (currentFile == name) {
            text.append(" *");
        }
        text.append("\n");
    }
    fwrite(text.c_str(), 1, text.length(), stdout);
    fflush(stdout);
    return RV_OK;
}

retval_t RuxaAppMain::setDisSuppress(int32_t inputValue, int32_t offset, String& retInfo) {
    if (offset < 0 || offset > RUXA_SET_DIS_FRAMEDIFFERENCE - RUXA_SET_DIS_LOCALMOTION) {
        retInfo.append(kOutOfRange);
        return RV_INVALID_VALUE;
    }
    return ruxaSetterOption(mRuxa, static_cast<RuxaSettingId>(RUXA_SET_DIS_LOCALMOTION + offset),
                            inputValue, retInfo);
}

}  // namespace tolvek
