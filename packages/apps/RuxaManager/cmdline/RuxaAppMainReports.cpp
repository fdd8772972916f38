// Settings reports of ruxactl (-O, -a, -f, -D): one setting a line on standard output.
#include <stdarg.h>
#include <stdio.h>

#include "RuxaAppMain.h"
#include "RuxaSettings.h"

namespace tolvek {

namespace {

// The names of values are the settings table's: what the reports print is what ruxacfg's
// documents name. A value the table does not name prints "Unknown".
const char* nameOf(RuxaSettingId id, int32_t value) {
    const char* name = ruxaChoiceName(ruxaSetting(id), value);
    return name != nullptr ? name : "Unknown";
}

// The fields that are no setting of the table print as the table's switches do.
const char* onOff(bool on) {
    return on ? "on" : "off";
}

// Numbers print signed, also the unsigned fields.
int32_t num(uint32_t value) {
    // Values above 2147483647 come out negative, for example 4294967295 prints as -1.
    return static_cast<int32_t>(value);
}

// Every line is flushed as soon as it is written, so that it keeps its place among error text.
__attribute__((format(printf, 1, 2))) void printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

}  // namespace

retval_t RuxaAppMain::getOdInfo(String& retInfo) {
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    const retval_t result = mRuxa.getCurrentRecord(OD, state, source);
    if (result != RV_OK) {
        retInfo.append(" error, cannot get OD state.");
        return result;
    }
    const RuxaOdState& od = state.od;
    printLine("OD output ... %d\n", static_cast<int32_t>(od.output));
    printLine("OD resolution ... %s\n", nameOf(RUXA_SET_OD_RES, od.res));
    printLine("OD interval ... %d\n", num(od.interval));
    printLine("OD different image number ... %d\n", num(od.diffImgNum));
    printLine("OD alarm period ... %d\n", num(od.alarmTimes));
    printLine("OD crop left-top ... %d, %d\n", od.cropTopX, od.cropTopY);
    printLine("OD crop size ... %d, %d\n", od.cropSizeX, od.cropSizeY);
    printLine("OD scale size ... %d, %d\n", od.scaleSizeX, od.scaleSizeY);
    printLine("OD scaling mode ... %s\n",
              nameOf(RUXA_SET_OD_SCALINGMODE, static_cast<int32_t>(od.scalingMode & 1u)));
    return RV_OK;
}

retval_t RuxaAppMain::getTaInfo(String& retInfo) {
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    const retval_t result = mRuxa.getCurrentRecord(TA, state, source);
    if (result != RV_OK) {
        retInfo.append(" error, cannot get TA state.");
        return result;
    }
    const RuxaTaState& ta = state.ta;
    printLine("TA alarm method ... %s\n", nameOf(RUXA_SET_TA_ALARMMETHOD, ta.alarmMethod));
    printLine("TA defocus alarm period ... %d\n", num(ta.deFocusAlarmTime));
    printLine("TA detect sensitivity of each region... %d\n", num(ta.gcRegionSens));
    printLine("TA threshold ratio of global change detection... %d\n", num(ta.gcAreaRate));
    printLine("TA interval time of global change detection ... %d\n", num(ta.gcWaitTime));
    printLine("TA alarm lifetime for every detection ... %d\n", num(ta.gcAlarmShape));
    printLine("TA detect sensitivity / average contrast of each region ... %d\n", num(ta.dfThresh));
    printLine("TA detect sensitivity / high contrast pixel amount of each region ... %d\n",
              num(ta.dfPixelRate));
    printLine("TA threshold ratio of de-focus detection ... %d\n", num(ta.dfAreaRate));
    printLine("TA false report removal of de-focus detection ... %d\n", num(ta.dfRepeatTh));
    printLine("TA alarm lifetime of de-focus detection ... %d\n", num(ta.dfAlarmShape));
    return RV_OK;
}

retval_t RuxaAppMain::getFdInfo(String& retInfo) {
    RuxaState state{};
    RuxaRecordSource source = RuxaRecordSource::Stopped;
    const retval_t result = mRuxa.getCurrentRecord(FD, state, source);
    if (result != RV_OK) {
        retInfo.append(" error, cannot get FD state.");
        return result;
    }
    const bool live = source == RuxaRecordSource::Live;
    RuxaFdState& fd = state.fd;
    printLine("FD vertical flip ... %s\n", nameOf(RUXA_SET_FD_VFLIP, fd.verticalFlip));
    printLine("FD blind band ... %s\n", onOff(fd.blindBandOn));
    printLine("FD partial face alarm ... %s\n", onOff(fd.alarmPartialDetection));
    printLine("FD upper limit of number of faces ... %d\n", num(fd.numFaceUpperLimiter));
    printLine("FD threshold ratio ... %d\n", fd.threshRatio);
    printLine("FD detect angle  ... %s\n", nameOf(RUXA_SET_FD_ANGLE, fd.angle));
    printLine("FD size restriction... %s\n",
              nameOf(RUXA_SET_FD_SIZERESTRICT, fd.enableSizeRestrict));

    // Face sizes saved under another sensor may lie outside what this one allows: bring them
    // back into range and keep the repair. The engine is not told.
    uint32_t fdMinLimitInt = 0;
    uint32_t fdMaxLimitInt = 0;
    mRuxa.getFdSizeLimitation(fdMinLimitInt, fdMaxLimitInt);
    bool saveFdCfg = false;
    if (fd.minSize < fdMinLimitInt || fd.minSize > fdMaxLimitInt) {
        fd.minSize = fdMinLimitInt;
        saveFdCfg = true;
    }
    if (fd.maxSize < fdMinLimitInt || fd.maxSize > fdMaxLimitInt) {
        fd.maxSize = fdMaxLimitInt;
        saveFdCfg = true;
    }
    if (fd.minSize > fd.maxSize) {
        fd.maxSize = fd.minSize;
        saveFdCfg = true;
    }
    if (saveFdCfg) {
        if (live) {
            // The live record lacks the settings that only the file holds.
            mRuxa.keepFileOnlyFields(state);
        }
        // A failed save does not make the report fail: the repaired sizes are shown anyway.
        (void)mRuxa.saveRuxaState(state);
    }

    printLine("FD minimal size... %d\n", num(fd.minSize));
    printLine("FD maximum size... %d\n", num(fd.maxSize));
    return RV_OK;
}

retval_t RuxaAppMain::getDisInfo(String& retInfo) {
    RuxaState state{};
    const retval_t result = mRuxa.getRuxaState(DIS, state);
    if (result != RV_OK) {
        retInfo.append(" error, cannot get DIS state.");
        return result;
    }
    const RuxaDisSuppressionState& s = state.dis.suppress;
    printLine("DIS suppress local motion ... %s\n",
              nameOf(RUXA_SET_DIS_LOCALMOTION, s.suppressLocalMotion));
    printLine("DIS suppress illuminance change ... %s\n",
              nameOf(RUXA_SET_DIS_ILLUMINANCECHANGE, s.suppressIlluminanceChange));
    printLine("DIS suppress plain background ... %s\n",
              nameOf(RUXA_SET_DIS_PLAINBACKGROUND, s.suppressPlainBackground));
    printLine("DIS suppress slow motion ... %s\n",
              nameOf(RUXA_SET_DIS_SLOWMOTION, s.suppressSlowMotion));
    printLine("DIS suppress frame difference ... %s\n",
              nameOf(RUXA_SET_DIS_FRAMEDIFFERENCE, s.suppressFrameDifference));
    return RV_OK;
}

}  // namespace tolvek
