// ruxa-sim sensor, fps, sdcard, fail, pref, log and run: the camera around the coprocessor.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EngineSim.h"
#include "Fault.h"
#include "FileUtil.h"
#include "Preference.h"
#include "PreferenceHost.h"
#include "RuxaSim.h"
#include "SimLayout.h"

namespace ruxasim {

namespace {

using namespace tolvek::sim;

// Runs a change of the failure file under the state folder's lock.
template <typename Change>
int changeFaults(Change change) {
    // The lock covers the read, the change and the write together, so two runs that add entries at
    // the same time cannot each start from the old text and lose one of them. When it is not
    // obtained, the result is 1 with no message from here.
    EngineLock lock;
    if (!lock.locked()) {
        return 1;
    }
    std::string path = local(kFaultFile);
    std::string text;
    // A missing file counts as empty text, so the first entry needs no set-up. Any other read
    // error ends the command before the write, which would otherwise replace the existing entries
    // with only the new one.
    if (!readWholeFile(path.c_str(), &text) && errno != ENOENT) {
        return fail("cannot read %s: %s", path.c_str(), strerror(errno));
    }
    change(&text);
    if (!replaceFile(path.c_str(), text, 0644)) {
        return fail("cannot write %s: %s", path.c_str(), strerror(errno));
    }
    return 0;
}

// The store of an id given on the command line; unaffected by injected failures.
class Store {
  public:
    // The pointer stays null when the text is not a number from 0 to 255, so the caller must test
    // get() before using the store. Copying is deleted because two copies would release the same
    // store twice.
    explicit Store(const char* idText) : mPref(nullptr) {
        uint32_t id = 0;
        if (parseUnsigned(idText, 255, &id)) {
            mPref = openPreferenceUnfaulted(static_cast<int32_t>(id));
        }
    }
    ~Store() { Preference_Release(mPref); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    Preference* get() const { return mPref; }

  private:
    Preference* mPref;
};

// The text is gathered in one string and written once. The suffix after each name shows which
// selector that call accepts: a call of kind kStoreKey, for example, is listed as its name
// followed by [:ID[:KEY]], where a key can be given only after a store id.
int listFaultableCalls() {
    size_t count = 0;
    const FaultableCall* calls = faultableCalls(&count);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += calls[i].name;
        switch (calls[i].selector) {
            case FaultSelector::kNone:
                break;
            case FaultSelector::kFunction:
                out += "[:OD|FD|TA|DIS]";
                break;
            case FaultSelector::kStore:
                out += "[:ID]";
                break;
            case FaultSelector::kStoreKey:
                out += "[:ID[:KEY]]";
                break;
        }
        out += '\n';
    }
    out += "ID: 10 global, 6 OD, 7 TA, 8 FD, 9 DIS\n";
    fputs(out.c_str(), stdout);
    return 0;
}

// Keys and values must pass this before they are stored: an entry is one KEY=VALUE line in the
// dump, and a newline inside it would read as a second entry.
bool hasNewline(const char* text) {
    return strchr(text, '\n') != nullptr;
}

}  // namespace

// The value is checked before the file is touched, so a rejected argument leaves the earlier
// sensor setting in place.
int cmdSensor(Args args) {
    if (args.count != 1) {
        return fail("usage: sensor RES_NAME|none");
    }
    const char* value = args.values[0];
    int32_t res = 0;
    std::string text;
    if (strcmp(value, "none") == 0) {
        text = "none";
    } else if (parseSensor(value, &res)) {
        // A resolution that parseSensor accepts but that has no name is written as its decimal
        // number.
        text = sensorName(res) != nullptr ? sensorName(res) : std::to_string(res);
    } else {
        return fail("sensor: unknown sensor resolution %s", value);
    }
    std::string path = local(kSensorFile);
    if (!replaceFile(path.c_str(), text + "\n", 0644)) {
        return fail("sensor: cannot write %s: %s", path.c_str(), strerror(errno));
    }
    return 0;
}

// Changes a single byte of the parameter memory in place, the same byte that readFrameRateCode
// reads, and leaves the rest of the memory as it is.
int cmdFps(Args args) {
    uint32_t code = 0;
    if (args.count != 1) {
        return fail("usage: fps CODE");
    }
    if (!parseUnsigned(args.values[0], 255, &code)) {
        return fail("fps: bad frame-rate code %s (0 to 255, decimal or 0x hex)", args.values[0]);
    }
    std::string path = local(kParamMemoryDevice);
    // Without O_CREAT the memory file must exist already, as cmdInit leaves it. O_NONBLOCK keeps
    // the open from waiting if the path is a pipe, and O_NOFOLLOW refuses a symbolic link as the
    // last part of the path.
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    unsigned char byte = static_cast<unsigned char>(code);
    // The tests run left to right, so nothing is written to a descriptor that failed to open. The
    // close is tested too, because it can be the call that reports a failed write.
    if (fd.get() < 0 || pwrite(fd.get(), &byte, 1, kVideoFrameOffset) != 1 || !fd.close()) {
        return fail("fps: cannot write the parameter memory %s: %s", path.c_str(), strerror(errno));
    }
    return 0;
}

// The presence of the mmcblk0 entry is the whole state of the card. Both directions can be
// repeated: "on" accepts an entry that exists and "off" accepts one that is already gone.
int cmdSdcard(Args args) {
    if (args.count != 1 ||
        (strcmp(args.values[0], "on") != 0 && strcmp(args.values[0], "off") != 0)) {
        return fail("usage: sdcard on|off");
    }
    std::string entry = local(kBlockDeviceDir) + "mmcblk0";
    if (strcmp(args.values[0], "on") == 0) {
        if (mkdir(entry.c_str(), 0755) != 0 && errno != EEXIST) {
            return fail("sdcard: cannot create %s: %s", entry.c_str(), strerror(errno));
        }
        return 0;
    }
    // The entry is normally a folder. ENOTDIR means that something else has the name, and unlink
    // is then tried instead. A folder with content is not emptied: rmdir fails on it and the error
    // is reported.
    if (rmdir(entry.c_str()) != 0 && errno != ENOENT &&
        !(errno == ENOTDIR && unlink(entry.c_str()) == 0)) {
        return fail("sdcard: cannot remove %s: %s", entry.c_str(), strerror(errno));
    }
    return 0;
}

// Every argument is checked before the failure file is opened, so a bad command changes nothing.
// "clear" and "--list" count as such only when they stand alone.
int cmdFail(Args args) {
    if (args.count == 1 && strcmp(args.values[0], "clear") == 0) {
        return changeFaults([](std::string* text) { text->clear(); });
    }
    if (args.count == 1 && strcmp(args.values[0], "--list") == 0) {
        return listFaultableCalls();
    }
    if (args.count != 2 && args.count != 3) {
        return fail("usage: fail CALL[:SELECTOR] CODE [MW_ERRNO] | fail clear | fail --list");
    }
    // A null result means the name is accepted; otherwise the returned text is the reason shown to
    // the user.
    const char* problem = faultNameProblem(args.values[0]);
    if (problem != nullptr) {
        return fail("fail: %s: %s", args.values[0], problem);
    }
    int32_t code = 0;
    if (!parseResultCode(args.values[1], &code)) {
        return fail("fail: bad code %s (decimal, negative or 0x hex)", args.values[1]);
    }
    if (code == 0) {
        return fail("fail: code 0 is success, not a failure");
    }
    int32_t mw = 0;
    if (args.count == 3 && !parseResultCode(args.values[2], &mw)) {
        return fail("fail: bad middleware error number %s (decimal, negative or 0x hex)",
                    args.values[2]);
    }
    // The entry keeps the arguments as they were typed, not the parsed numbers: a call name with
    // -5 and 0x10 becomes the line "NAME -5 0x10". The parsing above only proves that the text can
    // be read back.
    std::string entry = args.values[0];
    for (int i = 1; i < args.count; ++i) {
        entry += ' ';
        entry += args.values[i];
    }
    entry += '\n';
    return changeFaults([&](std::string* text) {
        // A last line without its newline is ended first, or the new entry would be joined to it.
        // Entries are appended without a search for duplicates, so naming a call twice leaves both
        // lines in the order given.
        if (!text->empty() && text->back() != '\n') {
            text->push_back('\n');
        }
        text->append(entry);
    });
}

// The file holds one code, so it is replaced without being read first, unlike the failure file.
// The code is stored as typed once it is known to parse to something other than zero.
int cmdClosedAnswer(Args args) {
    if (args.count != 1) {
        return fail("usage: closed-answer CODE");
    }
    int32_t code = 0;
    if (!parseResultCode(args.values[0], &code)) {
        return fail("closed-answer: bad code %s (decimal, negative or 0x hex)", args.values[0]);
    }
    if (code == 0) {
        return fail("closed-answer: code 0 is success; a closed function answers a failure");
    }
    EngineLock lock;
    if (!lock.locked()) {
        return 1;
    }
    std::string path = local(kClosedAnswerFile);
    if (!replaceFile(path.c_str(), std::string(args.values[0]) + "\n", 0644)) {
        return fail("closed-answer: cannot write %s: %s", path.c_str(), strerror(errno));
    }
    return 0;
}

int cmdPref(Args args) {
    const char* action = args.count > 0 ? args.values[0] : "";
    // The counts include the action word: "set 7 gcAreaRate 30" needs 4. An unknown action, or no
    // argument, gives -1 and ends in the usage text, so the store id can be read without a further
    // check.
    int needed = strcmp(action, "get") == 0     ? 3
                 : strcmp(action, "set") == 0   ? 4
                 : strcmp(action, "unset") == 0 ? 3
                 : strcmp(action, "dump") == 0  ? 2
                                                : -1;
    if (needed < 0 || args.count != needed) {
        return fail("usage: pref get ID KEY | set ID KEY TEXT | unset ID KEY | dump ID");
    }
    Store store(args.values[1]);
    if (store.get() == nullptr) {
        return fail("pref: unknown store %s (10 global, 6 OD, 7 TA, 8 FD, 9 DIS)", args.values[1]);
    }
    const char* key = needed >= 3 ? args.values[2] : "";
    // A key must not be empty or hold '=' or a newline, since any of these would make the
    // KEY=VALUE line of the dump ambiguous. dump takes no key and skips the test.
    if (needed >= 3 && (key[0] == '\0' || strchr(key, '=') != nullptr || hasNewline(key))) {
        return fail("pref: bad key %s", key);
    }
    retval_t rv = RV_OK;
    if (strcmp(action, "get") == 0) {
        std::string value;
        rv = preferenceGetText(store.get(), key, &value);
        // A key that is not set gets its own message, apart from a store that failed.
        if (rv == RV_NOT_FOUND) {
            return fail("pref: %s is not set in store %s", key, args.values[1]);
        }
        if (rv == RV_OK) {
            printf("%s\n", value.c_str());
        }
    } else if (strcmp(action, "dump") == 0) {
        PrefEntries entries;
        rv = preferenceEntries(store.get(), &entries);
        for (const auto& entry : entries) {
            printf("%s=%s\n", entry.first.c_str(), entry.second.c_str());
        }
    } else {
        if (needed == 4 && hasNewline(args.values[3])) {
            return fail("pref: a value is one line");
        }
        // The count of arguments tells set (4) from unset (3). The commit runs only after the
        // change has succeeded, and its result then decides the exit code.
        rv = needed == 4 ? preferenceSetText(store.get(), key, args.values[3])
                         : preferenceUnset(store.get(), key);
        if (rv == RV_OK) {
            rv = Preference_Commit(store.get());
        }
    }
    if (rv == RV_IO_ERROR) {
        return 1;  // the store has said why
    }
    return rv == RV_OK
               ? 0
               : fail("pref %s: the store failed (0x%08x)", action, static_cast<unsigned>(rv));
}

int cmdLog(Args args) {
    if (args.count != 0) {
        return fail("usage: log");
    }
    std::string path = local(kLogFile);
    std::string text;
    if (!readWholeFile(path.c_str(), &text)) {
        // No log file means that nothing has been logged, which is an empty output and not an
        // error.
        return errno == ENOENT ? 0 : fail("log: cannot read %s: %s", path.c_str(), strerror(errno));
    }
    if (!text.empty() && text.back() != '\n') {
        text.push_back('\n');
    }
    fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int cmdRun(Args args) {
    // The "--" is optional and only a first one is skipped: "run -- ls -l" and "run ls -l" both
    // start ls with -l. A lone "--" leaves no command and gives the usage text.
    int first = args.count > 0 && strcmp(args.values[0], "--") == 0 ? 1 : 0;
    if (first >= args.count) {
        return fail("usage: run -- CMD [ARGS...]");
    }
    // execvp replaces the process without flushing stdio, so text still in the buffer would be
    // lost. It also needs a null pointer after the last argument, so args.values must end with
    // one, and it returns only when it fails.
    fflush(stdout);
    execvp(args.values[first], args.values + first);
    return fail("run: cannot run %s: %s", args.values[first], strerror(errno));
}

}  // namespace ruxasim
