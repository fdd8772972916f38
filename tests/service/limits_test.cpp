// Detection limits from the sensor resolution and the video frame rate of the camera.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "RuxaApp.h"
#include "RuxaAppTestAccess.h"
#include "SimCamera.h"

using ruxatest::SimCamera;
using tolvek::RuxaApp;
using tolvek::RuxaAppTestAccess;

namespace {

// Checks the limits that RuxaApp derives from two camera readings: the sensor resolution sets the
// largest OD sizes and the face size range, and the frame-rate code sets the smallest OD interval.
// Each test builds a SimCamera with the wanted sensor and rate, then a RuxaApp, and passes it a
// record or output variables holding values that no correct answer has. A copy taken before the
// call then shows which fields were written. The parameterised suites take their rows from the
// tables below them, and the remaining tests change the simulated camera between calls on one app.
constexpr const char kParamMemoryImage[] = "/dev/arm9_map_shared";

// An OD record whose fields the limitation step must keep, with an interval every frame
// rate allows.
RuxaOdState markedOd(RuxaResolution res, uint32_t scalingMode) {
    RuxaOdState od;
    // Filling every byte makes each untouched 16-bit field read 0xA5A5, that is 42405. No expected
    // size comes near it, so a field the step forgot to fill fails its comparison.
    memset(&od, 0xA5, sizeof od);
    od.res = res;
    od.scalingMode = scalingMode;
    od.interval = 4;
    return od;
}

// The fields the limitation step never writes, and the size pairs when it must not write.
void expectKept(const RuxaOdState& od, const RuxaOdState& before) {
    // Walks six neighbouring uint16_t fields from cropTopX on, so it depends on their order and
    // packing in RuxaOdState. A field inserted among them shifts what the index in the failure
    // text means.
    const uint16_t* got = &od.cropTopX;
    const uint16_t* want = &before.cropTopX;
    for (int i = 0; i < 6; ++i) {  // crop and scale pairs
        EXPECT_EQ(got[i], want[i]) << "crop/scale field " << i;
    }
    EXPECT_EQ(od.vmfAddr, before.vmfAddr);
    EXPECT_EQ(od.vmfSize, before.vmfSize);
    EXPECT_EQ(od.maskAddr, before.maskAddr);
    EXPECT_EQ(od.maskSize, before.maskSize);
    EXPECT_EQ(od.detAddr, before.detAddr);
    EXPECT_EQ(od.detSize, before.detSize);
}

void expectUnchanged(const RuxaOdState& od, const RuxaOdState& before) {
    expectKept(od, before);
    // The same walk over twelve values, from doMaxSizeX to the last minimum size. Index 0 is
    // doMaxSizeX.
    const uint16_t* got = &od.doMaxSizeX;
    const uint16_t* want = &before.doMaxSizeX;
    for (int i = 0; i < 12; ++i) {  // the six size pairs
        EXPECT_EQ(got[i], want[i]) << "size field " << i;
    }
}

struct OdCase {
    const char* sensor;
    // Kept as a plain integer so that a row can hold a value outside the enum, such as 7.
    int32_t res;
    uint32_t scalingMode;
    uint16_t maxX;
    uint16_t maxY;
};

class OdLimitationTest : public ::testing::TestWithParam<OdCase> {};

TEST_P(OdLimitationTest, FillsSizesFromResolutionScalingAndPictureFormat) {
    const OdCase& c = GetParam();
    // The camera is declared before the app, so it exists when the app is built and outlives it.
    SimCamera camera(c.sensor);
    RuxaApp app;
    RuxaOdState od = markedOd(static_cast<RuxaResolution>(c.res), c.scalingMode);
    const RuxaOdState before = od;

    // A refusal ends the test here, because the size checks below would only repeat the failure
    // twelve times.
    ASSERT_EQ(RuxaAppTestAccess::getODLimitation(app, od), RV_OK);

    EXPECT_EQ(od.doMaxSizeX, c.maxX);
    EXPECT_EQ(od.doMaxSizeY, c.maxY);
    EXPECT_EQ(od.soMaxSizeX, c.maxX);
    EXPECT_EQ(od.soMaxSizeY, c.maxY);
    EXPECT_EQ(od.objMaxSizeX, c.maxX);
    EXPECT_EQ(od.objMaxSizeY, c.maxY);
    EXPECT_EQ(od.doMinSizeX, 2);
    EXPECT_EQ(od.doMinSizeY, 2);
    EXPECT_EQ(od.soMinSizeX, 2);
    EXPECT_EQ(od.soMinSizeY, 2);
    EXPECT_EQ(od.objMinSizeX, 1);
    EXPECT_EQ(od.objMinSizeY, 1);
    // The crop, scale and mask fields are the engine's and the mask files': untouched.
    expectKept(od, before);
    EXPECT_EQ(od.interval, before.interval);
    EXPECT_EQ(od.res, before.res);
    EXPECT_EQ(od.scalingMode, before.scalingMode);
}

// The width follows the resolution step, 40, 80 or 160, and the height follows the picture shape.
// RES_SXGA counts as 4:3, so 40 gives 30. RES_1080P is 16:9, so 40 * 9 / 16 = 22.5 is cut to 22.
// With mode 1 even res 7 is accepted, since res is not consulted.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OdLimitationTest,
    ::testing::Values(
        OdCase{"RES_SXGA", RUXA_RES_LOW, 0, 40, 30}, OdCase{"RES_1080P", RUXA_RES_LOW, 0, 40, 22},
        OdCase{"RES_SXGA", RUXA_RES_MIDDLE, 0, 80, 60},
        OdCase{"RES_720P", RUXA_RES_MIDDLE, 0, 80, 45},
        OdCase{"RES_SVGA", RUXA_RES_HI, 0, 160, 120}, OdCase{"RES_1080P", RUXA_RES_HI, 0, 160, 90},
        // Scaling works on the high-resolution picture, whatever res says.
        OdCase{"RES_SXGA", RUXA_RES_LOW, 1, 160, 120},
        OdCase{"RES_720P", RUXA_RES_MIDDLE, 1, 160, 90}, OdCase{"RES_VGA", 7, 1, 160, 120},
        // The viewer flag makes the mode differ from "on": resolution decides.
        OdCase{"RES_SXGA", RUXA_RES_LOW, 17, 40, 30},
        OdCase{"RES_1080P", RUXA_RES_MIDDLE, 17, 80, 45}));

