// The option parser of the simulated platform, with a table shaped like ruxactl's.
#include "Cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmdlinePattern.h"
#include "SimLayout.h"
#include "TempRoot.h"

namespace {

// The group with the dot has no '?' behind it, so an extension is required: /a/b.cfg matches, /a/b
// does not. The leading '/' rules out relative paths.
constexpr const char kPath[] = "(^/([a-zA-Z0-9_]+/)*[a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)$)";
// The choice sits inside the group after the comma, so "none" needs its digit too: "1,none"
// matches and "none" alone does not.
constexpr const char kMask[] = "(^([0-9],)([a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)|none)$)";
// What the parser must say about kPath. It is compared word for word, so a change to the pattern
// needs the matching change here.
constexpr const char kPathWords[] =
    "'/', then any number of (one or more letters, digits or '_', then '/'), then one or more "
    "letters, digits or '_', then '.', then one or more letters, digits or '_' (for example "
    "/dir/name.ext)";
constexpr const char kName[] = "(^[a-zA-Z0-9_]+(\\.[a-zA-Z0-9_]+)$)";

// The constant part of an option row. The fixture copies it into the parser's own table and adds
// the address that receives the value. In opt, one colon means a required argument and two an
// optional one that must be attached.
struct Row {
    const char* opt;
    const char* depOpts;
    const char* argType;
    const char* argRange;
};

// The shapes of ruxactl's options: plain, optional attached text, required numbers with one or
// several ranges, and texts with patterns.
constexpr Row kRows[] = {
    {"h", nullptr, nullptr, nullptr}, {"v", nullptr, nullptr, nullptr},
    {"b::", nullptr, "s", kPath},     {"w::", "b", "s", kPath},
    {"s", nullptr, nullptr, nullptr}, {"M:", nullptr, "n", "0-255"},
    {"O", nullptr, nullptr, nullptr}, {"t:", nullptr, "n", "1-3,5-7"},
    {"i:", nullptr, "n", "2-8"},      {"C:", nullptr, "n", "40-1280"},
    {"T:", nullptr, "n", "0-64"},     {"Q:", nullptr, "s", kMask},
    {"U:", nullptr, "s", kName},      {"N:", nullptr, "n", nullptr},
};
// Counts the real options only; the table the parser gets has one more row as its end mark.
constexpr int kCount = sizeof kRows / sizeof kRows[0];

// An address that no argument can have. It is only compared and never followed; finding it
// unchanged proves the parser did not touch the holder.
char* const kUntouched = reinterpret_cast<char*>(0x1);

// Owns everything a parse refers to: the table, the value holders and the argument texts. The
// parser stores pointers to these, so they have to outlive the call and stay in place until a test
// has read its results.
class CmdlineTest : public ::testing::Test {
  protected:
    CmdlineTest() {
        for (int i = 0; i < kCount; ++i) {
            table[i].opt = kRows[i].opt;
            table[i].depOpts = kRows[i].depOpts;
            table[i].argType = kRows[i].argType;
            table[i].argRange = kRows[i].argRange;
            // Options without an argument keep a null argVal. Texts get a char* holder, and
            // numbers a 32 bit integer.
            if (kRows[i].argType != nullptr) {
                table[i].argVal = kRows[i].argType[0] == 's' ? static_cast<void*>(&text[i])
                                                             : static_cast<void*>(&number[i]);
            }
            text[i] = kUntouched;
            number[i] = -999;
        }
    }
    // The parser keeps its last result itself, as the call without a parameter shows, so it is
    // released here before the next test starts.
    ~CmdlineTest() override { FreeParseResult(); }

