// Values in the shared parameter areas: the map device, field reads and writes, area edits, the
// SD-card probe and the messages.
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "ParamFixture.h"

namespace sysparamtest {
namespace {

using ruxatest::makeDirs;
using ruxatest::writeFile;

// The poked 0x10 must come back as 16. The value starts at 0, so a call that reports success
// without storing anything fails as well.
TEST_F(ParamTest, VideoFrameIsByteSixOfTheCameraArea) {
    pokeByte(kCamOffset + 6, 0x10);
    uint32_t value = 0;
    EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &value), SYSL_PRM_OK);
    EXPECT_EQ(value, 16u);
}

TEST_F(ParamTest, ImageFileAnswersTheBaseQueryWithTheStartOfParameterMemory) {
    // Cleared first, so the base address checked below can only have been stored by the open that
    // follows.
    g_map_def_phyadr = 0;
    ASSERT_EQ(sysparam_map_open(), 0);
    EXPECT_EQ(g_map_def_phyadr, 0x60000000u);
    EXPECT_GE(g_fdMap, 0);
    EXPECT_EQ(sysparam_map_close(), 0);
}

// Place of every parameter: byte offset in its area, width in bytes, and the bit a flag owns.
struct Place {
    int pid;
    // Counted from the start of the parameter's own area; expectedValue adds the base of the
    // camera or core area.
    size_t offset;
    // 1, 2 or 4 bytes: the number of bytes expectedValue copies out of the image.
    size_t width;
    // A mask rather than a bit number, and 0 for a field that owns its full width. Ids 57, 58 and
    // 59 share the word at 172 with the masks 1, 2 and 4.
    uint32_t bit;
};

// Builds the reference table that the reads are checked against. Ids 0 to 25 belong to the camera
// area and 27 to 128 to the core area; 26 and 31 have no entry. The offsets are written out by
// hand, so a field that moves in the record shows up as a wrong value.
std::vector<Place> allPlaces() {
    std::vector<Place> places;
    // Camera area: bytes 0 to 11, a word at 12, bytes 16 and 17, a half-word at 18, bytes 20-29.
    for (int pid = 0; pid <= 11; ++pid) {
        places.push_back({pid, static_cast<size_t>(pid), 1, 0});
    }
    places.push_back({12, 12, 4, 0});
    places.push_back({13, 16, 1, 0});
    places.push_back({14, 17, 1, 0});
    places.push_back({15, 18, 2, 0});
    // The offset runs four ahead of the id from here on, because the half-word at 18 and the word
    // at 12 take more than one byte: id 16 sits at byte 20 and id 25 at byte 29.
    for (int pid = 16; pid <= 25; ++pid) {
        places.push_back({pid, static_cast<size_t>(pid + 4), 1, 0});
    }
    const Place core[] = {
        {27, 0, 4, 0},   {28, 4, 4, 0},   {29, 8, 4, 0},    {30, 16, 4, 0},  {32, 64, 1, 0},
        {33, 68, 4, 0},  {34, 72, 4, 0},  {35, 76, 4, 0},   {36, 80, 4, 0},  {37, 96, 4, 1},
        {38, 96, 4, 2},  {39, 100, 4, 0}, {40, 104, 4, 0},  {41, 108, 4, 0}, {42, 112, 4, 0},
        {43, 128, 1, 0}, {44, 129, 1, 0}, {45, 130, 1, 0},  {46, 131, 1, 0}, {47, 132, 4, 0},
        {48, 136, 1, 0}, {49, 160, 1, 0}, {50, 161, 1, 0},  {51, 162, 1, 0}, {52, 163, 1, 0},
        {53, 164, 4, 0}, {54, 168, 1, 0}, {55, 169, 1, 0},  {56, 170, 1, 0}, {57, 172, 4, 1},
        {58, 172, 4, 2}, {59, 172, 4, 4}, {60, 176, 4, 0},  {61, 180, 4, 0}, {62, 184, 4, 0},
        {63, 188, 1, 0}, {64, 189, 1, 0}, {65, 190, 2, 0},  {66, 192, 1, 0}, {67, 193, 1, 0},
        {68, 194, 1, 0}, {69, 195, 1, 0}, {128, 512, 4, 0},
    };
    places.insert(places.end(), std::begin(core), std::end(core));
    // A run of words: id 70 is at 224 and id 127 at 224 + 4 * 57 = 452. Id 128 does not continue
    // the run; it has its own entry at 512.
    for (int pid = 70; pid <= 127; ++pid) {
        places.push_back({pid, static_cast<size_t>(224 + 4 * (pid - 70)), 4, 0});
    }
    return places;
}

