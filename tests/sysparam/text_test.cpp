// The keyword table and the text forms of values.
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <set>
#include <string>

#include "sl_prm_local.h"

namespace {

// Rows of each named parameter; every other id is numeric with one row.
const std::map<int, int> kNamedRows = {
    {1, 21},  {2, 12},  {3, 5},  {4, 2},  {5, 2},  {6, 14}, {7, 2},   {8, 2},   {9, 8},  {10, 2},
    {11, 2},  {13, 8},  {14, 7}, {16, 4}, {26, 3}, {27, 6}, {28, 20}, {29, 2},  {32, 3}, {33, 2},
    {34, 2},  {36, 22}, {37, 2}, {38, 2}, {43, 3}, {44, 2}, {45, 13}, {46, 13}, {47, 5}, {48, 13},
    {49, 88}, {50, 2},  {51, 6}, {52, 2}, {54, 2}, {55, 5}, {56, 4},  {57, 2},  {58, 2}, {59, 2},
    {63, 4},  {64, 9},  {65, 3}, {66, 2}, {67, 2}, {68, 3}, {69, 2},
};

TEST(KeywordTable, RowsPerIdAndTotals) {
    std::map<int, int> rows;
    std::map<int, std::string> keywords;
    int previous = -1;
    for (const SYSL_PRM_REFERENCE& row : references) {
        // Equal ids are allowed but a step back is not, so the rows of one id lie together;
        // previous starts at -1 to let id 0 pass.
        ASSERT_GE(static_cast<int>(row.pid), previous) << "rows grouped in ascending id order";
        previous = row.pid;
        ++rows[row.pid];
        // emplace keeps an entry that is already there, so each later row of an id is compared
        // with the keyword of its first row.
        auto it = keywords.emplace(row.pid, row.keyword).first;
        EXPECT_EQ(it->second, row.keyword) << "one keyword per id";
        // A row without a name belongs to a numeric parameter and has no code of its own, so its
        // value must be 0.
        if (row.name == nullptr) {
            EXPECT_EQ(row.value, 0u) << row.keyword;
        }
    }
    EXPECT_EQ(sizeof references / sizeof references[0], 426u);
    // With 0 as the lowest id and 128 as the highest, 129 different ids leave no gap.
    ASSERT_EQ(rows.size(), 129u);  // keywords
    EXPECT_EQ(rows.begin()->first, 0);
    EXPECT_EQ(rows.rbegin()->first, 128);

    int numeric = 0;
    int named = 0;
    int namedRows = 0;
    for (const auto& [pid, count] : rows) {
        auto expected = kNamedRows.find(pid);
        if (expected == kNamedRows.end()) {
            EXPECT_EQ(count, 1) << keywords[pid];
            ++numeric;
        } else {
            EXPECT_EQ(count, expected->second) << keywords[pid];
            ++named;
            namedRows += count;
        }
    }
    EXPECT_EQ(numeric, 82);
    EXPECT_EQ(named, 47);
    // The totals tie up: 47 + 82 = 129 ids, and 344 named rows plus one row for each of the 82
    // numeric ids make 426.
    EXPECT_EQ(namedRows, 344);

    // A set drops duplicates, so a size of 129 shows that no two ids share a keyword.
    std::set<std::string> distinct;
    for (const auto& entry : keywords) {
        distinct.insert(entry.second);
    }
    EXPECT_EQ(distinct.size(), 129u);
}

TEST(KeywordTable, KeywordsMatchTheIdNames) {
    const struct {
        SYSL_PRM_PID pid;
        const char* keyword;
    } cases[] = {
        {SYSL_PRM_PID_CAM_MODE, "CAM_MODE"},
        {SYSL_PRM_PID_VIDEO_FRAME, "VIDEO_FRAME"},
        {SYSL_PRM_PID_POSTCAP_C, "POSTCAP_C"},
        {SYSL_PRM_PID_MEDIA, "MEDIA"},
        {SYSL_PRM_PID_BOOTTYPE, "BOOTTYPE"},
        {SYSL_PRM_PID_VERSION, "VERSION"},
        {SYSL_PRM_PID_I2S_BCK, "I2S_BCK"},
        {SYSL_PRM_PID_RAWIMG0_ADR, "RAWIMG0_ADR"},
        {SYSL_PRM_PID_THREAD2_PICT1_SIZE, "THREAD2_PICT1_SIZE"},
        {SYSL_PRM_PID_CAMINFO_SIZE, "CAMINFO_SIZE"},
        {SYSL_PRM_PID_CPU3_BOOT_TIMEOUT, "CPU3_BOOT_TIMEOUT"},
        {static_cast<SYSL_PRM_PID>(129), "INVALID"},
        {SYSL_PRM_PID_INVALID, "INVALID"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(sc_sysl_prm_keystring(c.pid), c.keyword);
    }
    EXPECT_EQ(SYSL_PRM_PID_CAMINFO_SIZE, 127);
    EXPECT_EQ(SYSL_PRM_PID_THREAD2_PICT1_SIZE, 70 + 35);
}

// pid is a plain int so that the table can also hold ids outside the enumeration's named range,
// such as 129 and -1.
struct TextCase {
    int pid;
    uint32_t value;
    const char* text;
};

// A numeric parameter prints as eight hex digits, and a named one prints the name of its code, or
// nothing for an unknown code such as 5 for id 6. Codes 70 and 102 of id 49 share one text, so
// text alone cannot give back 102.
TEST(TextForm, ValuesRenderAsNamesNumbersOrComposites) {
    // RESPONSECODE names its error bits only if the top twelve bits are all set: 0xFFF00100 gives
    // E_PARAM, 0x100 alone gives nothing. A port value has the port in its high digit and the bit
    // in its low one, so 0x23 is GPIOB and BIT3; a half without a name leaves just the "_". SSP
    // 0xD0 is 0x80 + 0x40 + 0x10, SPH, SPO and TISF, while the 0x30 left in 0xB0 has no name and
    // leaves "SPH|".
    const TextCase cases[] = {
        {6, 16, "59.94fps"},
        {6, 48, "22.8fps"},
        {6, 5, ""},
        {35, 0x10000000, "0x10000000"},
        {0, 0xAB, "0x000000AB"},
        {128, 0xFFFFFFFF, "0xFFFFFFFF"},
        {11, 1, "ON"},
        {26, 2, "UNKNOWN"},
        {36, 21, "4GB"},
        {49, 102, "1920x1080@30p_CEA-861-E"},
        {49, 70, "1920x1080@30p_CEA-861-E"},
        {49, 142, "720x576@50p_CEA-861-E_Full"},
        {65, 0x1080, "1.03125"},
        {59, 4, "PROGRESSIVE"},
        // RESPONSECODE
        {28, 0, "PRE_INIT"},
        {28, 0x00000011, "OS_INIT|MODE_NORMAL"},
        {28, 0xFFF00300, "E_PARAM|E_SPF"},
        {28, 0xFFF00100, "E_PARAM"},
        {28, 0x00000100, ""},
        {28, 0x00080000, "W_VID"},
        {28, 0x000E00FF,
         "OS_INIT|RM_INIT|VID_BOOT|CAM_INIT|MODE_NORMAL|MODE_DIRECT|MODE_TRIGGER|"
         "W_MASK|W_OSD|W_VID"},
        {28, 0xFFF1FFFF, "E_PARAM|E_SPF|E_DRY|E_RM|E_VIDEO|E_AUDIO|E_CAM|E_V_OPEN|E_A_OPEN"},
        {28, 0xFFF00000, ""},
        // Port and bit
        {45, 0x23, "GPIOB_BIT3"},
        {46, 0x00, "UNASSIGNED_BIT0"},
        {48, 0x10, "GPIOA_BIT0"},
        {48, 0x47, "GPIOE_BIT7"},
        {45, 0x59, "_"},
        {46, 0x18, "GPIOA_"},
        // SSP flags
        {47, 0xD0, "SPH|SPO|TISF"},
        {47, 0x00, "MSPIF"},
        {47, 0x80, "SPH|MSPIF"},
        {47, 0x60, "SPO|NMF"},
        {47, 0xB0, "SPH|"},
        // No such id
        {129, 0, "INVALID"},
        {-1, 0, "INVALID"},
    };
    for (const TextCase& c : cases) {
        EXPECT_STREQ(sc_sysl_prm_get_string(static_cast<SYSL_PRM_PID>(c.pid), c.value), c.text)
            << "id " << c.pid << " value 0x" << std::hex << c.value;
    }
}

// Unlike sc_sysl_prm_get_string(), this lookup does not put composites together: code 0 gives
// "UNASSIGNED" alone, where the other call adds "_BIT0". An id that does not exist gives empty
// text here, not "INVALID".
TEST(TextForm, CodeZeroNamesTheFirstRow) {
    EXPECT_STREQ(sc_sysl_prm_valuestring(SYSL_PRM_PID_CAM_SIOBUSY, 0), "UNASSIGNED");
    EXPECT_STREQ(sc_sysl_prm_valuestring(SYSL_PRM_PID_CAM_SSP, 0), "MSPIF");
    EXPECT_STREQ(sc_sysl_prm_valuestring(SYSL_PRM_PID_RESPONSECODE, 0), "PRE_INIT");
    EXPECT_STREQ(sc_sysl_prm_valuestring(SYSL_PRM_PID_LOG_ADR, 0), "0x00000000");
    EXPECT_STREQ(sc_sysl_prm_valuestring(SYSL_PRM_PID_DDR0_SIZE, 0), "");
    EXPECT_STREQ(sc_sysl_prm_valuestring(static_cast<SYSL_PRM_PID>(300), 0), "");
}

TEST(TextForm, ValueNamesAreExactAndNumericParametersHaveNone) {
    // 77 is a marker that is no expected result; finding it again after the two refusals shows
    // that a failed lookup leaves the output alone.
    uint32_t code = 77;
    EXPECT_EQ(sc_sysl_prm_valueid(SYSL_PRM_PID_VIDEO_FRAME, "29.97fps", &code), SYSL_PRM_OK);
    EXPECT_EQ(code, 17u);
    EXPECT_EQ(sc_sysl_prm_valueid(SYSL_PRM_PID_VOUT_FORMAT, "1920x1080@30p_CEA-861-E", &code),
              SYSL_PRM_OK);
    EXPECT_EQ(code, 70u);
    code = 77;
    EXPECT_EQ(sc_sysl_prm_valueid(SYSL_PRM_PID_VIDEO_FRAME, "29.97FPS", &code), SYSL_PRM_E_KEYWORD);
    EXPECT_STREQ(sc_sysl_prm_last_error(), "29.97FPS");
    EXPECT_EQ(sc_sysl_prm_valueid(SYSL_PRM_PID_LOG_ADR, "ON", &code), SYSL_PRM_E_KEYWORD);
    EXPECT_EQ(code, 77u);
}

// A refused pair is expected to have pid -1, and its value is then not checked.
struct PairCase {
    const char* key;
    const char* text;
    int rc;
    int pid;
    uint32_t value;
    const char* lastError;  // null: not checked
};

TEST(RecordPair, KeywordAndValueTextBecomeAPair) {
    // Numbers follow the C prefixes: 0x11, octal 021 (2 * 8 + 1) and 17 are all 17, and empty text
    // is 0. Port and bit may come in either order, stray "_" are skipped and a missing port counts
    // as 0, so "BIT5" is 5. Two ports, two bits or two SSP formats exclude each other, and
    // UNASSIGNED counts as a port.
    const PairCase cases[] = {
        {"VIDEO_FRAME", "29.97fps", SYSL_PRM_OK, 6, 17, "29.97fps"},
        {"VIDEO_FRAME", "0x11", SYSL_PRM_OK, 6, 17, nullptr},
        {"VIDEO_FRAME", "021", SYSL_PRM_OK, 6, 17, nullptr},
        {"VIDEO_FRAME", "17", SYSL_PRM_OK, 6, 17, nullptr},
        {"VIDEO_FRAME", "", SYSL_PRM_OK, 6, 0, nullptr},
        {"VIDEO_FRAME", "31fps", SYSL_PRM_E_KEYWORD, -1, 0, "31fps"},
        {"VIDEO_FRAMES", "1", SYSL_PRM_E_KEYWORD, -1, 0, "VIDEO_FRAMES"},
        {"video_frame", "1", SYSL_PRM_E_KEYWORD, -1, 0, "video_frame"},
        {"LOG_ADR", "abc", SYSL_PRM_E_KEYWORD, -1, 0, "abc"},
        {"LOG_ADR", "0xFFFFFFFF", SYSL_PRM_OK, 39, 0xFFFFFFFF, nullptr},
        {"LOG_ADR", "4294967295", SYSL_PRM_OK, 39, 0xFFFFFFFF, nullptr},
        // Leading blanks are skipped, as the C conversion does.
        {"LOG_ADR", " 5", SYSL_PRM_OK, 39, 5, nullptr},
        {"VIDEO_FRAME", "\t0x11", SYSL_PRM_OK, 6, 17, nullptr},
        {"VOUT_FORMAT", "1920x1080@30p_CEA-861-E", SYSL_PRM_OK, 49, 70, nullptr},
        {"MEDIA", "NAND", SYSL_PRM_OK, 26, 1, nullptr},
        {"VERSION", "0", SYSL_PRM_OK, 31, 0, nullptr},
        // Port and bit
        {"CAM_SIOBUSY", "UNASSIGNED", SYSL_PRM_OK, 45, 0, nullptr},
        {"CAM_SIOBUSY", "GPIOB_BIT3", SYSL_PRM_OK, 45, 0x23, nullptr},
        {"CAM_DAYNIGHT", "BIT3_GPIOB", SYSL_PRM_OK, 46, 0x23, nullptr},
        {"VIDEO_TRIGGER", "__GPIOE__BIT7_", SYSL_PRM_OK, 48, 0x47, nullptr},
        {"VIDEO_TRIGGER", "BIT5", SYSL_PRM_OK, 48, 5, nullptr},
        {"CAM_SIOBUSY", "GPIOA_GPIOB", SYSL_PRM_E_EXCLUSIVE, -1, 0, nullptr},
        {"CAM_SIOBUSY", "UNASSIGNED_GPIOB", SYSL_PRM_E_EXCLUSIVE, -1, 0, nullptr},
        {"CAM_SIOBUSY", "BIT1_BIT2", SYSL_PRM_E_EXCLUSIVE, -1, 0, nullptr},
        {"CAM_SIOBUSY", "GPIOC_BIT9", SYSL_PRM_E_KEYWORD, -1, 0, "BIT9"},
        {"CAM_SIOBUSY", "GPIOX", SYSL_PRM_E_KEYWORD, -1, 0, "GPIOX"},
        {"CAM_SIOBUSY", "___", SYSL_PRM_E_KEYWORD, -1, 0, "___"},
        // SSP flags
        {"CAM_SSP", "SPH|SPO|TISF", SYSL_PRM_OK, 47, 0xD0, nullptr},
        {"CAM_SSP", "NMF", SYSL_PRM_OK, 47, 0x20, nullptr},
        {"CAM_SSP", "TISF|NMF", SYSL_PRM_E_EXCLUSIVE, -1, 0, nullptr},
        {"CAM_SSP", "SPH|BOGUS", SYSL_PRM_E_KEYWORD, -1, 0, "BOGUS"},
        {"CAM_SSP", "||", SYSL_PRM_E_KEYWORD, -1, 0, nullptr},
    };
    for (const PairCase& c : cases) {
        // Each row is copied into a writable array, because changing a string literal in place is
        // undefined.
        char text[256];
        snprintf(text, sizeof text, "%s", c.text);
        // The pair starts with values that are no expected result together, so a call that leaves
        // it untouched is noticed.
        SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_CAM_MODE, 0xABCD};
        EXPECT_EQ(sc_sysl_prm_get_recordpair(c.key, text, &pair), c.rc) << c.key << " " << c.text;
        EXPECT_EQ(pair.pid, c.pid) << c.key << " " << c.text;
        if (c.rc == SYSL_PRM_OK) {
            EXPECT_EQ(pair.value, c.value) << c.key << " " << c.text;
        }
        if (c.lastError != nullptr) {
            EXPECT_STREQ(sc_sysl_prm_last_error(), c.lastError) << c.key << " " << c.text;
        }
    }
}

// A number that does not fit in 32 bits, or that carries a sign or a trailing blank, is not a
// number: it must never wrap into some other value.
TEST(RecordPair, NumbersOutside32BitsOrWithASignAreRefused) {
    // 4294967296 is 2 to the power 32 and would wrap to 0. "08" fails because the leading 0 means
    // octal, which has no digit 8, and " -5" shows that skipping the blank does not let the sign
    // through.
    const char* refused[] = {
        "4294967296", "0x100000000", "99999999999999999999999",
        "-1",         "+5",          "-0",
        " -5",        "5 ",          "0x",
        "08",         "0x-5",        "1e3",
    };
    // One numeric and one named parameter: text that is not a number must not slip through as a
    // name either.
    for (const char* key : {"LOG_ADR", "VIDEO_FRAME"}) {
        for (const char* number : refused) {
            char text[64];
            snprintf(text, sizeof text, "%s", number);
            SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_CAM_MODE, 0};
            EXPECT_EQ(sc_sysl_prm_get_recordpair(key, text, &pair), SYSL_PRM_E_KEYWORD)
                << key << " '" << number << "'";
            EXPECT_EQ(pair.pid, SYSL_PRM_PID_INVALID);
            EXPECT_STREQ(sc_sysl_prm_last_error(), number);
        }
    }
}

