// The undo journal: its text refuses whatever is not whole, a change cut off by a kill is undone
// by whichever front end takes the lock next (and said so, once), and a journal that cannot be
// trusted is kept aside, never carried out.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CfgProbe.h"
#include "JsonFlat.h"
#include "RuxaJournal.h"
#include "SimCamera.h"

using ruxatest::cfg;
using ruxatest::everything;
using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

const char kCodec[] = "/usr/local/tolvek/app/conf/codec/";

tolvek::RuxaJournal sampleJournal() {
    tolvek::RuxaJournal journal;
    journal.names = {"od.interval", "fd.threshRatio", "common.maskVal"};
    tolvek::RuxaJournalFunction od;
    od.func = OD;
    od.hasLive = true;
    od.live.func = OD;
    od.live.od.interval = 4;
    od.live.od.maskAddr = &od;  // never kept
    od.live.od.maskSize = 99;
    od.masks = true;
    od.keys = {{"interval", tolvek::RuxaJournalKey::Type::Int, true, 4, ""},
               {"maskDataFile", tolvek::RuxaJournalKey::Type::Text, true, 0, "/a b%\n=c"},
               {"dataMode", tolvek::RuxaJournalKey::Type::Int, true, 0, "not a number"},
               {"flags", tolvek::RuxaJournalKey::Type::Int, false, 0, ""}};
    tolvek::RuxaJournalFunction fd;
    fd.func = FD;
    fd.keys = {{"vFlipOn", tolvek::RuxaJournalKey::Type::Bool, true, 1, ""},
               {"windFile", tolvek::RuxaJournalKey::Type::Text, true, 0, ""}};
    journal.functions = {od, fd};
    journal.common.present = true;
    journal.common.engine = true;
    journal.common.keys = {
        {"persistent.ruxa.maskVal", tolvek::RuxaJournalKey::Type::Int, true, -7, ""}};
    return journal;
}

// A body under the checksum its reader expects (64-bit FNV-1a of every byte before the line).
std::string sealed(const std::string& body) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : body) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char sum[32];
    snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(hash));
    return body + sum;
}

bool isRefused(const std::string& text) {
    tolvek::RuxaJournal journal;
    std::string why;
    return !tolvek::ruxaJournalDecode(text, journal, why) && !why.empty();
}

TEST(Journal, TextComesBackWholeAndNothingElseIsTaken) {
    const std::string text = tolvek::ruxaJournalEncode(sampleJournal());
    tolvek::RuxaJournal back;
    std::string why;
    ASSERT_TRUE(tolvek::ruxaJournalDecode(text, back, why)) << why << "\n" << text;
    EXPECT_EQ(tolvek::ruxaJournalEncode(back), text);
    ASSERT_EQ(back.functions.size(), 2u);
    EXPECT_EQ(back.names, sampleJournal().names);
    EXPECT_EQ(back.functions[0].keys[1].text, "/a b%\n=c");
    EXPECT_EQ(back.functions[0].keys[2].text, "not a number");
    EXPECT_FALSE(back.functions[0].keys[3].present);
    EXPECT_EQ(back.functions[0].live.od.interval, 4u);
    EXPECT_EQ(back.functions[0].live.od.maskAddr, nullptr);
    EXPECT_EQ(back.functions[0].live.od.maskSize, 0u);
    EXPECT_FALSE(back.functions[1].hasLive);
    EXPECT_EQ(back.functions[1].keys[1].text, "");
    EXPECT_EQ(back.common.keys[0].number, -7);
    // No value can make a line of its own.
    EXPECT_EQ(text.find("b%\n"), std::string::npos);

    // A journal cut short by a power cut, at any byte, or with any byte changed, is refused.
    for (size_t size = 0; size < text.size(); ++size) {
        EXPECT_TRUE(isRefused(text.substr(0, size))) << "cut at " << size;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        std::string spoiled = text;
        spoiled[i] = static_cast<char>(spoiled[i] ^ 0x01);
        EXPECT_TRUE(isRefused(spoiled)) << "byte " << i;
    }
    // Another version, or lines this one does not know, even under a matching checksum.
    for (const std::string& body :
         {std::string("ruxa-change-journal 2\n"), std::string("ruxa-change-journal 1\nrm -rf\n"),
          std::string("ruxa-change-journal 1\nfunction 7 live 0 masks 0\n"),
          std::string("ruxa-change-journal 1\nfunction 0 live 1 masks 0\nkey I a 1 1\n"),
          std::string("ruxa-change-journal 1\nkey I interval 1 4\n")}) {
        EXPECT_TRUE(isRefused(sealed(body))) << body;
    }
    EXPECT_FALSE(isRefused(sealed("ruxa-change-journal 1\nname od.interval\n")));
}