// Works out the answer from the raw image bytes, without the library's record types. Copying
// `width` bytes into a zeroed word gives the zero-extended value on a little-endian host. A flag
// is masked but not shifted, so id 59 gives 4 or 0 and not 1 or 0.
uint32_t expectedValue(const std::string& image, const Place& place) {
    // The id alone decides the area: 25 is the last camera id.
    size_t base = place.pid <= 25 ? kCamOffset : kCoreOffset;
    uint32_t value = 0;
    memcpy(&value, image.data() + base + place.offset, place.width);
    return place.bit != 0 ? (value & place.bit) : value;
}

TEST_F(ParamTest, EveryNumericParameterReadsItsOwnFieldZeroExtended) {
    fillPattern();
    const std::string bytes = imageBytes();
    std::vector<Place> places = allPlaces();
    // Guards the table itself: 26 camera entries and 101 core entries. A forgotten line would
    // otherwise leave a parameter unchecked without any failure.
    ASSERT_EQ(places.size(), 127u);  // 129 ids less MEDIA and VERSION
    for (const Place& place : places) {
        // Has bits set in each byte, so a one-byte or two-byte read that stores only its low part
        // leaves a visible remainder.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(sc_sysl_prm_get(static_cast<SYSL_PRM_PID>(place.pid), &value), SYSL_PRM_OK)
            << place.pid;
        EXPECT_EQ(value, expectedValue(bytes, place)) << "id " << place.pid;
    }
}

TEST_F(ParamTest, FlagParametersKeepTheirBitInPlace) {
    // Sets both flags of this word, so LOG must give 1 and TRACE 2, each without the other's bit.
    pokeWord(kCoreOffset + 96, 0x3);
    // 0x6 is binary 110: the lowest flag is clear and the next two are set. STARTUP_OSD must
    // therefore give 0, STARTUP_MASK 2 and STARTUP_VIDEO_OTHER 4.
    pokeWord(kCoreOffset + 172, 0x6);
    struct Case {
        SYSL_PRM_PID pid;
        uint32_t expected;
    } cases[] = {
        {SYSL_PRM_PID_LOG, 1},
        {SYSL_PRM_PID_TRACE, 2},
        {SYSL_PRM_PID_STARTUP_OSD, 0},
        {SYSL_PRM_PID_STARTUP_MASK, 2},
        {SYSL_PRM_PID_STARTUP_VIDEO_OTHER, 4},
    };
    for (const Case& c : cases) {
        // Neither 0 nor one of the expected values, so even the clear flag has to be stored to
        // pass.
        uint32_t value = 99;
        EXPECT_EQ(sc_sysl_prm_get(c.pid, &value), SYSL_PRM_OK);
        EXPECT_EQ(value, c.expected) << c.pid;
    }
}

TEST_F(ParamTest, VersionIsNotANumber) {
    uint32_t value = 0;
    EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_VERSION, &value), SYSL_PRM_E_NOTFOUND);
    // This refusal overwrites the caller's variable with all ones, while an id outside the known
    // range leaves it as it was.
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST_F(ParamTest, UnknownIdsAreRefusedWithoutTouchingTheDeviceOrTheValue) {
    ASSERT_EQ(unlink(image().c_str()), 0);  // an open attempt would print its failure
    // 129 is the first id past the last parameter, 128, and -1 the first below 0. The other two
    // lie further out on each side.
    for (int pid : {129, -1, 200, -100}) {
        uint32_t value = 1234;
        Capture err(2);
        EXPECT_EQ(sc_sysl_prm_get(static_cast<SYSL_PRM_PID>(pid), &value), SYSL_PRM_E_NOTFOUND);
        EXPECT_EQ(value, 1234u);
        EXPECT_EQ(err.text(), "") << pid;
    }
}