TEST(RecordPair, NullArgumentsAreRefused) {
    char text[] = "1";
    SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_CAM_MODE, 5};
    EXPECT_EQ(sc_sysl_prm_get_recordpair(nullptr, text, &pair), SYSL_PRM_E_NULLPTR);
    EXPECT_EQ(sc_sysl_prm_get_recordpair("LOG", nullptr, &pair), SYSL_PRM_E_NULLPTR);
    EXPECT_EQ(sc_sysl_prm_get_recordpair("LOG", text, nullptr), SYSL_PRM_E_NULLPTR);
    // A null argument leaves the pair as it was, whereas an unknown keyword or value sets its pid
    // to SYSL_PRM_PID_INVALID.
    EXPECT_EQ(pair.pid, SYSL_PRM_PID_CAM_MODE);
    EXPECT_EQ(pair.value, 5u);
}

TEST(RecordPair, LastErrorKeepsAtMost1023Characters) {
    // Far longer than the limit, so the stored text must be cut off at 1023 characters while the
    // call still reports the ordinary keyword error.
    std::string longKey(3000, 'K');
    char text[] = "1";
    SYSL_PRM_RECORDPAIR pair;
    EXPECT_EQ(sc_sysl_prm_get_recordpair(longKey.c_str(), text, &pair), SYSL_PRM_E_KEYWORD);
    EXPECT_EQ(std::string(sc_sysl_prm_last_error()), std::string(1023, 'K'));
}

}  // namespace