struct RefusedCase {
    const char* what;
    const char* fps;
    int32_t res;
    uint32_t scalingMode;
    uint32_t interval;
};

class OdLimitationRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(OdLimitationRefusedTest, LeavesRecordUnchanged) {
    const RefusedCase& c = GetParam();
    SimCamera camera("RES_SXGA", c.fps);
    RuxaApp app;
    RuxaOdState od = markedOd(static_cast<RuxaResolution>(c.res), c.scalingMode);
    od.interval = c.interval;
    const RuxaOdState before = od;

    // A refusal must not leave half-filled sizes behind, hence the full comparison after it.
    EXPECT_EQ(RuxaAppTestAccess::getODLimitation(app, od), RV_UNKNOWN) << c.what;
    expectUnchanged(od, before);
}

// The smallest interval depends on the rate code: "1" allows 2 and up, so 1 fails, while "0" and
// "32" need at least 4, so 3 fails. The upper end is 8 at any rate, which 9 just passes.
// Resolutions 3 and -1 fail because their modes are not 1, so the resolution counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, OdLimitationRefusedTest,
    ::testing::Values(RefusedCase{"res 3", "1", 3, 0, 4}, RefusedCase{"res -1", "1", -1, 16, 4},
                      RefusedCase{"interval 1 at 30fps", "1", RUXA_RES_HI, 0, 1},
                      RefusedCase{"interval 3 at 60fps", "0", RUXA_RES_HI, 0, 3},
                      RefusedCase{"interval 3 at 50fps", "32", RUXA_RES_LOW, 1, 3},
                      RefusedCase{"interval 9", "1", RUXA_RES_HI, 0, 9},
                      RefusedCase{"interval 0xFFFFFFFF", "1", RUXA_RES_HI, 0, 0xFFFFFFFFu}));

