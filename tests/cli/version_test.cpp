// The companion tools' version commands: the version on the first line, status 0, nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempRoot.h"

using ruxatest::run;
using ruxatest::RunResult;

namespace {

TEST(VersionTest, CompanionToolsPrintTheirVersionFirst) {
    const std::vector<std::vector<std::string>> commands = {
        {"sysparamctl", "--version"},
        {"sysparamctl", "-V"},
        {"ruxa-sim", "--version"},
    };
    for (const auto& argv : commands) {
        RunResult r = run(argv);
        EXPECT_EQ(r.status, 0) << argv[0] << " " << argv[1];
        EXPECT_EQ(r.err, "") << argv[0] << " " << argv[1];
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), argv[0] + " " RUXA_VERSION "\n")
            << argv[0] << " " << argv[1];
    }
}

}  // namespace
