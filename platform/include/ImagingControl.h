// Imaging control of the common platform library: what the sensor delivers.
#ifndef TOLVEK_IMAGING_CONTROL_H
#define TOLVEK_IMAGING_CONTROL_H

#include "RetVal.h"

// Names the sensor's resolutions as 32-bit codes, read through an opaque control that is created,
// queried and released. The codes do not rise with picture size: SVGA is 5, QXGA 4.
enum SensorResolution : int32_t {
    RES_VGA = 0,
    RES_QUAD_VGA = 1,
    RES_SXGA = 2,
    RES_9VGA = 3,
    RES_QXGA = 4,
    RES_SVGA = 5,
    RES_720P = 6,
    RES_1080P = 7,
    RES_NTSC = 8,
    RES_PAL = 9,
    RES_5M = 10,
    RES_6M = 11,
};

typedef struct ImagingControl ImagingControl;

extern "C" {
ImagingControl* ImagingControl_Create(void);
retval_t ImagingControl_GetSensorResolution(ImagingControl* control, SensorResolution* res);
void ImagingControl_Release(ImagingControl* control);
}

#endif
