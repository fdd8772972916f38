// The write paths that the reliability tests put under stress, each from a camera made ready
// for it.
#ifndef RUXA_RELIABILITY_WRITE_PATHS_H
#define RUXA_RELIABILITY_WRITE_PATHS_H

#include <ostream>
#include <string>
#include <vector>

#include "ReliabilityKit.h"

namespace ruxarel {

using Command = std::vector<std::string>;

// The settings lock of ruxactl; a run that cannot open or take it fails and changes nothing.
constexpr const char kLockFile[] = "/var/lock/ruxactl.lock";
// Lock files ("*.lock": the settings lock and its turnstile "*.lock.turn", the parameter
// library's, the stand-ins' beside the engine state and each store) hold no data: one that is
// missing is made again by the next run.
bool isLockFile(const std::string& cameraPath);

struct Scenario {
    const char* name;
    std::vector<Command> setup;   // after "ruxa-sim init", each must succeed
    Command command;              // the write path under test
    std::vector<Command> checks;  // must succeed after every run, whatever happened to it
    bool repeatable;              // run again after a failure, it completes the change
    // Keys of ruxacfg that one change sets together: after a cut and the next run, the camera
    // holds every one old or every one new, in its files and its running engine.
    std::vector<std::string> whole = {};
};

// Test names and failure messages show a scenario by its name.
void PrintTo(const Scenario& s, std::ostream* os);

std::vector<Scenario> writePaths();
// "ruxa-sim init" and the scenario's setup on a camera root; a failing step fails the test.
void makeReady(const Scenario& s, const std::string& root);
// The write paths whose every change must survive a power cut: writePaths() and those that
// only the crash-state explorer runs.
std::vector<Scenario> powerCutPaths();

// A lock file holds no data: its absence is no loss.
void forgiveMissingLock(TreeVerdict* verdict);

std::string joined(const Command& c);
// The command with a built tool's bare name replaced by its full path.
Command resolved(const Command& c);

}  // namespace ruxarel

#endif
