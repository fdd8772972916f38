// A running function whose live record cannot be read: the setters stop rather than apply the
// saved record in its place, which would replace live values the file does not hold.
#include <gtest/gtest.h>

#include <string>

#include "RuxaApp.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using tolvek::RuxaApp;
using tolvek::String;

TEST(LiveRead, RunningFunctionWhoseRecordCannotBeReadIsNotOverwritten) {
    SimCamera cam;
    cam.installSettingFiles();
    cam.start({"OD", "FD", "TA"});
    const std::string engine = cam.sim({"show"}).out;
    const std::string odFile = cam.settingFile("od");
    const std::string taFile = cam.settingFile("ta");
    const std::string fdFile = cam.settingFile("fd");
    cam.sim({"fail", "Ruxa_GetState", "0xF80000F3"});

    struct Case {
        const char* what;
        retval_t (*set)(RuxaApp&, String&);
        const char* words;
    };
    const Case cases[] = {
        {"OD interval", [](RuxaApp& a, String& r) { return a.setOdInterval(6, r); },
         " error, get ruxa state fail."},
        {"TA sensitivity", [](RuxaApp& a, String& r) { return a.setTaGcSensitivity(7, r); },
         " error, get ruxa state fail."},
        {"TA alarm period", [](RuxaApp& a, String& r) { return a.setTaAlarmPeriod(7, r); },
         " error, get ruxa state fail."},
        {"FD upper limit", [](RuxaApp& a, String& r) { return a.setFdSizeUpperLimit(400, r); },
         " error, get ruxa state fail."},
    };
    for (const Case& c : cases) {
        RuxaApp app;
        String retInfo;
        EXPECT_EQ(c.set(app, retInfo), static_cast<retval_t>(0xF80000F3)) << c.what;
        EXPECT_STREQ(retInfo.c_str(), c.words) << c.what;
    }
    cam.sim({"fail", "clear"});
    EXPECT_EQ(cam.sim({"show"}).out, engine);
    EXPECT_EQ(cam.settingFile("od"), odFile);
    EXPECT_EQ(cam.settingFile("ta"), taFile);
    EXPECT_EQ(cam.settingFile("fd"), fdFile);
}
