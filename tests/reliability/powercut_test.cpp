// Every write path under a power cut at every point of its run: one clean run is traced, the
// states the disk could be in after a cut at each call are built (CrashStates.h has the model),
// and each is judged. Every file of the camera must be whole (its content before the run, after
// it, or as the run published it on the way), none that was always there may be missing, a
// change the run reported done must be all on disk, and the next runs must read what is there
// and work. Where one run changes several settings together, the next run leaves all of them old
// or all new.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ChangeState.h"
#include "CrashStates.h"
#include "ReliabilityKit.h"
#include "WritePaths.h"

namespace {

using ruxarel::Command;
using ruxarel::CrashModel;
using ruxarel::joined;
using ruxarel::resolved;
using ruxarel::Scenario;
using ruxarel::Tree;

// What a power cut may take by design and no reader relies on: the parameter area is memory,
// and a missing lock file is created again by the next run.
bool judged(const std::string& path) {
    return path.compare(0, 5, "/dev/") != 0 && !ruxarel::isLockFile(path);
}

Tree judgedPart(const Tree& tree) {
    Tree out;
    for (const auto& item : tree) {
        if (judged(item.first)) {
            out.insert(item);
        }
    }
    return out;
}

std::string fingerprint(const Tree& tree) {
    std::string text;
    for (const auto& item : tree) {
        const ruxarel::Entry e = ruxarel::withoutParamDate(item.second);
        text += item.first + '\0' + e.kind + std::to_string(e.mode) + '\0' +
                std::to_string(e.data.size()) + '\0' + e.data;
    }
    return std::to_string(std::hash<std::string>()(text)) + ":" + std::to_string(text.size());
}

mode_t currentUmask() {
    mode_t m = umask(022);
    umask(m);
    return m;
}

std::string realDir(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? buf : path;
}

struct Figures {
    int points = 0;       // calls after which the power may go, and the start
    long explored = 0;    // states built, all points and loss choices
    int distinct = 0;     // states judged once pruned to the different ones
    int violations = 0;   // states with any fault
    int lostChanges = 0;  // of those: a change reported done and not on disk
    int stale = 0;        // temporary files left by a cut, counted only
    int journals = 0;     // change journals left by a cut, for the next run to settle
};

class PowerCutTest : public ::testing::TestWithParam<Scenario> {
  protected:
    void SetUp() override {
        mStrace = ruxarel::findProgram("strace");
        if (mStrace.empty()) {
            GTEST_SKIP() << "strace is not installed";
        }
        const Scenario& s = GetParam();
        ASSERT_NO_FATAL_FAILURE(ruxarel::makeReady(s, mGolden.path()));
        mBefore = ruxarel::snapshot(mGolden.path());
        ruxarel::copyTree(mGolden.path(), mClean.path());
        mLog = mClean.path() + ".strace";
        Command argv = {mStrace, "-o", mLog};
        for (const std::string& o : ruxarel::crashTraceOptions()) {
            argv.push_back(o);
        }
        Command cmd = resolved(s.command);
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        ruxatest::RunResult r = ruxarel::runOn(mClean.path(), argv);
        ASSERT_EQ(r.status, 0) << joined(s.command) << ": " << r.err;
        mAfter = ruxarel::snapshot(mClean.path());
        mOldSettings = ruxarel::readChangeState(mGolden.path(), s.whole);
        mNewSettings = ruxarel::readChangeState(mClean.path(), s.whole);
    }
    void TearDown() override {
        if (!mLog.empty()) {
            unlink(mLog.c_str());
        }
    }

