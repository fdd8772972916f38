// Every write path run with one failing system call at a time (strace's fault injection): an
// I/O error, a full disk, or the process killed right there. Each run must fail cleanly or
// succeed, leave every file of the camera whole (as before, as after, or as a clean run
// publishes it on the way), leave no temporary file and no lock behind, and the next run must
// read the files and work.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ChangeState.h"
#include "ReliabilityKit.h"
#include "WritePaths.h"

namespace {

using ruxarel::Command;
using ruxarel::joined;
using ruxarel::resolved;
using ruxarel::Scenario;
using ruxarel::Tree;

// Calls that the process's start and its memory management make: failing them tests the C
// library and the loader, not this project, and killing the process there is the same crash
// point as at a neighbouring call.
const std::set<std::string> kNotWalked = {
    "execve",    "exit_group", "exit",          "arch_prctl",     "set_tid_address",
    "rseq",      "brk",        "mmap",          "munmap",         "mprotect",
    "prlimit64", "getrandom",  "rt_sigaction",  "rt_sigprocmask", "set_robust_list",
    "getpid",    "gettid",     "getuid",        "geteuid",        "getgid",
    "getegid",   "uname",      "clock_gettime", "gettimeofday",   "time",
    "sysinfo",   "futex",      "madvise",       "mremap",         "sched_getaffinity",
};

// Calls that change what is on disk, or release what protects it.
const std::set<std::string> kWritingCalls = {
    "openat",    "open",   "creat",    "write",     "pwrite64", "writev",    "fsync", "fdatasync",
    "close",     "rename", "renameat", "renameat2", "unlink",   "unlinkat",  "mkdir", "mkdirat",
    "ftruncate", "link",   "linkat",   "fchmod",    "symlink",  "symlinkat", "flock",
};

// Calls that make a file's new version visible, or remove a file.
const char* const kPublishing[] = {"rename", "renameat", "renameat2", "unlink", "unlinkat"};

// Calls that can report a full disk.
const std::set<std::string> kSpaceCalls = {
    "openat",    "open",   "creat",    "write",     "pwrite64",  "writev",  "fsync",
    "fdatasync", "rename", "renameat", "renameat2", "mkdir",     "mkdirat", "ftruncate",
    "link",      "linkat", "fchmod",   "symlink",   "symlinkat",
};

// The calls of a run, from strace's log: for each, how often it is made and which of them
// (numbered from 1) open a file for writing or a directory, so that a stride never skips them.
struct CallCounts {
    int count = 0;
    std::set<int> writing;
};

std::map<std::string, CallCounts> countCalls(const std::string& log) {
    std::map<std::string, CallCounts> calls;
    for (const std::string& line : ruxarel::lines(log)) {
        size_t start = line.find_first_not_of("0123456789 ");
        if (start == std::string::npos || line.compare(start, 3, "+++") == 0 ||
            line.compare(start, 3, "---") == 0 || line.compare(start, 4, "<...") == 0) {
            continue;
        }
        size_t paren = line.find('(', start);
        if (paren == std::string::npos) {
            continue;
        }
        CallCounts& c = calls[line.substr(start, paren - start)];
        ++c.count;
        if (line.find("O_CREAT") != std::string::npos ||
            line.find("O_WRONLY") != std::string::npos ||
            line.find("O_RDWR") != std::string::npos ||
            line.find("O_DIRECTORY") != std::string::npos) {
            c.writing.insert(c.count);
        }
    }
    return calls;
}

// Points of a call to walk: all of them when few; otherwise a stride, plus the first, the last
// and every writing one.
constexpr char kFaultFile[] = "/var/lib/ruxa-sim/faults";

constexpr char kEngineStateFile[] = "/var/lib/ruxa-sim/engine";

// The mask data lines of the simulated engine's state ("od.mask=...", "fd.wind=...").
std::string maskDataLines(const Tree& tree) {
    auto it = tree.find(kEngineStateFile);
    std::string out;
    for (const std::string& line : ruxarel::lines(it != tree.end() ? it->second.data : "")) {
        for (const char* key : {"od.mask=", "od.det=", "od.vmf=", "fd.deadBand=", "fd.wind="}) {
            if (line.rfind(key, 0) == 0) {
                out += line + "\n";
            }
        }
    }
    return out;
}

std::vector<int> points(const CallCounts& c) {
    constexpr int kMostPoints = 80;
    std::set<int> out(c.writing);
    int stride = c.count <= kMostPoints ? 1 : (c.count + kMostPoints - 1) / kMostPoints;
    for (int n = 1; n <= c.count; n += stride) {
        out.insert(n);
    }
    out.insert(c.count);
    return std::vector<int>(out.begin(), out.end());
}

struct Figures {
    int sites = 0, eio = 0, enospc = 0;  // call numbers walked; runs per error
    int points = 0, failed = 0, succeeded = 0, killed = 0;
    int torn = 0, leftovers = 0, lost = 0, locks = 0, brokenAfter = 0, silentLoss = 0;
    int staleAfterKill = 0;     // temporary files a killed run could not remove
    int journalsAfterKill = 0;  // change journals of a killed run, for the next run to settle
    int undone = 0;             // files of a failed run given back their old settings by its undo
};

class InjectTest : public ::testing::TestWithParam<Scenario> {
  protected:
    void SetUp() override {
        mStrace = ruxarel::findProgram("strace");
        if (mStrace.empty()) {
            GTEST_SKIP() << "strace is not installed";
        }
        const Scenario& s = GetParam();
        ASSERT_NO_FATAL_FAILURE(ruxarel::makeReady(s, mGolden.path()));
        mBefore = ruxarel::snapshot(mGolden.path());
        mSettingsBefore = settingsOf(mGolden.path());
        // A clean run under strace: the calls it makes, and the tree it leaves.
        ruxarel::ScratchDir clean;
        ruxarel::copyTree(mGolden.path(), clean.path());
        std::string log = clean.path() + ".strace";
        Command argv = {mStrace, "-f", "-qq", "-o", log};
        Command cmd = resolved(s.command);
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        ruxatest::RunResult r = ruxarel::runOn(clean.path(), argv);
        ASSERT_EQ(r.status, 0) << joined(s.command) << ": " << r.err;
        mCounts = countCalls(ruxatest::readFile(log));
        unlink(log.c_str());
        Tree after = ruxarel::snapshot(clean.path());
        ASSERT_TRUE(after != mBefore) << joined(s.command) << " changed nothing";
        for (const Command& c : s.checks) {
            ruxatest::RunResult check = ruxarel::runOn(clean.path(), c);
            ASSERT_EQ(check.status, 0) << "after a clean run, " << joined(c) << ": " << check.err;
        }
        after = ruxarel::snapshot(clean.path());  // the checks may create the settings lock
        // What a reader can see while a clean run goes on: the tree just before each call that
        // publishes a file.
        mStates.push_back(mBefore);
        for (const char* call : kPublishing) {
            auto it = mCounts.find(call);
            for (int n = 1; it != mCounts.end() && n <= it->second.count; ++n) {
                ruxarel::ScratchDir partial;
                ruxarel::copyTree(mGolden.path(), partial.path());
                Command killed = {
                    mStrace,
                    "-f",
                    "-qq",
                    "-o",
                    "/dev/null",
                    "-e",
                    std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n)};
                killed.insert(killed.end(), cmd.begin(), cmd.end());
                ruxarel::runOn(partial.path(), killed);
                mStates.push_back(ruxarel::snapshot(partial.path()));
            }
        }
        mStates.push_back(after);
        mAfter.push_back(after);
        addSavedRecordOutcome(after);
    }

