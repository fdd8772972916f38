// ruxa-sim boot, shutdown, viewer and show: the coprocessor as the camera's own start-up script
// and streaming application drive it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "EngineSim.h"
#include "FileUtil.h"
#include "ImagingControl.h"
#include "PreferenceFile.h"
#include "PreferenceHost.h"
#include "RuxaSim.h"
#include "SimLayout.h"

namespace ruxasim {

namespace {

using namespace tolvek::sim;

// The match is exact, case included, and -1 means no match. DIS is found here as well, so a caller
// that cannot handle it must reject it itself.
int32_t functionArg(const char* text) {
    for (int32_t f = 0; f < kFunctionCount; ++f) {
        if (strcmp(functionName(f), text) == 0) {
            return f;
        }
    }
    return -1;
}

// Reads the keys of a function's setting file, each with its default when it is missing or
// not a number. A file that cannot be read at all, or a mask file it names that exists but
// cannot be read, makes the reader broken: starting with defaults instead would silently drop
// the saved settings.
class SettingReader {
  public:
    // mPref is declared before mBroken and so is initialised first, which the load in the second
    // initialiser depends on. Reversing the two members would load through an unset pointer.
    explicit SettingReader(int32_t id)
        : mPref(openPreferenceUnfaulted(id)), mBroken(preferenceLoad(mPref) != RV_OK) {}
    bool broken() const { return mBroken; }
    ~SettingReader() { Preference_Release(mPref); }
    SettingReader(const SettingReader&) = delete;
    SettingReader& operator=(const SettingReader&) = delete;

    // A missing key and one whose text is not a number both give the fallback without marking the
    // reader broken, so one bad line does not keep the function from starting.
    int32_t number(const char* key, int32_t fallback) {
        std::string text;
        int32_t value = 0;
        if (preferenceGetText(mPref, key, &text) == RV_OK && parsePrefInt(text.c_str(), &value)) {
            return value;
        }
        return fallback;
    }
    bool flag(const char* key, bool fallback) {
        std::string text;
        bool value = false;
        if (preferenceGetText(mPref, key, &text) == RV_OK && parsePrefBool(text.c_str(), &value)) {
            return value;
        }
        return fallback;
    }
    // The data area of the mask file the key names, when the file exists and is whole.
    std::string maskData(const char* key) {
        // An empty result stands for "no mask" and covers a missing key, a missing file and a
        // malformed one. Only a read error marks the reader broken, so callers must ask broken()
        // after their last maskData call.
        std::string path;
        std::string file;
        if (preferenceGetText(mPref, key, &path) != RV_OK) {
            return std::string();
        }
        // The setting holds a path as the camera sees it, and it has to be mapped into the
        // simulator's root before it is opened.
        std::string localPath = local(path.c_str());
        if (localPath.empty()) {
            return std::string();
        }
        if (!readWholeFile(localPath.c_str(), &file)) {
            // These three errors are taken as "there is no such file" and start the function
            // without the mask. Other errors set the flag, and the leading mBroken keeps an
            // earlier failure from being cleared by a later file.
            mBroken = mBroken || (errno != ENOENT && errno != ENOTDIR && errno != EINVAL);
            return std::string();
        }
        // The header takes 128 bytes. This test must come before the size field is read and before
        // 128 is subtracted from the file size, which would otherwise wrap around.
        if (file.size() < 128) {
            return std::string();
        }
        const unsigned char* h = reinterpret_cast<const unsigned char*>(file.data());
        // The size is stored low byte first: 40 00 00 00 in hex is 64. The top byte is widened to
        // unsigned before the shift, because shifting a value of 128 or more by 24 would overflow
        // an int.
        uint32_t size = h[84] | (h[85] << 8) | (h[86] << 16) | (static_cast<uint32_t>(h[87]) << 24);
        // The area must lie wholly inside the file: with 192 bytes a size of 64 is accepted and 65
        // is not. Bytes after the area are ignored.
        if (size > kMaxMaskData || size > file.size() - 128) {
            return std::string();
        }
        return file.substr(128, size);
    }