TEST_F(ParamTest, NullValuePointerIsRefusedFirst) {
    EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, nullptr), SYSL_PRM_E_NULLPTR);
    // Both arguments are wrong here. Id 500 alone would give the not-found code, so this answer
    // shows that the pointer is tested before the id.
    EXPECT_EQ(sc_sysl_prm_get(static_cast<SYSL_PRM_PID>(500), nullptr), SYSL_PRM_E_NULLPTR);
    EXPECT_EQ(sc_sysl_prm_edit_corefw(nullptr, 1), SYSL_PRM_E_NULLPTR);
    EXPECT_EQ(sc_sysl_prm_edit_camfw(nullptr, 1), SYSL_PRM_E_NULLPTR);
}

// An entry counts when its name begins with mmcblk0: the partition mmcblk0p1 is enough, while
// xmmcblk0 is not. A missing folder gives the same answer as an empty one, not an error.
TEST_F(ParamTest, MediaIsAnsweredByTheBlockDeviceFolder) {
    struct Case {
        std::vector<std::string> entries;
        bool folder;
        uint32_t expected;
    } cases[] = {
        {{"mmcblk0"}, true, 0},
        {{"loop0", "mmcblk0p1", "sda"}, true, 0},
        {{"loop0", "sda", "xmmcblk0"}, true, 1},
        {{}, true, 1},
        {{}, false, 1},
    };
    for (const Case& c : cases) {
        // A new root for each case, so entries written for one case cannot answer the next.
        ruxatest::TempRoot fresh;
        if (c.folder) {
            makeDirs(fresh.local("/sys/class/block/"));
        }
        for (const std::string& entry : c.entries) {
            writeFile(fresh.local("/sys/class/block/" + entry), "");
        }
        uint32_t value = 99;
        EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_MEDIA, &value), SYSL_PRM_OK);
        EXPECT_EQ(value, c.expected) << (c.entries.empty() ? "(none)" : c.entries[0]);
        // The two calls have opposite senses: the parameter is 0 when a card is found, while the
        // probe returns 1.
        EXPECT_EQ(nsp_detect_sdcard(), c.expected == 0 ? 1 : 0);
    }
}

// Every operation that reaches shared memory, with the device missing.
TEST_F(ParamTest, WithoutTheMapDeviceEveryReadAndEditFailsWithShmem) {
    // Both files are saved while the image still exists. The two "from file" cases below then have
    // a valid file to read, so their failure comes from the missing device and not from the file.
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    ASSERT_EQ(unlink(image().c_str()), 0);
    const SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_VIDEO_FRAME, 1};
    const SYSL_PRM_RECORDPAIR corePair = {SYSL_PRM_PID_BOOTTYPE, 2};
    uint32_t value = 0;
    struct Case {
        const char* name;
        // Some of the lambdas capture locals and some do not, so they have different types;
        // std::function lets them share one array.
        std::function<int()> call;
    };
    // "edit nothing" passes a count of 0 and still has to fail, which shows that an edit opens the
    // device even when there is no pair to apply.
    const Case cases[] = {
        {"get camera", [&] { return sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &value); }},
        {"get core", [&] { return sc_sysl_prm_get(SYSL_PRM_PID_BOOTTYPE, &value); }},
        {"edit camera", [&] { return sc_sysl_prm_edit_camfw(&pair, 1); }},
        {"edit core", [&] { return sc_sysl_prm_edit_corefw(&corePair, 1); }},
        {"edit nothing", [&] { return sc_sysl_prm_edit_corefw(&corePair, 0); }},
        {"show camera", [] { return sc_sysl_prm_show_camfw("%s=%s\n"); }},
        {"show core", [] { return sc_sysl_prm_show_corefw("%s=%s\n"); }},
        {"camera to file", [] { return sc_sysl_prm_copy_camfw_to_file("/x.prm"); }},
        {"core to file", [] { return sc_sysl_prm_copy_corefw_to_file("/x.prm"); }},
        {"camera from file", [] { return sc_sysl_prm_copy_camfw_from_file("/cam.prm"); }},
        {"core from file", [] { return sc_sysl_prm_copy_corefw_from_file("/core.prm"); }},
    };
    for (const Case& c : cases) {
        // Captured anew for each case, so the text compared is that of one call. The comparison is
        // for equality: a message printed twice, or any output on descriptor 1, fails.
        Capture out(1);
        Capture err(2);
        EXPECT_EQ(c.call(), SYSL_PRM_E_SHMEM) << c.name;
        EXPECT_EQ(err.text(), openErrorText()) << c.name;
        EXPECT_EQ(out.text(), "") << c.name;
    }
    // The device error must come before the target is created; a failed copy leaves no empty file
    // behind.
    EXPECT_FALSE(ruxatest::exists(root.local("/x.prm")));
}

