// The walk of ruxactl: one action per parsed option, failure output.
#include "RuxaAppMain.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "Cmdline.h"
#include "Log.h"
#include "RuxaAppOptions.h"
#include "RuxaRecovery.h"

namespace tolvek {

namespace {

// Index of a parsed option in the table, which is also its index in values.number and values.text.
// The option must point into this table: &table[2] gives 2.
int rowOf(const CmdlineOpt* table, const CmdlineOpt* opt) {
    return static_cast<int>(opt - table);
}

// True when the top four bits are exactly 8: 0x80000001 passes, while 0 and 0xC0000001 do not. The
// cast makes the mask work on plain bits, as such numbers are negative in an int32_t.
bool isMiddlewareErrno(int32_t value) {
    return (static_cast<uint32_t>(value) & 0xF0000000u) == 0x80000000u;
}

// The failed run's own text, then the middleware error number when it is one.
void printError(const String& retInfo) {
    // Stays silent when no action has set a text, as after a failed parse.
    if (retInfo.length() != 0) {
        fprintf(stderr, "%s\n", retInfo.c_str());
        fflush(stderr);
    }
    if (isMiddlewareErrno(tolvek_mw_errno)) {
        fprintf(stderr, "(MW errno: 0x%08x)\n", static_cast<uint32_t>(tolvek_mw_errno));
        fflush(stderr);
    }
}

// Logs the middleware error number; `line` is the source line of the log statement.
void logMiddlewareErrno(int line) {
    char tag[256];
    snprintf(tag, sizeof tag, "[%s][%s][line %d]", "RuxaAppMain", "main", line);
    // Saved and put back around LogPrint(), so the caller sees the same errno whatever the logging
    // does to it.
    int savedErrno = errno;
    LogPrint(5, tag, "(MW errno: 0x%08x)\n", static_cast<uint32_t>(tolvek_mw_errno));
    errno = savedErrno;
}

// Whether any parsed option may write settings: such a run takes the settings lock exclusively.
// Help and version take no lock, so that a stuck writer cannot stall them; the reports that never
// repair anything take it shared (readsSettings).
bool changesSettings(const CmdlineParseResult* result);

// Whether any parsed option reads settings: the reports and the mask listing.
bool readsSettings(const CmdlineParseResult* result) {
    for (uint32_t i = 0; i < result->numOpts; ++i) {
        switch (result->opts[i]->opt[0]) {
            case 'O':
            case 'a':
            case 'D':
            case 'q':
                return true;
            default:
                break;
        }
    }
    return false;
}

// Whether any parsed option may write settings. Help, version and the reports that never
// repair anything run without the settings lock, so that a stuck writer cannot stall them.
bool changesSettings(const CmdlineParseResult* result) {
    for (uint32_t i = 0; i < result->numOpts; ++i) {
        // The first letter of the option's name decides. One writing option is enough for the
        // whole run to need the lock, wherever it stands in the list. A letter not named here
        // counts as writing, so a new option takes the lock unless it is added to these cases.
        switch (result->opts[i]->opt[0]) {
            case 'h':
            case 'v':
            case 'w':
            case 'O':
            case 'a':
            case 'D':
            case 'q':
                break;
            default:
                return true;  // -f included: it saves repaired face sizes
        }
    }
    return false;
}

}  // namespace

int32_t RuxaAppMain::main(int32_t argc, char** argv) {
    retval_t ret = RV_UNKNOWN;
    String retInfo;
    mArgc = argc;
    mArgv = argv;

    // The -q listing keeps both across the run: a later listing marks what an earlier found.
    String currentFile;
    StringArray fileList;

    RuxaOptionValues values;
    CmdlineOpt table[kRuxaOptionRows];
    buildRuxaOptionTable(table, values);

    CmdlineParseResult* result = nullptr;
    if (ParseOption(argc, argv, nullptr, table, &result) == 0 && result != nullptr) {
        // Taken before the first action reads a store and held until the service is gone; a
        // run that cannot take it changes nothing. The reports read under it shared, so that
        // they never show a change of several functions half made.
        const bool changing = changesSettings(result);
        const bool reading = !changing && readsSettings(result);
        if (changing) {
            // Signals that end a run wait until its answer is out: a change it made is told.
            mSignalHold.emplace();
        }
        if (changing || reading) {
            // Printed once the lock is released: a reader of the answer that is slow or stopped
            // keeps no change waiting.
            mHeldOutput.hold();
        }
        if ((changing && !mSettingsLock.acquire()) ||
            (reading && !mSettingsLock.acquireShared("settings lock"))) {
            FreeParseResult();
            return 1;
        }
        if (changing || reading) {
            // A change that a kill or a power cut left half made is undone first.
            RuxaRecovery recovery;
            const bool settled =
                ruxaRecover(mRuxa, mSettingsLock, reading, "ruxactl", "settings lock", recovery);
            for (const std::string& line : recovery.lines) {
                fprintf(stderr, "%s\n", line.c_str());
            }
            fflush(stderr);
            if (!settled) {
                FreeParseResult();
                return 1;
            }
        }
        for (uint32_t i = 0; i < result->numOpts; ++i) {
            const CmdlineOpt* opt = result->opts[i];
            const int row = rowOf(table, opt);
            // A setter option changes its row of the settings table.
            RuxaSettingId setting = RUXA_SET_OD_OUTPUT;
            if (ruxaOptionSetting(opt->opt[0], setting)) {
                retInfo = ruxaSetterLabel(setting);
                ret = ruxaSetterOption(mRuxa, setting, values.number[row], retInfo);
                if (ret != RV_OK) {
                    break;
                }
                continue;
            }
            switch (opt->opt[0]) {
                case 'b': {
                    retInfo = "Boot Ruxa CPU";
                    // values.text[2] holds -b's firmware, values.text[3] -w's configuration.
                    const char* fw = values.text[2];
                    const char* cfg = values.text[3];
                    ret = mRuxa.boot(std::string(fw != nullptr ? fw : ""),
                                     std::string(cfg != nullptr ? cfg : ""), retInfo);
                    if (ret == RV_OK) {
                        retInfo.append(" OK, getDefParamFile");
                        ret = mRuxa.genDefParamFile(retInfo);
                    }
                    break;
                }
                case 'w':
                    // The configuration file is consumed by the -b action.
                    break;
                case 'h':
                    ret = usage();
                    break;
                case 'v':
                    ret = version();
                    break;
                case 'O':
                    retInfo = "Get OD Info";
                    ret = getOdInfo(retInfo);
                    break;
                case 'a':
                    retInfo = "Get Ta Info";
                    ret = getTaInfo(retInfo);
                    break;
                case 'f':
                    retInfo = "Get FD Info";
                    ret = getFdInfo(retInfo);
                    break;
                case 'D':
                    retInfo = "Get DIS Info";
                    ret = getDisInfo(retInfo);
                    break;
                case 'M':
                    retInfo = "Set OD/FD Common Mask Value";
                    ret = mRuxa.setODFDCommonMaskVal(static_cast<uint32_t>(values.number[row]),
                                                     retInfo);
                    break;
                case 'q': {
                    const RuxaMaskType type = static_cast<RuxaMaskType>(values.number[row]);
                    ret = mRuxa.getRuxaMaskFileList(type, fileList);
                    if (ret != RV_OK) {
                        retInfo = "Get Ruxa Mask FileList error.";
                        break;
                    }
                    // No current file (none chosen yet) still lists the files, unmarked. The
                    // current file is marked even where the folder holds more entries than the
                    // listing examines.
                    mRuxa.getCurRuxaMaskFile(type, currentFile);
                    if (fileList.find(currentFile.c_str()) < 0 &&
                        mRuxa.isRuxaMaskFileOf(type, currentFile.c_str())) {
                        fileList.push(currentFile.c_str());
                    }
                    getMaskListInfo(fileList, currentFile);
                    break;
                }
                case 'Q':
                    retInfo = "Set Ruxa Mask";
                    ret = setRuxaMaskFile(values.text[row], retInfo);
                    break;
                case 'U':
                    ret = checkDeleteFile(values.text[row]);
                    if (ret != RV_OK) {
                        retInfo = "Delete File error, invalid filename.";
                        break;
                    }
                    ret = mRuxa.deleteRuxaMaskFile(String(values.text[row]));
                    if (ret != RV_OK) {
                        retInfo = "Delete Ruxa Mask File fail.";
                    }
                    break;
                case 's':
                    retInfo = "Shutdown Ruxa CPU";
                    ret = mRuxa.shutdown();
                    if (ret == RV_OK) {
                        printf("[TIPS]You can execute 'ruxactl -b' to boot RuxaCPU.\n");
                        fflush(stdout);
                        printf("Shutdown RuxaCpu ... Success.\n\n");
                        fflush(stdout);
                    } else {
                        retInfo = "[TIPS]You can execute 'ruxactl -b' to boot RuxaCPU.\n";
                        retInfo.append("Shutdown RuxaCpu ... Failure.\n");
                    }
                    break;
                case 'o':
                    retInfo = "Open DIS";
                    ret = mRuxa.openDis(retInfo);
                    break;
                case 'c':
                    retInfo = "Close DIS";
                    ret = mRuxa.closeDis(retInfo);
                    break;
                default:
                    break;
            }
            if (ret != RV_OK) {
                break;
            }
        }
    }
    FreeParseResult();

    if (ret == RV_OK) {
        return 0;
    }
    // A change that could not journal its undo did not start: the command line's own text
    // follows this line, which names the system's reason.
    if (mRuxa.journalFault() != 0) {
        fprintf(stderr, "ruxactl: cannot write the undo journal of the change: %s\n",
                strerror(mRuxa.journalFault()));
        fflush(stderr);
    }
    printError(retInfo);
    if (isMiddlewareErrno(tolvek_mw_errno)) {
        logMiddlewareErrno(__LINE__);
    }
    return 1;
}

}  // namespace tolvek
