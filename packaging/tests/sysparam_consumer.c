/* A program outside the project, built only from what is installed: the header, the
 * pkg-config flags and the shared library. Prints a value name's code and the name again, and
 * reads the frame rate so that the memory access links too (without the device it fails). */
#include <stdio.h>
#include <sysparam/sl_prm.h>

int main(void) {
    uint32_t code = 0;
    uint32_t frame = 0;
    (void)sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &frame);
    if (sc_sysl_prm_valueid(SYSL_PRM_PID_VIDEO_FRAME, "25fps", &code) != 0) {
        return 1;
    }
    printf("%s %u %s\n", sc_sysl_prm_keystring(SYSL_PRM_PID_VIDEO_FRAME), (unsigned)code,
           sc_sysl_prm_valuestring(SYSL_PRM_PID_VIDEO_FRAME, code));
    return 0;
}
