// A fresh, empty camera root for one test, removed afterwards.
#ifndef RUXA_TEST_TEMP_ROOT_H
#define RUXA_TEST_TEMP_ROOT_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace ruxatest {

class TempRoot {
  public:
    // Creates the directory and points TOLVEK_ROOT at it for this process.
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return mPath; }
    // Host path of a camera path ("/usr/..." becomes "<root>/usr/...").
    std::string local(const std::string& cameraPath) const { return mPath + cameraPath; }

  private:
    std::string mPath;
    std::string mOldRoot;
    bool mHadOldRoot = false;
};

// Result of running a program to completion.
struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
    long maxRssKiB = 0;  // the run's peak resident memory
};

// Runs argv[0] (a bare name is looked up in the build's bin directory) with the current
// environment plus `env` ("NAME=VALUE" entries), feeding nothing on standard input.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// The same, with `input` on standard input (a regular file's content, as a web server's body).
RunResult runWithInput(const std::vector<std::string>& argv, const std::string& input,
                       const std::vector<std::string>& env = {});

// A run started by startRun that goes on beside the test until finishRun collects it.
struct StartedRun {
    std::vector<std::string> argv;
    pid_t pid = -1;
    int status = -1;
    long maxRssKiB = 0;
    int outFd = -1;
    int errFd = -1;
    std::string logName;
};
StartedRun startRun(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// True when the run has ended, waiting at most this long for it.
bool exitedWithin(StartedRun& started, int milliseconds);
// Waits for the run to end and gives its outcome, as run() does.
RunResult finishRun(StartedRun& started);

// Whole-file helpers for assertions; readFile gives "" for a missing file.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool exists(const std::string& path);
// Creates every missing directory of a path ending with "/" or of a file's parent.
void makeDirs(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> listDir(const std::string& dir);

}  // namespace ruxatest

#endif
