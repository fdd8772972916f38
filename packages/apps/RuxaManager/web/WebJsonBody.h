// The JSON bodies ruxa-web takes: one object whose members are numbers or strings (a settings
// change, {"text": ...} of an import, {"data": ...} of a mask upload). Anything else is refused.
#ifndef TOLVEK_WEB_JSON_BODY_H
#define TOLVEK_WEB_JSON_BODY_H

#include <string>
#include <vector>

namespace tolvek {

struct WebJsonMember {
    std::string key;
    bool number = false;  // a number, as its text; else a string, unescaped
    std::string value;
};

// Parses `text` as one JSON object of number and string members, in the order given; false, with
// why, for anything else (invalid JSON, another value, a member given twice, a NUL in a key or
// a value: the setting's text would end there for the service and go on for this check).
bool webParseObject(const std::string& text, std::vector<WebJsonMember>& members, std::string& why);

}  // namespace tolvek

#endif
