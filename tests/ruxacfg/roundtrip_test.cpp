// The round trip of a camera's settings: on every state a camera can be brought to, its own
// export read back by import is no change, in a dry run and in a real one. The states come from
// seeded walks through what a camera lives through (boots and shutdowns, viewers starting and
// stopping, DIS opened and closed, every sensor and frame rate, settings, mask choices and the
// common mask value changed through either front end, values a camera change leaves out of range,
// mask files removed or spoiled behind the tools' backs, mask choices of every kind), so that
// combinations nobody thought to write down are met too. Left out are the states only a failed
// write makes (an engine or a file behind the other): an import repairs them, which is a change.
// Setting files as older firmware wrote them, lacking one key, are met on the way: what show, get
// and the engine then hold is checked against the built-in defaults, and the key comes back.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CfgProbe.h"
#include "JsonFlat.h"
#include "SimCamera.h"

using ruxatest::cfg;
using ruxatest::everything;
using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

// RUXA_ROUNDTRIP_SEED replays a failing run, or tries other walks.
constexpr uint32_t kSeed = 20261217;
constexpr int kWalks = 8;
constexpr int kStatesPerWalk = 10;

const std::vector<std::string> kSensors = {"RES_VGA",  "RES_QUAD_VGA", "RES_SXGA", "RES_9VGA",
                                           "RES_QXGA", "RES_SVGA",     "RES_720P", "RES_1080P",
                                           "RES_NTSC", "RES_PAL",      "RES_5M",   "RES_6M"};
// 60, 59.94 and 50 frames per second need the longer OD interval; 30 and 25 do not.
const std::vector<std::string> kFrameRates = {"0", "16", "32", "1", "2"};
const std::vector<std::string> kViewers = {"OD", "TA", "FD"};
const std::vector<std::string> kMaskKinds = {"vmsk", "vvmf", "vded", "vwnd"};

