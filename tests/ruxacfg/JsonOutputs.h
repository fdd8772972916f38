// Every JSON document that ruxacfg writes in a test program is kept and, when the program ends,
// validated against the schema that ships with the tool, in one run of the validator.
#ifndef RUXA_TEST_JSON_OUTPUTS_H
#define RUXA_TEST_JSON_OUTPUTS_H

#include <string>
#include <vector>

namespace ruxatest {

// Keeps the standard output of a ruxacfg run (its arguments without the program's name) when it
// asked for JSON and wrote something: "show" documents, "get" results, "change" results of set
// and import.
void keepJsonOutput(const std::vector<std::string>& args, const std::string& out);
// Keeps a document that must meet the schema's definition `definition`.
void keepJsonDocument(const std::string& definition, const std::string& text);

}  // namespace ruxatest

#endif
