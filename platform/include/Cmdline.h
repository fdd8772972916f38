// Command-line option parser of the platform utility library.
#ifndef TOLVEK_CMDLINE_H
#define TOLVEK_CMDLINE_H

#include <stdint.h>

// One row of an option table; a row of all zeros ends the table.
typedef struct CmdlineOpt {
    const char* opt;       // letter, then ":" (required argument) or "::" (optional, attached)
    const char* depOpts;   // letters of options that must be given as well
    const char* depFuncs;  // function words the option depends on
    const char* argType;   // "n" integer, "s" text, null without argument
    const char* argRange;  // "n": ranges "lo-hi,lo-hi"; "s": regular expression of the whole text
    void* argVal;          // "n": int32_t*; "s": char** receiving the argument's text
    int32_t strLenLimit;
    int32_t userData;
} CmdlineOpt;

typedef struct CmdlineFunc {
    const char* func;
    const char* mandOpts;
    int32_t userData;
} CmdlineFunc;

typedef struct CmdlineParseResult {
    CmdlineFunc* func;
    uint32_t numOpts;
    CmdlineOpt** opts;  // rows of the caller's table, in the order they are to be run
} CmdlineParseResult;

extern "C" {
// 0 when the command line was accepted; otherwise a line on standard error says why.
int32_t ParseOption(int32_t argc, char** argv, CmdlineFunc* funcs, CmdlineOpt* opts,
                    CmdlineParseResult** result);
// Releases the result of the last ParseOption call.
void FreeParseResult(void);
}

#endif
