// The platform's result codes by name: every code of the platform's header once, under the
// header's own name, in the order the platform counts them down.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "RuxaResultCodes.h"

using namespace tolvek;

// Walks the table and a list built from the header's own identifiers side by side by index, so a
// row that is missing, added or moved fails, not only one that is wrong.
TEST(ResultCodes, EveryCodeOnceUnderItsOwnName) {
// The # operator takes the argument as spelled, before any macro expansion, so the expected name
// cannot drift from the identifier that gives the code.
#define RUXA_NAMED(code) \
    { code, #code }
    const struct {
        retval_t code;
        const char* name;
    } header[] = {
        RUXA_NAMED(RV_OK),
        RUXA_NAMED(RV_UNKNOWN),
        RUXA_NAMED(RV_INVALID_PARAM),
        RUXA_NAMED(RV_INVALID_OPERATION),
        RUXA_NAMED(RV_INVALID_VALUE),
        RUXA_NAMED(RV_INVALID_TYPE),
        RUXA_NAMED(RV_INVALID_OBJECT),
        RUXA_NAMED(RV_INVALID_INDEX),
        RUXA_NAMED(RV_OUT_OF_MEMORY),
        RUXA_NAMED(RV_NOT_FOUND),
        RUXA_NAMED(RV_NOT_INITIALIZED),
        RUXA_NAMED(RV_PERMISSION_DENIED),
        RUXA_NAMED(RV_EXIST),
        RUXA_NAMED(RV_TIMEOUT),
        RUXA_NAMED(RV_IO_ERROR),
        RUXA_NAMED(RV_RECORD_CHANNEL_BUSY),
        RUXA_NAMED(RV_RECORD_RESOURCE_LIMIT),
        RUXA_NAMED(RV_RECORD_INVALID_PATH),
        RUXA_NAMED(RV_RECORD_IO_ERROR),
        RUXA_NAMED(RV_RECORD_NOSPACE),
        RUXA_NAMED(RV_RECORD_LOW_PRIORITY),
        RUXA_NAMED(RV_CHANNLE_NOT_OPEN),
        RUXA_NAMED(RV_DIS_NOT_OPEN),
        RUXA_NAMED(RV_TV_UNKNOWN_MODE),
        RUXA_NAMED(RV_TV_CHANNEL_CLOSE),
    };
#undef RUXA_NAMED
    // Has to stop the test: the loop indexes both arrays up to the table's count and would read
    // past a shorter header list.
    ASSERT_EQ(sizeof header / sizeof header[0], kRuxaResultCodeCount);
    std::set<std::string> meanings;
    for (size_t i = 0; i < kRuxaResultCodeCount; ++i) {
        const RuxaResultCode& row = kRuxaResultCodes[i];
        EXPECT_EQ(row.code, header[i].code) << header[i].name;
        EXPECT_STREQ(row.name, header[i].name);
        // Compares addresses: the lookup must return this very row of the table, so an equal copy
        // or another row with the same code fails.
        EXPECT_EQ(ruxaResultCode(header[i].code), &row);
        EXPECT_TRUE(meanings.insert(row.meaning).second) << row.name << ": a meaning twice";
        // Rows 0 and 1 have no step to check, as the run starts at RV_UNKNOWN; from there
        // RV_INVALID_PARAM, row 2, must be RV_UNKNOWN - 1, and so on without gaps.
        if (i > 1) {
            EXPECT_EQ(row.code, kRuxaResultCodes[i - 1].code - 1) << row.name;
        }
    }
    EXPECT_EQ(ruxaResultWords(RV_NOT_INITIALIZED),
              "RV_NOT_INITIALIZED: not started or not open");
}

// A code outside the table is said to be one, in decimal: no number in hex reaches anybody.
TEST(ResultCodes, ACodeThePlatformDoesNotName) {
    for (const retval_t code :
         {static_cast<retval_t>(0x80001234), retval_t{1}, static_cast<retval_t>(0xF80000E8)}) {
        EXPECT_EQ(ruxaResultCode(code), nullptr);
        // An unknown code gives an empty name, not null; EXPECT_STREQ tells the two apart.
        EXPECT_STREQ(ruxaResultName(code), "");
        EXPECT_EQ(ruxaResultWords(code),
                  "result " + std::to_string(code) + ", a code the platform does not name");
    }
}