// Boots with OD, TA and FD running and their values at a known start.
void threeRunning(SimCamera& cam) {
    ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
    for (const char* f : {"OD", "TA", "FD"}) {
        cam.sim({"viewer", "start", f});
    }
    ASSERT_EQ(cfg({"set", "od.diffImgNum=5", "ta.dfThresh=40", "fd.threshRatio=29"}).status, 0);
}

// The three values, in the files and in the engine.
std::string threeValues(SimCamera& cam) {
    return cam.show("od.diffImgNum") + " " + cam.show("ta.dfThresh") + " " +
           cam.show("fd.threshRatio") + " / " + cam.pref(6, "diffImgNum") + " " +
           cam.pref(7, "dfThresh") + " " + cam.pref(8, "threshRatio");
}

// The kills are injected by strace, on the machine's own architecture only.
bool haveStrace() {
#ifdef RUXA_EMULATOR
    return false;
#else
    return access("/usr/bin/strace", X_OK) == 0;
#endif
}

// ruxacfg killed just before its Nth rename.
void killAtRename(int n, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/strace",
                                     "-f",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "inject=rename:signal=KILL:when=" + std::to_string(n),
                                     "--",
                                     std::string(RUXA_BIN_DIR) + "/ruxacfg"};
    argv.insert(argv.end(), args.begin(), args.end());
    ruxatest::run(argv);
}

TEST(Journal, AChangeKilledHalfWayIsUndoneByWhoeverComesNext) {
    if (!haveStrace()) {
        GTEST_SKIP() << "needs strace";
    }
    const std::string undone =
        "an interrupted change was undone: od.diffImgNum, ta.dfThresh, fd.threshRatio\n";
    struct Next {
        std::vector<std::string> argv;
        std::string line;  // the recovery line's tool
        bool json;
    };
    const std::vector<Next> nexts = {
        {{"ruxacfg", "get", "od.diffImgNum"}, "ruxacfg: ", false},
        {{"ruxacfg", "show", "--json"}, "ruxacfg: ", true},
        {{"ruxacfg", "set", "--json", "ta.gcRegionSens=51"}, "ruxacfg: ", true},
        {{"ruxactl", "-O"}, "ruxactl: ", false},
        {{"ruxactl", "-i", "5"}, "ruxactl: ", false},
    };
    for (const Next& next : nexts) {
        SCOPED_TRACE(next.argv[0] + " " + next.argv[1]);
        SimCamera cam;
        threeRunning(cam);
        const std::string before = threeValues(cam);
        // The journal, then OD's engine record and file, then TA's engine record: killed
        // before TA's file is replaced, with OD changed and TA changed live only.
        killAtRename(5, {"set", "od.diffImgNum=7", "ta.dfThresh=300", "fd.threshRatio=31"});
        ASSERT_NE(threeValues(cam), before) << "the kill left nothing half made";
        ASSERT_TRUE(
            ruxatest::exists(cam.root().local(std::string(kCodec) + "ruxa-change.journal")));

        const RunResult r = ruxatest::run(next.argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, next.line + undone);
        EXPECT_EQ(threeValues(cam), before);
        EXPECT_FALSE(
            ruxatest::exists(cam.root().local(std::string(kCodec) + "ruxa-change.journal")));
        if (next.json) {
            EXPECT_NE(r.out.find("\"recovered\": [\"od.diffImgNum\", \"ta.dfThresh\", "
                                 "\"fd.threshRatio\"]"),
                      std::string::npos)
                << r.out;
            ruxatest::keepJsonOutput({next.argv[1], "--json"}, r.out);
        }
        // Said once: the run after it finds nothing to undo.
        const RunResult again = cfg({"get", "od.diffImgNum"});
        EXPECT_EQ(again.err, "");
    }
}

