// What the ruxacfg tests share: running the built tool, and everything a change may touch.
#ifndef RUXA_TEST_CFG_PROBE_H
#define RUXA_TEST_CFG_PROBE_H

#include <string>
#include <vector>

#include "SimCamera.h"

namespace ruxatest {

inline RunResult cfg(std::vector<std::string> args) {
    args.insert(args.begin(), "ruxacfg");
    return run(args);
}

// Everything a change may touch: the engine (its mask data byte for byte), the four setting
// files byte for byte and the recorded common mask value.
inline std::string everything(SimCamera& cam) {
    std::string all = readFile(cam.root().path() + "/var/lib/ruxa-sim/engine");
    for (const char* func : {"od", "ta", "fd", "dis"}) {
        all += std::string("--- ") + func + "\n" + cam.settingFile(func);
    }
    return all + "--- maskVal " + cam.pref(10, "persistent.ruxa.maskVal") + "\n";
}

}  // namespace ruxatest

#endif
