// Process entry of ruxactl.
#include "OutOfMemory.h"
#include "OutputCheck.h"
#include "RuxaAppMain.h"

int main(int argc, char** argv) {
    tolvek::endRunOnFailedAllocation("ruxactl");
    tolvek::watchStandardOutput();
    int32_t result;
    {
        tolvek::RuxaAppMain app;
        result = app.main(argc, argv);
    }
    // A report or help text that never reached its reader is not a success.
    return tolvek::standardOutputWritten("ruxactl") && result == 0 ? 0 : 1;
}
