// The undo journal of a change: what gives the camera back as it was before the change. It is
// written, flushed, before the change's first write and removed, flushed, once the change is
// whole; removing it is the moment the change is done. A run killed or a power cut in between
// leaves it, and whoever takes the settings lock next undoes what it lists.
#ifndef TOLVEK_RUXA_JOURNAL_H
#define TOLVEK_RUXA_JOURNAL_H

#include <stdint.h>

#include <string>
#include <vector>

#include "Ruxa.h"

namespace tolvek {

// A value of a store key as it was before the change.
struct RuxaJournalKey {
    enum class Type : uint8_t { Int, Bool, Text };
    std::string key;
    Type type = Type::Int;
    bool present = false;  // a key the store lacked cannot be removed again: it is left alone
    int32_t number = 0;    // Int, and Bool as 0 or 1
    std::string text;      // Text, or a value that could not be read as its type
};

// One function a change touches.
struct RuxaJournalFunction {
    RuxaFunction func = OD;
    // The engine's record before the change, when the function ran: it goes back to the engine
    // if the function still runs. Its mask data addresses are never kept.
    bool hasLive = false;
    RuxaState live{};
    // The change chose other mask files: the old record goes back with the data of the files the
    // restored setting file chooses.
    bool masks = false;
    std::vector<RuxaJournalKey> keys;  // of the function's setting file
};

// The platform configuration's common mask keys, when the change touches them.
struct RuxaJournalCommon {
    bool present = false;
    std::vector<RuxaJournalKey> keys;
    // The change gave the engine another common mask: the old one goes back to it.
    bool engine = false;
};

struct RuxaJournal {
    // The change's keys as the front ends name them ("od.interval"): what a recovery reports.
    std::vector<std::string> names;
    std::vector<RuxaJournalFunction> functions;
    RuxaJournalCommon common;
};

// The name of the journal in the settings folder, and of a journal that could not be trusted,
// kept aside for whoever looks into it.
constexpr const char kRuxaJournalName[] = "ruxa-change.journal";
constexpr const char kRuxaJournalAsideName[] = "ruxa-change.journal.bad";
// A journal is a few dozen short lines; anything larger is not one of ours.
constexpr size_t kRuxaJournalMaxSize = 64 * 1024;

// The journal's text: versioned, one item a line, closed by a checksum of everything before it.
std::string ruxaJournalEncode(const RuxaJournal& journal);
// False, with the reason in `why`, for text that is torn, of another version or not a journal.
bool ruxaJournalDecode(const std::string& text, RuxaJournal& journal, std::string& why);

}  // namespace tolvek

#endif