TEST(OdLimitation, RefusedWhenSensorCannotBeRead) {
    SimCamera camera;
    // The record itself is acceptable, so the missing sensor is the sole ground for refusal.
    camera.sim({"sensor", "none"});
    RuxaApp app;
    RuxaOdState od = markedOd(RUXA_RES_HI, 0);
    const RuxaOdState before = od;
    EXPECT_EQ(RuxaAppTestAccess::getODLimitation(app, od), RV_UNKNOWN);
    expectUnchanged(od, before);
}

TEST(MinimalInterval, FollowsTheFrameRateFamily) {
    SimCamera camera;
    RuxaApp app;
    const struct {
        const char* code;
        uint32_t interval;
    } cases[] = {{"0", 4},  {"16", 4}, {"32", 4}, {"1", 2},  {"2", 2}, {"4", 2},
                 {"17", 2}, {"18", 2}, {"33", 2}, {"36", 2}, {"48", 2}};
    // One app serves all codes, so the rate has to be read anew on each call; a value cached from
    // "0" would fail at "1".
    for (const auto& c : cases) {
        camera.sim({"fps", c.code});
        uint32_t value = 0;
        EXPECT_EQ(app.getMinimalAvailableInterval(value), RV_OK) << c.code;
        EXPECT_EQ(value, c.interval) << "frame-rate code " << c.code;
    }
}

TEST(MinimalInterval, UnreadableFrameRateGivesFourAndNotFound) {
    SimCamera camera("RES_SXGA", "1");
    // Removing the memory image makes the frame rate unreadable. The assertion also proves the
    // file was there, otherwise the test would pass through a wrong path.
    ASSERT_EQ(remove(camera.root().local(kParamMemoryImage).c_str()), 0);
    RuxaApp app;
    uint32_t value = 0;
    EXPECT_EQ(app.getMinimalAvailableInterval(value), RV_NOT_FOUND);
    EXPECT_EQ(value, 4u);

    // The limitation step then takes 4 as the smallest interval.
    for (uint32_t interval = 2; interval <= 9; ++interval) {
        RuxaOdState od = markedOd(RUXA_RES_HI, 0);
        od.interval = interval;
        // With code "1" readable, 2 and 3 would be allowed; the fallback of 4 now shuts them out.
        const bool allowed = interval >= 4 && interval <= 8;
        EXPECT_EQ(RuxaAppTestAccess::getODLimitation(app, od), allowed ? RV_OK : RV_UNKNOWN)
            << "interval " << interval;
    }
}

// In most rows the largest size is eight times the smallest, as in 80 and 640. RES_VGA and an
// unreadable sensor share the wide range 40 to 1280 instead.
TEST(FdSizeLimitation, FollowsTheSensor) {
    SimCamera camera;
    RuxaApp app;
    const struct {
        const char* sensor;
        uint32_t min;
        uint32_t max;
    } cases[] = {
        {"RES_VGA", 40, 1280},  {"RES_QUAD_VGA", 80, 640}, {"RES_SXGA", 80, 640},
        {"RES_9VGA", 120, 960}, {"RES_QXGA", 120, 960},    {"RES_SVGA", 40, 320},
        {"RES_720P", 80, 640},  {"RES_1080P", 120, 960},   {"RES_NTSC", 40, 320},
        {"RES_PAL", 40, 320},   {"RES_5M", 140, 1120},     {"RES_6M", 160, 1280},
        {"none", 40, 1280},
    };
    for (const auto& c : cases) {
        camera.sim({"sensor", c.sensor});
        uint32_t min = 0;
        uint32_t max = 0;
        app.getFdSizeLimitation(min, max);
        EXPECT_EQ(min, c.min) << c.sensor;
        EXPECT_EQ(max, c.max) << c.sensor;
    }
}

}  // namespace