TEST_F(ParamTest, AnImageTooShortForBothAreasIsAMapFailureNotACrash) {
    // The file is there and can be opened, but its 4096 bytes do not cover both areas. The size
    // has to be found out before the memory is touched, since reading a mapping beyond the end of
    // its file raises SIGBUS.
    writeFile(image(), std::string(0x1000, '\0'));
    uint32_t value = 0;
    EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &value), SYSL_PRM_E_SHMEM);
    EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_BOOTTYPE, &value), SYSL_PRM_E_SHMEM);
    EXPECT_EQ(g_fdMap, -1);  // nothing left open
}

TEST_F(ParamTest, MapDeviceThatIsADirectoryFailsTheBaseQuery) {
    ASSERT_EQ(unlink(image().c_str()), 0);
    // The path exists but cannot be opened as a data file, a different failure from the missing
    // file tested above.
    ASSERT_EQ(mkdir(image().c_str(), 0755), 0);
    uint32_t value = 0;
    Capture err(2);
    EXPECT_EQ(sc_sysl_prm_get(SYSL_PRM_PID_VIDEO_FRAME, &value), SYSL_PRM_E_SHMEM);
    EXPECT_NE(err.text().find("arm9_map_shared device file open error"), std::string::npos);
}

// Field writes on a local copy of the core area.
struct CoreWrite {
    SYSL_PRM_PID pid;
    uint32_t before;  // word at the field's offset before
    uint32_t value;
    uint32_t after;  // word at the field's offset after
    size_t offset;
};

TEST(FieldWrite, CoreFieldsStoreTheirWidthAndRules) {
    // An error word keeps its low 20 bits and gets the top 12 set: 0x12345678 becomes 0x45678 with
    // 0xFFF00000 added, or 0xFFF45678. 0x000E00FF has only bits 0 to 7 and 17 to 19, so it is
    // stored as given. For flags the bit position counts: writing 1 to TRACE clears it, because
    // TRACE owns bit 1, and the word goes from 3 to 1.
    const CoreWrite cases[] = {
        // RESPONSECODE: any of bits 8 to 16 marks an error word.
        {SYSL_PRM_PID_RESPONSECODE, 0, 0x00000100, 0xFFF00100, 4},
        {SYSL_PRM_PID_RESPONSECODE, 0, 0x00010000, 0xFFF10000, 4},
        {SYSL_PRM_PID_RESPONSECODE, 0, 0x12345678, 0xFFF45678, 4},
        {SYSL_PRM_PID_RESPONSECODE, 0, 0x00000012, 0x00000012, 4},
        {SYSL_PRM_PID_RESPONSECODE, 0, 0xFFF00000, 0xFFF00000, 4},
        {SYSL_PRM_PID_RESPONSECODE, 0, 0x000E00FF, 0x000E00FF, 4},
        // Flags: only their own bit, taken from the same bit of the value.
        {SYSL_PRM_PID_TRACE, 0x3, 1, 0x1, 96},
        {SYSL_PRM_PID_TRACE, 0x1, 2, 0x3, 96},
        {SYSL_PRM_PID_LOG, 0xFFFFFFFF, 2, 0xFFFFFFFE, 96},
        {SYSL_PRM_PID_STARTUP_VIDEO_OTHER, 0x3, 0xFFFFFFFF, 0x7, 172},
        {SYSL_PRM_PID_STARTUP_MASK, 0x7, 0, 0x5, 172},
        // Narrow fields take the low bytes and leave their neighbours.
        {SYSL_PRM_PID_DDR1_SIZE, 0xAABBCC00, 0x111, 0xAABBCC11, 64},
        {SYSL_PRM_PID_STABI_MIN_FACTOR, 0x00000000, 0x12345, 0x23450000, 188},
        {SYSL_PRM_PID_CPU3_BOOT_TIMEOUT, 0, 0xCAFEF00D, 0xCAFEF00D, 512},
        {SYSL_PRM_PID_CAMINFO_SIZE, 0, 7, 7, 452},
    };
    for (const CoreWrite& c : cases) {
        SYSL_PRM_COREFW_PARAM core;
        // A fill that is not zero, so a stray write of zeros elsewhere in the record shows in the
        // comparison of the whole record.
        memset(&core, 0x5A, sizeof core);
        memcpy(reinterpret_cast<unsigned char*>(&core) + c.offset, &c.before, 4);
        // Copied after `before` is in place, so the two records can differ only by what the setter
        // does to this one word.
        SYSL_PRM_COREFW_PARAM expected = core;
        memcpy(reinterpret_cast<unsigned char*>(&expected) + c.offset, &c.after, 4);
        EXPECT_EQ(nsp_set_value_corefw(c.pid, c.value, &core), SYSL_PRM_OK);
        EXPECT_EQ(memcmp(&core, &expected, sizeof core), 0)
            << "id " << c.pid << " value 0x" << std::hex << c.value;
    }
}

