// Changes cut short. Each change of several settings (and a setter, a DIS switch, a request to the
// endpoint, an import, a mask upload) is killed at every file replacement and every flush it makes,
// and at a few random moments; then the next front end runs. Signals are sent in the middle of a
// change. The camera must hold all of a change or none of it, its running engine what its files
// say, and a run that undoes an interrupted change says so, once, exactly when it undid something.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ChangeState.h"
#include "JsonFlat.h"
#include "ReliabilityKit.h"
#include "WritePaths.h"

namespace {

using ruxarel::ChangeState;
using ruxarel::Command;
using ruxarel::joined;
using ruxarel::resolved;
using ruxarel::Whole;

struct HeldSignal {
    int number;
    const char* name;
};

// The signals that must wait while a change is under way, until its answer is written.
const HeldSignal kHeldSignals[] = {
    {SIGTERM, "SIGTERM"},     {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGPIPE, "SIGPIPE"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
};

// How a run ended, as the kernel tells its parent.
struct Ended {
    int exit = -1;   // exit status, or -1
    int signal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
};

std::string describe(const Ended& e) {
    return e.signal != 0 ? std::string("ended by ") + strsignal(e.signal)
                         : "exit status " + std::to_string(e.exit);
}

int scratchFile() {
    const char* tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruxa-run.XXXXXX";
    const int fd = mkstemp(&name[0]);
    unlink(name.c_str());
    return fd;
}

std::string drain(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// A run in the background. The signals a change holds start with their default action and
// unblocked, whatever the test runner set for itself; no core file is written.
class Started {
  public:
    Started(const Command& argv, const std::vector<std::string>& env, const std::string& input)
        : mOut(scratchFile()), mErr(scratchFile()) {
        mPid = fork();
        if (mPid != 0) {
            return;
        }
        for (const HeldSignal& s : kHeldSignals) {
            signal(s.number, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(mOut, 1);
        dup2(mErr, 2);
        close_range(3, ~0U, 0);
        std::vector<std::string> vars = env;
        for (std::string& v : vars) {
            putenv(&v[0]);
        }
        Command words = resolved(argv);
        std::vector<char*> args;
        for (std::string& w : words) {
            args.push_back(&w[0]);
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    pid_t pid() const { return mPid; }
    Ended wait() {
        Ended e;
        int status = 0;
        waitpid(mPid, &status, 0);
        e.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        e.out = drain(mOut);
        e.err = drain(mErr);
        return e;
    }

  private:
    pid_t mPid = -1;
    int mOut;
    int mErr;
};

// The calls of a traced run, in order: each call's name and its whole line.
struct Call {
    std::string name;
    std::string line;
};

std::vector<Call> tracedCalls(const std::string& log) {
    std::vector<Call> calls;
    for (const std::string& line : ruxarel::lines(log)) {
        const size_t start = line.find_first_not_of("0123456789 ");
        const size_t paren = start == std::string::npos ? start : line.find('(', start);
        if (paren != std::string::npos && line.compare(start, 4, "<...") != 0) {
            calls.push_back({line.substr(start, paren - start), line});
        }
    }
    return calls;
}

// The file replacements and flushes of a change: a kill or a signal is sent at each.
const char* const kStepCalls[] = {"rename", "renameat", "renameat2", "fsync", "fdatasync"};

std::map<std::string, int> stepCounts(const std::vector<Call>& calls) {
    std::map<std::string, int> counts;
    for (const Call& c : calls) {
        for (const char* step : kStepCalls) {
            counts[step] += c.name == step;
        }
    }
    return counts;
}

// Call numbers to walk: every one; past 40 of a kind, a stride and the last (no change here
// comes near that, but a loop must stay bounded whatever the tools do).
std::vector<int> walked(int count) {
    constexpr int kMost = 40;
    std::vector<int> out;
    const int stride = count <= kMost ? 1 : (count + kMost - 1) / kMost;
    for (int n = 1; n <= count; n += stride) {
        out.push_back(n);
    }
    if (!out.empty() && out.back() != count) {
        out.push_back(count);
    }
    return out;
}

Command stracePrefix(const std::string& strace, const std::string& call, const std::string& fault,
                     int n) {
    return {strace,
            "-f",
            "-qq",
            "-o",
            "/dev/null",
            "-e",
            "trace=" + call,
            "-e",
            "inject=" + call + ":" + fault + ":when=" + std::to_string(n)};
}

// The seed of the random kills: RUXA_KILL_SEED to repeat a run, else a new one, printed.
unsigned killSeed() {
    static const unsigned seed = [] {
        const char* given = getenv("RUXA_KILL_SEED");
        return given != nullptr && *given != '\0'
                   ? static_cast<unsigned>(strtoul(given, nullptr, 0))
                   : std::random_device()();
    }();
    return seed;
}

const Command kBoot = {"ruxactl", "-b"};
const std::vector<Command> kAllRunning = {kBoot,
                                          {"ruxa-sim", "viewer", "start", "OD"},
                                          {"ruxa-sim", "viewer", "start", "TA"},
                                          {"ruxa-sim", "viewer", "start", "FD"}};
constexpr char kSample[] = "/usr/local/tolvek/app/conf/data/ruxa/vvmf_sample.dat";
constexpr char kWebBody[] =
    "{\"od.diffImgNum\": 7, \"ta.dfThresh\": 300, \"fd.threshRatio\": 31, \"common.maskVal\": 9}";

// A change as a browser's page sends it: a signed-in user's same-origin JSON request.
std::vector<std::string> webPost(const std::string& body) {
    return {"GATEWAY_INTERFACE=CGI/1.1",
            "REQUEST_METHOD=POST",
            "PATH_INFO=/settings",
            "HTTP_HOST=127.0.0.1:8080",
            "HTTP_ORIGIN=http://127.0.0.1:8080",
            "REMOTE_USER=admin",
            "CONTENT_TYPE=application/json",
            "CONTENT_LENGTH=" + std::to_string(body.size()),
            "HTTP_IF_MATCH=*"};
}

std::string webBody(const std::string&) {
    return kWebBody;
}

// A mask file of the same kind as the sample, with other data: an upload that replaces it.
std::string otherSample(const std::string& root) {
    std::string data = ruxatest::readFile(root + kSample);
    if (data.size() > 130) {
        data[130] = static_cast<char>(data[130] ^ 0x5a);
    }
    return data;
}

struct KillCase {
    const char* name;
    std::vector<Command> setup;  // after "ruxa-sim init"
    Command command;
    std::vector<std::string> env;                   // CGI variables of a request
    std::string (*input)(const std::string& root);  // standard input, made from the ready camera
    std::vector<std::string> keys;                  // what the change sets (or a file it replaces)
    std::set<std::string> undoneKeys;               // what its undo names; empty: not judged
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<std::string> kSetKeys = {"od.diffImgNum", "ta.dfThresh", "fd.threshRatio"};
const std::vector<std::string> kWebKeys = {"od.diffImgNum", "ta.dfThresh", "fd.threshRatio",
                                           "common.maskVal"};
const std::vector<std::string> kImportKeys = {"od.interval", "od.diffImgNum", "ta.gcRegionSens",
                                              "ta.dfThresh", "fd.threshRatio"};

std::set<std::string> setOf(const std::vector<std::string>& keys) {
    return std::set<std::string>(keys.begin(), keys.end());
}

std::vector<KillCase> killCases() {
    return {
        {"ruxacfg_set",
         kAllRunning,
         {"ruxacfg", "set", "od.diffImgNum=7", "ta.dfThresh=300", "fd.threshRatio=31"},
         {},
         nullptr,
         kSetKeys,
         setOf(kSetKeys)},
        {"ruxactl_setter",
         kAllRunning,
         {"ruxactl", "-i", "6"},
         {},
         nullptr,
         {"od.interval"},
         {"od.interval"}},
        // DIS switches change live and in the file, while DIS is open.
        {"ruxactl_dis_switch",
         {kBoot, {"ruxactl", "-o"}},
         {"ruxactl", "-l", "0"},
         {},
         nullptr,
         {"dis.suppressLocalMotion"},
         {"dis.suppressLocalMotion"}},
        {"web_post",
         kAllRunning,
         {"ruxa-web"},
         webPost(kWebBody),
         webBody,
         kWebKeys,
         setOf(kWebKeys)},
        {"ruxacfg_import",
         kAllRunning,
         {"ruxacfg", "import", RUXA_RELIABILITY_DATA_DIR "/ruxacfg-import.cfg"},
         {},
         nullptr,
         kImportKeys,
         setOf(kImportKeys)},
        // One file replaced whole: what an undo of it would name is the service's to say.
        {"ruxacfg_upload",
         kAllRunning,
         {"ruxacfg", "upload", "vvmf_sample.dat", "-"},
         {},
         otherSample,
         {kSample},
         {}},
    };
}

// The front end that runs next, in turn: a reader of keys, a report, a JSON document, a page's
// request to the endpoint.
struct Next {
    const char* tool;
    Command argv;
    std::vector<std::string> env;  // CGI variables
    bool json;
    std::string name() const { return env.empty() ? joined(argv) : "ruxa-web GET /settings"; }
};

Next nextRun(int turn, const KillCase& c) {
    if (turn % 4 == 0) {
        Command get = {"ruxacfg", "get"};
        for (const std::string& key : c.keys) {
            if (key[0] != '/') {
                get.push_back(key);
            }
        }
        if (get.size() == 2) {
            get.push_back("od.vmfFile");
        }
        return {"ruxacfg", get, {}, false};
    }
    if (turn % 4 == 1) {
        return {"ruxactl", {"ruxactl", "-O"}, {}, false};
    }
    if (turn % 4 == 2) {
        return {"ruxacfg", {"ruxacfg", "show", "--json"}, {}, true};
    }
    return {"ruxa-web",
            {"ruxa-web"},
            {"GATEWAY_INTERFACE=CGI/1.1", "REQUEST_METHOD=GET", "PATH_INFO=/settings",
             "HTTP_HOST=127.0.0.1:8080", "REMOTE_USER=admin"},
            true};
}

ruxatest::RunResult runNext(const Next& next, const std::string& root) {
    std::vector<std::string> env = next.env;
    env.push_back(ruxarel::rootEnv(root));
    return ruxatest::run(next.argv, env);
}

// A CGI answer's head (status and headers) and body; the whole output for any other run.
std::pair<std::string, std::string> headAndBody(const Next& next, const std::string& out) {
    const size_t end = out.find("\r\n\r\n");
    if (next.env.empty() || end == std::string::npos) {
        return {std::string(), out};
    }
    return {out.substr(0, end), out.substr(end + 4)};
}

struct KillFigures {
    int injected = 0;    // runs killed at a replacement or a flush
    int random = 0;      // runs killed at a random moment
    int midChange = 0;   // of all, left neither old nor new by the kill
    int undone = 0;      // settled by the next run's undo
    int violations = 0;  // runs with any fault
};

class KillTest : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        mStrace = ruxarel::findProgram("strace");
        if (mStrace.empty()) {
            GTEST_SKIP() << "strace is not installed";
        }
        const KillCase& c = GetParam();
        ASSERT_EQ(ruxarel::runOn(mGolden.path(), {"ruxa-sim", "init"}).status, 0);
        for (const Command& step : c.setup) {
            const ruxatest::RunResult r = ruxarel::runOn(mGolden.path(), step);
            ASSERT_EQ(r.status, 0) << joined(step) << ": " << r.err;
        }
        if (c.input != nullptr) {
            mInput = mInputDir.path() + "/input";
            ruxatest::writeFile(mInput, c.input(mGolden.path()));
        }
        mOld = ruxarel::readChangeState(mGolden.path(), c.keys);

        ruxarel::ScratchDir clean;
        ruxarel::copyTree(mGolden.path(), clean.path());
        const auto started = std::chrono::steady_clock::now();
        const Ended done = runCase(clean.path(), {});
        mCleanMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
        ASSERT_EQ(done.exit, 0) << joined(c.command) << ": " << done.err;
        mNew = ruxarel::readChangeState(clean.path(), c.keys);
        for (const auto& item : mOld) {
            ASSERT_NE(item.second, mNew[item.first]) << item.first << " does not change";
        }
        ASSERT_EQ(ruxarel::engineFileDisagreement(mOld), "");
        ASSERT_EQ(ruxarel::engineFileDisagreement(mNew), "");

        ruxarel::ScratchDir traced;
        ruxarel::copyTree(mGolden.path(), traced.path());
        const std::string log = mInputDir.path() + "/trace";
        const Ended t = runCase(traced.path(), {mStrace, "-f", "-qq", "-o", log, "-e",
                                                "trace=rename,renameat,renameat2,fsync,fdatasync"});
        ASSERT_EQ(t.exit, 0) << t.err;
        mSteps = stepCounts(tracedCalls(ruxatest::readFile(log)));
    }

    std::vector<std::string> env(const std::string& root) const {
        std::vector<std::string> vars = GetParam().env;
        vars.push_back(ruxarel::rootEnv(root));
        return vars;
    }

    Ended runCase(const std::string& root, Command prefix) const {
        const Command cmd = resolved(GetParam().command);
        prefix.insert(prefix.end(), cmd.begin(), cmd.end());
        return Started(prefix, env(root), mInput).wait();
    }

    // The camera after a run that `ended` as it did, and after the next front end: all of the
    // change or none, the engine as the files, and a line of undoing exactly when the next run
    // undid something. "" when all is well.
    std::string judge(const std::string& root, const Ended& ended, bool injected, int turn,
                      KillFigures* fig) {
        const KillCase& c = GetParam();
        std::string problems;
        if (injected && ended.signal != SIGKILL) {
            problems += " not killed (" + describe(ended) + ");";
        }
        const ChangeState killed = ruxarel::readChangeState(root, c.keys);
        const Whole left = ruxarel::wholeness(killed, mOld, mNew);
        fig->midChange += left == Whole::Mixed;

        const Next next = nextRun(turn, c);
        const ruxatest::RunResult r = runNext(next, root);
        const std::string name = next.name();
        if (r.status != 0) {
            problems += " then " + name + " fails (" + std::to_string(r.status) + "): " + r.err;
        }
        const ChangeState settled = ruxarel::readChangeState(root, c.keys);
        const Whole now = ruxarel::wholeness(settled, mOld, mNew);
        if (now == Whole::Mixed) {
            problems += " half the change after " + name + ":" +
                        ruxarel::describeChange(settled, mOld, mNew);
        }
        const std::string disagree = ruxarel::engineFileDisagreement(settled);
        if (!disagree.empty()) {
            problems += " the engine is not as its file after " + name + ":" + disagree;
        }
        if (now == Whole::New && left != Whole::New) {
            problems += " " + name + " finished an interrupted change instead of undoing it;";
        }
        // Something was undone when the kill left anything but the old settings and the next
        // run brought the old ones back.
        const bool undone = now == Whole::Old && left != Whole::Old;
        fig->undone += undone;
        const ruxarel::RecoveryReport said = ruxarel::recoveryReport(r.err, next.tool);
        if (said.lines != (undone ? 1 : 0)) {
            problems += " " + name + " printed " + std::to_string(said.lines) +
                        " lines of undoing, the kill left" +
                        ruxarel::describeChange(killed, mOld, mNew);
        }
        if (undone && said.lines == 1 && !c.undoneKeys.empty() && said.keys != c.undoneKeys) {
            problems += " the line of undoing names other keys;";
        }
        if (!said.otherLines.empty()) {
            problems += " other lines on standard error: " + said.otherLines.front() + ";";
        }
        if (ruxatest::exists(root + ruxarel::kChangeJournal)) {
            problems += " the change journal is still there after " + name + ";";
        }
        problems += sameAsNextRun(root, next, r.out, undone);
        return problems;
    }

    // What the first run after the interruption prints is what any later run prints, but for the
    // list of keys undone, which a JSON document carries when, and only when, it undid them.
    std::string sameAsNextRun(const std::string& root, const Next& next, const std::string& out,
                              bool undone) {
        const ruxatest::RunResult again = runNext(next, root);
        if (!next.json) {
            return out == again.out ? "" : " its output differs from a later run's;";
        }
        const auto [head, body] = headAndBody(next, out);
        const auto [laterHead, laterBody] = headAndBody(next, again.out);
        ruxatest::JsonFlat first;
        ruxatest::JsonFlat later;
        if (!first.parse(body) || !later.parse(laterBody)) {
            return " a JSON document that does not parse;";
        }
        std::set<std::string> listed;
        for (auto it = first.values.begin(); it != first.values.end();) {
            if (it->first.compare(0, 10, "recovered[") == 0) {
                listed.insert(it->second);
                it = first.values.erase(it);
            } else {
                ++it;
            }
        }
        std::string problems;
        if (head != laterHead) {
            problems += " its status or headers differ from a later run's;";
        }
        if (undone != (body.find("\"recovered\"") != std::string::npos)) {
            problems += undone ? " no \"recovered\" in the JSON;" : " \"recovered\" in the JSON;";
        }
        if (undone && !GetParam().undoneKeys.empty() && listed != GetParam().undoneKeys) {
            problems += " \"recovered\" names other keys;";
        }
        if (first.values != later.values) {
            problems += " the JSON differs from a later run's;";
        }
        return problems;
    }

    void report(const std::string& what, const std::string& problems, KillFigures* fig) {
        if (problems.empty()) {
            return;
        }
        if (++fig->violations <= 10) {
            ADD_FAILURE() << joined(GetParam().command) << ", " << what << ":" << problems;
        }
    }

    ruxarel::ScratchDir mGolden;
    ruxarel::ScratchDir mInputDir;  // outside the camera
    std::string mStrace;
    std::string mInput;
    ChangeState mOld;
    ChangeState mNew;
    long long mCleanMicros = 0;
    std::map<std::string, int> mSteps;
};

TEST_P(KillTest, TheNextRunFindsAllOrNothing) {
    constexpr int kRandomKills = 10;
    const KillCase& c = GetParam();
    const auto started = std::chrono::steady_clock::now();
    KillFigures fig;
    int turn = 0;
    std::string walkedSteps;
    for (const auto& step : mSteps) {
        if (step.second == 0) {
            continue;
        }
        walkedSteps += " " + step.first + " " + std::to_string(step.second);
        for (int n : walked(step.second)) {
            ruxarel::ScratchDir root;
            ruxarel::copyTree(mGolden.path(), root.path());
            const Ended e =
                runCase(root.path(), stracePrefix(mStrace, step.first, "signal=KILL", n));
            ++fig.injected;
            report("killed at " + step.first + " #" + std::to_string(n),
                   judge(root.path(), e, true, turn++, &fig), &fig);
        }
    }
    // Kills anywhere in a run, past its replacements and flushes: up to half as long again as a
    // clean run takes, so that some land after it ended.
    std::mt19937 random(killSeed() ^ std::hash<std::string>()(c.name));
    std::uniform_int_distribution<long long> delay(0, mCleanMicros * 3 / 2);
    for (int i = 0; i < kRandomKills; ++i) {
        ruxarel::ScratchDir root;
        ruxarel::copyTree(mGolden.path(), root.path());
        const long long after = delay(random);
        Started run(resolved(c.command), env(root.path()), mInput);
        usleep(static_cast<useconds_t>(after));
        kill(run.pid(), SIGKILL);
        const Ended e = run.wait();
        ++fig.random;
        report("killed after " + std::to_string(after) + " us (seed " + std::to_string(killSeed()) +
                   ")",
               judge(root.path(), e, false, turn++, &fig), &fig);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char line[512];
    snprintf(line, sizeof line,
             "interrupted %s | killed at%s: %d runs, at random moments %d (seed %u) | left "
             "mid-change %d | undone by the next run %d | violations %d | %.1f s",
             c.name, walkedSteps.c_str(), fig.injected, fig.random, killSeed(), fig.midChange,
             fig.undone, fig.violations, seconds);
    ruxarel::reportFigures(line);
    EXPECT_EQ(fig.violations, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, KillTest, ::testing::ValuesIn(killCases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.name);
                         });

// A change of three running functions with its JSON answer, and signals sent while it is under
// way: each that ends a run waits until the change is whole and its answer written.
class HeldSignals : public ::testing::Test {
  protected:
    void SetUp() override {
        mStrace = ruxarel::findProgram("strace");
        if (mStrace.empty()) {
            GTEST_SKIP() << "strace is not installed";
        }
        ASSERT_EQ(ruxarel::runOn(mGolden.path(), {"ruxa-sim", "init"}).status, 0);
        for (const Command& step : kAllRunning) {
            ASSERT_EQ(ruxarel::runOn(mGolden.path(), step).status, 0) << joined(step);
        }
        mOld = ruxarel::readChangeState(mGolden.path(), kSetKeys);
        ruxarel::ScratchDir traced;
        ruxarel::copyTree(mGolden.path(), traced.path());
        const std::string log = traced.path() + ".trace";
        Command argv = {mStrace, "-f",   "-qq",
                        "-s",    "4096", "-o",
                        log,     "-e",   "trace=rename,renameat,renameat2,fsync,fdatasync,write"};
        argv.insert(argv.end(), kCommand.begin(), kCommand.end());
        const Ended clean = Started(argv, {ruxarel::rootEnv(traced.path())}, "").wait();
        ASSERT_EQ(clean.exit, 0) << clean.err;
        mNew = ruxarel::readChangeState(traced.path(), kSetKeys);
        mCalls = tracedCalls(ruxatest::readFile(log));
        unlink(log.c_str());
        // The middle of the change: OD is changed, TA's file is about to be replaced, FD waits.
        std::map<std::string, int> seen;
        for (const Call& call : mCalls) {
            const int n = ++seen[call.name];
            if (call.name.compare(0, 6, "rename") == 0 && mMiddle.empty() &&
                call.line.find("/ta_stream_1.ini\"") != std::string::npos) {
                mMiddle = call.name;
                mMiddleNumber = n;
            }
        }
        ASSERT_FALSE(mMiddle.empty()) << "TA's setting file was not replaced by a rename";
        ruxarel::ScratchDir probe;
        ruxarel::copyTree(mGolden.path(), probe.path());
        signalled(probe.path(), mMiddle, "signal=KILL", mMiddleNumber);
        ASSERT_EQ(ruxarel::wholeness(ruxarel::readChangeState(probe.path(), kSetKeys), mOld, mNew),
                  Whole::Mixed)
            << "a kill at TA's file replacement is not in the middle of the change";
    }

    Ended signalled(const std::string& root, const std::string& call, const std::string& fault,
                    int n) {
        Command argv = stracePrefix(mStrace, call, fault, n);
        argv.insert(argv.end(), kCommand.begin(), kCommand.end());
        return Started(argv, {ruxarel::rootEnv(root)}, "").wait();
    }

    // A run that `sig` reached mid-change: ended by it, its whole answer written first, and the
    // whole change made and committed. "" when so.
    std::string judge(const std::string& root, const Ended& e, int sig) {
        std::string problems;
        if (e.signal != sig) {
            problems += " " + describe(e) + ";";
        }
        ruxatest::JsonFlat answer;
        if (!answer.parse(e.out) || answer.values["ok"] != "true") {
            problems += " no whole answer on standard output: \"" + e.out + "\";";
        }
        const ChangeState now = ruxarel::readChangeState(root, kSetKeys);
        if (ruxarel::wholeness(now, mOld, mNew) != Whole::New) {
            problems += " the change is not whole:" + ruxarel::describeChange(now, mOld, mNew);
        }
        if (ruxatest::exists(root + ruxarel::kChangeJournal)) {
            problems += " the change journal is left;";
        }
        return problems;
    }

    const Command kCommand = resolved(
        {"ruxacfg", "set", "--json", "od.diffImgNum=7", "ta.dfThresh=300", "fd.threshRatio=31"});
    ruxarel::ScratchDir mGolden;
    std::string mStrace;
    ChangeState mOld;
    ChangeState mNew;
    std::vector<Call> mCalls;
    std::string mMiddle;  // the call that replaces TA's setting file, and its number
    int mMiddleNumber = 0;
};

TEST_F(HeldSignals, EachWaitsForTheWholeChangeAndItsAnswer) {
    int broken = 0;
    for (const HeldSignal& s : kHeldSignals) {
        ruxarel::ScratchDir root;
        ruxarel::copyTree(mGolden.path(), root.path());
        const Ended e =
            signalled(root.path(), mMiddle, std::string("signal=") + s.name, mMiddleNumber);
        const std::string problems = judge(root.path(), e, s.number);
        broken += !problems.empty();
        EXPECT_EQ(problems, "") << s.name << " at TA's file replacement";
    }
    ruxarel::reportFigures(
        "held signals | 12 signals, each at TA's file replacement of a "
        "three-function ruxacfg set --json | " +
        std::to_string(broken) + " cut the change or its answer");
}

// SIGTERM (a web server's timeout) at every replacement and flush of the change and at the
// writing of its answer.
TEST_F(HeldSignals, SigtermAnywhereLeavesTheWholeAnswer) {
    std::vector<std::pair<std::string, int>> points;
    for (const auto& step : stepCounts(mCalls)) {
        for (int n : walked(step.second)) {
            points.emplace_back(step.first, n);
        }
    }
    int writes = 0;
    for (const Call& call : mCalls) {
        writes += call.name == "write";
        if (call.name == "write" && call.line.find("write(1, ") != std::string::npos) {
            points.emplace_back("write", writes);
        }
    }
    int broken = 0;
    for (const auto& point : points) {
        ruxarel::ScratchDir root;
        ruxarel::copyTree(mGolden.path(), root.path());
        const Ended e = signalled(root.path(), point.first, "signal=SIGTERM", point.second);
        const std::string problems = judge(root.path(), e, SIGTERM);
        if (!problems.empty() && ++broken <= 10) {
            ADD_FAILURE() << "SIGTERM at " << point.first << " #" << point.second << ":"
                          << problems;
        }
    }
    ruxarel::reportFigures("SIGTERM mid-change | " + std::to_string(points.size()) +
                           " points of ruxacfg set --json (every replacement, flush and write "
                           "of the answer) | " +
                           std::to_string(broken) + " without the whole answer or change");
    EXPECT_EQ(broken, 0);
}

}  // namespace
