// The JSON results of set and import: what changed, what was refused and why, with what each
// refused key allows, so that a page shows them by field without reading the English lines.
#include "Ruxacfg.h"
#include "RuxacfgJson.h"

namespace tolvek {

// Splits each entry at its newlines so that every line becomes a JSON string of its own; the
// caller has already opened the array. The loop also runs with start equal to the size, so an
// empty entry still gives one "", and "a\nb" gives "a" and "b". With no newline left, end is the
// size and start passes it, which ends the loop.
void appendErrorLines(JsonWriter& json, const std::vector<std::string>& lines) {
    for (const std::string& text : lines) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            json.string(text.substr(start, end - start));
            start = end + 1;
        }
    }
}

namespace {

// Writes one refused key as an object. Key, value and reason are present in each; the blocking
// key, the range and the allowed names appear only when the refusal carries them, so a reader must
// take them as optional.
void appendRefusal(JsonWriter& json, const RuxacfgRefusal& refusal) {
    json.beginObject();
    json.constKey("key");
    json.string(refusal.key);
    json.constKey("value");
    json.string(refusal.value);
    json.constKey("reason");
    json.string(refusal.reason);
    if (!refusal.blockedBy.empty()) {
        json.constKey("blockedBy");
        json.beginObject();
        json.constKey("key");
        json.string(refusal.blockedBy);
        json.constKey("value");
        json.number(refusal.blockedValue);
        json.endObject();
    }
    if (refusal.range) {
        json.constKey("min");
        json.number(refusal.min);
        json.constKey("max");
        json.number(refusal.max);
        // A range with a hole cannot be told by min and max alone, so its values are also listed
        // one by one: min 0, max 3 and excluded 2 give [0, 1, 3].
        if (refusal.excluded != kRuxaNoExcludedValue) {
            json.constKey("values");
            json.beginArray();
            for (int64_t v = refusal.min; v <= refusal.max; ++v) {
                if (v != refusal.excluded) {
                    json.number(v);
                }
            }
            json.endArray();
        }
    }
    if (refusal.names) {
        json.constKey("values");
        json.beginArray();
        for (const std::string& name : refusal.allowed) {
            json.string(name);
        }
        json.endArray();
    }
    json.endObject();
}

}  // namespace

// Must be called inside an open object, since it adds a member to it. With no names it writes
// nothing at all, so the member is absent rather than an empty array.
void appendRecovered(JsonWriter& json, const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    json.constKey("recovered");
    json.beginArray();
    for (const std::string& name : names) {
        json.string(name);
    }
    json.endArray();
}

// Appends the whole result to out as one object and a closing newline. The arrays for changes,
// refusals and errors are written even when empty, unlike "recovered".
void appendChangeResult(const RuxacfgResult& result, std::string& out) {
    JsonWriter json(out);
    json.beginObject();
    json.constKey("ok");
    json.boolean(result.ok);
    json.constKey("dryRun");
    json.boolean(result.dryRun);
    json.constKey("stale");
    json.boolean(result.stale);
    json.constKey("revision");
    json.string(result.revision);
    appendRecovered(json, result.recovered);
    json.constKey("changes");
    json.beginArray();
    for (const RuxacfgDiff& diff : result.diffs) {
        json.beginObject();
        json.constKey("key");
        json.string(diff.key);
        // A change of a named value carries strings in "old" and "new", any other carries numbers,
        // so the JSON type follows the key.
        if (diff.names) {
            json.constKey("old");
            json.string(diff.oldName);
            json.constKey("new");
            json.string(diff.newName);
        } else {
            json.constKey("old");
            json.number(diff.oldValue);
            json.constKey("new");
            json.number(diff.newValue);
        }
        json.endObject();
    }
    json.endArray();
    json.constKey("refused");
    json.beginArray();
    for (const RuxacfgRefusal& refusal : result.refusals) {
        appendRefusal(json, refusal);
    }
    json.endArray();
    json.constKey("errors");
    json.beginArray();
    appendErrorLines(json, result.errors);
    json.endArray();
    json.endObject();
    out += '\n';
}

}  // namespace tolvek