    // The faults of one state; "" when it is sound. final: the run had reported its result.
    std::string judgeState(const Tree& state, bool final, const std::vector<Tree>& versions,
                           Figures* fig) {
        const Scenario& s = GetParam();
        std::string problems;
        Tree now = judgedPart(state);
        ruxarel::TreeVerdict verdict = ruxarel::judge(now, versions);
        for (const std::string& path : verdict.leftovers) {
            ++(ruxarel::isChangeJournal(path) ? fig->journals : fig->stale);
        }
        verdict.leftovers.clear();  // nothing can remove them when the power goes
        problems += verdict.describe();
        if (final && state.count(ruxarel::kChangeJournal) != 0) {
            problems += " the change journal may come back after the run reported done;";
        }
        if (final) {
            ruxarel::TreeVerdict done = ruxarel::judge(now, {judgedPart(mAfter)});
            // Against the run's end alone, a file that the run removed and that came back
            // counts as left over: it was there before, so it is no temporary file.
            std::vector<std::string> back;
            for (const std::string& path : done.leftovers) {
                if (judged(path) && mBefore.count(path) != 0) {
                    back.push_back(path);
                }
            }
            done.leftovers.clear();
            for (const std::string& path : back) {
                done.torn.push_back(path + " (removed, back again)");
            }
            if (!done.clean()) {
                ++fig->lostChanges;
                problems += " reported done but not on disk:" + done.describe();
            }
        }
        ruxarel::ScratchDir root;
        ruxarel::writeTree(state, root.path());
        for (const Command& c : s.checks) {
            ruxatest::RunResult next = ruxarel::runOn(root.path(), c);
            if (next.status != 0) {
                problems += " then " + joined(c) + " fails: " + next.err;
            }
        }
        if (!s.whole.empty()) {
            problems += judgeSettled(root.path(), final);
        }
        if (s.repeatable) {
            ruxatest::RunResult again = ruxarel::runOn(root.path(), s.command);
            ruxarel::TreeVerdict redone =
                ruxarel::judge(judgedPart(ruxarel::snapshot(root.path())), {judgedPart(mAfter)});
            redone.leftovers.clear();
            if (again.status != 0 || !redone.clean()) {
                problems += " run again: status " + std::to_string(again.status) + " " + again.err +
                            redone.describe();
            }
            if (ruxatest::exists(root.path() + ruxarel::kChangeJournal)) {
                problems += " run again, it leaves the change journal;";
            }
        }
        return problems;
    }

    // The settings that the path changes together, once the next runs (the first takes the
    // settings lock) have settled what a cut left: every one old or every one new, and new after
    // a cut at the run's end, when the change was reported done.
    std::string judgeSettled(const std::string& root, bool final) {
        const ruxarel::ChangeState settled = ruxarel::readChangeState(root, GetParam().whole);
        const ruxarel::Whole whole = ruxarel::wholeness(settled, mOldSettings, mNewSettings);
        std::string problems;
        if (whole == ruxarel::Whole::Mixed) {
            problems += " half the change after the next runs:" +
                        ruxarel::describeChange(settled, mOldSettings, mNewSettings);
        } else if (final && whole != ruxarel::Whole::New) {
            problems += " the next runs undid a change reported done;";
        }
        if (ruxatest::exists(root + ruxarel::kChangeJournal)) {
            problems += " the next runs leave the change journal;";
        }
        return problems;
    }

