// Process entry of ruxactl.
#include "RuxaAppMain.h"

int main(int argc, char** argv) {
    int32_t result;
    {
        tolvek::RuxaAppMain app;
        result = app.main(argc, argv);
    }
    return result == 0 ? 0 : 1;
}
