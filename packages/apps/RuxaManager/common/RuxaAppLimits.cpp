// Detection limits that follow from the camera's sensor resolution and video frame rate.
// Nothing is cached: the sensor or the frame rate may change between two calls.
#include "RuxaApp.h"
#include "sl_prm.h"

namespace tolvek {

namespace {

// Frame-rate codes of the system parameter store that need the longer OD interval.
constexpr uint32_t kFrameRate60 = 0;
constexpr uint32_t kFrameRate5994 = 16;
constexpr uint32_t kFrameRate50 = 32;

// Smallest OD interval at the high frame rates (and when the rate cannot be read), and at the
// others.
constexpr uint32_t kMinIntervalHighRate = 4;
constexpr uint32_t kMinIntervalLowRate = 2;

// Every DO/SO size is at least 2 detection units, every object at least 1.
constexpr uint16_t kDoSoMinSize = 2;
constexpr uint16_t kObjMinSize = 1;

struct FdSizeLimit {
    SensorResolution res;
    int32_t min;
    int32_t max;
};

// Face sizes the sensor allows. VGA allows the default upper limit.
constexpr FdSizeLimit fdSizeLimitTable[] = {
    {RES_VGA, 40, 1280},  {RES_QUAD_VGA, 80, 640}, {RES_SXGA, 80, 640}, {RES_9VGA, 120, 960},
    {RES_QXGA, 120, 960}, {RES_SVGA, 40, 320},     {RES_720P, 80, 640}, {RES_1080P, 120, 960},
    {RES_NTSC, 40, 320},  {RES_PAL, 40, 320},      {RES_5M, 140, 1120}, {RES_6M, 160, 1280},
};

}  // namespace

retval_t RuxaApp::getODLimitation(RuxaOdState& od) {
    SensorResolution sensorRes = RES_VGA;
    if (getSensorResolution(sensorRes) != RV_OK) {
        return RV_UNKNOWN;
    }
    // 720p and 1080p sensors deliver a 16:9 picture; the detection picture is then lower.
    const bool wide = sensorRes == RES_720P || sensorRes == RES_1080P;

    int32_t maxX = 0;
    int32_t maxY = 0;
    if (od.scalingMode == OD_SCALINGMODE_ON) {
        // Scaling always works on the high-resolution picture.
        maxX = OD_RESH_MAXSIZEX;
        maxY = wide ? OD_RESH_MAXSIZEY_P : OD_RESH_MAXSIZEY;
    } else {
        switch (od.res) {
            case RUXA_RES_LOW:
                maxX = OD_RESL_MAXSIZEX;
                maxY = wide ? OD_RESL_MAXSIZEY_P : OD_RESL_MAXSIZEY;
                break;
            case RUXA_RES_MIDDLE:
                maxX = OD_RESM_MAXSIZEX;
                maxY = wide ? OD_RESM_MAXSIZEY_P : OD_RESM_MAXSIZEY;
                break;
            case RUXA_RES_HI:
                maxX = OD_RESH_MAXSIZEX;
                maxY = wide ? OD_RESH_MAXSIZEY_P : OD_RESH_MAXSIZEY;
                break;
            default:
                return RV_UNKNOWN;
        }
    }

    // An unreadable frame rate still leaves the safe minimum in minInterval.
    uint32_t minInterval = kMinIntervalHighRate;
    (void)getMinimalAvailableInterval(minInterval);
    if (od.interval < minInterval || od.interval > OD_INTERVAL_HI) {
        return RV_UNKNOWN;
    }

    const uint16_t x = static_cast<uint16_t>(maxX);
    const uint16_t y = static_cast<uint16_t>(maxY);
    od.doMaxSizeX = x;
    od.doMaxSizeY = y;
    od.soMaxSizeX = x;
    od.soMaxSizeY = y;
    od.objMaxSizeX = x;
    od.objMaxSizeY = y;
    od.doMinSizeX = kDoSoMinSize;
    od.doMinSizeY = kDoSoMinSize;
    od.soMinSizeX = kDoSoMinSize;
    od.soMinSizeY = kDoSoMinSize;
    od.objMinSizeX = kObjMinSize;
    od.objMinSizeY = kObjMinSize;
    return RV_OK;
}

retval_t RuxaApp::getMinimalAvailableInterval(uint32_t& value) {
    uint32_t frameRate = 0;
    if (sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &frameRate) != 0) {
        value = kMinIntervalHighRate;
        return RV_NOT_FOUND;
    }
    const bool highRate =
        frameRate == kFrameRate60 || frameRate == kFrameRate5994 || frameRate == kFrameRate50;
    value = highRate ? kMinIntervalHighRate : kMinIntervalLowRate;
    return RV_OK;
}

void RuxaApp::getFdSizeLimitation(uint32_t& fdMinLimit, uint32_t& fdMaxLimit) {
    fdMinLimit = DEF_FD_MIN_LIMIT;
    fdMaxLimit = DEF_FD_MAX_LIMIT;
    SensorResolution sensorRes = RES_VGA;
    if (getSensorResolution(sensorRes) != RV_OK) {
        return;
    }
    for (const FdSizeLimit& row : fdSizeLimitTable) {
        if (row.res == sensorRes) {
            fdMinLimit = static_cast<uint32_t>(row.min);
            fdMaxLimit = static_cast<uint32_t>(row.max);
            return;
        }
    }
}

retval_t RuxaApp::getSettingRange(const RuxaSetting& setting, const RuxaState& record, int64_t& low,
                                  int64_t& high) {
    low = setting.low;
    high = setting.high;
    switch (setting.limit) {
        case RuxaLimit::None:
            break;
        case RuxaLimit::OdMinInterval: {
            uint32_t minInterval = 0;
            if (getMinimalAvailableInterval(minInterval) != RV_OK) {
                return RV_NOT_FOUND;
            }
            low = minInterval;
            break;
        }
        case RuxaLimit::FdSizeLower:
        case RuxaLimit::FdSizeUpper: {
            // Equal limits are allowed: one face size only.
            uint32_t fdMinLimit = 0;
            uint32_t fdMaxLimit = 0;
            getFdSizeLimitation(fdMinLimit, fdMaxLimit);
            const bool lower = setting.limit == RuxaLimit::FdSizeLower;
            low = lower ? fdMinLimit : record.fd.minSize;
            high = lower ? record.fd.maxSize : fdMaxLimit;
            break;
        }
    }
    return RV_OK;
}

}  // namespace tolvek