    ruxarel::ScratchDir mGolden;
    ruxarel::ScratchDir mClean;
    std::string mStrace;
    std::string mLog;
    Tree mBefore;
    Tree mAfter;
    ruxarel::ChangeState mOldSettings;  // the settings the path changes together, before it
    ruxarel::ChangeState mNewSettings;  // and after it
};

TEST_P(PowerCutTest, EveryChangeReportedDoneSurvives) {
    const Scenario& s = GetParam();
    const auto started = std::chrono::steady_clock::now();
    CrashModel model(mBefore, realDir(mClean.path()), currentUmask());
    std::vector<CrashModel::Point> points;
    std::string why;
    ASSERT_TRUE(model.replay(
        ruxatest::readFile(mLog), [&](const CrashModel::Point& p) { points.push_back(p); }, &why))
        << joined(s.command) << ": " << why;
    // The model followed the run exactly: replayed without a loss, it gives the run's tree.
    ruxarel::TreeVerdict modelled =
        ruxarel::judge(judgedPart(model.current()), {judgedPart(mAfter)});
    ASSERT_TRUE(modelled.clean() && judgedPart(model.current()).size() == judgedPart(mAfter).size())
        << joined(s.command)
        << ": the replayed trace does not give the run's files:" << modelled.describe();

    std::vector<Tree> versions = {judgedPart(mBefore)};
    for (const Tree& t : model.published()) {
        versions.push_back(judgedPart(t));
    }
    versions.push_back(judgedPart(mAfter));

    Figures fig;
    std::set<std::string> seen;
    int reported = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const CrashModel::Point& p = points[i];
        const bool final = i + 1 == points.size();
        ++fig.points;
        ASSERT_FALSE(p.states.empty()) << joined(s.command) << " after " << p.call
                                       << ": more losses at one point than the model enumerates";
        fig.explored += static_cast<long>(p.states.size());
        for (const Tree& state : p.states) {
            if (!seen.insert(std::string(final ? "F" : "M") + fingerprint(state)).second) {
                continue;
            }
            ++fig.distinct;
            std::string problems = judgeState(state, final, versions, &fig);
            if (!problems.empty()) {
                ++fig.violations;
                if (++reported <= 10) {
                    ADD_FAILURE() << joined(s.command) << ", power cut after call " << i << " ("
                                  << p.call << (final ? ", the run's end" : "") << "):" << problems;
                }
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char line[512];
    snprintf(line, sizeof line,
             "powercut %s | crash points %d | states explored %ld | distinct %d | violations %d "
             "(change reported done lost %d) | temporary files after a cut %d | change journals "
             "after a cut %d | %.1f s",
             s.name, fig.points, fig.explored, fig.distinct, fig.violations, fig.lostChanges,
             fig.stale, fig.journals, seconds);
    ruxarel::reportFigures(line);
    EXPECT_EQ(fig.violations, 0);
}

// The model itself, on hand-written traces of one replace-by-rename: which contents of the
// replaced file a power cut at the run's end can leave.
std::string hex(const std::string& text) {
    std::string out = "\"";
    char buf[5];
    for (unsigned char c : text) {
        snprintf(buf, sizeof buf, "\\x%02x", c);
        out += buf;
    }
    return out + "\"";
}

TEST(CrashModelTest, ReplaceByRenameLastsOnlyWhenFileAndDirectoryAreFlushed) {
    const std::string root = "/cam";
    const std::string open = "1 openat(AT_FDCWD, " + hex(root + "/d/.f.tmp") +
                             ", O_WRONLY|O_CREAT|O_EXCL, 0600) = 3\n" + "1 write(3, " + hex("new") +
                             ", 3) = 3\n";
    const std::string fsync = "1 fsync(3)           = 0\n";
    const std::string rename = "1 close(3) = 0\n1 rename(" + hex(root + "/d/.f.tmp") + ", " +
                               hex(root + "/d/f") + ") = 0\n";
    const std::string flushDir = "1 openat(AT_FDCWD, " + hex(root + "/d/") +
                                 ", O_RDONLY|O_DIRECTORY) = 4\n1 fsync(4) = 0\n1 close(4) = 0\n";
    const std::string sync = "1 sync()            = 0\n";
    struct Case {
        const char* what;
        std::string log;
        std::set<std::string> contents;  // of /d/f after a cut at the run's end
    } cases[] = {
        {"flushed file and directory", open + fsync + rename + flushDir, {"new"}},
        {"directory not flushed", open + fsync + rename, {"old", "new"}},
        {"sync before the rename only", open + sync + rename, {"old", "new"}},
        {"sync after the rename", open + rename + sync, {"new"}},
        {"file not flushed", open + rename + flushDir, {"", "new"}},
    };
    Tree before;
    before["/d"] = ruxarel::Entry{'d', 0755, ""};
    before["/d/f"] = ruxarel::Entry{'f', 0644, "old"};
    for (const Case& c : cases) {
        CrashModel model(before, root, 022);
        std::vector<CrashModel::Point> points;
        std::string why;
        ASSERT_TRUE(model.replay(
            c.log, [&](const CrashModel::Point& p) { points.push_back(p); }, &why))
            << c.what << ": " << why;
        EXPECT_EQ(model.current().at("/d/f").data, "new") << c.what;
        std::set<std::string> contents;
        for (const Tree& t : points.back().states) {
            contents.insert(t.count("/d/f") != 0 ? t.at("/d/f").data : "<absent>");
        }
        EXPECT_EQ(contents, c.contents) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(WritePaths, PowerCutTest, ::testing::ValuesIn(ruxarel::powerCutPaths()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
