// A small JSON writer: objects, numbers, booleans, null and escaped strings, appended to a string
// in one line. ruxacfg's document is small and fixed in shape; building it as text costs no
// allocation per node and no library to load at start-up.
#ifndef TOLVEK_RUXACFG_JSON_H
#define TOLVEK_RUXACFG_JSON_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

namespace tolvek {

// Appends `text` as a JSON string literal, quotes included: the quote, the backslash and every
// control character are escaped; valid UTF-8 passes as it is, and each byte that is not part of
// a valid character becomes U+FFFD, so that the document is valid whatever the text.
void jsonAppendString(std::string& out, const char* text, size_t length);

class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : mOut(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The name of the next member of the current object.
    void key(const char* name);
    // A name written in the code: nothing in it needs an escape, so it goes out in one piece.
    template <size_t N>
    void constKey(const char (&name)[N]) {
        value();
        char text[N + 3];  // the quotes, the name, ": "
        text[0] = '"';
        memcpy(text + 1, name, N - 1);
        text[N] = '"';
        text[N + 1] = ':';
        text[N + 2] = ' ';
        mOut.append(text, N + 3);
        mAfterKey = true;
    }
    // Text put together beforehand that needs no escape, as the next member of the current
    // object: its name and the start of its object value, up to the name of a member whose value
    // comes next (`"a": {"b": 1, "c": `). endObject() ends that object.
    void memberStart(const char* text, size_t size) {
        value();
        mOut.append(text, size);
        mFirst = false;
        mAfterKey = true;
    }
    // Text put together beforehand that needs no escape, as the next value; further members of
    // the current object may follow it in the text (`6, "min": 2`).
    void raw(const char* text, size_t size) {
        value();
        mOut.append(text, size);
    }
    void number(int64_t value);
    void boolean(bool value);
    void null();
    void string(const char* text);
    void string(const std::string& text);

  private:
    void value();
    void open(char c);
    void close(char c);

    std::string& mOut;
    bool mFirst = true;      // nothing written yet in the current object or array
    bool mAfterKey = false;  // a member name waits for its value
};

}  // namespace tolvek

#endif