    // The engine may fail to report a running function's record (the injected failures make it
    // so): the run then takes the function for stopped. A setter hands the engine the saved
    // record, which leaves the live-only values (scaling sizes, the viewer's scaling mode) as the
    // file has them, and the engine that takes it gets its chosen mask files' data again; a mask
    // choice is recorded and nothing is loaded. That run's tree is a complete outcome too.
    void addSavedRecordOutcome(const Tree& after) {
        const Scenario& s = GetParam();
        ruxarel::ScratchDir saved;
        ruxarel::copyTree(mGolden.path(), saved.path());
        ASSERT_EQ(ruxarel::runOn(saved.path(), {"ruxa-sim", "fail", "Ruxa_GetState", "-5"}).status,
                  0);
        const bool done = ruxarel::runOn(saved.path(), resolved(s.command)).status == 0;
        const std::string faults = saved.path() + kFaultFile;
        const std::string goldenFaults = mGolden.path() + kFaultFile;
        if (ruxatest::exists(goldenFaults)) {
            ruxatest::writeFile(faults, ruxatest::readFile(goldenFaults));
        } else {
            unlink(faults.c_str());
        }
        for (const Command& c : done ? s.checks : std::vector<Command>()) {
            ruxarel::runOn(saved.path(), c);
        }
        Tree outcome = ruxarel::snapshot(saved.path());
        // What the saved record must never lose: the running functions' mask data. A mask choice
        // that finds no record loads nothing: the engine keeps the data it held.
        const bool choice = s.command.size() > 1 && s.command[1] == "-Q";
        EXPECT_EQ(maskDataLines(outcome), maskDataLines(choice ? mBefore : after))
            << joined(s.command);
        if (done && outcome != after) {
            mStates.push_back(outcome);
            mAfter.push_back(outcome);
        }
    }

