// Several runs of ruxactl at once, each changing another setting of the same function, again
// and again, with another process writing a key of its own into the same setting file, and
// readers alongside. At the end every writer's last value is in the setting file (and in the
// engine when the function runs), and no reader ever saw a partial file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ReliabilityKit.h"
#include "SimCamera.h"

namespace {

struct Writer {
    const char* option;
    const char* fileKey;
    const char* engineField;  // as "ruxa-sim show" names it
    int low, high, initial;
    bool boolText;  // the file stores true/false rather than a number
};

struct ConcurrencyCase {
    const char* name;
    std::vector<std::string> start;  // ruxa-sim viewer functions to start, or "DIS"
    bool running;
    int storeId;
    const char* settingName;  // "ta", "fd", "dis"
    const char* report;       // the ruxactl report option of the function
    std::vector<Writer> writers;
};

void PrintTo(const ConcurrencyCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<Writer> kTaWriters = {
    {"-B", "gcRegionSens", "ta.gcRegionSens", 0, 100, 50, false},
    {"-E", "gcAreaRate", "ta.gcAreaRate", 0, 100, 30, false},
    {"-G", "gcWaitTime", "ta.gcWaitTime", 0, 300, 10, false},
    {"-k", "dfPixelRate", "ta.dfPixelRate", 0, 100, 5, false},
};
const std::vector<Writer> kFdWriters = {
    {"-V", "vFlipOn", "fd.verticalFlip", 0, 1, 0, false},
    {"-R", "sizeChkMtd", "fd.enableSizeRestrict", 0, 1, 0, false},
    {"-g", "angle", "fd.angle", 0, 2, 0, false},
    {"-T", "threshRatio", "fd.threshRatio", 0, 64, 29, false},
};
const std::vector<Writer> kDisWriters = {
    {"-l", "localmot_det", "dis.suppressLocalMotion", 0, 1, 1, true},
    {"-I", "illumch_det", "dis.suppressIlluminanceChange", 0, 1, 1, true},
    {"-P", "edge_det", "dis.suppressPlainBackground", 0, 1, 1, true},
    {"-S", "motpow_det", "dis.suppressSlowMotion", 0, 1, 1, true},
};

std::vector<ConcurrencyCase> cases() {
    return {
        {"ta_running", {"TA"}, true, 7, "ta", "-a", kTaWriters},
        {"ta_stopped", {}, false, 7, "ta", "-a", kTaWriters},
        {"fd_running", {"FD"}, true, 8, "fd", "-f", kFdWriters},
        {"fd_stopped", {}, false, 8, "fd", "-f", kFdWriters},
        {"dis_open", {"DIS"}, true, 9, "dis", "-D", kDisWriters},
    };
}

constexpr int kRounds = 12;

// The values a writer sets, one a round; the last differs from the value it starts from, so a
// lost last change shows.
std::vector<int> valuesOf(const Writer& w) {
    std::vector<int> values(kRounds);
    const int span = w.high - w.low + 1;
    for (int i = 0; i < kRounds; ++i) {
        int stepsFromEnd = kRounds - 1 - i;
        values[i] = w.low + ((w.initial - w.low) + 1 + span * kRounds - stepsFromEnd) % span;
    }
    if (values.back() == w.initial) {
        values.back() = w.low + (w.initial - w.low + 1) % span;
    }
    return values;
}

std::string fileText(const Writer& w, int value) {
    if (w.boolText) {
        return value != 0 ? "true" : "false";
    }
    return std::to_string(value);
}

// The key/value lines of a setting file; false when it is not a whole file of such lines.
bool parseSettings(const std::string& text, std::vector<std::string>* keys) {
    keys->clear();
    if (text.empty() || text.back() != '\n') {
        return false;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol - pos);
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            return false;
        }
        keys->push_back(line.substr(0, eq));
        pos = eol + 1;
    }
    return true;
}

