// The option table of ruxactl, shared by the walk and by anything that feeds the parser the
// tool's real command-line grammar.
#ifndef TOLVEK_RUXA_APP_OPTIONS_H
#define TOLVEK_RUXA_APP_OPTIONS_H

#include <stdint.h>

#include "Cmdline.h"
#include "RuxaSettings.h"

namespace tolvek {

constexpr int kRuxaOptionRows = 44;  // 43 options and the all-zero end mark

// Value holders: each row has its own.
struct RuxaOptionValues {
    int32_t number[kRuxaOptionRows] = {};
    char* text[kRuxaOptionRows] = {};
};

// The setting of the settings table that an option changes; false for an option that changes
// none (reports, boot, masks, the common mask value).
bool ruxaOptionSetting(char letter, RuxaSettingId& id);

// Fills the table handed to ParseOption; each row with an argument stores it in its own holder
// of values.
void buildRuxaOptionTable(CmdlineOpt (&table)[kRuxaOptionRows], RuxaOptionValues& values);

}  // namespace tolvek

#endif
