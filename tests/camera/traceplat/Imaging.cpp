// Imaging control: reports the sensor resolution the script names.
#include <stdlib.h>

#include "ImagingControl.h"
#include "TraceScript.h"

using traceplat::Line;

// The sensor value is copied from the script when the handle is made, so later reads of the handle
// do not go back to the script.
struct ImagingControl {
    SensorResolution sensor;
};

extern "C" {

ImagingControl* ImagingControl_Create(void) {
    traceplat::Script& s = traceplat::script();
    retval_t code;
    ImagingControl* control = nullptr;
    // A script with "sensor none" is tested first, so the failure list is not consulted then and
    // tolvek_mw_errno keeps its value.
    if (!s.sensorNone && !traceplat::injectedFailure("ImagingControl_Create", nullptr, &code)) {
        control = static_cast<ImagingControl*>(malloc(sizeof(ImagingControl)));
        if (control) {
            control->sensor = s.sensor;
        }
    }
    Line line;
    line.text("ImagingControl_Create -> ").text(control ? "ok" : "null");
    traceplat::trace(line);
    return control;
}

// On a refusal or a scripted failure *res stays untouched. The trace reads control->sensor after
// RV_OK alone, since control may be null otherwise.
retval_t ImagingControl_GetSensorResolution(ImagingControl* control, SensorResolution* res) {
    retval_t code = RV_OK;
    if (!control || !res) {
        code = RV_INVALID_PARAM;
    } else if (!traceplat::injectedFailure("ImagingControl_GetSensorResolution", nullptr, &code)) {
        *res = control->sensor;
    }
    Line line;
    line.text("ImagingControl_GetSensorResolution").code(code);
    if (code == RV_OK) {
        line.text(" ").text(traceplat::resolutionName(control->sensor));
    }
    traceplat::trace(line);
    return code;
}

void ImagingControl_Release(ImagingControl* control) {
    Line line;
    line.text(control ? "ImagingControl_Release" : "ImagingControl_Release null");
    traceplat::trace(line);
    free(control);
}

}  // extern "C"
