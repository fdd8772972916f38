// Process entry of ruxactl.
#include "RuxaAppMain.h"
#include "RuxaSettingsLock.h"

int main(int argc, char** argv) {
    // Taken before the service opens its stores and held until they are released, so that
    // concurrent runs never lose each other's read-modify-write changes.
    tolvek::RuxaSettingsLock settingsLock;
    int32_t result;
    {
        tolvek::RuxaAppMain app;
        result = app.main(argc, argv);
    }
    return result == 0 ? 0 : 1;
}