class ConcurrencyTest : public ::testing::TestWithParam<ConcurrencyCase> {};

TEST_P(ConcurrencyTest, EveryChangeKeptAndReadersSeeWholeFiles) {
    const ConcurrencyCase& c = GetParam();
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    for (const std::string& f : c.start) {
        if (f == "DIS") {
            ASSERT_EQ(camera.ruxactl({"-o"}).status, 0);
        } else {
            camera.sim({"viewer", "start", f});
        }
    }
    const std::string settingPath = camera.settingPath(c.settingName);
    std::vector<std::string> allKeys;
    ASSERT_TRUE(parseSettings(camera.settingFile(c.settingName), &allKeys));
    const ruxatest::RunResult reference = camera.ruxactl({c.report});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const size_t reportLines = std::count(reference.out.begin(), reference.out.end(), '\n');

    std::atomic<bool> writing{true};
    std::atomic<int> badReports{0}, reports{0}, badReads{0}, reads{0};
    std::string firstBadReport, firstBadRead;
    std::vector<std::thread> readers;
    readers.emplace_back([&] {
        while (writing) {
            ruxatest::RunResult r = camera.ruxactl({c.report});
            ++reports;
            size_t lines = std::count(r.out.begin(), r.out.end(), '\n');
            if (r.status != 0 || lines != reportLines) {
                if (badReports++ == 0) {
                    firstBadReport = r.out + r.err;
                }
            }
        }
    });
    readers.emplace_back([&] {
        while (writing) {
            std::vector<std::string> keys;
            std::string text = ruxatest::readFile(settingPath);
            ++reads;
            bool whole = parseSettings(text, &keys);
            for (const std::string& k : allKeys) {
                whole = whole && std::find(keys.begin(), keys.end(), k) != keys.end();
            }
            if (!whole && badReads++ == 0) {
                firstBadRead = text;
            }
        }
    });

    std::vector<std::thread> writers;
    std::vector<std::string> failures(c.writers.size() + 1);
    for (size_t i = 0; i < c.writers.size(); ++i) {
        writers.emplace_back([&, i] {
            for (int v : valuesOf(c.writers[i])) {
                ruxatest::RunResult r = camera.ruxactl({c.writers[i].option, std::to_string(v)});
                if (r.status != 0 && failures[i].empty()) {
                    failures[i] =
                        std::string(c.writers[i].option) + " " + std::to_string(v) + ": " + r.err;
                }
            }
        });
    }
    // Another program's key in the same file, written through the store alone.
    writers.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            ruxatest::RunResult r =
                ruxatest::run({"ruxa-sim", "--root", camera.root().path(), "pref", "set",
                               std::to_string(c.storeId), "note", std::to_string(i)});
            if (r.status != 0 && failures.back().empty()) {
                failures.back() = "pref set: " + r.err;
            }
        }
    });
    for (std::thread& t : writers) {
        t.join();
    }
    writing = false;
    for (std::thread& t : readers) {
        t.join();
    }

    for (const std::string& f : failures) {
        EXPECT_TRUE(f.empty()) << f;
    }
    EXPECT_EQ(badReports, 0) << "of " << reports << " reports; the first:\n" << firstBadReport;
    EXPECT_EQ(badReads, 0) << "of " << reads << " reads; the first:\n" << firstBadRead;
    for (const Writer& w : c.writers) {
        int last = valuesOf(w).back();
        EXPECT_EQ(camera.pref(c.storeId, w.fileKey), fileText(w, last))
            << w.option << " in the file";
        if (c.running) {
            EXPECT_EQ(camera.show(w.engineField), std::to_string(last))
                << w.option << " in the engine";
        }
    }
    EXPECT_EQ(camera.pref(c.storeId, "note"), std::to_string(kRounds - 1));
    ruxarel::reportFigures("concurrency " + std::string(c.name) + " | " +
                           std::to_string(c.writers.size()) + " writers x " +
                           std::to_string(kRounds) + " rounds and a foreign key | " +
                           std::to_string(reports.load()) + " reports and " +
                           std::to_string(reads.load()) + " file reads alongside");
}