TEST(FieldWrite, CameraHalfWordTakesTheLow16Bits) {
    SYSL_PRM_CAMFW_PARAM cam;
    memset(&cam, 0x77, sizeof cam);
    SYSL_PRM_CAMFW_PARAM expected = cam;
    // 0x12345 needs 17 bits; the top one is dropped and 0x2345 is stored, without an error.
    expected.ssp_timer = 0x2345;
    EXPECT_EQ(nsp_set_value_camfw(SYSL_PRM_PID_SSP_TIMER, 0x12345, &cam), SYSL_PRM_OK);
    EXPECT_EQ(memcmp(&cam, &expected, sizeof cam), 0);
    uint32_t value = 0;
    EXPECT_EQ(nsp_get_value_camfw(SYSL_PRM_PID_SSP_TIMER, &value, &cam), SYSL_PRM_OK);
    EXPECT_EQ(value, 0x2345u);
}

TEST(FieldWrite, IdsOutsideTheRecordAndVersionChangeNothing) {
    SYSL_PRM_COREFW_PARAM core;
    memset(&core, 0x11, sizeof core);
    SYSL_PRM_CAMFW_PARAM cam;
    memset(&cam, 0x22, sizeof cam);
    const SYSL_PRM_COREFW_PARAM coreBefore = core;
    const SYSL_PRM_CAMFW_PARAM camBefore = cam;
    // VERSION belongs to the core record but cannot be written, so it has its own code; an id the
    // record does not hold gets the not-found code.
    EXPECT_EQ(nsp_set_value_corefw(SYSL_PRM_PID_VERSION, 0, &core), SYSL_PRM_E_READONLY);
    // 0 and 25 are valid camera ids. The core functions refuse them, so the caller has to choose
    // the area before calling.
    for (int pid : {-1, 0, 25, 26, 129, 1000}) {
        EXPECT_EQ(nsp_set_value_corefw(static_cast<SYSL_PRM_PID>(pid), 0, &core),
                  SYSL_PRM_E_NOTFOUND)
            << pid;
        uint32_t value = 0;
        EXPECT_EQ(nsp_get_value_corefw(static_cast<SYSL_PRM_PID>(pid), &value, &core),
                  SYSL_PRM_E_NOTFOUND);
        // The record getters store all ones when they refuse an id, unlike sc_sysl_prm_get, which
        // leaves the variable alone for an unknown id.
        EXPECT_EQ(value, 0xFFFFFFFFu);
    }
    // 26 is the first id past the camera area; 27 and 128 are the first and last core ids, refused
    // here as the camera ids are above.
    for (int pid : {-1, 26, 27, 128, 129}) {
        EXPECT_EQ(nsp_set_value_camfw(static_cast<SYSL_PRM_PID>(pid), 0, &cam), SYSL_PRM_E_NOTFOUND)
            << pid;
        uint32_t value = 0;
        EXPECT_EQ(nsp_get_value_camfw(static_cast<SYSL_PRM_PID>(pid), &value, &cam),
                  SYSL_PRM_E_NOTFOUND);
        EXPECT_EQ(value, 0xFFFFFFFFu);
    }
    EXPECT_EQ(memcmp(&core, &coreBefore, sizeof core), 0);
    EXPECT_EQ(memcmp(&cam, &camBefore, sizeof cam), 0);
}

