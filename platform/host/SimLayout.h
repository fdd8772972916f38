// Camera paths of the simulated camera's own files. Host-only: the tool's code never includes
// this; it reaches these files through the platform calls alone.
#ifndef TOLVEK_SIM_LAYOUT_H
#define TOLVEK_SIM_LAYOUT_H

namespace tolvek {
namespace sim {

constexpr const char kStateDir[] = "/var/lib/ruxa-sim/";
constexpr const char kEngineStateFile[] = "/var/lib/ruxa-sim/engine";
// Taken by every read-modify-write of the engine state and of the fault file.
constexpr const char kEngineLockFile[] = "/var/lib/ruxa-sim/engine.lock";
constexpr const char kSensorFile[] = "/var/lib/ruxa-sim/sensor";
constexpr const char kFaultFile[] = "/var/lib/ruxa-sim/faults";
// What the engine answers to a read of a function that is not open (a result code as text).
constexpr const char kClosedAnswerFile[] = "/var/lib/ruxa-sim/closed-answer";
constexpr const char kLogFile[] = "/var/lib/ruxa-sim/platform.log";

// The platform configuration: the global preference store.
constexpr const char kConfigDir[] = "/usr/local/tolvek/app/conf/";
constexpr const char kGlobalStoreFile[] = "/usr/local/tolvek/app/conf/platform.conf";

constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
constexpr const char kTemplateDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char kMaskDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char kFirmwareDir[] = "/mnt/ubifs_fw/ruxafw/";
constexpr const char kFirmwareFile[] = "/mnt/ubifs_fw/ruxafw/ruxafw.bin";

// Parameter memory: offset 0 of the image is this physical address.
constexpr const char kParamMemoryDevice[] = "/dev/arm9_map_shared";
constexpr unsigned kParamMemoryBase = 0x60000000u;
constexpr unsigned kParamMemorySize = 0x9000u;  // core area at 0x0, camera area at 0x1000
constexpr const char kBlockDeviceDir[] = "/sys/class/block/";

}  // namespace sim
}  // namespace tolvek

#endif
