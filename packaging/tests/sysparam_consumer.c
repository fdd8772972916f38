/* A program outside the project, built only from what is installed: the header, the
 * pkg-config flags and the shared library. Prints a value name's code and the name again. */
#include <stdio.h>
#include <sysparam/sl_prm.h>

int main(void) {
    uint32_t code = 0;
    if (sc_sysl_prm_valueid(SYSL_PRM_PID_VIDEO_FRAME, "25fps", &code) != 0) {
        return 1;
    }
    printf("%s %u %s\n", sc_sysl_prm_keystring(SYSL_PRM_PID_VIDEO_FRAME), (unsigned)code,
           sc_sysl_prm_valuestring(SYSL_PRM_PID_VIDEO_FRAME, code));
    return 0;
}
