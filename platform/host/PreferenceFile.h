// The text format of the preference store files: one KEY=VALUE a line, key order kept.
#ifndef TOLVEK_SIM_PREFERENCE_FILE_H
#define TOLVEK_SIM_PREFERENCE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "PreferenceHost.h"
#include "RetVal.h"

namespace tolvek {

class FileReplacer;

namespace sim {

// The largest store file the stores read or write. A setting file is a few hundred bytes; the
// bound keeps a run's memory small whatever a file holds, and every front end meets the same one.
constexpr size_t kMaxPrefFileSize = size_t{8} << 20;

// A store's keys and values in file order, held compactly: the file's text once, each entry as
// offsets into it, and an open-addressing index of the keys. Keys and values written later go to
// a second buffer. A store of many keys costs about twice its file, not a string pair and a
// map node per key. Values are NUL-terminated.
class PrefTable {
  public:
    size_t size() const { return mEntries.size(); }
    std::string_view key(size_t i) const;
    // The value of entry i, NUL-terminated.
    const char* value(size_t i, size_t* length = nullptr) const;
    // The value of a key, NUL-terminated, or null.
    const char* find(std::string_view key, size_t* length = nullptr) const;
    // Replaces the value of a key in place, or appends the key.
    void put(std::string_view key, std::string_view value);
    void erase(std::string_view key);
    // Bytes of the file that holds this table.
    size_t textSize() const;
    // Writes the file's text through `out`, a piece at a time.
    bool writeTo(FileReplacer& out) const;
    PrefEntries entries() const;
    void clear();
    void swap(PrefTable& other) noexcept;

  private:
    friend bool parsePrefText(std::string text, PrefTable* out, size_t* badLine);

    struct Entry {
        uint32_t key;  // offsets with kInExtra set point into mExtra
        uint32_t keyLength;
        uint32_t value;
        uint32_t valueLength;
    };
    static constexpr uint32_t kInExtra = uint32_t{1} << 31;

    const char* at(uint32_t offset) const;
    uint32_t keep(std::string_view bytes);
    size_t slotOf(std::string_view key) const;
    void index(size_t capacity);

    std::string mText;
    std::string mExtra;
    std::vector<Entry> mEntries;
    std::vector<uint32_t> mIndex;  // entry number + 1; 0 for a free slot
};

// Splits a file's text into entries; a later line of the same key overrides the earlier one
// and keeps its place. Blank lines are skipped. False for a line without "=" or with an empty
// key; *badLine then receives its number (from 1).
bool parsePrefText(std::string text, PrefTable* out, size_t* badLine);
std::string formatPrefText(const PrefTable& table);

// Reads a store file: a missing file is an empty store. A file that cannot be read or parsed,
// or is larger than kMaxPrefFileSize, gives RV_IO_ERROR and one line on standard error naming
// the file (and line).
retval_t loadPrefFile(const char* localPath, PrefTable* out);

// Decimal with an optional sign, the whole text, within 32 bits.
bool parsePrefInt(const char* text, int32_t* value);
// "true", "false", "1" or "0".
bool parsePrefBool(const char* text, bool* value);

}  // namespace sim
}  // namespace tolvek

#endif
