// Reading the functions' records, their mask choices and the common mask value through the
// service, with the line ruxacfg prints when a read fails.
#include <errno.h>
#include <string.h>

#include "RuxacfgChange.h"
#include "RuxacfgFaults.h"
#include "RuxacfgKeys.h"

namespace tolvek {

// The line of a setting file that could not be read, with the system's reason when there is one
// to see; a missing file is one that a boot makes from its template, which the camera may not
// have had yet.
std::string RuxacfgRecords::readFailure(RuxaFunction func, const char* what, retval_t ret) {
    const std::string line =
        std::string("cannot read the ") + ruxacfgFunctionName(func) + " setting file" + what;
    const int err = app().settingFileFault(func, false);
    return err == ENOENT ? line + ": " + strerror(err) +
                               " (a boot with 'ruxactl -b' makes it from its template)"
                         : line + ruxacfgWhy(err, ret);
}

bool RuxacfgRecords::load(RuxaFunction func, std::string& error) {
    const retval_t read = load(func);
    if (read != RV_OK) {
        error = readFailure(func, "", read);
        return false;
    }
    return true;
}

bool RuxacfgRecords::loadMasks(RuxaFunction func, std::string& error) {
    const retval_t read = loadMasks(func);
    if (read != RV_OK) {
        error = readFailure(func, "'s mask choices", read);
        return false;
    }
    return true;
}

bool RuxacfgRecords::loadMaskFiles(const RuxacfgMaskKey& key, std::string& error) {
    if (loadMaskFiles(key.type) != RV_OK) {
        error = "cannot list the mask folder for " + ruxacfgKey(key);
        return false;
    }
    return true;
}

bool RuxacfgRecords::loadMaskVal(std::string& error) {
    if (loadMaskVal() != RV_OK) {
        error =
            std::string("cannot read ") + kRuxacfgMaskValKey + " from the platform configuration";
        return false;
    }
    return true;
}

bool RuxacfgRecords::loadCommonMask(std::string& error) {
    if (loadCommonMask() != RV_OK) {
        error = std::string("cannot read ") + kRuxacfgCommonMaskKey +
                " from the platform configuration";
        return false;
    }
    return true;
}

bool RuxacfgRecords::loadCommonMaskFiles(std::string& error) {
    if (loadCommonMaskFiles() != RV_OK) {
        error = std::string("cannot list the mask folder for ") + kRuxacfgCommonMaskKey;
        return false;
    }
    return true;
}

}  // namespace tolvek