// ruxacfg changes of OD and TA that fail at TA and are undone, again and again, while another
// program writes keys of its own into OD's setting file: the undo gives back the keys the change
// wrote and nothing else, so every foreign key stays, and the file keeps its mode.
TEST(UndoAlongsideAnotherWriter, ForeignKeysAndTheFileModeStay) {
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    camera.sim({"viewer", "start", "OD"});
    camera.sim({"viewer", "start", "TA"});
    const std::string odPath = camera.settingPath("od");
    ASSERT_EQ(chmod(odPath.c_str(), 0644), 0);
    const std::string interval = camera.pref(6, "interval");
    camera.sim({"fail", "Ruxa_SetState:TA", "0xF80000F3"});

    constexpr int kForeignKeys = 120;
    constexpr int kMaxChanges = 400;
    std::atomic<bool> writing{true};
    std::string foreignFailure;
    std::thread foreign([&] {
        for (int i = 0; i < kForeignKeys; ++i) {
            ruxatest::RunResult r =
                ruxatest::run({"ruxa-sim", "--root", camera.root().path(), "pref", "set", "6",
                               "note" + std::to_string(i), std::to_string(i)});
            if (r.status != 0 && foreignFailure.empty()) {
                foreignFailure = r.err;
            }
        }
        writing = false;
    });
    int changes = 0;
    std::string unexpected;
    while (writing && changes < kMaxChanges) {
        ruxatest::RunResult r = ruxatest::run(
            {"ruxacfg", "set", "od.interval=" + std::to_string(5 + changes % 2), "ta.dfThresh=77"});
        ++changes;
        if (r.status != 1 && unexpected.empty()) {
            unexpected = r.out + r.err;
        }
    }
    foreign.join();
    EXPECT_EQ(foreignFailure, "");
    EXPECT_EQ(unexpected, "");
    int lost = 0;
    for (int i = 0; i < kForeignKeys; ++i) {
        lost += camera.pref(6, "note" + std::to_string(i)) != std::to_string(i);
    }
    EXPECT_EQ(lost, 0) << "foreign keys lost of " << kForeignKeys << ", " << changes
                       << " changes undone alongside";
    EXPECT_EQ(camera.pref(6, "interval"), interval);
    struct stat st {};
    ASSERT_EQ(stat(odPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ruxarel::reportFigures("concurrency ruxacfg undo | " + std::to_string(kForeignKeys) +
                           " foreign keys, " + std::to_string(changes) +
                           " failed changes undone alongside | " + std::to_string(lost) + " lost");
}

// A change of three functions ended by SIGTERM, SIGHUP or SIGINT at any moment (a web server's
// timeout, a closed terminal): every function has the new values or every one the old, live and
// in its file.
TEST(SignalsDuringAChange, AllOrNothingHolds) {
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    for (const char* f : {"OD", "TA", "FD"}) {
        camera.sim({"viewer", "start", f});
    }
    const std::string tool = ruxarel::tool("ruxacfg");
    constexpr int kRuns = 40;
    int mixed = 0, ended = 0;
    std::string firstMixed;
    for (int i = 0; i < kRuns; ++i) {
        // Values that differ from the ones before the run.
        const std::string od = std::to_string(5 + i % 2);
        const std::string ta = std::to_string(60 + i % 2);
        const std::string fd = std::to_string(40 + i % 2);
        const std::string odSet = "od.interval=" + od;
        const std::string taSet = "ta.gcRegionSens=" + ta;
        const std::string fdSet = "fd.threshRatio=" + fd;
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(tool.c_str(), "ruxacfg", "set", odSet.c_str(), taSet.c_str(), fdSet.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>((i * 7919) % 60000));  // spread over the run
        const int signals[] = {SIGTERM, SIGHUP, SIGINT};
        kill(pid, signals[i % 3]);
        int status = 0;
        waitpid(pid, &status, 0);
        ended += WIFSIGNALED(status);
        const std::string state =
            camera.pref(6, "interval") + "/" + camera.show("od.interval") + " " +
            camera.pref(7, "gcRegionSens") + "/" + camera.show("ta.gcRegionSens") + " " +
            camera.pref(8, "threshRatio") + "/" + camera.show("fd.threshRatio");
        const std::string changed = od + "/" + od + " " + ta + "/" + ta + " " + fd + "/" + fd;
        // Before this run every function held the previous run's values (or the first ones).
        const bool newValues = state == changed;
        const bool oldValues = camera.pref(6, "interval") == camera.show("od.interval") &&
                               camera.pref(7, "gcRegionSens") == camera.show("ta.gcRegionSens") &&
                               camera.pref(8, "threshRatio") == camera.show("fd.threshRatio") &&
                               camera.pref(6, "interval") != od &&
                               camera.pref(7, "gcRegionSens") != ta &&
                               camera.pref(8, "threshRatio") != fd;
        if (!newValues && !oldValues && mixed++ == 0) {
            firstMixed = "run " + std::to_string(i) + ": " + state + ", new would be " + changed;
        }
        if (!newValues) {
            // The next run's values must differ from what holds now: set them back in step.
            ASSERT_EQ(ruxatest::run({"ruxacfg", "set", odSet, taSet, fdSet}).status, 0);
        }
    }
    EXPECT_EQ(mixed, 0) << firstMixed;
    ruxarel::reportFigures("signals | " + std::to_string(kRuns) + " three-function changes, " +
                           std::to_string(ended) + " ended by a signal | " + std::to_string(mixed) +
                           " left half done");
}

// A change made while the function starts (the streaming application starting OD as ruxactl -i
// or ruxacfg set runs): the running function ends with what the file says.
TEST(ChangeWhileTheFunctionStarts, TheEngineEndsWithTheFileValue) {
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    constexpr int kRuns = 120;
    int behind = 0;
    std::string first;
    for (int i = 0; i < kRuns; ++i) {
        camera.sim({"viewer", "stop", "OD"});
        const std::string value = std::to_string(5 + i % 3);
        std::thread start([&] {
            usleep(static_cast<useconds_t>((i * 3571) % 20000));
            camera.sim({"viewer", "start", "OD"});
        });
        const ruxatest::RunResult r =
            i % 2 == 0 ? camera.ruxactl({"-i", value})
                       : ruxatest::run({"ruxacfg", "set", "od.interval=" + value});
        start.join();
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string file = camera.pref(6, "interval");
        const std::string live = camera.show("od.interval");
        if ((file != value || live != value) && behind++ == 0) {
            first = "run " + std::to_string(i) + ": file " + file + ", engine " + live + ", set " +
                    value;
        }
    }
    EXPECT_EQ(behind, 0) << first;
    ruxarel::reportFigures("function start | " + std::to_string(kRuns) +
                           " changes racing the start of OD | " + std::to_string(behind) +
                           " left the engine behind its file");
}

INSTANTIATE_TEST_SUITE_P(SettingFiles, ConcurrencyTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ConcurrencyCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// The number after "KEY=" on its line of `ruxacfg show`, or -1.
int shownValue(const std::string& lines, const std::string& key) {
    const size_t at = lines.find("\n" + key + "=");
    return at == std::string::npos ? -1 : atoi(lines.c_str() + at + key.size() + 2);
}

// One change of TA and FD, again and again with another value for both, while readers show and
// get both: a reader holds the lock shared over all its reads, so it never sees one function
// before a change and the other after it; and the readers never make the writer give up.
TEST(ReadersAlongsideAChange, EveryReadIsOneMoment) {
    constexpr int kReads = 40;
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    camera.sim({"viewer", "start", "TA"});
    ASSERT_EQ(ruxatest::run({"ruxacfg", "set", "ta.gcAreaRate=10", "fd.threshRatio=10"}).status, 0);
    std::atomic<bool> done{false};
    std::string writerFailure;
    int changes = 0;
    std::thread writer([&] {
        // Bounded: ends when the readers are done, or after 100,000 changes.
        for (int n = 0; n < 100000 && !done; ++n) {
            const std::string v = std::to_string(10 + 10 * (n % 4));
            const ruxatest::RunResult r =
                ruxatest::run({"ruxacfg", "set", "ta.gcAreaRate=" + v, "fd.threshRatio=" + v});
            if (r.status != 0) {
                writerFailure = r.err;
                return;
            }
            ++changes;
        }
    });
    std::vector<std::string> torn[2];
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&, i] {
            for (int n = 0; n < kReads; ++n) {
                int ta = -1;
                int fd = -1;
                if (i == 0) {
                    const ruxatest::RunResult r = ruxatest::run({"ruxacfg", "show", "ta", "fd"});
                    ta = shownValue("\n" + r.out, "ta.gcAreaRate");
                    fd = shownValue("\n" + r.out, "fd.threshRatio");
                } else {
                    const ruxatest::RunResult r =
                        ruxatest::run({"ruxacfg", "get", "ta.gcAreaRate", "fd.threshRatio"});
                    ta = atoi(r.out.c_str());
                    fd = atoi(r.out.c_str() + r.out.find('\n') + 1);
                }
                if (ta != fd || ta < 10) {
                    torn[i].push_back("TA " + std::to_string(ta) + ", FD " + std::to_string(fd));
                }
            }
        });
    }
    for (std::thread& t : readers) {
        t.join();
    }
    done = true;
    writer.join();
    EXPECT_EQ(writerFailure, "");
    EXPECT_GT(changes, 0);
    for (const std::vector<std::string>& reads : torn) {
        EXPECT_TRUE(reads.empty()) << reads.size() << " torn reads, the first: " << reads[0];
    }
    ruxarel::reportFigures("readers alongside a change | " + std::to_string(2 * kReads) +
                           " reads (show, get) during " + std::to_string(changes) +
                           " changes of TA and FD | " +
                           std::to_string(torn[0].size() + torn[1].size()) + " torn");
}

