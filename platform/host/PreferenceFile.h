// The text format of the preference store files: one KEY=VALUE a line, key order kept.
#ifndef TOLVEK_SIM_PREFERENCE_FILE_H
#define TOLVEK_SIM_PREFERENCE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "PreferenceHost.h"
#include "RetVal.h"

namespace tolvek {
namespace sim {

// Splits a file's text into entries; a later line of the same key overrides the earlier one
// and keeps its place. Blank lines are skipped. False for a line without "=" or with an empty
// key; *badLine then receives its number (from 1).
bool parsePrefText(const std::string& text, PrefEntries* out, size_t* badLine);
std::string formatPrefText(const PrefEntries& entries);

// Reads a store file: a missing file is an empty store. A file that cannot be read or parsed
// gives RV_IO_ERROR and one line on standard error naming the file (and line).
retval_t loadPrefFile(const char* localPath, PrefEntries* out);

const std::string* findPref(const PrefEntries& entries, const std::string& key);
// The same for a C string key, without making a string of it.
const std::string* findPref(const PrefEntries& entries, const char* key);
// Replaces the value of a key in place, or appends the key.
void putPref(PrefEntries* entries, const std::string& key, const std::string& value);
void erasePref(PrefEntries* entries, const std::string& key);

// Decimal with an optional sign, the whole text, within 32 bits.
bool parsePrefInt(const char* text, int32_t* value);
// "true", "false", "1" or "0".
bool parsePrefBool(const char* text, bool* value);

}  // namespace sim
}  // namespace tolvek

#endif