// A null record ends the process instead of returning a code, so callers must check it first.
// EXPECT_DEATH runs the call in a child process and looks for the given text in its error output,
// here the name of the parameter.
TEST(FieldWriteDeathTest, NullRecordStopsTheProcess) {
    uint32_t value = 0;
    EXPECT_DEATH(nsp_get_value_camfw(SYSL_PRM_PID_VIDEO_FRAME, &value, nullptr), "camParam");
    EXPECT_DEATH(nsp_set_value_corefw(SYSL_PRM_PID_BOOTTYPE, 0, nullptr), "coreParam");
}

TEST_F(ParamTest, CameraEditAppliesPairsAndCarriesTheRestOfTheArea) {
    fillPattern();
    const SYSL_PRM_RECORDPAIR pairs[] = {
        {SYSL_PRM_PID_VIDEO_FRAME, 17},
        {SYSL_PRM_PID_VRAM_BANDWIDTH, 0x01020304},
        {SYSL_PRM_PID_VIDEO_FRAME, 33},  // later pairs win
    };
    // Taken before the edit, then changed only where the pairs should act, so the final comparison
    // covers the bytes outside the edited fields as well.
    std::string expected = imageBytes();
    expected[kCamOffset + 6] = 33;
    // The word is stored low byte first: 0x01020304 lies in memory as 04 03 02 01.
    memcpy(&expected[kCamOffset + 12], "\x04\x03\x02\x01", 4);
    EXPECT_EQ(sc_sysl_prm_edit_camfw(pairs, 3), SYSL_PRM_OK);
    EXPECT_EQ(imageBytes(), expected);
}

TEST_F(ParamTest, CoreEditWritesTheWholeAreaBack) {
    fillPattern();
    const SYSL_PRM_RECORDPAIR pairs[] = {
        {SYSL_PRM_PID_BOOTTYPE, 2},
        {SYSL_PRM_PID_RESPONSECODE, 0x100},
        {SYSL_PRM_PID_TRACE, 0},
    };
    std::string expected = imageBytes();
    memcpy(&expected[0], "\x02\x00\x00\x00", 4);
    // The rule for error words holds for edits too: 0x100 is stored as 0xFFF00100, low byte first.
    memcpy(&expected[4], "\x00\x01\xF0\xFF", 4);
    // TRACE owns bit 1 of this word; the other bits keep the pattern.
    expected[96] = static_cast<char>(expected[96] & ~2);
    EXPECT_EQ(sc_sysl_prm_edit_corefw(pairs, 3), SYSL_PRM_OK);
    EXPECT_EQ(imageBytes(), expected);
}