// The number at the end of the report line that begins with `label`, or -1.
int reportedValue(const std::string& report, const std::string& label) {
    for (const std::string& line : ruxarel::lines(report)) {
        if (line.compare(0, label.size(), label) == 0) {
            const size_t digits = line.find_last_not_of("0123456789");
            return digits + 1 < line.size() ? atoi(line.c_str() + digits + 1) : -1;
        }
    }
    return -1;
}

// ruxactl's reports of two running functions in one run (-O -a, and -a -O), again and again
// while one change sets the same new value in both: a report reads them under the shared lock,
// so it shows both before a change or both after it, never one function changed and the other
// not.
TEST(ReportsAlongsideAChange, NeverShowHalfAChange) {
    constexpr int kReports = 150;
    const std::string od = "OD different image number ...";
    const std::string ta = "TA detect sensitivity of each region...";
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    camera.sim({"viewer", "start", "OD"});
    camera.sim({"viewer", "start", "TA"});
    ASSERT_EQ(ruxatest::run({"ruxacfg", "set", "od.diffImgNum=2", "ta.gcRegionSens=2"}).status, 0);
    std::atomic<bool> done{false};
    std::string writerFailure;
    int changes = 0;
    std::thread writer([&] {
        // Bounded: ends when the reports are done, or after 100,000 changes.
        for (int n = 1; n < 100000 && !done; ++n) {
            const std::string v = std::to_string(2 + n % 12);
            const ruxatest::RunResult r =
                ruxatest::run({"ruxacfg", "set", "od.diffImgNum=" + v, "ta.gcRegionSens=" + v});
            if (r.status != 0) {
                writerFailure = r.err;
                return;
            }
            ++changes;
        }
    });
    std::vector<std::string> torn;
    for (int n = 0; n < kReports; ++n) {
        const ruxatest::RunResult r =
            camera.ruxactl(n % 2 == 0 ? std::vector<std::string>{"-O", "-a"}
                                      : std::vector<std::string>{"-a", "-O"});
        const int odValue = reportedValue(r.out, od);
        const int taValue = reportedValue(r.out, ta);
        if (r.status != 0 || odValue != taValue || odValue < 2) {
            torn.push_back((n % 2 == 0 ? "-O -a: OD " : "-a -O: OD ") + std::to_string(odValue) +
                           ", TA " + std::to_string(taValue) + " " + r.err);
        }
    }
    done = true;
    writer.join();
    EXPECT_EQ(writerFailure, "");
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(torn.empty()) << torn.size()
                              << " reports of half a change, the first: " << torn.front();
    ruxarel::reportFigures("reports alongside a change | " + std::to_string(kReports) +
                           " reports (-O -a, -a -O) during " + std::to_string(changes) +
                           " changes of OD and TA | " + std::to_string(torn.size()) +
                           " showed half a change");
}

