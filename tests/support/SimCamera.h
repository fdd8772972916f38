// A simulated camera in a fresh root, with the few probes that tests of settings need.
#ifndef RUXA_TEST_SIM_CAMERA_H
#define RUXA_TEST_SIM_CAMERA_H

#include <string>
#include <vector>

#include "TempRoot.h"

namespace ruxatest {

class SimCamera {
  public:
    // "ruxa-sim init" with the given sensor (RES_ name) and frame-rate code.
    explicit SimCamera(const std::string& sensor = "RES_1080P", const std::string& fps = "1");

    const TempRoot& root() const { return mRoot; }

    // ruxa-sim with these arguments; a failing command fails the test.
    RunResult sim(std::vector<std::string> args);
    // ruxactl with these arguments, whatever its outcome.
    RunResult ruxactl(std::vector<std::string> args);

    // Copies the four templates into the setting directory, as the first boot does.
    void installSettingFiles();
    // Boots the coprocessor and starts the named functions ("OD", "FD", "TA").
    void start(const std::vector<std::string>& functions);

    // Host path and whole content of a function's setting file ("od", "ta", "fd", "dis").
    std::string settingPath(const std::string& func) const;
    std::string settingFile(const std::string& func) const;
    // A key of a setting store (6 OD, 7 TA, 8 FD, 9 DIS) as committed; "<absent>" if missing.
    std::string pref(int id, const std::string& key);
    // One "name=value" line of "ruxa-sim show"; "<absent>" when not shown.
    std::string show(const std::string& name);

  private:
    TempRoot mRoot;
};

}  // namespace ruxatest

#endif