    // Parses "ruxactl" plus args; the letters of the result in order, or "" when refused.
    std::string parse(std::vector<std::string> args, const char* prog = "ruxactl") {
        args.insert(args.begin(), prog);
        // The arguments are copied into the fixture because text values point into them; with a
        // local copy textOf() would return dangling pointers after parse() ends. The next parse()
        // replaces them, so results must be read before it.
        storage = args;
        argv.clear();
        for (std::string& a : storage) {
            argv.push_back(&a[0]);
        }
        // argv ends with a null pointer as in a real main(), and argc does not count it.
        argv.push_back(nullptr);
        // Starts as a non-null junk address, so a refusal passes the check below only if the
        // parser itself sets the result to null.
        CmdlineParseResult* result = reinterpret_cast<CmdlineParseResult*>(0x1);
        testing::internal::CaptureStderr();
        status =
            ParseOption(static_cast<int32_t>(storage.size()), argv.data(), nullptr, table, &result);
        err = testing::internal::GetCapturedStderr();
        if (status != 0) {
            EXPECT_EQ(result, nullptr);
            return "";
        }
        EXPECT_EQ(err, "");
        std::string letters;
        for (uint32_t i = 0; i < result->numOpts; ++i) {
            letters += result->opts[i]->opt[0];
        }
        return letters;
    }

    // Returns -1 for a letter that is not in kRows. The callers use the result as an index without
    // checking it, so pass them only letters from the table.
    int rowOf(char letter) const {
        for (int i = 0; i < kCount; ++i) {
            if (kRows[i].opt[0] == letter) {
                return i;
            }
        }
        return -1;
    }
    int32_t numberOf(char letter) const { return number[rowOf(letter)]; }
    const char* textOf(char letter) const { return text[rowOf(letter)]; }