// A failing pair fails the edit, with the code of the last failure, and nothing is written.
TEST_F(ParamTest, FailedEditsLeaveSharedMemoryAlone) {
    fillPattern();
    const std::string before = imageBytes();
    // Valid pairs stand before and after the unknown id. Neither may reach the image, so the edit
    // has to work on a copy until the last pair is done.
    const SYSL_PRM_RECORDPAIR cam[] = {
        {SYSL_PRM_PID_VIDEO_FRAME, 1},
        {static_cast<SYSL_PRM_PID>(200), 5},
        {SYSL_PRM_PID_SENS_BIT, 1},
    };
    // The same pairs in two orders. Here the read-only failure comes first and not-found last, so
    // not-found is returned; the next list swaps them. Stopping at the first failure would give
    // the opposite codes.
    const SYSL_PRM_RECORDPAIR coreNotFoundLast[] = {
        {SYSL_PRM_PID_VERSION, 0},
        {SYSL_PRM_PID_BOOTTYPE, 2},
        {static_cast<SYSL_PRM_PID>(300), 0},
    };
    const SYSL_PRM_RECORDPAIR coreReadOnlyLast[] = {
        {static_cast<SYSL_PRM_PID>(300), 0},
        {SYSL_PRM_PID_BOOTTYPE, 2},
        {SYSL_PRM_PID_VERSION, 0},
    };
    const SYSL_PRM_RECORDPAIR cameraIdInCore[] = {{SYSL_PRM_PID_VIDEO_FRAME, 1}};
    EXPECT_EQ(sc_sysl_prm_edit_camfw(cam, 3), SYSL_PRM_E_NOTFOUND);
    EXPECT_EQ(sc_sysl_prm_edit_corefw(coreNotFoundLast, 3), SYSL_PRM_E_NOTFOUND);
    EXPECT_EQ(sc_sysl_prm_edit_corefw(coreReadOnlyLast, 3), SYSL_PRM_E_READONLY);
    EXPECT_EQ(sc_sysl_prm_edit_corefw(cameraIdInCore, 1), SYSL_PRM_E_NOTFOUND);
    EXPECT_EQ(imageBytes(), before);
}

TEST_F(ParamTest, EditWithoutPairsWritesTheAreaBackUnchanged) {
    fillPattern();
    const std::string before = imageBytes();
    // The array exists to give a valid pointer, as null is refused. Its pair would show if it were
    // applied: BOOTTYPE would change in the core edit, and the camera edit would answer not found.
    const SYSL_PRM_RECORDPAIR none[1] = {{SYSL_PRM_PID_BOOTTYPE, 9}};
    EXPECT_EQ(sc_sysl_prm_edit_corefw(none, 0), SYSL_PRM_OK);
    // A negative count acts like 0 and is not an error.
    EXPECT_EQ(sc_sysl_prm_edit_camfw(none, -3), SYSL_PRM_OK);
    EXPECT_EQ(imageBytes(), before);
}

TEST(Messages, EveryCodeHasItsTextAndOthersHaveNone) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {SYSL_PRM_OK, "no error"},
        {SYSL_PRM_E_NULLPTR, "NULL pointer passed"},
        {SYSL_PRM_E_SHMEM, "shared memory error"},
        {SYSL_PRM_E_LINUX, "Linux system error"},
        {SYSL_PRM_E_OPEN, "open file error"},
        {SYSL_PRM_E_WRONGFILE, "wrong file"},
        {SYSL_PRM_E_WRITE, "file write error"},
        {SYSL_PRM_E_NOTFOUND, "record not found"},
        {SYSL_PRM_E_READONLY, "read only record"},
        {SYSL_PRM_E_KEYWORD, "unknown keyword"},
        {SYSL_PRM_E_EXCLUSIVE, "exclusive keywords"},
        {SYSL_PRM_E_FORMAT, "invalid format string"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(sc_sysl_prm_strerror(c.code), nullptr) << std::hex << c.code;
        EXPECT_STREQ(sc_sysl_prm_strerror(c.code), c.text);
    }
    // Pins the number behind the last name, because callers may see the code as a plain integer.
    EXPECT_EQ(static_cast<uint32_t>(SYSL_PRM_E_FORMAT), 0x8402000Bu);
    // The neighbours of the valid codes: the base with nothing added, one past the last code, and
    // a code without its top bit. They get a null pointer, so a caller must test the result before
    // printing it.
    for (uint32_t code : {0x84020000u, 0x8402000Cu, 0x84020100u, 1u, 0xFFFFFFFFu, 0x04020001u}) {
        EXPECT_EQ(sc_sysl_prm_strerror(static_cast<int>(code)), nullptr) << std::hex << code;
    }
}

}  // namespace
}  // namespace sysparamtest
