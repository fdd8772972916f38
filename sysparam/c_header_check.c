/* Compiled as C only, so that the public header keeps working for C callers. */
#include "sl_prm.h"

int sysparam_c_header_check(void);

int sysparam_c_header_check(void) {
    uint32_t value = 0;
    SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_VIDEO_FRAME, 0};
    (void)pair;
    return sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &value);
}
