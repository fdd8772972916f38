// The imaging control on the simulated camera: the sensor resolution comes from the sensor
// setting of the root (ruxa-sim sensor).
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "CameraPath.h"
#include "EngineSim.h"
#include "Fault.h"
#include "ImagingControl.h"
#include "SimLayout.h"

// A handle keeps the resolution read when it was created; a setting changed later shows up in a
// new handle, not in this one.
struct ImagingControl {
    SensorResolution res;
};

namespace tolvek {
namespace sim {

namespace {

// The index of a name is its SensorResolution value, so the order here must match the enumerators.
const char* const kSensorNames[kSensorCount] = {
    "RES_VGA",  "RES_QUAD_VGA", "RES_SXGA", "RES_9VGA", "RES_QXGA", "RES_SVGA",
    "RES_720P", "RES_1080P",    "RES_NTSC", "RES_PAL",  "RES_5M",   "RES_6M",
};

}  // namespace

// Gives nullptr for a value without a name, such as the 200 that parseSensor accepts as a number.
const char* sensorName(int32_t res) {
    return res >= 0 && res < kSensorCount ? kSensorNames[res] : nullptr;
}

bool parseSensor(const char* text, int32_t* res) {
    for (int32_t i = 0; i < kSensorCount; ++i) {
        if (strcmp(text, kSensorNames[i]) == 0) {
            *res = i;
            return true;
        }
    }
    // A bare number lets a test report a value outside the enumerators.
    if (*text < '0' || *text > '9') {
        // Empty text stops here too, as do the leading blanks and signs that strtoul would accept.
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text, &end, 10);
    // errno was cleared above, so a nonzero value means overflow; "12x" fails on its tail and
    // "256" on the range.
    if (errno != 0 || *end != '\0' || v > 255) {
        return false;
    }
    *res = static_cast<int32_t>(v);
    return true;
}

// *res is set when the result is kPresent and left alone otherwise.
SensorSetting readSensorSetting(int32_t* res) {
    LocalPath path(kSensorFile);
    std::string text;
    if (path.c_str() == nullptr || !readWholeFile(path.c_str(), &text)) {
        // Saved at once, because the calls below can change errno before it is tested and
        // reported.
        int err = errno;
        LocalPath dir(kStateDir);
        struct stat st;
        // A state directory without a setting file means the default sensor; without the
        // directory, the missing file is an error.
        if (err == ENOENT && dir.c_str() != nullptr && stat(dir.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode)) {
            *res = RES_1080P;
            return SensorSetting::kPresent;
        }
        if (err == ENOENT) {
            reportMissingStateDir();
        } else {
            engineMessage("cannot read the sensor setting %s: %s", kSensorFile, strerror(err));
        }
        return SensorSetting::kError;
    }
    // An editor or echo leaves a line end, which would defeat the exact comparisons below.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    if (text == "none") {
        return SensorSetting::kNone;
    }
    if (!parseSensor(text.c_str(), res)) {
        engineMessage("corrupt sensor setting %s", kSensorFile);
        return SensorSetting::kError;
    }
    return SensorSetting::kPresent;
}

}  // namespace sim
}  // namespace tolvek

using namespace tolvek::sim;

extern "C" {

ImagingControl* ImagingControl_Create(void) {
    retval_t code;
    if (injectedFailure("ImagingControl_Create", nullptr, nullptr, &code)) {
        return nullptr;
    }
    int32_t res = 0;
    // "none" and an unreadable setting look the same to the caller: no control.
    if (readSensorSetting(&res) != SensorSetting::kPresent) {
        return nullptr;
    }
    return new (std::nothrow) ImagingControl{static_cast<SensorResolution>(res)};
}

retval_t ImagingControl_GetSensorResolution(ImagingControl* control, SensorResolution* res) {
    retval_t code;
    // Tested before the arguments, so an injected code wins even over null pointers.
    if (injectedFailure("ImagingControl_GetSensorResolution", nullptr, nullptr, &code)) {
        return code;
    }
    if (control == nullptr || res == nullptr) {
        return RV_INVALID_PARAM;
    }
    *res = control->res;
    return RV_OK;
}

void ImagingControl_Release(ImagingControl* control) {
    delete control;
}

}  // extern "C"