// After a power cut the engine starts again from the files: the boot settles the journal before
// it, so that no function starts with half a change.
TEST(Journal, TheBootAfterAPowerCutUndoesTheChangeBeforeTheEngineStarts) {
    if (!haveStrace()) {
        GTEST_SKIP() << "needs strace";
    }
    SimCamera cam;
    threeRunning(cam);
    const std::string before = threeValues(cam);
    killAtRename(5, {"set", "od.diffImgNum=7", "ta.dfThresh=300", "fd.threshRatio=31"});
    ASSERT_NE(cam.pref(6, "diffImgNum"), "5") << "the kill left OD's file as it was";
    cam.sim({"shutdown"});  // the coprocessor lost with the power

    const RunResult boot = cam.ruxactl({"-b"});
    EXPECT_EQ(boot.status, 0) << boot.err;
    EXPECT_EQ(boot.err,
              "ruxactl: an interrupted change was undone: od.diffImgNum, ta.dfThresh, "
              "fd.threshRatio\n");
    for (const char* f : {"OD", "TA", "FD"}) {
        cam.sim({"viewer", "start", f});
    }
    EXPECT_EQ(threeValues(cam), before);
    EXPECT_FALSE(ruxatest::exists(cam.root().local(std::string(kCodec) + "ruxa-change.journal")));
}

// A user who may not take the settings lock cannot undo a change cut off: such a reader says
// that one waits and shows nothing of it, and the next run that may undoes it.
TEST(Journal, AReaderWhoMayNotUndoShowsNothingWhileAChangeWaits) {
    if (!haveStrace() || geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs strace, root and setpriv";
    }
    SimCamera cam;
    threeRunning(cam);
    const std::string before = threeValues(cam);
    killAtRename(5, {"set", "od.diffImgNum=7", "ta.dfThresh=300", "fd.threshRatio=31"});
    const std::string killed = threeValues(cam);
    ASSERT_NE(killed, before) << "the kill left nothing half made";
    ASSERT_EQ(chmod(cam.root().path().c_str(), 0755), 0);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"ruxacfg", "show", "--json"},
          std::vector<std::string>{"ruxactl", "-O"}}) {
        std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups",
                                             std::string(RUXA_BIN_DIR) + "/" + argv[0]};
        asNobody.insert(asNobody.end(), argv.begin() + 1, argv.end());
        const RunResult r = ruxatest::run(asNobody);
        EXPECT_EQ(r.status, 1) << argv[0];
        EXPECT_EQ(r.out, "") << argv[0];
        EXPECT_EQ(r.err, argv[0] +
                             ": an interrupted change waits to be undone by a run that may change "
                             "settings; nothing is shown until then\n");
        EXPECT_EQ(threeValues(cam), killed) << argv[0];
    }
    EXPECT_EQ(cfg({"get", "od.diffImgNum"}).err,
              "ruxacfg: an interrupted change was undone: od.diffImgNum, ta.dfThresh, "
              "fd.threshRatio\n");
    EXPECT_EQ(threeValues(cam), before);
}

