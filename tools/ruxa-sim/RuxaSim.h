// ruxa-sim: makes, drives and inspects a simulated camera under a root folder.
#ifndef RUXA_SIM_TOOL_H
#define RUXA_SIM_TOOL_H

#include <stdint.h>

#include <string>

namespace ruxasim {

// The command's arguments after its name.
struct Args {
    int count;
    char** values;
};

// Prints "ruxa-sim: <text>" on standard error and returns the failing exit status 1.
int fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Host path of a camera path under the root (TOLVEK_ROOT is set to the root before any command
// runs).
std::string local(const char* cameraPath);
// Writes a whole file without the crash-safe dance: for provisioning a camera.
bool writePlainFile(const std::string& localPath, const std::string& data);
// Creates a directory and every missing parent.
bool makeDirs(const std::string& localDir);
// Unsigned number in decimal or 0x hex, the whole text, at most max.
bool parseUnsigned(const char* text, uint32_t max, uint32_t* value);

// Offsets in the parameter-memory image.
constexpr uint32_t kCameraAreaOffset = 0x1000;
constexpr uint32_t kVideoFrameOffset = kCameraAreaOffset + 6;
constexpr uint32_t kVersionOffset = 32;

// The engine configuration file for a sensor resolution, as a camera path; false when the
// resolution has none.
bool configForSensor(int32_t res, std::string* cameraPath);
// The frame-rate code in the parameter memory; false when it cannot be read.
bool readFrameRateCode(uint32_t* code);

int cmdInit(Args args);
int cmdSensor(Args args);
int cmdFps(Args args);
int cmdSdcard(Args args);
int cmdBoot(Args args);
int cmdShutdown(Args args);
int cmdViewer(Args args);
int cmdFail(Args args);
int cmdClosedAnswer(Args args);
int cmdPref(Args args);
int cmdShow(Args args);
int cmdLog(Args args);
int cmdRun(Args args);

}  // namespace ruxasim

#endif
