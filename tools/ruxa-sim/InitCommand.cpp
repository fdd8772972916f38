// ruxa-sim init: a camera as it leaves the factory.
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EngineSim.h"
#include "ImagingControl.h"
#include "RuxaSim.h"
#include "SimLayout.h"

namespace ruxasim {

namespace {

using namespace tolvek::sim;

// The position in the table is the resolution number, so the order must follow the resolution
// constants. A new resolution needs its name at the same index; a missing last entry would be a
// null pointer that configForSensor turns into a string.
const char* const kVabiNames[kSensorCount] = {
    "vabi_640x480.dat",   "vabi_1280x960.dat", "vabi_1280x1024.dat", "vabi_1920x1440.dat",
    "vabi_2048x1536.dat", "vabi_800x600.dat",  "vabi_1280x720.dat",  "vabi_1920x1080.dat",
    "vabi_720x480.dat",   "vabi_720x576.dat",  "vabi_2448x2048.dat", "vabi_2736x2200.dat",
};

// SettingReader::maskData skips the same 128 bytes, so the two must change together.
constexpr uint32_t kMaskHeaderSize = 128;
constexpr uint32_t kSampleAreaSize = 64;

// Writes the low byte first, the order in which maskData reads the size back: 64 becomes 40 00 00
// 00 in hex. The string must already reach four bytes past the offset.
void putLe32(std::string* data, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        (*data)[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Overwrites bytes in place and does not copy the ending null, so the text is ended by the zero
// bytes already there. The string must be long enough beforehand, as it is not grown.
void putText(std::string* data, size_t offset, const char* text) {
    memcpy(&(*data)[offset], text, strlen(text));
}

// A mask data file: 128-byte header naming its kind, then areaSize bytes of data.
std::string maskFile(const char* code, uint32_t areaSize) {
    // With an areaSize of 0 the file is just its header. The reader accepts such a file and gets
    // empty data, which setMask turns into a null address.
    std::string data(kMaskHeaderSize + areaSize, '\0');
    memcpy(&data[0], code, 4);
    putText(&data, 16, "2024/01/01 00:00:00");
    putText(&data, 48, "ruxa-sim sample");
    // The size at offset 84 is the one maskData checks against the real length of the file, so it
    // must equal the number of bytes that follow the header.
    putLe32(&data, 80, kMaskHeaderSize);
    putLe32(&data, 84, areaSize);
    // A fixed pattern makes the data the same at each init. For a code that starts with V (86) it
    // begins 86, 123, 160. Only the first letter counts, so all the kinds that start with V share
    // the same data.
    for (uint32_t i = 0; i < areaSize; ++i) {
        data[kMaskHeaderSize + i] =
            static_cast<char>((i * 37 + static_cast<uint8_t>(code[0])) & 0xFF);
    }
    return data;
}

void line(std::string* out, const char* key, const char* value) {
    out->append(key);
    out->push_back('=');
    out->append(value);
    out->push_back('\n');
}

// Zero values are passed as 0L because a plain 0 converts equally well to a null text pointer and
// to long, which makes the call ambiguous. Other int literals can only become long.
void line(std::string* out, const char* key, long value) {
    // The longest 64-bit number takes 20 characters with its sign, so 24 leaves room for the
    // ending null.
    char buf[24];
    snprintf(buf, sizeof buf, "%ld", value);
    line(out, key, buf);
}

std::string maskPath(const char* name) {
    return std::string(kMaskDir) + name;
}

// Only the two largest heights depend on the sensor: 90 for RES_720P and RES_1080P, 120 for the
// others, matching what loadOd falls back to at its high resolution.
std::string odTemplate(int32_t sensor) {
    // The largest sizes of the high detection resolution for the sensor's picture format.
    long maxY = sensor == RES_720P || sensor == RES_1080P ? 90 : 120;
    std::string t;
    line(&t, "codec", "od");
    line(&t, "targetBitrate", 4000000);
    line(&t, "notifyDetectNum", 1);
    line(&t, "notifyCtrl", 0L);
    line(&t, "dataMode", 0L);
    line(&t, "scalingMode", 0L);
    line(&t, "doMaxObjNum", 72);
    line(&t, "doSubTh", 15);
    line(&t, "doMinSizeX", 2);
    line(&t, "doMinSizeY", 2);
    line(&t, "soMaxObjNum", 72);
    line(&t, "soThTime", 10000);
    line(&t, "soMinSizeX", 2);
    line(&t, "soMinSizeY", 2);
    line(&t, "flags", 3);
    line(&t, "resolution", 2);
    line(&t, "doMaxSizeX", 160);
    line(&t, "doMaxSizeY", maxY);
    line(&t, "soMaxSizeX", 160);
    line(&t, "soMaxSizeY", maxY);
    line(&t, "interval", 4);
    line(&t, "diffImgNum", 15);
    line(&t, "maskDataFile", maskPath("ODMASK_NONE.dummydat").c_str());
    line(&t, "detDataFile", maskPath("vmsk_sample.dat").c_str());
    line(&t, "vmfDataFile", maskPath("VMF_NONE.dummydat").c_str());
    return t;
}

// The gc values repeat the fallbacks in loadTa (50, 30, 10 and 10). Change both together if a
// missing key is to go on meaning the same as the template's value.
std::string taTemplate() {
    std::string t;
    line(&t, "codec", "ta");
    line(&t, "targetBitrate", 4000000);
    line(&t, "notifyDetectNum", 1);
    line(&t, "notifyCtrl", 0L);
    line(&t, "gcRegionSens", 50);
    line(&t, "gcAreaRate", 30);
    line(&t, "gcWaitTime", 10);
    line(&t, "gcAlarmShape", 10);
    line(&t, "dfAlarmMtd", 1);
    line(&t, "dfAlarmTime", 100);
    line(&t, "dfThresh", 40);
    line(&t, "dfPixelRate", 5);
    line(&t, "dfAreaRate", 50);
    line(&t, "dfRepeatTh", 5);
    line(&t, "dfAlarmShape", 100);
    return t;
}

// The sizes, faceTotal and threshRatio equal the fallbacks in loadFd. The two mask names must
// match files that cmdInit writes, or the function starts without those masks.
std::string fdTemplate() {
    std::string t;
    line(&t, "codec", "fd");
    line(&t, "targetBitrate", 4000000);
    line(&t, "notifyDetectNum", 1);
    line(&t, "notifyCtrl", 0L);
    line(&t, "angleMtd", 0L);
    line(&t, "windSwitch", 1);
    line(&t, "vFlipOn", 0L);
    line(&t, "deadBandOn", 1);
    line(&t, "almMtd", 0L);
    line(&t, "sizeChkMtd", 0L);
    line(&t, "minSize", 160);
    line(&t, "maxSize", 320);
    line(&t, "faceTotal", 32);
    line(&t, "threshRatio", 29);
    line(&t, "angle", 0L);
    line(&t, "deadbandFile", maskPath("DEADBAND_NONE.dummydat").c_str());
    line(&t, "windFile", maskPath("WIND_NONE.dummydat").c_str());
    return t;
}

// These switches are written as the word true, while the switches in the other templates are 0 or
// 1.
std::string disTemplate() {
    std::string t;
    for (const char* key :
         {"localmot_det", "illumch_det", "edge_det", "motpow_det", "frdiff_det"}) {
        line(&t, key, "true");
    }
    return t;
}

// Called by nftw for each entry; a result other than 0 stops the walk. An entry that vanished in
// the meantime counts as removed.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

// Removes a file or a whole folder of the simulator; a missing one is fine.
bool wipe(const char* cameraPath) {
    std::string path = local(cameraPath);
    if (path.empty()) {
        return false;
    }
    if (access(path.c_str(), F_OK) != 0) {
        // Only a missing path counts as already wiped. Any other error, such as a parent folder
        // that may not be searched, is a failure with errno left for the caller's message.
        return errno == ENOENT;
    }
    // FTW_DEPTH visits the content before its folder, since remove takes only empty folders.
    // FTW_PHYS does not follow symbolic links, so a link is removed and its target stays.
    return nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

struct FileToWrite {
    std::string cameraPath;
    std::string data;
};

}  // namespace

bool configForSensor(int32_t res, std::string* cameraPath) {
    // Out-of-range numbers are refused before the table is indexed, and *cameraPath is then left
    // unchanged.
    if (res < 0 || res >= kSensorCount) {
        return false;
    }
    *cameraPath = std::string(kFirmwareDir) + kVabiNames[res];
    return true;
}

namespace {

// The first folder of a camera root that another user could change: one owned by someone else
// than the running user, or writable by others without the sticky bit. Such a user could swap a
// folder and have a later run (root's among them) write a file of their choosing. Empty when
// there is none.
std::string foreignFolder;

// nftw has no argument for passing data to its callback, so the folder found is handed back
// through foreignFolder. Returning 1 ends the walk at the first one.
int checkFolder(const char* path, const struct stat* st, int kind, struct FTW*) {
    // FTW_DNR is a folder that cannot be read. It is judged as well, since its owner and mode are
    // known all the same.
    if (kind != FTW_D && kind != FTW_DNR) {
        return 0;
    }
    // Mode 1777, as is usual for /tmp, passes when the running user owns the folder, while 0777
    // does not.
    const bool othersWrite = (st->st_mode & S_IWOTH) != 0 && (st->st_mode & S_ISVTX) == 0;
    if (st->st_uid != geteuid() || othersWrite) {
        foreignFolder = path;
        return 1;
    }
    return 0;
}

}  // namespace

int cmdInit(Args args) {
    int32_t sensor = RES_1080P;
    bool noSensor = false;
    uint32_t fps = 1;
    for (int i = 0; i < args.count; ++i) {
        const char* opt = args.values[i];
        const char* value = nullptr;
        // The character after the option must end it or be '=', so "--sensors" is unknown and not
        // taken for "--sensor". Both "--fps 5" and "--fps=5" are accepted.
        bool isSensor = strncmp(opt, "--sensor", 8) == 0 && (opt[8] == '\0' || opt[8] == '=');
        bool isFps = strncmp(opt, "--fps", 5) == 0 && (opt[5] == '\0' || opt[5] == '=');
        if (!isSensor && !isFps) {
            return fail("init: unknown argument %s", opt);
        }
        const char* eq = strchr(opt, '=');
        if (eq != nullptr) {
            value = eq + 1;
        } else if (i + 1 < args.count) {
            // Moves i past the value, so that the loop does not read it as an option.
            value = args.values[++i];
        } else {
            return fail("init: %s needs a value", opt);
        }
        if (isSensor) {
            // With none, sensor keeps the value it had, RES_1080P at first, and that value still
            // shapes the OD template. When an option is repeated, the last one counts.
            noSensor = strcmp(value, "none") == 0;
            if (!noSensor && !parseSensor(value, &sensor)) {
                return fail("init: bad sensor resolution %s", value);
            }
        } else if (!parseUnsigned(value, 255, &fps)) {
            return fail("init: bad frame-rate code %s (0 to 255, decimal or 0x hex)", value);
        }
    }

    // A root and every folder of it must be the running user's alone.
    const std::string root = local("/");
    foreignFolder.clear();
    // nftw also fails when the root does not exist yet. foreignFolder is then empty and init goes
    // on to create the root, so both conditions are needed. The check comes before anything is
    // removed.
    if (nftw(root.c_str(), checkFolder, 16, FTW_PHYS) != 0 && !foreignFolder.empty()) {
        return fail(
            "init: refusing the camera root %s: %s is another user's or writable by "
            "others",
            root.c_str(), foreignFolder.c_str());
    }
    // Wiping comes after all checks of the arguments and the root, so a rejected command leaves
    // the old camera whole. The fixed order also means that a failure part way leaves later paths
    // untouched.
    for (const char* path : {kStateDir, kSettingDir, kTemplateDir, kMaskDir, kFirmwareDir,
                             kBlockDeviceDir, kGlobalStoreFile, kParamMemoryDevice}) {
        if (!wipe(path)) {
            return fail("init: cannot remove %s: %s", local(path).c_str(), strerror(errno));
        }
    }
    // /tmp/ as on the camera: where its users put copies of parameter files.
    for (const char* dir : {kConfigDir, kSettingDir, kTemplateDir, kMaskDir, kFirmwareDir, "/dev/",
                            "/var/lock/", "/tmp/", kBlockDeviceDir, kStateDir}) {
        // Not each of these folders was wiped: the configuration folder, /dev/, /var/lock/ and
        // /tmp/ are only created when absent, and files of the user there stay unless a file below
        // replaces them.
        if (!makeDirs(local(dir))) {
            return fail("init: cannot create %s: %s", local(dir).c_str(), strerror(errno));
        }
    }

    // The whole content is built in memory first and written by the single loop at the end.
    std::vector<FileToWrite> files;
    std::string td = kTemplateDir;
    files.push_back({td + "od_stream_1.ini", odTemplate(sensor)});
    files.push_back({td + "ta_stream_1.ini", taTemplate()});
    files.push_back({td + "fd_stream_1.ini", fdTemplate()});
    files.push_back({td + "dis_stream_1.ini", disTemplate()});
    // The NONE files are headers without data. They let a template name a file that exists and is
    // well formed and yet sets no mask.
    files.push_back({maskPath("ODMASK_NONE.dummydat"), maskFile("VMSK", 0)});
    files.push_back({maskPath("VMF_NONE.dummydat"), maskFile("VVMF", 0)});
    files.push_back({maskPath("DEADBAND_NONE.dummydat"), maskFile("VDED", 0)});
    files.push_back({maskPath("WIND_NONE.dummydat"), maskFile("VWND", 0)});
    files.push_back({maskPath("mada_sample.dat"), maskFile("MADA", kSampleAreaSize)});
    files.push_back({maskPath("vmsk_sample.dat"), maskFile("VMSK", kSampleAreaSize)});
    files.push_back({maskPath("vvmf_sample.dat"), maskFile("VVMF", kSampleAreaSize)});
    files.push_back({maskPath("vded_sample.dat"), maskFile("VDED", kSampleAreaSize)});
    files.push_back({maskPath("vwnd_sample.dat"), maskFile("VWND", kSampleAreaSize)});
    files.push_back({kFirmwareFile, std::string("RUXAFW simulated coprocessor firmware\n")});
    // Each resolution gets its configuration file, not just the chosen one, so a later change of
    // sensor still finds one at the next boot. The result of configForSensor needs no test because
    // res stays inside the table.
    for (int32_t res = 0; res < kSensorCount; ++res) {
        std::string path;
        configForSensor(res, &path);
        files.push_back(
            {path, std::string("VABI engine configuration for ") + sensorName(res) + "\n"});
    }
    // The memory is zero except for the version text and the frame-rate byte. cmdFps later
    // rewrites that byte at the same offset.
    std::string memory(kParamMemorySize, '\0');
    putText(&memory, kVersionOffset, "RUXA-SIM 1.1.0");
    memory[kVideoFrameOffset] = static_cast<char>(fps);
    files.push_back({kParamMemoryDevice, memory});
    files.push_back({kGlobalStoreFile, std::string()});
    // The text has the same form that cmdSensor writes: none, a name, or the number when the
    // resolution has no name.
    files.push_back(
        {kSensorFile, std::string(noSensor                        ? "none"
                                  : sensorName(sensor) != nullptr ? sensorName(sensor)
                                                                  : std::to_string(sensor)) +
                          "\n"});
    // The first file that cannot be written ends the command. Files written before it stay, and
    // running init again wipes and rebuilds them.
    for (const FileToWrite& f : files) {
        std::string path = local(f.cameraPath.c_str());
        if (!writePlainFile(path, f.data)) {
            return fail("init: cannot write %s: %s", path.c_str(), strerror(errno));
        }
    }
    // The coprocessor is off; the faults and the log went with the state folder.
    return writeEngineState(EngineState()) == RV_OK ? 0 : 1;
}

}  // namespace ruxasim
