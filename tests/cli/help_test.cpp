// The help (-h) and version (-v) texts, whole, with the limits of the camera they run on.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "SimCamera.h"

using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

// The help text as the user reads it, with the minimal OD interval and the face-size limits
// of the camera.
std::string helpText(int minInterval, int fdMax, int fdMin) {
    // The first literal is wrapped in std::string because two plain literals cannot be joined with
    // +; from there each number and literal is appended in turn. Just three numbers vary, and the
    // maximum face size is printed before the minimum. With 4, 320 and 40 the lines read "range: 4
    // ~ 8", "range: Minimum - 320" and "range: 40 - Maximum". The result is compared character by
    // character, so column padding and the trailing spaces after "DO output only" and "SO output
    // only" are part of what is expected.
    return std::string(
               "Tolvek Ruxa Setting Application\n"
               "Usage: ruxactl [option] [argument] ...\n"
               "\n"
               "Available global options:\n"
               "  -h                      :Display this information\n"
               "  -v                      :Display the version information\n"
               "  -b[firmware_file]       :Boot ruxa CPU by firmware file. And use full "
               "path\n"
               "  -w[config_file]         :Set config file and combine -b to boot ruxa "
               "CPU. And use full path\n"
               "                           Usage: ruxactl -b[firmware_file] "
               "-w[config_file]\n"
               "  -s                      :Shutdown ruxa firmware\n"
               "  -M argument             :Set ruxa maskVal\n"
               "                           range: 0 ~ 255\n"
               "  -o                      :Open and start dis function\n"
               "  -c                      :Stop and close dis function\n"
               "\n"
               "  OD options:\n"
               "  -O                      :Display OD info\n"
               "  -t output               :Enable OD output\n"
               "                           range: 1, DO output only \n"
               "                                  2, SO output only \n"
               "                                  3, DO and SO output\n"
               "                                  5, DO output with alarm\n"
               "                                  6, SO output with alarm\n"
               "                                  7, DO and SO output with alarm\n"
               "  -r resolution           :Set OD resolution\n"
               "                           range: 0, low resolution    40x30(40x22)\n"
               "                                  1, middle resolution 80x60(80x45)\n"
               "                                  2, high resolution   "
               "160x120(160x90)\n"
               "  -i interval             :Set OD interval\n"
               "                           range: ") +
           std::to_string(minInterval) +
           " ~ 8\n"
           "  -d number               :Set OD differ image number\n"
           "                           range: 1 ~ 15\n"
           "  -A times                :Set OD alarm times\n"
           "                           range: 0 ~ 300\n"
           "                           Viewer must be started to set the value\n"
           "  -j argument             :Enable/disable OD scaling mode\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "\n"
           "  TA option:\n"
           "  -a                      :Display TA info\n"
           "  -m method               :Set TA alarm method\n"
           "                           range: 0, level alarm\n"
           "                                  1, trigger alarm\n"
           "  -p period               :Set TA defocus alarm period\n"
           "                           range: 0 ~ 300\n"
           "  -B percentage           :Set TA Detect Sensitivity of each region\n"
           "                           range: 0 ~ 100\n"
           "  -E percentage           :Set TA Threshold Ratio of global change detection\n"
           "                           range: 0 ~ 100\n"
           "  -G frame                :Set TA Interval Time of global change detection\n"
           "                           range: 0 ~ 300\n"
           "  -K frame                :Set TA Alarm Lifetime for every detection\n"
           "                           range: 0 ~ 300\n"
           "  -J Level                :Set TA Detect Sensitivity / Average Contrast of each "
           "region\n"
           "                           range: 0 ~ 1360\n"
           "  -k percentage           :Set TA Detect Sensitivity / High Contrast Pixel Amount "
           "of each region\n"
           "                           range: 0 ~ 100\n"
           "  -L percentage           :Set TA Threshold Ratio of de-focus detection\n"
           "                           range: 0 ~ 100\n"
           "  -n frame                :Set TA False Report Removal of de-focus detection\n"
           "                           range: 0 ~ 300\n"
           "  -N frame                :Set TA Alarm Lifetime of de-focus detection\n"
           "                           range: 0 ~ 300\n"
           "\n"
           "  FD option:\n"
           "  -f                      :Display FD info\n"
           "  -V argument             :Enable/disable FD vertical flip\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "  -R argument             :Enable/disable FD size restriction\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "  -C argument             :Maximum FD size restriction\n"
           "                           range: Minimum - " +
           std::to_string(fdMax) +
           "\n"
           "  -e argument             :Minimum FD size restriction\n"
           "                           range: " +
           std::to_string(fdMin) +
           " - Maximum\n"
           "  -g argument             :Set FD detect angle\n"
           "                           range: 0, 0 degree\n"
           "                                  1, -90 degree\n"
           "                                  2, +90 degree\n"
           "  -T ratio                :Set FD threshold ratio\n"
           "                           range: 0 ~ 64\n"
           "\n"
           "  DIS option:\n"
           "  -D                      :Display DIS info\n"
           "  -l argument             :Enable/disable local motion suppress\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "  -I argument             :Enable/disable illumination suppress\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "  -P argument             :Enable/disable plain background suppress\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "  -S argument             :Enable/disable slow motion suppress\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "  -F argument             :Enable/disable frame difference suppress\n"
           "                           range: 0, disable\n"
           "                                  1, enable\n"
           "\n"
           "  RuxaMask Option:\n"
           "  -q fileType             :Get files by fileType.\n"
           "                           And behind current used file will show an asterisk.\n"
           "                           fileType: 0, OD/FD Common Mask\n"
           "                                     1, OD Mask\n"
           "                                     2, OD Detect\n"
           "                                     3, VMF Mask\n"
           "                                     4, DeadBand Mask\n"
           "                                     5, Wind Mask\n"
           "  -Q fileType,fileName    :Set fileName as current mask file.\n"
           "                           Set fileName as 'none' to clear the current mask file.\n"
           "                           OD Mask file and OD detect file cannot be set to none at "
           "the same time.\n"
           "                           fileType: 0, OD/FD Common Mask\n"
           "                                     1, OD Mask\n"
           "                                     2, OD Detect\n"
           "                                     3, VMF Mask\n"
           "                                     4, DeadBand Mask\n"
           "                                     5, Wind Mask\n"
           "  -U fileName             :Delete ruxa mask file.\n";
}

