// Boot of the analytics coprocessor: firmware and engine configuration chosen from the command
// line, the platform configuration or the sensor resolution; then the common mask re-applied.
#include "RuxaApp.h"
#include "RuxaResources.h"

namespace tolvek {

namespace {

struct ResToCfg {
    SensorResolution res;
    const char* name;
};

// Engine configuration of each sensor; the first row that matches wins.
constexpr ResToCfg cfgFileName[] = {
    {RES_VGA, "vabi_640x480.dat"},    {RES_QUAD_VGA, "vabi_1280x960.dat"},
    {RES_SXGA, "vabi_1280x1024.dat"}, {RES_9VGA, "vabi_1920x1440.dat"},
    {RES_QXGA, "vabi_2048x1536.dat"}, {RES_SVGA, "vabi_800x600.dat"},
    {RES_720P, "vabi_1280x720.dat"},  {RES_1080P, "vabi_1920x1080.dat"},
    {RES_NTSC, "vabi_720x480.dat"},   {RES_PAL, "vabi_720x576.dat"},
    {RES_5M, "vabi_2448x2048.dat"},   {RES_6M, "vabi_2736x2200.dat"},
};

}  // namespace

retval_t RuxaApp::boot(const std::string& fwFile, const std::string& cfgFile, String& retInfo) {
    CStringHolder fwValue(StrCreate(""));
    CStringHolder cfgValue(StrCreate(""));
    CStringHolder maskValue(StrCreate(""));
    if (mPref == nullptr || fwValue.get() == nullptr || cfgValue.get() == nullptr ||
        maskValue.get() == nullptr) {
        retInfo.append(" error, out of memory.");
        return RV_OUT_OF_MEMORY;
    }

    String fwName(fwFile.c_str());
    if (fwFile.empty()) {
        fwName = DEFAULT_RUXA_FW_FILE;
        if (Preference_GetString(mPref, RUXA_FW_NAME_KEY, fwValue.get()) == 0) {
            fwName = String(fwValue.get());
        }
    }

    String cfgName(cfgFile.c_str());
    if (cfgFile.empty()) {
        if (Preference_GetString(mPref, RUXA_CONFIG_NAME_KEY, cfgValue.get()) == 0) {
            cfgName = String(cfgValue.get());
        } else {
            // Only asked when nothing names the configuration: a camera whose imaging control
            // is down still boots with a given file.
            SensorResolution sensorRes = RES_VGA;
            retval_t ret = getSensorResolution(sensorRes);
            if (ret != RV_OK) {
                retInfo.append(" error, get sensor resolution fail.");
                return ret;
            }
            const ResToCfg* match = nullptr;
            for (const ResToCfg& row : cfgFileName) {
                if (row.res == sensorRes) {
                    match = &row;
                    break;
                }
            }
            if (match == nullptr) {
                retInfo.append(" error, unknown SensorResolution.");
                return RV_NOT_FOUND;
            }
            cfgName = RUXA_CONFIG_DIR;
            cfgName.append(match->name);
        }
    }

    retval_t ret = Ruxa_Boot(fwName.c_str(), cfgName.c_str());
    if (ret != RV_OK) {
        retInfo.append(" error, ruxa boot fail.");
        return ret;
    }

    // A fresh coprocessor knows no common mask: give it back the one last chosen. A mask that
    // can no longer be applied does not make the boot fail.
    if (Preference_GetString(mPref, RUXA_MASKFILE_KEY, maskValue.get()) == 0 &&
        StrLength(maskValue.get()) != 0) {
        setODFDCommonMask(String(maskValue.get()));
    }
    return RV_OK;
}

}  // namespace tolvek