  private:
    Preference* mPref;
    bool mBroken = false;
};

uint16_t u16(int32_t v) {
    return static_cast<uint16_t>(v);
}

// The OD record as the streaming application starts it; false when its files cannot be read.
bool loadOd(RuxaState* record, std::string masks[kMaskSlotCount]) {
    SettingReader s(6);
    int32_t sensor = RES_1080P;
    const SensorSetting sensorSetting = readSensorSetting(&sensor);
    if (sensorSetting == SensorSetting::kError) {
        return false;  // the sizes follow from the sensor: none rather than wrong ones
    }
    // The wide sizes need a sensor setting that is present. With none, the initial RES_1080P is
    // not counted and the taller sizes are used.
    bool wide =
        sensorSetting == SensorSetting::kPresent && (sensor == RES_720P || sensor == RES_1080P);
    uint32_t fps = 0;
    // An unreadable code is treated like 0, 16 and 32 and makes the default interval 4; any other
    // code makes it 2. A number under the key "interval" overrides both.
    bool fast = !readFrameRateCode(&fps) || fps == 0 || fps == 16 || fps == 32;
    RuxaOdState& od = record->od;
    od.output = static_cast<RuxaOdOutputFlag>(s.number("flags", OD_OUTPUT_DO_SO));
    od.res = static_cast<RuxaResolution>(s.number("resolution", RUXA_RES_HI));
    od.interval = static_cast<uint32_t>(s.number("interval", fast ? 4 : 2));
    od.diffImgNum = static_cast<uint32_t>(s.number("diffImgNum", 15));
    // This field has no key in the setting file, so it has the same value at each start.
    od.alarmTimes = 0xFFFFFFFFu;
    od.scalingMode = static_cast<uint32_t>(s.number("scalingMode", 0));
    // The default largest sizes follow the detection resolution and the picture shape: RUXA_RES_HI
    // gives 160 by 90 when wide and 160 by 120 otherwise. A resolution number that is neither low
    // nor middle takes the same branch as high.
    int32_t x = od.res == RUXA_RES_LOW ? 40 : od.res == RUXA_RES_MIDDLE ? 80 : 160;
    int32_t y = od.res == RUXA_RES_LOW      ? (wide ? 22 : 30)
                : od.res == RUXA_RES_MIDDLE ? (wide ? 45 : 60)
                                            : (wide ? 90 : 120);
    od.doMaxSizeX = u16(s.number("doMaxSizeX", x));
    od.doMaxSizeY = u16(s.number("doMaxSizeY", y));
    od.doMinSizeX = u16(s.number("doMinSizeX", 2));
    od.doMinSizeY = u16(s.number("doMinSizeY", 2));
    od.soMaxSizeX = u16(s.number("soMaxSizeX", x));
    od.soMaxSizeY = u16(s.number("soMaxSizeY", y));
    od.soMinSizeX = u16(s.number("soMinSizeX", 2));
    od.soMinSizeY = u16(s.number("soMinSizeY", 2));
    // These limits and the scale sizes come from the resolution alone. A doMaxSizeX or soMaxSizeX
    // in the setting file does not move them.
    od.objMaxSizeX = u16(x);
    od.objMaxSizeY = u16(y);
    od.objMinSizeX = 1;
    od.objMinSizeY = 1;
    od.scaleSizeX = u16(x);
    od.scaleSizeY = u16(y);
    // Only the mask data is collected here. The record gets its pointers later from setMask, once
    // the strings have their final place.
    masks[kOdMask] = s.maskData("maskDataFile");
    masks[kOdDet] = s.maskData("detDataFile");
    masks[kOdVmf] = s.maskData("vmfDataFile");
    // Asked last, because a mask file that cannot be read marks the reader broken only during the
    // calls above.
    return !s.broken();
}

bool loadFd(RuxaState* record, std::string masks[kMaskSlotCount]) {
    SettingReader s(8);
    RuxaFdState& fd = record->fd;
    // The switches are read as numbers, so any value other than 0 turns one on.
    fd.verticalFlip = s.number("vFlipOn", 0) != 0;
    fd.blindBandOn = s.number("deadBandOn", 1) != 0;
    fd.alarmPartialDetection = s.number("almMtd", 0) != 0;
    fd.enableSizeRestrict = s.number("sizeChkMtd", 0) != 0;
    fd.minSize = static_cast<uint32_t>(s.number("minSize", 160));
    fd.maxSize = static_cast<uint32_t>(s.number("maxSize", 320));
    fd.numFaceUpperLimiter = static_cast<uint32_t>(s.number("faceTotal", 32));
    // Only the low byte is kept, so 285 in the setting file becomes 29.
    fd.threshRatio = static_cast<uint8_t>(s.number("threshRatio", 29) & 0xFF);
    fd.angle = static_cast<RuxaFdDetectAngle>(s.number("angle", ZERO_DEGREE));
    masks[kFdDeadBand] = s.maskData("deadbandFile");
    masks[kFdWind] = s.maskData("windFile");
    return !s.broken();
}

// TA has no masks, so broken() can only report that the setting file itself could not be loaded.
bool loadTa(RuxaState* record) {
    SettingReader s(7);
    RuxaTaState& ta = record->ta;
    ta.alarmMethod = static_cast<RuxaTaAlarmMethod>(s.number("dfAlarmMtd", RUXA_TA_TRIGGER_ALARM));
    ta.deFocusAlarmTime = static_cast<uint32_t>(s.number("dfAlarmTime", 100));
    ta.gcRegionSens = static_cast<uint32_t>(s.number("gcRegionSens", 50));
    ta.gcAreaRate = static_cast<uint32_t>(s.number("gcAreaRate", 30));
    ta.gcWaitTime = static_cast<uint32_t>(s.number("gcWaitTime", 10));
    ta.gcAlarmShape = static_cast<uint32_t>(s.number("gcAlarmShape", 10));
    ta.dfThresh = static_cast<uint32_t>(s.number("dfThresh", 40));
    ta.dfPixelRate = static_cast<uint32_t>(s.number("dfPixelRate", 5));
    ta.dfAreaRate = static_cast<uint32_t>(s.number("dfAreaRate", 50));
    ta.dfRepeatTh = static_cast<uint32_t>(s.number("dfRepeatTh", 5));
    ta.dfAlarmShape = static_cast<uint32_t>(s.number("dfAlarmShape", 100));
    return !s.broken();
}

// Stores a pointer into data, not a copy, so the string must stay alive and unchanged for as long
// as the record is used. Empty data becomes a null address with size 0. The offsets are counted
// from the od member, for the fields of FD too, and the values are copied bytewise because they
// are only known as offsets.
void setMask(RuxaState* record, const MaskField& mask, const std::string& data) {
    unsigned char* member = reinterpret_cast<unsigned char*>(&record->od);
    const void* addr = data.empty() ? nullptr : data.data();
    uint32_t size = static_cast<uint32_t>(data.size());
    memcpy(member + mask.addrOffset, &addr, sizeof addr);
    memcpy(member + mask.sizeOffset, &size, sizeof size);
}

int viewerStart(int32_t f) {
    // The record starts as all zeros, so fields that the loaders do not set are 0.
    RuxaState record{};
    record.func = static_cast<RuxaFunction>(f);
    // Declared outside the lambda so that the strings outlive the call to take, whose record
    // points into them.
    std::string masks[kMaskSlotCount];
    // These two flags tell a failed load apart from a failure of changeEngineState itself, which
    // can return an error without having run the lambda.
    bool read = false;
    bool loaded = false;
    // The setting file is read under the engine's lock, as the function starts: a change saved
    // before the start is in the record it starts with, and a change saved after it finds the
    // function running.
    retval_t rv = changeEngineState([&](EngineState& st) {
        if (!st.booted) {
            return RV_NOT_INITIALIZED;
        }
        read = true;
        // The last branch takes everything that is not OD or FD. It is right for TA only because
        // cmdViewer turns DIS away before calling.
        loaded = f == OD   ? loadOd(&record, masks)
                 : f == FD ? loadFd(&record, masks)
                           : loadTa(&record);
        if (!loaded) {
            return RV_IO_ERROR;
        }
        size_t count = 0;
        const MaskField* fields = maskFields(&count);
        for (size_t i = 0; i < count; ++i) {
            if (fields[i].func == f) {
                setMask(&record, fields[i], masks[fields[i].slot]);
            }
        }
        // A function that is already running is stopped first, so a second start begins again with
        // the settings as they are now. The masks must be in the record before take is called.
        st.stop(f);
        st.running[f] = true;
        return st.take(record);
    });
    if (rv == RV_NOT_INITIALIZED) {
        return fail("viewer start %s: the coprocessor is not booted", functionName(f));
    }
    if (read && !loaded) {
        return fail("viewer start %s: cannot read its setting file or a mask file it names",
                    functionName(f));
    }
    return rv == RV_OK ? 0 : 1;  // other failures were explained by the engine
}

void printLine(const char* name, const char* value) {
    printf("%s=%s\n", name, value);
}

void printNumber(const char* name, long long value) {
    printf("%s=%lld\n", name, value);
}

}  // namespace

// On failure *code is left as it was, so the result must be tested before the value is used.
bool readFrameRateCode(uint32_t* code) {
    std::string path = local(kParamMemoryDevice);
    tolvek::sim::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    unsigned char byte = 0;
    if (fd.get() < 0 || pread(fd.get(), &byte, 1, kVideoFrameOffset) != 1) {
        return false;
    }
    *code = byte;
    return true;
}

// The two file names come together or not at all. Without them the configuration is chosen by the
// sensor setting, so a sensor must be set before a plain boot.
int cmdBoot(Args args) {
    if (args.count != 0 && args.count != 2) {
        return fail("usage: boot [FIRMWARE CONFIG]");
    }
    std::string firmware = kFirmwareFile;
    std::string config;
    if (args.count == 2) {
        firmware = args.values[0];
        config = args.values[1];
    } else {
        int32_t res = 0;
        SensorSetting sensor = readSensorSetting(&res);
        // A sensor setting that cannot be read ends the command with 1 and no text from here,
        // while a setting of none is explained below.
        if (sensor == SensorSetting::kError) {
            return 1;
        }
        if (sensor == SensorSetting::kNone) {
            return fail("boot: no sensor to choose the configuration by (give FIRMWARE CONFIG)");
        }
        if (!configForSensor(res, &config)) {
            return fail("boot: no configuration file for sensor resolution %d", res);
        }
    }
    retval_t rv = bootEngine(firmware.c_str(), config.c_str());
    switch (rv) {
        case RV_OK:
            return 0;
        case RV_INVALID_OPERATION:
            return fail("boot: the coprocessor is already booted");
        case RV_NOT_FOUND:
            return fail("boot: firmware %s or configuration %s is missing or empty",
                        firmware.c_str(), config.c_str());
        case RV_INVALID_PARAM:
            return fail("boot: bad file name");
        // Results not listed above give exit code 1 without a message from this function.
        default:
            return 1;
    }
}

int cmdShutdown(Args args) {
    if (args.count != 0) {
        return fail("usage: shutdown");
    }
    retval_t rv = shutdownEngine();
    // Shutting down a coprocessor that is off is reported as an error, not accepted as already
    // done.
    if (rv == RV_NOT_INITIALIZED) {
        return fail("shutdown: the coprocessor is not booted");
    }
    return rv == RV_OK ? 0 : 1;
}

int cmdViewer(Args args) {
    if (args.count != 2) {
        return fail("usage: viewer start|stop OD|FD|TA");
    }
    bool start = strcmp(args.values[0], "start") == 0;
    if (!start && strcmp(args.values[0], "stop") != 0) {
        return fail("viewer: unknown action %s (start or stop)", args.values[0]);
    }
    int32_t f = functionArg(args.values[1]);
    // functionArg also finds DIS, but the viewer starts and stops only the other three.
    if (f < 0 || f == DIS) {
        return fail("viewer: unknown function %s (OD, FD or TA)", args.values[1]);
    }
    if (start) {
        return viewerStart(f);
    }
    // Unlike a start, a stop does not ask whether the coprocessor is booted or the function is
    // running, so repeating it is no error.
    retval_t rv = changeEngineState([&](EngineState& st) {
        st.stop(f);
        return RV_OK;
    });
    return rv == RV_OK ? 0 : 1;
}

int cmdShow(Args args) {
    if (args.count != 0) {
        return fail("usage: show");
    }
    // All lines are printed from this one copy of the state, so they agree with each other even if
    // another command changes the engine meanwhile.
    EngineState st;
    if (readEngineState(&st) != RV_OK) {
        return 1;
    }
    printNumber("booted", st.booted ? 1 : 0);
    printLine("firmware", st.firmware.c_str());
    printLine("config", st.config.c_str());
    printNumber("dis", st.running[DIS] ? 1 : 0);
    printNumber("od", st.running[OD] ? 1 : 0);
    printNumber("fd", st.running[FD] ? 1 : 0);
    printNumber("ta", st.running[TA] ? 1 : 0);
    size_t maskCount = 0;
    const MaskField* masks = maskFields(&maskCount);
    char name[64];
    // The records follow in this order, which is not the order of the running flags above. The
    // fields of a function appear only while it runs, so a reader of the output must not expect
    // them at other times.
    for (int32_t f : {OD, FD, TA, DIS}) {
        if (!st.running[f]) {
            continue;
        }
        size_t count = 0;
        const RecordField* fields = recordFields(f, &count);
        for (size_t i = 0; i < count; ++i) {
            snprintf(name, sizeof name, "%s.%s", functionPrefix(f), fields[i].name);
            printNumber(name, fieldValue(st.record[f], fields[i]));
        }
        for (size_t i = 0; i < maskCount; ++i) {
            if (masks[i].func == f) {
                snprintf(name, sizeof name, "%s.%s", functionPrefix(f), masks[i].sizeName);
                // The size is that of the mask data held in the engine state, not the size field
                // of the record. A running function without a mask prints 0.
                printNumber(name, static_cast<long long>(st.maskData[masks[i].slot].size()));
            }
        }
    }
    printNumber("commonMask.value", st.commonMaskValue);
    printLine("commonMask.file", st.commonMaskFile.c_str());
    return 0;
}

}  // namespace ruxasim
