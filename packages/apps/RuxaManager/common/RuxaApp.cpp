// Construction and release of the service, shutdown of the coprocessor and the sensor query.
#include "RuxaApp.h"

namespace tolvek {

RuxaApp::RuxaApp()
    : mPref(Preference_Create(PREFERENCE_ID_GLOBAL)),
      mPrefOD(Preference_Create(PREFERENCE_ID_OD_SETTING)),
      mPrefTA(Preference_Create(PREFERENCE_ID_TA_SETTING)),
      mPrefFD(Preference_Create(PREFERENCE_ID_FD_SETTING)),
      mPrefDIS(Preference_Create(PREFERENCE_ID_DIS_SETTING)) {}

RuxaApp::~RuxaApp() {
    releaseRuxaHandle();
    Preference_Release(mPref);
    Preference_Release(mPrefOD);
    Preference_Release(mPrefTA);
    Preference_Release(mPrefFD);
    Preference_Release(mPrefDIS);
}

retval_t RuxaApp::shutdown() {
    return Ruxa_Shutdown();
}

retval_t RuxaApp::getSensorResolution(SensorResolution& sensorRes) {
    // A fresh control on every call: every limit check sees the resolution of the moment.
    ImagingControl* control = ImagingControl_Create();
    if (control == nullptr) {
        return RV_UNKNOWN;
    }
    retval_t result = ImagingControl_GetSensorResolution(control, &sensorRes);
    ImagingControl_Release(control);
    return result;
}

}  // namespace tolvek
