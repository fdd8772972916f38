// The ruxactl walk as a user meets it: exit statuses, the shutdown texts, the middleware line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempRoot.h"

using ruxatest::run;
using ruxatest::RunResult;
using ruxatest::TempRoot;

namespace {

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override { sim({"init"}); }

    // Each command line is built front to back: inserting at the front of a short vector trips
    // GCC 12's -Warray-bounds at -O3.
    RunResult sim(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"ruxa-sim", "--root", mRoot.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    RunResult ruxactl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"ruxactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    std::string log() { return sim({"log"}).out; }

    TempRoot mRoot;
};

const char kTips[] = "[TIPS]You can execute 'ruxactl -b' to boot RuxaCPU.\n";

TEST_F(DriverTest, NoOptionFailsWithoutDriverText) {
    RunResult r = ruxactl({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // At most the parser's one-line hint.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind("ruxactl: ", 0), 0u) << r.err;
}

TEST_F(DriverTest, ShutdownOfStoppedCoprocessorPrintsTipsAndFailure) {
    RunResult r = ruxactl({"-s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(kTips) + "Shutdown RuxaCpu ... Failure.\n\n");
}

TEST_F(DriverTest, ShutdownOfBootedCoprocessorPrintsSuccess) {
    sim({"boot"});
    RunResult r = ruxactl({"-s"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kTips) + "Shutdown RuxaCpu ... Success.\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(sim({"show"}).out.find("booted=0\n"), std::string::npos);
}

TEST_F(DriverTest, MiddlewareErrnoOfAFailedRunIsPrintedAndLogged) {
    sim({"boot"});
    sim({"fail", "Ruxa_Shutdown", "0xF80000F4", "0x80000001"});
    RunResult r = ruxactl({"-s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(kTips) + "Shutdown RuxaCpu ... Failure.\n\n" +
                         "(MW errno: 0x80000001)\n");
    std::string entries = log();
    ASSERT_EQ(entries.rfind("5\t[RuxaAppMain][main][line ", 0), 0u) << entries;
    EXPECT_NE(entries.find("]\t(MW errno: 0x80000001)\n"), std::string::npos) << entries;
    EXPECT_EQ(entries.find('\n'), entries.size() - 1) << "one entry only: " << entries;
}

TEST_F(DriverTest, OtherErrnoPatternsAddNothing) {
    sim({"boot"});
    for (const char* mw : {"0x90000000", "0x7FFFFFFF"}) {
        sim({"fail", "clear"});
        sim({"fail", "Ruxa_Shutdown", "0xF80000F4", mw});
        RunResult r = ruxactl({"-s"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(kTips) + "Shutdown RuxaCpu ... Failure.\n\n") << mw;
    }
    EXPECT_EQ(log(), "");
}

TEST_F(DriverTest, SuccessfulRunAddsNothingWhateverTheErrno) {
    // The sensor query fails with a middleware number, but -h ignores that and succeeds.
    sim({"fail", "ImagingControl_GetSensorResolution", "0xF80000F3", "0x80000001"});
    RunResult r = ruxactl({"-h"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(log(), "");
}

TEST_F(DriverTest, ParserRefusalsGiveOneLineAndStatusOne) {
    const std::vector<std::vector<std::string>> refused = {
        {"-x"},                  // unknown option
        {"-i"},                  // missing argument
        {"-t", "4"},             // outside 1-3,5-7
        {"-i", "9"},             // outside 2-8
        {"-T", "65"},            // outside 0-64
        {"-i", "six"},           // not a number
        {"-brelative.bin"},      // not an absolute path
        {"-Q", "1,a/b.dat"},     // not a bare name
        {"-U", "../x.dat"},      // not a bare name
        {"-w/mnt/a.dat"},        // -w needs -b
        {"-s", "-s"},            // given twice
        {"-b", "relative.bin"},  // the optional argument is attached: this one is stray
    };
    for (const auto& args : refused) {
        RunResult r = ruxactl(args);
        std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        ASSERT_FALSE(r.err.empty()) << shown;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": " << r.err;
        EXPECT_EQ(r.err.rfind("ruxactl: ", 0), 0u) << shown << ": " << r.err;
    }
    // Nothing ran: the coprocessor is still off and nothing was logged.
    EXPECT_NE(sim({"show"}).out.find("booted=0\n"), std::string::npos);
}

}  // namespace
