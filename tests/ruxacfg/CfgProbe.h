// What the ruxacfg tests share: running the built tool, and everything a change may touch.
#ifndef RUXA_TEST_CFG_PROBE_H
#define RUXA_TEST_CFG_PROBE_H

#include <string>
#include <vector>

#include "JsonOutputs.h"
#include "SimCamera.h"

namespace ruxatest {

// A run of the built ruxacfg; its JSON output is kept for the schema check at the end.
inline RunResult cfg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), "ruxacfg");
    RunResult r = run(argv);
    keepJsonOutput(args, r.out);
    return r;
}

// Everything a change may touch: the engine (its mask data byte for byte, its common mask), the
// four setting files byte for byte and the recorded common mask and its value.
inline std::string everything(SimCamera& cam) {
    std::string all = readFile(cam.root().path() + "/var/lib/ruxa-sim/engine");
    for (const char* func : {"od", "ta", "fd", "dis"}) {
        all += std::string("--- ") + func + "\n" + cam.settingFile(func);
    }
    return all + "--- maskVal " + cam.pref(10, "persistent.ruxa.maskVal") + "\n--- maskFile " +
           cam.pref(10, "persistent.ruxa.maskDataFile") + "\n";
}

}  // namespace ruxatest

#endif
