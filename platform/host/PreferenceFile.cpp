/*
 * Turns KEY=VALUE text into an indexed table, looks up and edits its entries, and writes the table
 * back as text. loadPrefFile reads a file and hands the string to parsePrefText, which cuts it up
 * in place and fills entries and index together. A lookup goes from key to index slot to entry
 * number to buffer offset, and find, put and erase share slotOf for the first step. The index
 * holds entry numbers, so removing or reordering entries calls for a rebuild. Two small parsers at
 * the end convert a value's text to a number or a flag.
 */
#include "PreferenceFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string_view>
#include <utility>

#include "FileReplacer.h"
#include "RegularFile.h"

namespace tolvek {
namespace sim {

std::string_view PrefTable::key(size_t i) const {
    return std::string_view(at(mEntries[i].key), mEntries[i].keyLength);
}

const char* PrefTable::value(size_t i, size_t* length) const {
    if (length != nullptr) {
        *length = mEntries[i].valueLength;
    }
    return at(mEntries[i].value);
}

// The top bit picks the buffer and the rest is the position in it. Parsed offsets never carry that
// bit, because the text is capped at 8 MiB, far below 2^31. Offsets stay right when a buffer grows
// or is swapped, but a pointer returned from here can go stale at the next put.
const char* PrefTable::at(uint32_t offset) const {
    return (offset & kInExtra) != 0 ? mExtra.data() + (offset & ~kInExtra) : mText.data() + offset;
}

// Copies bytes to the second buffer, NUL-terminated; their offset there.
uint32_t PrefTable::keep(std::string_view bytes) {
    const uint32_t offset = static_cast<uint32_t>(mExtra.size()) | kInExtra;
    mExtra.append(bytes.data(), bytes.size());
    mExtra.push_back('\0');
    return offset;
}

// The index slot of a key: the one that holds it, or the free one where it would go.
size_t PrefTable::slotOf(std::string_view key) const {
    // The slot count is a power of two: with 8 slots the mask is 7, and a probe from slot 7 wraps
    // to 0. The index must not be empty here, and the search for an absent key ends only because a
    // free slot remains.
    const size_t mask = mIndex.size() - 1;
    size_t slot = std::hash<std::string_view>()(key) & mask;
    while (mIndex[slot] != 0 && this->key(mIndex[slot] - 1) != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Rebuilds the index with room for at least `capacity` keys at half load at most.
void PrefTable::index(size_t capacity) {
    size_t slots = 8;
    // Five keys need 10 slots, so the count doubles from 8 to 16; four keys still fit in 8.
    while (slots < capacity * 2) {
        slots *= 2;
    }
    mIndex.assign(slots, 0);
    for (size_t i = 0; i < mEntries.size(); ++i) {
        mIndex[slotOf(key(i))] = static_cast<uint32_t>(i + 1);
    }
}

const char* PrefTable::find(std::string_view key, size_t* length) const {
    // A cleared or never filled table has no index to probe. When the key is absent, *length is
    // left unwritten.
    if (mIndex.empty()) {
        return nullptr;
    }
    const uint32_t found = mIndex[slotOf(key)];
    return found == 0 ? nullptr : value(found - 1, length);
}

void PrefTable::put(std::string_view key, std::string_view value) {
    // Growth comes before slotOf, since a rebuild would make a slot found earlier meaningless.
    // With 8 slots and four entries, 8 < 10 triggers it.
    if (mIndex.size() < (mEntries.size() + 1) * 2) {
        index(mEntries.size() + 1);
    }
    const size_t slot = slotOf(key);
    if (mIndex[slot] != 0) {
        Entry& entry = mEntries[mIndex[slot] - 1];
        // The new bytes are appended, and the old ones stay in their buffer with no entry pointing
        // at them.
        entry.value = keep(value);
        entry.valueLength = static_cast<uint32_t>(value.size());
        return;
    }
    Entry entry{};
    entry.key = keep(key);
    entry.keyLength = static_cast<uint32_t>(key.size());
    entry.value = keep(value);
    entry.valueLength = static_cast<uint32_t>(value.size());
    mEntries.push_back(entry);
    mIndex[slot] = static_cast<uint32_t>(mEntries.size());
}

void PrefTable::erase(std::string_view key) {
    const uint32_t found = mIndex.empty() ? 0 : mIndex[slotOf(key)];
    if (found == 0) {
        return;
    }
    // Freeing the slot alone would not do: a free slot ends a probe, so keys pushed past it by a
    // collision would no longer be found.
    mEntries.erase(mEntries.begin() + (found - 1));
    index(mEntries.size());  // rare: the entries after it moved
}

size_t PrefTable::textSize() const {
    size_t size = 0;
    for (const Entry& entry : mEntries) {
        // The 2 counts the '=' and the newline, so "a=1" takes 4 bytes.
        size += size_t{entry.keyLength} + entry.valueLength + 2;
    }
    return size;
}

bool PrefTable::writeTo(FileReplacer& out) const {
    constexpr size_t kPiece = size_t{64} * 1024;
    std::string piece;
    piece.reserve(kPiece);
    for (size_t i = 0; i < mEntries.size(); ++i) {
        piece.append(key(i));
        piece.push_back('=');
        piece.append(at(mEntries[i].value), mEntries[i].valueLength);
        piece.push_back('\n');
        if (piece.size() >= kPiece) {
            if (!out.write(piece.data(), piece.size())) {
                return false;
            }
            piece.clear();
        }
    }
    return out.write(piece.data(), piece.size());
}

PrefEntries PrefTable::entries() const {
    PrefEntries out;
    out.reserve(mEntries.size());
    for (size_t i = 0; i < mEntries.size(); ++i) {
        size_t length = 0;
        const char* text = value(i, &length);
        out.emplace_back(std::string(key(i)), std::string(text, length));
    }
    return out;
}

void PrefTable::clear() {
    PrefTable().swap(*this);  // gives the memory back, not just the contents
}

void PrefTable::swap(PrefTable& other) noexcept {
    mText.swap(other.mText);
    mExtra.swap(other.mExtra);
    mEntries.swap(other.mEntries);
    mIndex.swap(other.mIndex);
}

bool parsePrefText(std::string text, PrefTable* out, size_t* badLine) {
    out->clear();
    if (text.size() > kMaxPrefFileSize) {
        *badLine = 0;
        return false;
    }
    // At most one entry a line: room for all of them at once.
    size_t lines = 1;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)))); ++p) {
        ++lines;
    }
    // The move comes before begin is taken, so that the pointers and offsets refer to the table's
    // own buffer.
    out->mText = std::move(text);
    out->mEntries.reserve(lines);
    // Sized for every line up front, so no rebuild is needed while entries are added below.
    out->index(lines);
    char* const begin = &out->mText[0];
    char* const end = begin + out->mText.size();
    size_t lineNo = 0;
    for (char* line = begin; line < end;) {
        char* eol = static_cast<char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (eol == nullptr) {
            eol = end;  // the string's own terminator ends the last value
        } else {
            *eol = '\0';  // values are read as C strings
        }
        ++lineNo;
        if (eol > line) {
            // The first '=' splits the line: "k=a=b" gives the value "a=b", and "k=" gives an
            // empty value.
            const char* eq =
                static_cast<const char*>(memchr(line, '=', static_cast<size_t>(eol - line)));
            if (eq == nullptr || eq == line) {
                *badLine = lineNo;
                out->clear();
                return false;
            }
            PrefTable::Entry entry{};
            entry.key = static_cast<uint32_t>(line - begin);
            entry.keyLength = static_cast<uint32_t>(eq - line);
            entry.value = static_cast<uint32_t>(eq + 1 - begin);
            // For "ab=cd" at the start of the text, the key is offset 0, length 2, and the value
            // offset 3, length 2.
            entry.valueLength = static_cast<uint32_t>(eol - (eq + 1));
            // A key given again takes the later value, in the place of its first line.
            const size_t slot = out->slotOf(std::string_view(line, entry.keyLength));
            if (out->mIndex[slot] != 0) {
                // The lines a=1, b=2, a=3 leave a=3 followed by b=2.
                PrefTable::Entry& first = out->mEntries[out->mIndex[slot] - 1];
                first.value = entry.value;
                first.valueLength = entry.valueLength;
            } else {
                out->mEntries.push_back(entry);
                out->mIndex[slot] = static_cast<uint32_t>(out->mEntries.size());
            }
        }
        // Stepping past end would put line beyond the string's terminator.
        if (eol == end) {
            break;
        }
        line = eol + 1;
    }
    return true;
}

