// The command-line front end of ruxactl: parses the options and runs one action per option.
#ifndef TOLVEK_RUXA_APP_MAIN_H
#define TOLVEK_RUXA_APP_MAIN_H

#include <stdint.h>

#include <optional>

#include "OutputCheck.h"
#include "RetVal.h"
#include "RuxaApp.h"
#include "RuxaSettingsLock.h"
#include "RuxaSignalHold.h"
#include "utils/String.h"
#include "utils/StringArray.h"

namespace tolvek {

// The label a setter option writes before its action ("Set OD Interval").
const char* ruxaSetterLabel(RuxaSettingId id);
// One setter option's action: the change of its setting to the option's argument, through the
// service's change call; on failure the words of the refusal or of the failed step go to retInfo.
retval_t ruxaSetterOption(RuxaApp& app, RuxaSettingId id, int64_t argument, String& retInfo);

class RuxaAppMain {
  public:
    RuxaAppMain() = default;
    ~RuxaAppMain() = default;
    RuxaAppMain(const RuxaAppMain&) = delete;
    RuxaAppMain& operator=(const RuxaAppMain&) = delete;

    // 0 when every action succeeded, 1 otherwise.
    int32_t main(int32_t argc, char** argv);

    retval_t version();
    retval_t usage();

    retval_t getOdInfo(String& retInfo);
    retval_t getTaInfo(String& retInfo);
    retval_t getFdInfo(String& retInfo);
    retval_t getDisInfo(String& retInfo);

    retval_t setDisSuppress(int32_t inputValue, int32_t offset, String& retInfo);

  private:
    friend class RuxaAppMainTestAccess;

    retval_t setRuxaMaskFile(char* param, String& retInfo);
    retval_t checkDeleteFile(char* param);
    retval_t getMaskListInfo(StringArray& fileList, String& currentFile);

    // Declared first: released last, after the lock and the service are gone and the answer
    // (flushed line by line) is written.
    std::optional<RuxaSignalHold> mSignalHold;
    // What the run prints under the settings lock: written once the lock is released.
    HeldOutput mHeldOutput;
    // Declared before the service so that it is released after the service's stores.
    RuxaSettingsLock mSettingsLock;
    RuxaApp mRuxa;
    int32_t mArgc = 0;
    char** mArgv = nullptr;
};

}  // namespace tolvek

#endif
