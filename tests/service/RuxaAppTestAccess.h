// Reaches the private operations of RuxaApp and RuxaAppMain from the tests.
#ifndef RUXA_TEST_RUXA_APP_TEST_ACCESS_H
#define RUXA_TEST_RUXA_APP_TEST_ACCESS_H

#include "RuxaApp.h"
#include "RuxaAppMain.h"

namespace tolvek {

// Static forwarders that let the tests call operations of RuxaApp and RuxaAppMain that are not
// public. Each one works on the object the test passes in and hands its result back unchanged.
// They hold no state, so whatever a call leaves behind stays in that object. The access compiles
// only while both classes name these accessors as friends.
class RuxaAppTestAccess {
public:
    static retval_t getSensorResolution(RuxaApp& app, SensorResolution& res) {
        return app.getSensorResolution(res);
    }
    static RuxaHandle getRuxaHandle(RuxaApp& app, RuxaFunction func) {
        return app.getRuxaHandle(func);
    }
    // Reads the size of the map without touching it, so a test can compare the count before and
    // after a call.
    static size_t handleCount(const RuxaApp& app) { return app.mHandleMap.size(); }
    static retval_t getDefaultRuxaState(RuxaApp& app, RuxaFunction func, RuxaState& state) {
        return app.getDefaultRuxaState(func, state);
    }
    static retval_t saveDefaultRuxaData(RuxaApp& app, RuxaFunction func) {
        return app.saveDefaultRuxaData(func);
    }
    static bool checkMaskType(RuxaApp& app, RuxaMaskType type, const char* path) {
        return app.checkMaskType(type, path);
    }
    static retval_t getODLimitation(RuxaApp& app, RuxaOdState& od) {
        return app.getODLimitation(od);
    }
};

class RuxaAppMainTestAccess {
public:
    static retval_t setRuxaMaskFile(RuxaAppMain& m, char* param, String& retInfo) {
        return m.setRuxaMaskFile(param, retInfo);
    }
    static retval_t checkDeleteFile(RuxaAppMain& m, char* param) {
        return m.checkDeleteFile(param);
    }
    static retval_t getMaskListInfo(RuxaAppMain& m, StringArray& list, String& current) {
        return m.getMaskListInfo(list, current);
    }
    // Gives a reference, so the object can be passed on to RuxaAppTestAccess and shows the state
    // that m itself works with.
    static RuxaApp& ruxa(RuxaAppMain& m) { return m.mRuxa; }
};

}  // namespace tolvek

#endif