    // One run with call `call` number `n` failing as `fault` ("error=EIO", "signal=KILL").
    void runPoint(const std::string& call, int n, const std::string& fault, Figures* fig) {
        const Scenario& s = GetParam();
        ruxarel::ScratchDir root;
        ruxarel::copyTree(mGolden.path(), root.path());
        Command argv = {mStrace,
                        "-f",
                        "-qq",
                        "-o",
                        "/dev/null",
                        "-e",
                        "trace=" + call,
                        "-e",
                        "inject=" + call + ":" + fault + ":when=" + std::to_string(n)};
        Command cmd = resolved(s.command);
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        ruxatest::RunResult r = ruxarel::runOn(root.path(), argv);
        ++fig->points;
        std::string problems;
        const bool killed = fault.rfind("signal=", 0) == 0;
        Tree now = ruxarel::snapshot(root.path());
        ruxarel::TreeVerdict verdict = ruxarel::judge(now, mStates);
        if (killed) {
            ++fig->killed;
            if (r.status != -1) {
                problems += " not killed (exit status " + std::to_string(r.status) + ");";
            }
            for (const std::string& path : verdict.leftovers) {
                ++(ruxarel::isChangeJournal(path) ? fig->journalsAfterKill : fig->staleAfterKill);
            }
            verdict.leftovers.clear();  // nothing can remove them after SIGKILL
        } else if (r.status == 0) {
            ++fig->succeeded;
            // A run that reports success must have done all of its work.
            ruxarel::TreeVerdict complete = ruxarel::judge(now, mAfter);
            ruxarel::forgiveMissingLock(&complete);
            if (!complete.clean()) {
                ++fig->silentLoss;
                problems += " exit status 0 without the clean run's files:" + complete.describe();
            }
        } else {
            ++fig->failed;
            if (r.err.empty()) {
                problems += " exit status " + std::to_string(r.status) + " without a message;";
            }
            // A change that failed after its first write is undone from its journal: the old
            // settings come back through the engine and the stores, not always the old bytes
            // (a key the store lacked is written with what every reader takes for it). What
            // matters is that every setting is the old one.
            if (!verdict.torn.empty() && settingsOf(root.path()) == mSettingsBefore) {
                fig->undone += static_cast<int>(verdict.torn.size());
                verdict.torn.clear();
            }
        }
        fig->torn += static_cast<int>(verdict.torn.size());
        fig->leftovers += static_cast<int>(verdict.leftovers.size());
        fig->lost += static_cast<int>(verdict.lost.size());
        problems += verdict.describe();
        std::vector<std::string> held = ruxarel::heldLocks(root.path());
        fig->locks += static_cast<int>(held.size());
        for (const std::string& h : held) {
            problems += " still locked: " + h + ";";
        }
        // The next runs read what is there and work (the clean run's tree was checked once).
        const bool asClean = r.status == 0 && problems.empty();
        for (const Command& c : asClean ? std::vector<Command>() : s.checks) {
            ruxatest::RunResult next = ruxarel::runOn(root.path(), c);
            if (next.status != 0) {
                ++fig->brokenAfter;
                problems += " then " + joined(c) + " fails: " + next.err;
            }
        }
        if (s.repeatable && r.status != 0) {
            ruxatest::RunResult again = ruxarel::runOn(root.path(), s.command);
            ruxarel::TreeVerdict done = ruxarel::judge(ruxarel::snapshot(root.path()), mAfter);
            done.leftovers.clear();  // a killed run's temporary file, counted above
            if (again.status != 0 || !done.clean()) {
                ++fig->brokenAfter;
                problems += " run again: status " + std::to_string(again.status) + " " + again.err +
                            done.describe();
            }
            // A journal left now would undo this completed change at the next run.
            if (ruxatest::exists(root.path() + ruxarel::kChangeJournal)) {
                ++fig->brokenAfter;
                problems += " run again, it leaves the change journal;";
            }
        }
        if (!problems.empty()) {
            ++mFailedPoints;
            ADD_FAILURE() << joined(s.command) << " with " << call << " #" << n << " " << fault
                          << ":" << problems << "\n  its stderr: " << r.err;
        }
    }