// Compared whole, so the empty first and last lines count, as do the two spaces before the SDK
// number. A change of either version number in the tool's output has to be repeated here. It holds
// no camera value, which is why the version test can use a camera built without arguments.
const char kVersionText[] =
    "\n"
    "  ruxactl version 1.1.0\n"
    "  SDK version :  3.5.24302\n"
    "  Copyright (C) Tolvek Corporation. All rights reserved.\n"
    "  This program comes with ABSOLUTELY NO WARRANTY.\n"
    "\n";

// Runs -h once and checks status, output and error text against one set of limits. The camera is
// passed by reference, so whatever a test did to it beforehand, such as deleting a file or
// removing the sensor, is in force when the command runs. The numbers go in the order interval,
// largest face, smallest face; swapping the last two would still compile.
void expectHelp(SimCamera& camera, int minInterval, int fdMax, int fdMin,
                const std::string& err = "") {
    RunResult r = camera.ruxactl({"-h"});
    // Zero is required in the fallback tests too: a limit that cannot be read is not a failure of
    // the help. EXPECT rather than ASSERT lets one run report mismatches in status, output and
    // error text together.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, helpText(minInterval, fdMax, fdMin));
    // With the default argument this demands complete silence on the error stream, so a stray
    // warning fails the test even when the help text is right.
    EXPECT_EQ(r.err, err);
}

// Baseline for the other cases: the second constructor argument "0" goes with a minimal interval
// of 4, and RES_SVGA with face sizes from 40 to 320.
TEST(Help, ShowsTheLimitsOfA60FpsSvgaCamera) {
    SimCamera camera("RES_SVGA", "0");
    expectHelp(camera, 4, 320, 40);
}

// Both settings differ from the SVGA case, and all three numbers move: the interval drops to 2 and
// the face sizes rise to 120 and 960. The largest size is again 8 times the smallest, as in 320
// and 40.
TEST(Help, ShowsTheLimitsOfA30Fps1080pCamera) {
    SimCamera camera("RES_1080P", "1");
    expectHelp(camera, 2, 960, 120);
}

// The second argument is "1", which gave an interval of 2 in the 1080p test, so the 4 expected
// here tells the fallback apart from a rate that was read after all. The face sizes, 160 to 1280,
// still follow the sensor, showing that losing the frame rate does not disturb the other limits.
TEST(Help, UnreadableFrameRateShowsTheSafeInterval) {
    SimCamera camera("RES_6M", "1");
    // ASSERT stops the test if the file was not there to delete; otherwise the help would run with
    // a readable frame rate and the fallback would go untested. The camera must be built first for
    // the same reason.
    ASSERT_EQ(remove(camera.root().local("/dev/arm9_map_shared").c_str()), 0);
    // The parameter library says why it could not read the frame rate; the help still shows.
    expectHelp(camera, 4, 1280, 160,
               "arm9_map_shared device file open error: No such file or directory\n");
}

// The default pair joins the largest maximum in these tests, 1280 from RES_6M, with the smallest
// minimum, 40 from RES_SVGA. It is 32 to 1 where the readable sensors give 8 to 1, so it matches
// none of them. The interval stays at 2 instead of the fallback 4, so the frame rate is still
// being read.
TEST(Help, UnreadableSensorShowsTheDefaultFaceSizes) {
    SimCamera camera("RES_SVGA", "2");
    // Must come after construction, which names RES_SVGA, and before the help runs. If it had no
    // effect, the maximum would show as 320. Unlike the missing device file, this failure is
    // expected to print nothing on the error stream.
    camera.sim({"sensor", "none"});
    expectHelp(camera, 2, 1280, 40);
}

TEST(Version, ShowsToolAndSdkVersions) {
    SimCamera camera;
    RunResult r = camera.ruxactl({"-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kVersionText);
    EXPECT_EQ(r.err, "");
}

// Both orders are run on one camera because a tool that printed the two texts in a fixed order
// would still pass one of the checks. Each text must appear whole, with nothing between them, so
// the first option must not end the run.
TEST(Version, HelpAndVersionRunInTheOrderGiven) {
    SimCamera camera("RES_SVGA", "0");
    RunResult r = camera.ruxactl({"-v", "-h"});
    EXPECT_EQ(r.status, 0);
    // The limits are those of the first SVGA test, since the camera is built with the same
    // arguments. The std::string from helpText is what lets the version array be joined with +, on
    // either side.
    EXPECT_EQ(r.out, kVersionText + helpText(4, 320, 40));
    r = camera.ruxactl({"-h", "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, helpText(4, 320, 40) + kVersionText);
}

}  // namespace