    CmdlineOpt table[kCount + 1] = {};  // the last row stays zero: the end mark
    int32_t number[kCount];
    char* text[kCount];
    std::vector<std::string> storage;
    std::vector<char*> argv;
    int32_t status = 0;
    std::string err;
};

TEST_F(CmdlineTest, AcceptedLinesStoreValuesInCommandLineOrder) {
    // Covers the spellings of a value: separate, attached (-M0), with a plus sign, and "-0", which
    // is zero and not another option.
    EXPECT_EQ(parse({"-O", "-i", "6", "-t", "7", "-M0", "-C", "+1280", "-T", "-0"}), "OitMCT");
    EXPECT_EQ(numberOf('i'), 6);
    EXPECT_EQ(numberOf('t'), 7);
    EXPECT_EQ(numberOf('M'), 0);
    EXPECT_EQ(numberOf('C'), 1280);
    EXPECT_EQ(numberOf('T'), 0);

    EXPECT_EQ(parse({"-hv", "-s"}), "hvs");
    EXPECT_EQ(parse({"-Q", "1,none", "-U", "od_mask_1.dat"}), "QU");
    EXPECT_STREQ(textOf('Q'), "1,none");
    // argv is ruxactl, -Q, 1,none, -U, od_mask_1.dat, so the text of -U is element 4. Comparing
    // pointers, not characters, shows that no copy is made.
    EXPECT_EQ(textOf('U'), argv[4]);  // the holder points at the argument itself
    EXPECT_EQ(parse({"-Q", "0,mask_1.dat"}), "Q");
    EXPECT_EQ(parse({"-t", "1", "--"}), "t");
    // -N has no range, so both ends of the 32 bit type must be accepted. The value starts with '-'
    // but is still taken as the argument, because -N requires one.
    EXPECT_EQ(parse({"-N", "-2147483648"}), "N");
    EXPECT_EQ(numberOf('N'), INT32_MIN);
    EXPECT_EQ(parse({"-N", "2147483647"}), "N");
    EXPECT_EQ(numberOf('N'), INT32_MAX);
}

TEST_F(CmdlineTest, AnOptionIsListedRightAfterTheOneItNeeds) {
    // -w needs -b, which is typed two places later. The result holds -w back until -b is listed:
    // typed w, s, b, O becomes s, b, w, O, and the others keep their order. Code that walks the
    // list can then rely on -b coming first.
    EXPECT_EQ(parse({"-w/mnt/cfg/a.cfg", "-s", "-b/mnt/ubifs_fw/ruxafw/ruxafw.bin", "-O"}), "sbwO");
    EXPECT_STREQ(textOf('b'), "/mnt/ubifs_fw/ruxafw/ruxafw.bin");
    EXPECT_STREQ(textOf('w'), "/mnt/cfg/a.cfg");
    EXPECT_EQ(parse({"-b", "-w", "-s"}), "bws");
}

TEST_F(CmdlineTest, OptionalArgumentLeftOutLeavesTheHolderAlone) {
    // Without attached text the option is still listed, and the untouched holder is how a caller
    // can tell that no argument was given.
    EXPECT_EQ(parse({"-b"}), "b");
    EXPECT_EQ(textOf('b'), kUntouched);
    // Attached text is the argument, never the next letter of a cluster.
    EXPECT_EQ(parse({"-bw"}), "");
    EXPECT_EQ(err, std::string("ruxactl: -b w is not of the form expected: ") + kPathWords + "\n");
}

TEST_F(CmdlineTest, RefusalsSayWhyOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // "-brelative.bin" and "-b relative.bin" fail for different reasons: the first gives -b a text
    // of the wrong form, while in the second the detached text belongs to no option, and the
    // message says how to attach it.
    const Case cases[] = {
        {{"-t", "4"}, "-t 4 is outside its range 1-3,5-7"},
        {{"-i", "9"}, "-i 9 is outside its range 2-8"},
        {{"-T", "65"}, "-T 65 is outside its range 0-64"},
        {{"-C", "-40"}, "-C -40 is outside its range 40-1280"},
        {{"-i", "x"}, "-i x is not a decimal number"},
        {{"-i", "5x"}, "-i 5x is not a decimal number"},
        {{"-i", ""}, "-i  is not a decimal number"},
        {{"-i", "0x5"}, "-i 0x5 is not a decimal number"},
        // Beyond 32 bits is still a number, outside the range.
        {{"-M", "4294967296"}, "-M 4294967296 is outside its range 0-255"},
        {{"-i", "2147483648"}, "-i 2147483648 is outside its range 2-8"},
        {{"-i", "-99999999999999999999"}, "-i -99999999999999999999 is outside its range 2-8"},
        // Without a range, only the 32 bits of the value holder bound it: never truncated.
        {{"-N", "2147483648"}, "-N 2147483648 is outside its range -2147483648-2147483647"},
        {{"-brelative.bin"},
         std::string("-b relative.bin is not of the form expected: ") + kPathWords},
        {{"-Q", "1,a/b.dat"},
         "-Q 1,a/b.dat is not of the form expected: a digit, then ',', then either (one or more "
         "letters, digits or '_', then '.', then one or more letters, digits or '_') or 'none' "
         "(for example 0,name.ext)"},
        {{"-U", "../x.dat"},
         "-U ../x.dat is not of the form expected: one or more letters, digits or '_', then '.', "
         "then one or more letters, digits or '_' (for example name.ext)"},
        {{"-w/a/c.cfg"}, "-w needs -b"},
        {{"-s", "-s"}, "-s given twice"},
        {{"-i", "3", "-O", "-i", "4"}, "-i given twice"},
        {{"-b", "relative.bin"},
         "relative.bin belongs to no option (an optional argument goes right after its letter: "
         "-brelative.bin)"},
        {{"-s", "extra"}, "extra belongs to no option"},
        {{"-s", "--", "extra"}, "extra belongs to no option"},
        {{"-x"}, "unknown option -x"},
        {{"-sx"}, "unknown option -x"},
        {{"--boot"}, "unknown option --boot: options are single letters (ruxactl -h lists them)"},
        {{"-s", "--help"},
         "unknown option --help: options are single letters (ruxactl -h lists them)"},
        {{"-i"}, "-i needs a value"},
        {{}, "no option given; ruxactl -h lists them"},
        {{"--"}, "no option given"},
    };
    for (const Case& c : cases) {
        // The whole of stderr is compared, so a second line or a missing line end fails as well.
        std::string line = "ruxactl: " + c.message + "\n";
        EXPECT_EQ(parse(c.args), "") << line;
        EXPECT_NE(status, 0) << line;
        EXPECT_EQ(err, line);
    }
}

TEST_F(CmdlineTest, TextUpToItsLengthLimitIsTaken) {
    // The limit counts characters and includes its own value: "abcd.dat" has 8 and passes,
    // "abcde.dat" has 9 and is refused. Only this test's table is changed, since each test builds
    // its own.
    table[rowOf('U')].strLenLimit = 8;
    EXPECT_EQ(parse({"-U", "abcd.dat"}), "U");
    EXPECT_STREQ(textOf('U'), "abcd.dat");
    EXPECT_EQ(parse({"-U", "abcde.dat"}), "");
    EXPECT_EQ(err, "ruxactl: -U abcde.dat is longer than 8 characters\n");
}

TEST_F(CmdlineTest, RefusalNamesTheProgramByItsBaseName) {
    EXPECT_EQ(parse({"-x"}, "/usr/local/bin/ruxactl"), "");
    EXPECT_EQ(err, "ruxactl: unknown option -x\n");
}

TEST_F(CmdlineTest, ParsesAgainAfterARefusalInsideACluster) {
    // The refusal at x leaves the O of the cluster unread. The next parse must start at its own
    // first argument and not at that leftover letter.
    EXPECT_EQ(parse({"-xO"}), "");
    EXPECT_EQ(parse({"-O", "-s"}), "Os");
    EXPECT_EQ(parse({"-i5", "-t2"}), "it");
    EXPECT_EQ(numberOf('t'), 2);
}

TEST_F(CmdlineTest, FreeingWithoutAResultIsHarmless) {
    // Covers both ways to have no result: before any parse, and a second time after one was
    // already freed. The fixture's destructor then frees once more.
    FreeParseResult();
    EXPECT_EQ(parse({"-s"}), "s");
    FreeParseResult();
    FreeParseResult();
}

TEST_F(CmdlineTest, InjectedFailureRefusesTheLine) {
    ruxatest::TempRoot root;
    // A line in the fault file names a function and the code it must return. The message shows
    // that code as 32 bit hex: -3 is 0xfffffffd.
    ruxatest::writeFile(root.local(tolvek::sim::kFaultFile), "ParseOption -3\n");
    EXPECT_EQ(parse({"-s"}), "");
    EXPECT_EQ(status, -3);
    EXPECT_EQ(err, "ruxactl: the option parser failed (code 0xfffffffd)\n");
}

TEST_F(CmdlineTest, MalformedTableIsRefused) {
    // Three colons fit none of the known shapes, which have none, one or two. The line itself uses
    // only the valid -s and is refused all the same, so a bad row counts even when its option is
    // not used.
    table[1].opt = "v:::";
    EXPECT_EQ(parse({"-s"}), "");
    EXPECT_EQ(err, "ruxactl: bad option table entry \"v:::\"\n");
}

}  // namespace