    // Every setting as the camera holds it, the running engine's among them: ruxacfg's export,
    // read on a copy (a run that takes the lock may settle what it finds).
    static std::string settingsOf(const std::string& root) {
        ruxarel::ScratchDir copy;
        ruxarel::copyTree(root, copy.path());
        const ruxatest::RunResult r =
            ruxarel::runOn(copy.path(), {ruxarel::tool("ruxacfg"), "export"});
        return std::to_string(r.status) + "\n" + r.out;
    }

    ruxarel::ScratchDir mGolden;
    std::string mStrace;
    Tree mBefore;
    std::string mSettingsBefore;
    std::vector<Tree> mStates;  // before, published states, after
    std::vector<Tree> mAfter;   // after alone
    std::map<std::string, CallCounts> mCounts;
    int mFailedPoints = 0;
};

TEST_P(InjectTest, EveryCallFailingOrKilled) {
    Figures fig;
    std::string walked;
    for (const auto& item : mCounts) {
        const std::string& call = item.first;
        if (kNotWalked.count(call) != 0) {
            continue;
        }
        std::vector<int> ns = points(item.second);
        walked +=
            " " + call + ":" + std::to_string(ns.size()) + "/" + std::to_string(item.second.count);
        // A full disk and a kill matter only where something is written: an open for reading
        // cannot run out of space, and killing the process before it is the same crash point
        // as killing it before the next writing call.
        const bool opens = call == "openat" || call == "open";
        const bool writes = kWritingCalls.count(call) != 0;
        fig.sites += static_cast<int>(ns.size());
        for (int n : ns) {
            const bool writingPoint = opens ? item.second.writing.count(n) != 0 : writes;
            // close() releases the descriptor even when it reports an error; an injected error
            // skips the call and keeps it open, which no real run does.
            if (call != "close") {
                runPoint(call, n, "error=EIO", &fig);
                ++fig.eio;
            }
            if (writingPoint && kSpaceCalls.count(call) != 0) {
                runPoint(call, n, "error=ENOSPC", &fig);
                ++fig.enospc;
            }
            if (writingPoint) {
                runPoint(call, n, "signal=KILL", &fig);
            }
            // One fault usually breaks many points: enough to see it.
            ASSERT_LT(mFailedPoints, 40) << "stopped after 40 failing points";
        }
    }
    char line[512];
    snprintf(line, sizeof line,
             "inject %s | %d injection points | runs %d (EIO %d, ENOSPC %d, KILL %d): %d failed "
             "cleanly, %d succeeded | torn %d | temporary files left %d | files lost %d | "
             "locks held %d | next run broken %d | success without the change %d | temporary "
             "files after a kill %d | change journals after a kill %d | files undone to the old "
             "settings %d |",
             GetParam().name, fig.sites, fig.points, fig.eio, fig.enospc, fig.killed, fig.failed,
             fig.succeeded, fig.torn, fig.leftovers, fig.lost, fig.locks, fig.brokenAfter,
             fig.silentLoss, fig.staleAfterKill, fig.journalsAfterKill, fig.undone);
    ruxarel::reportFigures(line + std::string(" calls walked (points/calls made):") + walked);
}

INSTANTIATE_TEST_SUITE_P(WritePaths, InjectTest, ::testing::ValuesIn(ruxarel::writePaths()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
