// Host stand-in of the platform log: one line an entry in the simulator's log file.
#include "Log.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "CameraPath.h"
#include "FileUtil.h"
#include "SimLayout.h"

int32_t tolvek_mw_errno = 0;

namespace {

// A growing output buffer that starts on the stack; most entries are short.
class LineBuffer {
  public:
    // cppcheck-suppress uninitMemberVar ; filled as it is used
    LineBuffer() = default;
    ~LineBuffer() {
        if (mData != mInline) {
            free(mData);
        }
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    bool ok() const { return mOk; }
    const char* data() const { return mData; }
    size_t size() const { return mSize; }

    void put(char c) {
        if (reserve(1)) {
            mData[mSize++] = c;
        }
    }
    // Appends text with newlines and backslashes escaped, so that one entry stays one line.
    void putEscaped(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n') {
                put('\\');
                put('n');
            } else if (text[i] == '\\') {
                put('\\');
                put('\\');
            } else {
                put(text[i]);
            }
        }
    }

  private:
    bool reserve(size_t more) {
        if (!mOk) {
            return false;
        }
        if (mSize + more <= mCapacity) {
            return true;
        }
        size_t capacity = mCapacity * 2;
        while (capacity < mSize + more) {
            capacity *= 2;
        }
        char* grown =
            static_cast<char*>(mData == mInline ? malloc(capacity) : realloc(mData, capacity));
        if (grown == nullptr) {
            mOk = false;
            return false;
        }
        if (mData == mInline) {
            memcpy(grown, mInline, mSize);
        }
        mData = grown;
        mCapacity = capacity;
        return true;
    }

    char mInline[512];
    char* mData = mInline;
    size_t mSize = 0;
    size_t mCapacity = sizeof mInline;
    bool mOk = true;
};

}  // namespace

extern "C" int LogPrint(int level, const char* tag, const char* format, ...) {
    int savedErrno = errno;
    if (format == nullptr) {
        format = "";
    }
    // Format the text: first into a stack buffer, on the heap only when it is long.
    char small[512];
    char* text = small;
    std::unique_ptr<char[]> large;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        errno = savedErrno;
        return -1;
    }
    size_t length = static_cast<size_t>(n);
    if (length >= sizeof small) {
        large.reset(new char[length + 1]);
        text = large.get();
        va_start(args, format);
        vsnprintf(text, length + 1, format, args);
        va_end(args);
    }
    if (length > 0 && text[length - 1] == '\n') {
        --length;  // the entry's own line end replaces it
    }

    LineBuffer line;
    char levelText[16];
    int levelLength = snprintf(levelText, sizeof levelText, "%d\t", level);
    line.putEscaped(levelText, static_cast<size_t>(levelLength));
    if (tag != nullptr) {
        line.putEscaped(tag, strlen(tag));
    }
    line.put('\t');
    line.putEscaped(text, length);
    line.put('\n');
    int result = -1;
    tolvek::LocalPath path(tolvek::sim::kLogFile);
    if (line.ok() && path.c_str() != nullptr) {
        // O_APPEND and a single write keep entries of concurrent processes whole; a link
        // planted at the log's name is not followed, and a FIFO or device there neither blocks
        // the run nor receives the entry.
        tolvek::sim::UniqueFd fd(
            open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                 0644));
        struct stat st;
        if (fd.get() >= 0 && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            result = static_cast<int>(line.size());
        }
    }
    errno = savedErrno;
    return result;
}