// Patterns beyond the words the parser knows are shown as they are, never misdescribed.
TEST(CmdlinePattern, DescribesTheSubsetAndRefusesTheRest) {
    struct Case {
        const char* pattern;
        const char* words;  // null: not described
        const char* example;
    };
    // The example is built from the simplest match: the first choice of an alternation ("on"), and
    // an optional part left out, so "[a-z]*x?" gives "name" without the x. Negated sets, counts in
    // braces, named classes, the bare dot and an unclosed group are not described.
    const Case cases[] = {
        {"^[0-9]+$", "one or more digits", "1"},
        {"^(on|off)$", "either 'on' or 'off'", "on"},
        {"^[a-z]*x?$", "any number of lower-case letters, then optionally 'x'", "name"},
        {"^[^a]$", nullptr, nullptr},
        {"^a{2}$", nullptr, nullptr},
        {"^(a$", nullptr, nullptr},
        {"^[[:alpha:]]$", nullptr, nullptr},
        {"^.$", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string words;
        std::string example;
        const bool described = tolvek::sim::describePattern(c.pattern, &words, &example);
        EXPECT_EQ(described, c.words != nullptr) << c.pattern;
        // Tests c.words as well, because a pattern described against expectation would otherwise
        // be compared with a null pointer; the check above has already reported it.
        if (described && c.words != nullptr) {
            EXPECT_EQ(words, c.words) << c.pattern;
            EXPECT_EQ(example, c.example) << c.pattern;
        }
    }
}