// The keys of the setting files: the record keys with the setting they carry (empty for a field
// no setting names) and their built-in default ("" for the OD interval, whose default is the
// shortest interval at the frame rate); the mask choices with their key; the keys the tools write
// and never read.
struct FileKey {
    const char* func;  // "od", "ta", "fd", "dis"
    const char* key;
    enum class Kind { Record, Choice, Unread } kind;
    const char* setting;  // Record: "od.interval", or ""; Choice: "od.maskFile"
    const char* engine;   // Record: the engine's field ("od.interval")
    const char* value;    // Record: the default
};
using K = FileKey::Kind;
const std::vector<FileKey> kFileKeys = {
    {"od", "flags", K::Record, "od.output", "od.output", "3"},
    {"od", "resolution", K::Record, "od.res", "od.res", "2"},
    {"od", "interval", K::Record, "od.interval", "od.interval", ""},
    {"od", "diffImgNum", K::Record, "od.diffImgNum", "od.diffImgNum", "15"},
    {"od", "scalingMode", K::Record, "od.scalingMode", "od.scalingMode", "0"},
    {"od", "maskDataFile", K::Choice, "od.maskFile", nullptr, nullptr},
    {"od", "detDataFile", K::Choice, "od.detFile", nullptr, nullptr},
    {"od", "vmfDataFile", K::Choice, "od.vmfFile", nullptr, nullptr},
    {"od", "doMaxSizeX", K::Unread, nullptr, nullptr, nullptr},
    {"od", "codec", K::Unread, nullptr, nullptr, nullptr},
    {"ta", "dfAlarmMtd", K::Record, "ta.alarmMethod", "ta.alarmMethod", "1"},
    {"ta", "dfAlarmTime", K::Record, "ta.deFocusAlarmTime", "ta.deFocusAlarmTime", "100"},
    {"ta", "gcRegionSens", K::Record, "ta.gcRegionSens", "ta.gcRegionSens", "50"},
    {"ta", "gcAreaRate", K::Record, "ta.gcAreaRate", "ta.gcAreaRate", "30"},
    {"ta", "gcWaitTime", K::Record, "ta.gcWaitTime", "ta.gcWaitTime", "10"},
    {"ta", "gcAlarmShape", K::Record, "ta.gcAlarmShape", "ta.gcAlarmShape", "10"},
    {"ta", "dfThresh", K::Record, "ta.dfThresh", "ta.dfThresh", "40"},
    {"ta", "dfPixelRate", K::Record, "ta.dfPixelRate", "ta.dfPixelRate", "5"},
    {"ta", "dfAreaRate", K::Record, "ta.dfAreaRate", "ta.dfAreaRate", "50"},
    {"ta", "dfRepeatTh", K::Record, "ta.dfRepeatTh", "ta.dfRepeatTh", "5"},
    {"ta", "dfAlarmShape", K::Record, "ta.dfAlarmShape", "ta.dfAlarmShape", "100"},
    {"ta", "targetBitrate", K::Unread, nullptr, nullptr, nullptr},
    {"fd", "vFlipOn", K::Record, "fd.verticalFlip", "fd.verticalFlip", "0"},
    {"fd", "deadBandOn", K::Record, "", "fd.blindBandOn", "1"},
    {"fd", "almMtd", K::Record, "", "fd.alarmPartialDetection", "0"},
    {"fd", "sizeChkMtd", K::Record, "fd.enableSizeRestrict", "fd.enableSizeRestrict", "0"},
    {"fd", "minSize", K::Record, "fd.minSize", "fd.minSize", "160"},
    {"fd", "maxSize", K::Record, "fd.maxSize", "fd.maxSize", "320"},
    {"fd", "faceTotal", K::Record, "", "fd.numFaceUpperLimiter", "32"},
    {"fd", "threshRatio", K::Record, "fd.threshRatio", "fd.threshRatio", "29"},
    {"fd", "angle", K::Record, "fd.angle", "fd.angle", "0"},
    {"fd", "deadbandFile", K::Choice, "fd.deadBandFile", nullptr, nullptr},
    {"fd", "windFile", K::Choice, "fd.windFile", nullptr, nullptr},
    {"fd", "windSwitch", K::Unread, nullptr, nullptr, nullptr},
    {"dis", "localmot_det", K::Record, "dis.suppressLocalMotion", nullptr, "1"},
    {"dis", "frdiff_det", K::Record, "dis.suppressFrameDifference", nullptr, "1"},
};

constexpr char kNone[] = "none";

