// ruxacfg's view of the mask folder for provisioning tools: each file with its kind, size,
// SHA-256 and the keys that may choose it and do; and the result of an upload or its dry run.
#ifndef TOLVEK_RUXACFG_MASKS_H
#define TOLVEK_RUXACFG_MASKS_H

#include <string>
#include <vector>

#include "RuxaApp.h"

namespace tolvek {

// "ruxacfg masks": the listing as lines, or with `json` one object. Exit status 1 when the folder
// or a choice could not be read (what could be is listed all the same).
int ruxacfgListMasks(RuxaApp& app, bool json, std::string& out, std::vector<std::string>& errors);

}  // namespace tolvek

#endif
