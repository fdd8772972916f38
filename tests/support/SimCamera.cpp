/*
 * Drives the command-line tools as child processes against one temporary root and reads back the
 * state they leave there. The constructor initialises that root through sim(), which prepends the
 * simulator's name and root to its arguments and expects exit status 0. ruxactl() adds no root
 * argument; its process inherits the TOLVEK_ROOT that mRoot has set.
 */
#include "SimCamera.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace ruxatest {

namespace {
constexpr const char kTemplateDir[] = "/usr/local/tolvek/app/conf/data/ruxa/";
constexpr const char kSettingDir[] = "/usr/local/tolvek/app/conf/codec/";
}  // namespace

SimCamera::SimCamera(const std::string& sensor, const std::string& fps) {
    sim({"init", "--sensor", sensor, "--fps", fps});
    // The camera's engine promises only a non-zero code for a function that is not open: the
    // setting tests run a second time with another code than the simulator's default.
    const char* closedAnswer = getenv("RUXA_TEST_CLOSED_ANSWER");
    if (closedAnswer != nullptr && closedAnswer[0] != '\0') {
        sim({"closed-answer", closedAnswer});
    }
}

RunResult SimCamera::sim(std::vector<std::string> args) {
    args.insert(args.begin(), {"ruxa-sim", "--root", mRoot.path()});
    RunResult r = run(args);
    // Three words were put in front, so args[3] is the caller's first argument, the subcommand;
    // callers must pass at least one.
    EXPECT_EQ(r.status, 0) << args[3] << ": " << r.err;
    return r;
}

RunResult SimCamera::ruxactl(std::vector<std::string> args) {
    args.insert(args.begin(), "ruxactl");
    return run(args);
}

void SimCamera::installSettingFiles() {
    for (const char* func : {"od", "ta", "fd", "dis"}) {
        std::string name = std::string(func) + "_stream_1.ini";
        std::string text = readFile(mRoot.local(kTemplateDir + name));
        ASSERT_FALSE(text.empty()) << "no template " << name;
        writeFile(mRoot.local(kSettingDir + name), text);
    }
}

void SimCamera::start(const std::vector<std::string>& functions) {
    sim({"boot"});
    for (const std::string& f : functions) {
        sim({"viewer", "start", f});
    }
}

std::string SimCamera::settingPath(const std::string& func) const {
    return mRoot.local(kSettingDir + func + "_stream_1.ini");
}

std::string SimCamera::settingFile(const std::string& func) const {
    return readFile(settingPath(func));
}

std::string SimCamera::pref(int id, const std::string& key) {
    // Calls run() and not sim(), because here a non-zero exit means an absent key and must not
    // fail the test.
    RunResult r = run({"ruxa-sim", "--root", mRoot.path(), "pref", "get", std::to_string(id), key});
    if (r.status != 0) {
        return "<absent>";
    }
    if (!r.out.empty() && r.out.back() == '\n') {
        r.out.pop_back();
    }
    return r.out;
}

std::string SimCamera::show(const std::string& name) {
    // The added newline lets the first line match too, and anchors the name at a line start: for
    // "ab=1\na=2\n", asking for "a" skips "ab" and gives "2".
    std::string all = "\n" + sim({"show"}).out;
    std::string line = "\n" + name + "=";
    size_t pos = all.find(line);
    if (pos == std::string::npos) {
        return "<absent>";
    }
    pos += line.size();
    return all.substr(pos, all.find('\n', pos) - pos);
}

}  // namespace ruxatest