std::string formatPrefText(const PrefTable& table) {
    std::string text;
    text.reserve(table.textSize());
    for (size_t i = 0; i < table.size(); ++i) {
        size_t length = 0;
        const char* value = table.value(i, &length);
        text.append(table.key(i));
        text.push_back('=');
        text.append(value, length);
        text.push_back('\n');
    }
    return text;
}

retval_t loadPrefFile(const char* localPath, PrefTable* out) {
    out->clear();
    std::string text;
    // O_NOFOLLOW makes a symbolic link as the last path component an error instead of opening its
    // target.
    if (!readRegularFile(localPath, kMaxPrefFileSize, text, O_NOFOLLOW)) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return RV_OK;  // no file yet: an empty store
        }
        if (errno == EFBIG) {
            fprintf(stderr, "preference store: %s is larger than %zu MiB; the file is not used\n",
                    localPath, kMaxPrefFileSize >> 20);
        } else {
            fprintf(stderr, "preference store: cannot read %s: %s\n", localPath, strerror(errno));
        }
        fflush(stderr);
        return RV_IO_ERROR;
    }
    size_t badLine = 0;
    if (!parsePrefText(std::move(text), out, &badLine)) {
        fprintf(stderr, "preference store: %s:%zu: not a KEY=VALUE line; the file is not used\n",
                localPath, badLine);
        fflush(stderr);
        return RV_IO_ERROR;
    }
    return RV_OK;
}

bool parsePrefInt(const char* text, int32_t* value) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    int64_t magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (*p - '0');
        // Checked after every digit, so the 64-bit product cannot overflow. The extra 1 admits the
        // magnitude of -2147483648; an unsigned or '+' 2147483648 is turned away after the loop.
        if (magnitude > static_cast<int64_t>(INT32_MAX) + 1) {
            return false;
        }
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// The match is exact and case-sensitive: "TRUE" fails and leaves *value untouched.
bool parsePrefBool(const char* text, bool* value) {
    if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0) {
        *value = true;
        return true;
    }
    if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0) {
        *value = false;
        return true;
    }
    return false;
}

}  // namespace sim
}  // namespace tolvek