// A report whose reader takes nothing (a full pipe, a stopped pager): the report reads under the
// shared lock and then waits to write its answer with the lock released, so a change goes ahead
// at once, and the reader still gets the whole report once it reads.
TEST(ReportsAlongsideAChange, AReaderThatTakesNoAnswerKeepsNoChangeWaiting) {
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    camera.sim({"viewer", "start", "OD"});
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // Filled up: the report's first write blocks until the test reads.
    ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    size_t filled = 0;
    while (write(fds[1], filler.data(), filler.size()) > 0) {
        filled += filler.size();
    }
    ASSERT_EQ(fcntl(fds[1], F_SETFL, 0), 0);
    const pid_t report = fork();
    ASSERT_GE(report, 0);
    if (report == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const std::string path = std::string(RUXA_BIN_DIR) + "/ruxactl";
        execl(path.c_str(), "ruxactl", "-O", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The report has read everything and is blocked on its write once its state is sleeping
    // on the pipe; bounded, whatever happens.
    std::string state;
    for (int i = 0; i < 200 && state != "S"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string stat = ruxatest::readFile("/proc/" + std::to_string(report) + "/stat");
        const size_t close = stat.rfind(')');
        state = close == std::string::npos ? "" : stat.substr(close + 2, 1);
    }
    const auto start = std::chrono::steady_clock::now();
    const ruxatest::RunResult change = ruxatest::run({"ruxacfg", "set", "od.diffImgNum=5"});
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_LT(waited, 2.0) << "the change waited for the report's reader";
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(report, &status, 0), report);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GE(answer.size(), filled);
    EXPECT_EQ(reportedValue(answer.substr(filled), "OD different image number ..."), 15)
        << "the report is of the moment before the change";
}

// Sixteen writers of both front ends contend for the settings lock for a minute, with TA and FD
// running and DIS open: no run gives up on the lock (a waiter is woken when the lock comes free,
// so contention alone cannot time it out), and every writer's last value is there at the end,
// in the file and in the engine.
TEST(LockContention, NoWriterGivesUpAndNoChangeIsLost) {
    constexpr int kSeconds = 60;
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    camera.sim({"viewer", "start", "TA"});
    camera.sim({"viewer", "start", "FD"});
    ASSERT_EQ(camera.ruxactl({"-o"}).status, 0);

    struct Contender {
        std::string option;  // a ruxactl option, or empty for ruxacfg set of `key`
        std::string key;     // as ruxacfg names it
        int low, high;
    };
    std::vector<Contender> contenders;
    for (const std::vector<Writer>* set : {&kTaWriters, &kFdWriters, &kDisWriters}) {
        for (const Writer& w : *set) {
            contenders.push_back({w.option, w.engineField, w.low, w.high});
        }
    }
    for (const char* key : {"ta.gcAlarmShape", "ta.dfThresh", "ta.dfRepeatTh", "ta.dfAreaRate"}) {
        contenders.push_back({"", key, 0, 100});
    }
    ASSERT_EQ(contenders.size(), 16u);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
    std::vector<int> last(contenders.size(), -1);
    std::vector<int> runs(contenders.size(), 0);
    std::vector<std::string> failures(contenders.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < contenders.size(); ++i) {
        threads.emplace_back([&, i] {
            const Contender& c = contenders[i];
            // Bounded: a run takes milliseconds, and at most a few thousand fit in the minute.
            for (int n = 0; n < 100000 && std::chrono::steady_clock::now() < deadline; ++n) {
                const int value = c.low + (n + static_cast<int>(i)) % (c.high - c.low + 1);
                const std::string text = std::to_string(value);
                const ruxatest::RunResult r =
                    c.option.empty() ? ruxatest::run({"ruxacfg", "set", c.key + "=" + text})
                                     : camera.ruxactl({c.option, text});
                ++runs[i];
                if (r.status != 0) {
                    failures[i] = c.key + "=" + text + ": " + r.err;
                    return;
                }
                last[i] = value;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    int total = 0;
    for (size_t i = 0; i < contenders.size(); ++i) {
        EXPECT_TRUE(failures[i].empty()) << failures[i];
        total += runs[i];
    }
    for (size_t i = 0; i < contenders.size(); ++i) {
        const ruxatest::RunResult got = ruxatest::run({"ruxacfg", "get", contenders[i].key});
        EXPECT_EQ(got.out, std::to_string(last[i]) + "\n") << contenders[i].key;
        EXPECT_EQ(camera.show(contenders[i].key), std::to_string(last[i]))
            << contenders[i].key << " in the engine";
    }
    ruxarel::reportFigures("lock contention | 16 writers (12 ruxactl, 4 ruxacfg) for " +
                           std::to_string(kSeconds) + " s | " + std::to_string(total) +
                           " runs, none gave up");
}

// The seconds a contention run lasts: RUXA_CONTENTION_SECONDS for a shorter local run, else 60.
int contentionSeconds() {
    const char* text = getenv("RUXA_CONTENTION_SECONDS");
    const int seconds = text != nullptr ? atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

// The size the readers' TA setting file is grown to, in MiB: RUXA_CONTENTION_MIB (up to the
// stores' 8 MiB bound), else 2. At 8 MiB a round of sixteen reads and four writes costs some 4 s
// of processor, so on two cores a writer's turn comes just inside the 5 s bound when nothing
// else runs, and after it when anything does: the suite keeps a margin that a loaded machine
// does not eat; the bound itself is run by hand.
size_t contentionBytes() {
    const char* text = getenv("RUXA_CONTENTION_MIB");
    const int mib = text != nullptr ? atoi(text) : 0;
    return (size_t{static_cast<size_t>(mib > 0 && mib <= 8 ? mib : 2)} << 20) - 64 * 1024;
}

// A steady stream of readers does not starve the writers. Sixteen loops of `ruxacfg show --json`
// read a TA setting file grown large (up to the stores' 8 MiB bound), so that their shared holds of
// the settings lock overlap all the time, while four writers change TA with `ruxacfg set`: no
// writer gives up after the lock's bound (the kernel alone lets every new reader share the lock
// past a waiting writer), every writer's last value is in the file and the engine, and no read
// fails.
TEST(ReadersAndWriters, AStreamOfReadersStarvesNoWriter) {
    const int seconds = contentionSeconds();
    constexpr int kReaders = 16;
    ruxatest::SimCamera camera;
    ASSERT_EQ(camera.ruxactl({"-b"}).status, 0);
    camera.sim({"viewer", "start", "TA"});
    const std::string taPath = camera.settingPath("ta");
    {
        // Junk keys of another program: the stores keep them, and every run reads them.
        std::string text = camera.settingFile("ta");
        const size_t size = contentionBytes();
        text.reserve(size + 64);
        for (int i = 0; text.size() < size; ++i) {
            text += "junk" + std::to_string(i) + "=xxxxxxxxxxxx\n";
        }
        ruxatest::writeFile(taPath, text);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<int> reads{0};
    std::atomic<int> badReads{0};
    std::string firstBadRead;
    std::vector<std::thread> threads;
    for (int i = 0; i < kReaders; ++i) {
        threads.emplace_back([&] {
            // Bounded: a read takes a good part of a second here; far fewer fit in the run.
            for (int n = 0; n < 100000 && std::chrono::steady_clock::now() < deadline; ++n) {
                const ruxatest::RunResult r = ruxatest::run({"ruxacfg", "show", "--json"});
                ++reads;
                if (r.status != 0 && badReads++ == 0) {
                    firstBadRead = r.err;
                }
            }
        });
    }
    struct WriterRun {
        const Writer* writer = nullptr;
        int runs = 0;
        int gaveUp = 0;
        int last = -1;
        double longest = 0;
        std::string failure;
    };
    std::vector<WriterRun> writers;
    for (const Writer& w : kTaWriters) {
        writers.emplace_back();
        writers.back().writer = &w;
    }
    for (WriterRun& w : writers) {
        threads.emplace_back([&w, &deadline] {
            const int span = w.writer->high - w.writer->low + 1;
            for (int n = 0; n < 100000 && std::chrono::steady_clock::now() < deadline; ++n) {
                const int value = w.writer->low + (w.writer->initial + 1 + n) % span;
                const auto start = std::chrono::steady_clock::now();
                const ruxatest::RunResult r = ruxatest::run(
                    {"ruxacfg", "set",
                     std::string(w.writer->engineField) + "=" + std::to_string(value)});
                const double took =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                w.longest = std::max(w.longest, took);
                ++w.runs;
                if (r.status != 0) {
                    // Going on shows how often a writer gives up, not only that it did.
                    if (w.gaveUp++ == 0) {
                        w.failure = std::to_string(value) + ": " + r.err;
                    }
                    continue;
                }
                w.last = value;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }

    int writes = 0;
    int gaveUp = 0;
    double longest = 0;
    for (const WriterRun& w : writers) {
        EXPECT_EQ(w.failure, "") << w.writer->engineField << " gave up " << w.gaveUp << " of "
                                 << w.runs << " times; the first:";
        // The last value that landed: the writer's last of all when none gave up.
        const std::string last =
            w.last >= 0 ? std::to_string(w.last) : std::to_string(w.writer->initial);
        EXPECT_GT(w.runs - w.gaveUp, 0) << w.writer->engineField;
        EXPECT_EQ(camera.pref(7, w.writer->fileKey), last)
            << w.writer->engineField << " in the file";
        EXPECT_EQ(camera.show(w.writer->engineField), last)
            << w.writer->engineField << " in the engine";
        writes += w.runs - w.gaveUp;
        gaveUp += w.gaveUp;
        longest = std::max(longest, w.longest);
    }
    EXPECT_EQ(badReads, 0) << "of " << reads << " reads; the first:\n" << firstBadRead;
    char longestText[32];
    snprintf(longestText, sizeof longestText, "%.2f s", longest);
    ruxarel::reportFigures("readers and writers | " + std::to_string(kReaders) +
                           " readers (show --json) and " + std::to_string(writers.size()) +
                           " writers (set) of a " + std::to_string((contentionBytes() >> 20) + 1) +
                           " MiB TA file for " + std::to_string(seconds) + " s | " +
                           std::to_string(reads.load()) + " reads, " + std::to_string(writes) +
                           " writes, " + std::to_string(gaveUp) + " gave up, longest writer run " +
                           longestText);
}

}  // namespace
