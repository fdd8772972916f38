// Words for a text argument's pattern: what the option parser says when an argument does not
// match, instead of the regular expression itself.
#ifndef TOLVEK_CMDLINE_PATTERN_H
#define TOLVEK_CMDLINE_PATTERN_H

#include <string>

namespace tolvek {
namespace sim {

// Describes an extended regular expression made of anchors, groups, alternatives, bracket
// classes, literal and escaped characters and the quantifiers "+", "*" and "?": `words` receives
// the expected form in words, `example` one text that has it. False for anything beyond that
// subset (the caller then shows the expression).
bool describePattern(const char* pattern, std::string* words, std::string* example);

}  // namespace sim
}  // namespace tolvek

#endif