int storeOf(const std::string& func) {
    return func == "od" ? 6 : func == "ta" ? 7 : func == "fd" ? 8 : 9;
}
std::string upper(const std::string& func) {
    std::string name = func;
    for (char& c : name) {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// Cards dealt in a shuffled order, every one before any again: across the walks every sensor
// and every frame rate is met.
class Deck {
  public:
    explicit Deck(std::vector<std::string> cards) : mCards(std::move(cards)) {}
    const std::string& deal(std::mt19937& rng) {
        if (mNext == 0) {
            // By hand: std::shuffle may deal another order with another standard library.
            for (size_t i = mCards.size(); i > 1; --i) {
                std::swap(mCards[i - 1], mCards[rng() % i]);
            }
        }
        const std::string& card = mCards[mNext];
        mNext = (mNext + 1) % mCards.size();
        return card;
    }

  private:
    std::vector<std::string> mCards;
    size_t mNext = 0;
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One camera led from state to state by a seeded generator. Every step is logged: a failure
// prints the seed and the steps that made the state.
class Walk {
  public:
    Walk(uint32_t seed, Deck& sensors, Deck& rates) : mRng(seed), mSensors(sensors), mRates(rates) {
        mSensor = mSensors.deal(mRng);
        mFps = mRates.deal(mRng);
        mCam = std::make_unique<SimCamera>(mSensor, mFps);
        mLog = "  ruxa-sim init --sensor " + mSensor + " --fps " + mFps + "\n";
        // Every key, and every kind, before any again.
        std::vector<std::string> keys;
        for (size_t i = 0; i < kFileKeys.size(); ++i) {
            keys.push_back(std::to_string(i));
        }
        mKeys = std::make_unique<Deck>(keys);
        mKinds = std::make_unique<Deck>(std::vector<std::string>{"0", "1", "2", "3", "4", "5"});
        // A second file of each kind, so that a choice has more than one file.
        for (const std::string& kind : kMaskKinds) {
            writeAltMask(kind, 0x5a);
        }
        writeAltMask("mada", 0x5a);
    }

    // The kind's sample with other data.
    void writeAltMask(const std::string& kind, char flip) {
        const std::string dir = mCam->root().path() + "/usr/local/tolvek/app/conf/data/ruxa/";
        std::string data = ruxatest::readFile(dir + kind + "_sample.dat");
        if (data.size() <= 130) {
            ADD_FAILURE() << "no sample " << kind << " file";
            return;
        }
        data[130] = static_cast<char>(data[130] ^ flip);
        ruxatest::writeFile(dir + kind + "_alt.dat", data);
        mAltReadable[kind] = true;
    }

    const std::string& log() const { return mLog; }
    int changesMade() const { return mChangesMade; }

    // Never booted: no setting files, so there is nothing whole to export.
    void checkNeverBooted() {
        const RunResult r = cfg({"export"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::string lines;
        for (const char* func : {"OD", "TA", "FD", "DIS"}) {
            lines += std::string("ruxacfg: cannot read the ") + func +
                     " setting file: No such file or directory (a boot with 'ruxactl -b' makes it "
                     "from its template)\n";
        }
        EXPECT_EQ(r.err, lines);
    }

    // The law itself.
    void checkRoundTrip() {
        const RunResult exported = cfg({"export"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        const std::string file = mCam->root().path() + "/exported.txt";
        ruxatest::writeFile(file, exported.out);
        const RunResult dry = cfg({"import", file, "--dry-run"});
        EXPECT_EQ(dry.status, 0);
        EXPECT_EQ(dry.out + dry.err, "") << "exported:\n" << exported.out;
        const std::string before = everything(*mCam);
        const RunResult real = cfg({"import", file});
        EXPECT_EQ(real.status, 0);
        EXPECT_EQ(real.out + real.err, "");
        EXPECT_EQ(everything(*mCam), before) << "exported:\n" << exported.out;
    }

    // One to three random steps.
    void change() {
        if (!mBooted) {
            boot();
            return;
        }
        // A shutdown ends the steps: the camera off, with its setting files, is a state too.
        const int steps = 1 + static_cast<int>(below(3));
        for (int i = 0; i < steps && mBooted; ++i) {
            switch (below(16)) {
                case 0:
                case 1:
                case 2:
                    toggleViewer(pick(kViewers));
                    break;
                case 3:
                    toggleDis();
                    break;
                case 4:
                case 5:
                    cameraChange();
                    break;
                case 6:
                case 7:
                    randomSet("");
                    break;
                case 8:
                    randomSet("File");
                    break;
                case 9:
                    alarm();
                    break;
                case 10:
                    leaveOutOfRange();
                    break;
                case 11:
                    ruxactlSetter();
                    break;
                case 12:
                    olderFirmwareFile();
                    break;
                case 13:
                    everyKindChoice();
                    break;
                default:
                    rare();
                    break;
            }
        }
    }

  private:
    uint32_t below(uint32_t n) { return mRng() % n; }
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[below(static_cast<uint32_t>(from.size()))];
    }

    // The steps name the state in the message of a step that fails.
    void sim(const std::vector<std::string>& args) {
        mLog += "  ruxa-sim " + joined(args) + "\n";
        std::vector<std::string> argv = {"ruxa-sim", "--root", mCam->root().path()};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = ruxatest::run(argv);
        EXPECT_EQ(r.status, 0) << r.err << "the steps:\n" << mLog;
    }
    void ruxactl(const std::vector<std::string>& args) {
        mLog += "  ruxactl " + joined(args) + "\n";
        const RunResult r = mCam->ruxactl(args);
        EXPECT_EQ(r.status, 0) << r.err << "the steps:\n" << mLog;
    }
    // A change the generator drew from what show offers is taken, unless the camera cannot
    // report its sensor, on which the engine may refuse any record. Another may be refused.
    void set(const std::vector<std::string>& pairs, bool offered = true) {
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), pairs.begin(), pairs.end());
        const RunResult r = cfg(args);
        mLog += "  ruxacfg set " + joined(pairs) + (r.status == 0 ? "\n" : "  (refused)\n");
        if (offered && mSensor != "none") {
            EXPECT_EQ(r.status, 0) << r.err << "the steps:\n" << mLog;
        }
        mChangesMade += r.status == 0;
    }

    // The engine's configuration file follows the sensor: a camera that cannot say it does not
    // boot.
    void boot() {
        if (mSensor == "none") {
            sensor(mSensors.deal(mRng));
        }
        ruxactl({"-b"});
        mBooted = true;
        // Most states worth checking have functions running.
        for (const std::string& func : kViewers) {
            if (below(2) == 0) {
                toggleViewer(func);
            }
        }
        if (below(3) == 0) {
            toggleDis();
        }
    }

    void toggleViewer(const std::string& func) {
        bool& running = mRunning[func];
        sim({"viewer", running ? "stop" : "start", func});
        running = !running;
    }

    void toggleDis() {
        ruxactl({mDisOpen ? "-c" : "-o"});
        mDisOpen = !mDisOpen;
    }

    void sensor(const std::string& name) {
        sim({"sensor", name});
        mSensor = name;
    }
    void fps(const std::string& code) {
        sim({"fps", code});
        mFps = code;
    }

    void cameraChange() {
        if (below(2) == 0) {
            // Now and then a camera whose imaging control cannot say its sensor.
            sensor(below(8) == 0 ? std::string("none") : mSensors.deal(mRng));
        } else {
            fps(mRates.deal(mRng));
        }
    }

    // A setting or a mask choice changed by the other front end, with a value its help allows.
    void ruxactlSetter() {
        struct Setter {
            const char* option;
            int low;
            int high;
            const char* needs;  // "OD" running, "od" stopped, "DIS" open, or ""
        };
        const bool highRate = mFps == "0" || mFps == "16" || mFps == "32";
        const std::vector<Setter> setters = {
            {"-t", 1, 7, ""},    {"-r", 0, 2, ""},     {"-i", highRate ? 4 : 2, 8, ""},
            {"-d", 1, 15, ""},   {"-A", 0, 300, "OD"}, {"-j", 0, 1, "od"},
            {"-m", 0, 1, ""},    {"-p", 0, 300, ""},   {"-B", 0, 100, ""},
            {"-E", 0, 100, ""},  {"-G", 0, 300, ""},   {"-K", 0, 300, ""},
            {"-J", 0, 1360, ""}, {"-k", 0, 100, ""},   {"-L", 0, 100, ""},
            {"-n", 0, 300, ""},  {"-N", 0, 300, ""},   {"-V", 0, 1, ""},
            {"-R", 0, 1, ""},    {"-g", 0, 2, ""},     {"-T", 0, 64, ""},
            {"-l", 0, 1, "DIS"}, {"-I", 0, 1, "DIS"},  {"-P", 0, 1, "DIS"},
            {"-S", 0, 1, "DIS"}, {"-F", 0, 1, "DIS"},  {"-M", 0, 255, ""},
            {"-Q", 0, 5, ""},
        };
        const Setter& s = pick(setters);
        const std::string needs = s.needs;
        if ((needs == "OD" && !mRunning["OD"]) || (needs == "od" && mRunning["OD"]) ||
            (needs == "DIS" && !mDisOpen) || mSensor == "none") {
            return;
        }
        int value = s.low + static_cast<int>(below(static_cast<uint32_t>(s.high - s.low + 1)));
        if (std::string(s.option) == "-t" && value == 4) {
            value = 5;  // no output 4
        }
        std::string argument = std::to_string(value);
        if (std::string(s.option) == "-Q") {
            const char* kinds[] = {"mada", "vmsk", "vmsk", "vvmf", "vded", "vwnd"};
            argument += value != 0 && below(4) == 0
                            ? std::string(",none")
                            : std::string(",") + kinds[value] +
                                  (value == 0 || below(2) == 0 ? "_sample.dat" : "_alt.dat");
        }
        // ruxactl refuses by its own rules (a period with a level alarm, a record the engine
        // will not take while a value is out of range): the state is one the camera has then.
        const std::vector<std::string> args = {s.option, argument};
        const RunResult r = mCam->ruxactl(args);
        mLog += "  ruxactl " + joined(args) + (r.status == 0 ? "\n" : "  (refused)\n");
        mChangesMade += r.status == 0;
    }

    // A level alarm, or a trigger alarm with a period.
    void alarm() {
        if (below(2) == 0) {
            set({"ta.alarmMethod=0"});
        } else {
            set({"ta.alarmMethod=1", "ta.deFocusAlarmTime=" + std::to_string(below(301))});
        }
    }

    // A value in range now, left outside by the next camera change: the shortest interval at a
    // low frame rate, then a high one; the largest face of a large sensor, then a smaller one; the
    // smallest face of a small sensor, then a larger one.
    void leaveOutOfRange() {
        switch (below(3)) {
            case 0:
                fps(below(2) == 0 ? "1" : "2");
                set({"od.interval=2"});
                fps(pick(std::vector<std::string>{"0", "16", "32"}));
                break;
            case 1:
                sensor(below(2) == 0 ? "RES_6M" : "RES_VGA");
                set({"fd.minSize=" + std::string(mSensor == "RES_6M" ? "160" : "40"),
                     "fd.maxSize=1280"});
                sensor(pick(std::vector<std::string>{"RES_1080P", "RES_720P", "RES_5M", "RES_SVGA",
                                                     "RES_PAL"}));
                break;
            default:
                sensor(
                    pick(std::vector<std::string>{"RES_VGA", "RES_SVGA", "RES_NTSC", "RES_PAL"}));
                set({"fd.minSize=40", "fd.maxSize=320"});
                sensor(pick(std::vector<std::string>{"RES_6M", "RES_5M", "RES_1080P"}));
                break;
        }
    }

    // Shutdown (the next state boots again); the common mask value no longer recorded, as on a
    // camera that never had one; or a second mask file removed, spoiled or written anew behind
    // the tools' backs, perhaps while it is chosen.
    void rare() {
        switch (below(4)) {
            case 0:
                sim({"pref", "unset", "10", "persistent.ruxa.maskVal"});
                break;
            case 1: {
                const std::string kind = pick(kMaskKinds);
                const std::string name = kind + "_alt.dat";
                const std::string path =
                    mCam->root().path() + "/usr/local/tolvek/app/conf/data/ruxa/" + name;
                // Mostly the file in use.
                const std::map<std::string, std::string> keys = {{"vmsk", "od.maskFile"},
                                                                 {"vvmf", "od.vmfFile"},
                                                                 {"vded", "fd.deadBandFile"},
                                                                 {"vwnd", "fd.windFile"}};
                if (mAltReadable[kind] && mSensor != "none" && below(3) != 0) {
                    set({keys.at(kind) + "=" + name}, false);
                }
                switch (below(3)) {
                    case 0:
                        mLog += "  rm " + name + "\n";
                        unlink(path.c_str());
                        mAltReadable[kind] = false;
                        break;
                    case 1:
                        mLog += "  spoil " + name + "\n";
                        ruxatest::writeFile(path, "spoiled");
                        mAltReadable[kind] = false;
                        break;
                    default:
                        mLog += "  write " + name + " anew\n";
                        writeAltMask(kind, static_cast<char>(1 + below(255)));
                        break;
                }
                break;
            }
            default:
                sim({"shutdown"});
                mBooted = false;
                mDisOpen = false;
                mRunning.clear();
                break;
        }
    }

    // One to three settings, mask choices or the common mask value, with values drawn from what
    // show --json offers on this camera now; only the keys whose field ends so ("File": the mask
    // choices), or any.
    void randomSet(const std::string& fieldEnd) {
        if (mSensor == "none") {
            return;
        }
        const RunResult shown = cfg({"show", "--json"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        ruxatest::JsonFlat flat;
        ASSERT_TRUE(flat.parse(shown.out)) << shown.out;
        auto& v = flat.values;

        // A function holding a value out of range takes no other change while it runs (OD none
        // at all), and a choice whose file went away cannot be undone, so is not left: the
        // generator leaves them as they are, they are states worth checking.
        const auto outOfRange = [&v](const std::string& func) {
            for (const auto& [path, value] : v) {
                if (path.compare(0, func.size() + 1, func + ".") == 0 &&
                    endsWith(path, ".inRange")) {
                    return true;
                }
            }
            return false;
        };
        std::vector<std::string> keys;
        for (const auto& [path, value] : v) {
            const size_t settings = path.find(".settings.");
            // A setting's own value, not the value of one of its named choices.
            if (settings == std::string::npos || !endsWith(path, ".value") ||
                path.find('[') != std::string::npos) {
                continue;
            }
            const std::string func = path.substr(0, settings);
            const std::string field = path.substr(settings + 10, path.size() - settings - 10 - 6);
            const std::string key = func + "." + field;
            const bool running = v[func + ".running"] == "true";
            const std::string at = path.substr(0, path.size() - 5);
            bool listed = !endsWith(field, "File");
            for (int n = 0; v.count(at + "values[" + std::to_string(n) + "]") != 0; ++n) {
                listed = listed || v[at + "values[" + std::to_string(n) + "]"] == value;
            }
            if (!endsWith(field, fieldEnd) || outOfRange(func) || !listed ||
                (func == "dis" && !running) || (key == "od.alarmTimes" && !running) ||
                (key == "od.scalingMode" && running)) {
                continue;
            }
            keys.push_back(key);
        }
        if (keys.empty()) {
            return;
        }
        std::vector<std::string> pairs;
        std::vector<std::string> chosen;
        const auto has = [&chosen](const std::string& key) {
            return std::find(chosen.begin(), chosen.end(), key) != chosen.end();
        };
        const int count = 1 + static_cast<int>(below(3));
        for (int i = 0; i < count; ++i) {
            const std::string key = pick(keys);
            // Fields that bound each other are drawn one at a time: each one's range is shown for
            // the other's value now.
            if (has(key) || (key == "fd.minSize" && has("fd.maxSize")) ||
                (key == "fd.maxSize" && has("fd.minSize")) ||
                (key == "od.maskFile" && has("od.detFile")) ||
                (key == "od.detFile" && has("od.maskFile")) ||
                (key == "ta.alarmMethod" && has("ta.deFocusAlarmTime")) ||
                (key == "ta.deFocusAlarmTime" && has("ta.alarmMethod"))) {
                continue;
            }
            chosen.push_back(key);
            const std::string at =
                key.substr(0, key.find('.')) + ".settings." + key.substr(key.find('.') + 1) + ".";
            std::vector<std::string> values;
            for (int n = 0; v.count(at + "values[" + std::to_string(n) + "]") != 0; ++n) {
                values.push_back(v[at + "values[" + std::to_string(n) + "]"]);
            }
            std::string value;
            if (!values.empty()) {
                value = pick(values);
            } else {
                const int64_t low = std::stoll(v[at + "min"]);
                const int64_t high = std::stoll(v[at + "max"]);
                value = std::to_string(low + below(static_cast<uint32_t>(high - low + 1)));
            }
            pairs.push_back(key + "=" + value);
            // A period is a trigger alarm's.
            if (key == "ta.deFocusAlarmTime" && v["ta.settings.alarmMethod.value"] != "1") {
                pairs.push_back("ta.alarmMethod=1");
                chosen.push_back("ta.alarmMethod");
            }
        }
        set(pairs);
    }

    // A setting file as older firmware wrote it: one key missing. The service reads the record
    // keys in order and a missing one is a failed read: a function that does not run cannot be
    // read at all then, and OD cannot even while it runs (its live record needs the saved scaling
    // mode); a running TA or FD shows what its engine holds, which (started from that file) is the
    // key's default. A missing mask choice is "none"; a key the tools only write changes nothing
    // shown. The key then comes back, as newer firmware writes it, and the engine with it.
    void olderFirmwareFile() {
        const FileKey& k = kFileKeys[std::stoul(mKeys->deal(mRng))];
        const std::string func = k.func;
        const int store = storeOf(func);
        const RunResult held = mCam->sim({"pref", "get", std::to_string(store), k.key});
        if (held.status != 0) {
            return;  // not written yet (a function never changed since the first boot)
        }
        std::string text = held.out;
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const std::string shownBefore = cfg({"show", func}).out;
        sim({"pref", "unset", std::to_string(store), k.key});
        mLog += "  (older firmware: no " + std::string(k.key) + " in the " + func + " file)\n";
        // The engine, when the function starts now, starts from the file as it is.
        const bool viewer = func == "od" || func == "ta" || func == "fd";
        const bool restart =
            viewer && k.kind == K::Record && mBooted && (mRunning[upper(func)] || below(2) == 0);
        if (restart) {
            if (mRunning[upper(func)]) {
                sim({"viewer", "stop", upper(func)});
            }
            sim({"viewer", "start", upper(func)});
            mRunning[upper(func)] = true;
            const bool highRate = mFps == "0" || mFps == "16" || mFps == "32";
            const std::string value =
                std::string(k.value).empty() ? (highRate ? "4" : "2") : std::string(k.value);
            EXPECT_EQ(mCam->show(k.engine), value) << "the engine, the steps:\n" << mLog;
        }
        const bool running = func == "dis" ? mDisOpen : mRunning[upper(func)];
        switch (k.kind) {
            case K::Unread:
                EXPECT_EQ(cfg({"show", func}).out, shownBefore) << "the steps:\n" << mLog;
                break;
            case K::Choice: {
                const RunResult r = cfg({"get", k.setting});
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.out, "none\n") << k.setting << ", the steps:\n" << mLog;
                break;
            }
            case K::Record: {
                if (std::string(k.setting).empty()) {
                    break;
                }
                const RunResult r = cfg({"get", k.setting});
                if (running && func != "od" && func != "dis") {
                    const std::string value =
                        restart ? std::string(k.value) + "\n" : shownValue(shownBefore, k.setting);
                    EXPECT_EQ(r.status, 0) << r.err << "the steps:\n" << mLog;
                    EXPECT_EQ(r.out, value) << k.setting << ", the steps:\n" << mLog;
                } else if (!running || func == "od") {
                    EXPECT_EQ(r.status, 1) << k.setting << ", the steps:\n" << mLog;
                    EXPECT_EQ(r.err, "ruxacfg: cannot read the " + upper(func) +
                                         " setting file (RV_NOT_FOUND: not found)\n")
                        << "the steps:\n"
                        << mLog;
                }
                break;
            }
        }
        sim({"pref", "set", std::to_string(store), k.key, text});
        if (restart) {
            sim({"viewer", "stop", upper(func)});
            sim({"viewer", "start", upper(func)});
        }
    }

    // The line of a setting in `ruxacfg show` output, as get prints its value.
    static std::string shownValue(const std::string& shown, const std::string& key) {
        const size_t at = shown.find(key + "=");
        if (at == std::string::npos) {
            return "";
        }
        const size_t end = shown.find('\n', at);
        return shown.substr(at + key.size() + 1, end - at - key.size() - 1) + "\n";
    }

    // A mask choice of every kind in turn, the common mask's too, through either front end:
    // none, the sample file or a second file of the kind. A choice taken is the one get and the
    // listing then name.
    void everyKindChoice() {
        const int kind = std::stoi(mKinds->deal(mRng));
        const char* const samples[] = {"mada", "vmsk", "vmsk", "vvmf", "vded", "vwnd"};
        const char* const keys[] = {"common.maskFile", "od.maskFile",     "od.detFile",
                                    "od.vmfFile",      "fd.deadBandFile", "fd.windFile"};
        const std::string sample = samples[kind];
        std::string name = sample + "_sample.dat";
        const uint32_t draw = below(3);
        if (draw == 0) {
            name = kNone;
        } else if (draw == 1 && mAltReadable[sample]) {
            name = sample + "_alt.dat";
        }
        if (mSensor == "none") {
            return;
        }
        bool taken = false;
        if (below(2) == 0) {
            const std::vector<std::string> args = {"-Q", std::to_string(kind) + "," + name};
            const RunResult r = mCam->ruxactl(args);
            mLog += "  ruxactl " + joined(args) + (r.status == 0 ? "\n" : "  (refused)\n");
            taken = r.status == 0;
        } else {
            const std::string pair = std::string(keys[kind]) + "=" + name;
            const RunResult r = cfg({"set", pair});
            mLog += "  ruxacfg set " + pair + (r.status == 0 ? "\n" : "  (refused)\n");
            taken = r.status == 0;
        }
        if (!taken) {
            return;  // OD without a mask and a detect area, a camera not booted for the common mask
        }
        ++mChangesMade;
        EXPECT_EQ(cfg({"get", keys[kind]}).out, name + "\n") << "the steps:\n" << mLog;
        const RunResult listed = mCam->ruxactl({"-q", std::to_string(kind)});
        EXPECT_EQ(listed.out.find(name + " *\n") != std::string::npos, name != kNone)
            << listed.out << "the steps:\n"
            << mLog;
    }

    std::mt19937 mRng;
    std::unique_ptr<Deck> mKeys;
    std::unique_ptr<Deck> mKinds;
    Deck& mSensors;
    Deck& mRates;
    std::unique_ptr<SimCamera> mCam;
    std::string mLog;
    std::string mSensor;
    std::string mFps;
    bool mBooted = false;
    bool mDisOpen = false;
    std::map<std::string, bool> mRunning;
    std::map<std::string, bool> mAltReadable;  // by kind: its second file can be read
    int mChangesMade = 0;                      // settings changed by either front end
};

TEST(RuxacfgRoundTrip, ExportImportIsNoChangeOnEveryReachableState) {
    uint32_t seed = kSeed;
    if (const char* given = getenv("RUXA_ROUNDTRIP_SEED")) {
        seed = static_cast<uint32_t>(strtoul(given, nullptr, 0));
    }
    Deck sensors(kSensors);
    Deck rates(kFrameRates);
    int checked = 0;
    int changesMade = 0;
    for (int walk = 0; walk < kWalks; ++walk) {
        Walk w(seed + static_cast<uint32_t>(walk), sensors, rates);
        if (testing::Test::HasFailure()) {
            return;
        }
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", walk " + std::to_string(walk) +
                         ", a camera never booted:\n" + w.log());
            w.checkNeverBooted();
        }
        for (int state = 0; state < kStatesPerWalk && !testing::Test::HasFailure(); ++state) {
            const std::string at = "seed " + std::to_string(seed) + ", walk " +
                                   std::to_string(walk) + ", state " + std::to_string(state);
            {
                SCOPED_TRACE(at);
                w.change();
            }
            SCOPED_TRACE(at + " made by:\n" + w.log());
            w.checkRoundTrip();
            ++checked;
        }
        changesMade += w.changesMade();
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    // A generator that changes nothing would check one state many times.
    EXPECT_GE(changesMade, checked / 3);
}

}  // namespace