// A common mask choice killed after the engine took the new mask but before the platform
// configuration recorded it: the next run gives the engine the recorded mask (or none) again.
// The engine cannot be asked which mask it holds, so only a record put back is told of.
TEST(Journal, ACommonMaskChoiceKilledHalfWayIsUndone) {
    if (!haveStrace()) {
        GTEST_SKIP() << "needs strace";
    }
    const std::string folder = "/usr/local/tolvek/app/conf/data/ruxa/";
    struct Case {
        const char* first;  // the choice before
        std::vector<std::string> change;
        int killAt;        // the journal, (the value,) the engine's state, then the record
        const char* told;  // the line of the next run
    };
    const std::vector<Case> cases = {
        {"mada_sample.dat", {"set", "common.maskFile=mada_b.dat"}, 3, ""},
        {"none",
         {"set", "common.maskVal=9", "common.maskFile=mada_b.dat"},
         4,
         "ruxacfg: an interrupted change was undone: common.maskVal, common.maskFile\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        SimCamera cam;
        ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
        const std::string dir = cam.root().path() + folder;
        ruxatest::writeFile(dir + "mada_b.dat", ruxatest::readFile(dir + "mada_sample.dat"));
        ASSERT_EQ(
            cfg({"set", "common.maskVal=7", std::string("common.maskFile=") + c.first}).status, 0);
        const std::string engineBefore = cam.show("commonMask.file");
        const std::string recordBefore = cam.pref(10, "persistent.ruxa.maskDataFile");
        killAtRename(c.killAt, c.change);
        ASSERT_EQ(cam.show("commonMask.file"), folder + "mada_b.dat") << "the engine kept its mask";
        ASSERT_EQ(cam.pref(10, "persistent.ruxa.maskDataFile"), recordBefore);

        const RunResult r = cfg({"get", "common.maskFile", "common.maskVal"});
        EXPECT_EQ(r.err, c.told);
        EXPECT_EQ(r.out, std::string(c.first) + "\n7\n");
        EXPECT_EQ(cam.show("commonMask.file"), engineBefore);
        EXPECT_EQ(cam.pref(10, "persistent.ruxa.maskDataFile"), recordBefore);
        EXPECT_EQ(cam.pref(10, "persistent.ruxa.maskVal"), "7");
    }
}

TEST(Journal, AChangeKilledBeforeItsFirstWriteIsNoUndoAndNoWord) {
    if (!haveStrace()) {
        GTEST_SKIP() << "needs strace";
    }
    SimCamera cam;
    threeRunning(cam);
    const std::string before = everything(cam);
    // Killed just before the first engine record goes out: the journal is there, nothing else.
    killAtRename(2, {"set", "od.diffImgNum=7", "ta.dfThresh=300"});
    ASSERT_TRUE(ruxatest::exists(cam.root().local(std::string(kCodec) + "ruxa-change.journal")));
    const RunResult r = cfg({"show", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("recovered"), std::string::npos);
    EXPECT_FALSE(ruxatest::exists(cam.root().local(std::string(kCodec) + "ruxa-change.journal")));
    EXPECT_EQ(everything(cam), before);
}

TEST(Journal, AJournalThatCannotBeTrustedIsKeptAsideNotCarriedOut) {
    struct Case {
        const char* what;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"torn", "it is cut short"},
        {"spoiled", "its checksum does not match"},
        {"writable by others", "it is not a private file of this user"},
        {"a link", "it is not a private file of this user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam;
        ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
        const std::string journal = cam.root().local(std::string(kCodec) + "ruxa-change.journal");
        // A journal of this very camera's OD keys, which would set the interval back to 2.
        tolvek::RuxaJournal forged;
        forged.names = {"od.interval"};
        tolvek::RuxaJournalFunction od;
        od.func = OD;
        od.keys = {{"interval", tolvek::RuxaJournalKey::Type::Int, true, 2, ""}};
        forged.functions = {od};
        std::string text = tolvek::ruxaJournalEncode(forged);
        const std::string what = c.what;
        if (what == "torn") {
            text = text.substr(0, text.size() - 3);
        } else if (what == "spoiled") {
            text[text.find("2\n")] = '3';
        }
        if (what == "a link") {
            const std::string target = cam.root().path() + "/elsewhere";
            ruxatest::writeFile(target, text);
            ASSERT_EQ(symlink(target.c_str(), journal.c_str()), 0);
        } else {
            ruxatest::writeFile(journal, text);
            chmod(journal.c_str(), what == "writable by others" ? 0666 : 0600);
        }
        const std::string before = everything(cam);

        const RunResult r = cfg({"get", "od.interval"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, std::string("ruxacfg: an undo journal that cannot be trusted (") + c.why +
                             ") was kept aside as ruxa-change.journal.bad; nothing was undone\n");
        EXPECT_EQ(everything(cam), before);
        EXPECT_FALSE(ruxatest::exists(journal));
        struct stat st;
        EXPECT_EQ(lstat((journal + ".bad").c_str(), &st), 0);
        EXPECT_EQ(cfg({"get", "od.interval"}).err, "");
    }
}

TEST(Journal, AChangeWhoseJournalCannotBeWrittenDoesNotStart) {
    SimCamera cam;
    ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
    cam.sim({"viewer", "start", "OD"});
    ruxatest::makeDirs(cam.root().local(std::string(kCodec) + "ruxa-change.journal.tmp/x"));
    const std::string before = everything(cam);
    const RunResult set = cfg({"set", "od.interval=6"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("ruxacfg: cannot write the undo journal of the change"),
              std::string::npos)
        << set.err;
    EXPECT_NE(set.err.find("; nothing was changed\n"), std::string::npos) << set.err;
    const RunResult setter = cam.ruxactl({"-i", "6"});
    EXPECT_EQ(setter.status, 1);
    EXPECT_EQ(everything(cam), before);
}

}  // namespace
