/*
 * Gathers JSON documents in one process-wide list while the tests run, then writes each to its own
 * file and passes them all to a single Python validator run. Documents arrive either filtered by
 * command line or under a definition the caller names. Both ways must be used before the global
 * teardown, which reads the list once.
 */
#include "JsonOutputs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "TempRoot.h"

namespace ruxatest {

namespace {

struct Kept {
    std::string definition;
    std::string text;
};

std::vector<Kept>& kept() {
    // Built on first call, so it is ready whatever the order of static initialisation across the
    // test program.
    static std::vector<Kept> documents;
    return documents;
}

// Validates what the program kept, once, at its end: a validator run per document would cost a
// third of a second each.
class SchemaCheck : public ::testing::Environment {
  public:
    void TearDown() override {
        if (kept().empty()) {
            return;
        }
        const char* tmp = getenv("TMPDIR");
        std::string dir =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruxacfg-json.XXXXXX";
        ASSERT_NE(mkdtemp(&dir[0]), nullptr);
        std::vector<std::string> argv = {"/usr/bin/python3", RUXA_JSON_VALIDATOR, RUXA_JSON_SCHEMA};
        for (size_t i = 0; i < kept().size(); ++i) {
            // The definition reaches the validator only through this name, as in "0.show.json";
            // the index keeps two documents of one definition apart.
            const std::string file =
                dir + "/" + std::to_string(i) + "." + kept()[i].definition + ".json";
            writeFile(file, kept()[i].text);
            argv.push_back(file);
        }
        const RunResult r = run(argv);
        EXPECT_EQ(r.status, 0) << "JSON output that does not meet the schema:\n" << r.out << r.err;
        // rmdir removes only an empty folder, so the files go first.
        for (size_t i = 3; i < argv.size(); ++i) {  // after python, validator, schema
            unlink(argv[i].c_str());
        }
        rmdir(dir.c_str());
    }
};

// Registered before main runs; googletest owns the object and deletes it.
[[maybe_unused]] const ::testing::Environment* const kSchemaCheck =
    ::testing::AddGlobalTestEnvironment(new SchemaCheck);

}  // namespace

void keepJsonOutput(const std::vector<std::string>& args, const std::string& out) {
    if (out.empty() || args.empty() ||
        std::find(args.begin(), args.end(), "--json") == args.end()) {
        return;
    }
    const std::string& command = args[0];
    // A command outside this list gives "" and its output is dropped, while "set" and "import"
    // share one definition.
    const std::string definition = command == "show"                         ? "show"
                                   : command == "get"                        ? "get"
                                   : command == "set" || command == "import" ? "change"
                                   : command == "masks"                      ? "cfgMasks"
                                   : command == "upload"                     ? "upload"
                                                                             : "";
    if (!definition.empty()) {
        kept().push_back({definition, out});
    }
}

// Nothing is filtered here: even an empty text is kept and validated.
void keepJsonDocument(const std::string& definition, const std::string& text) {
    kept().push_back({definition, text});
}

}  // namespace ruxatest
