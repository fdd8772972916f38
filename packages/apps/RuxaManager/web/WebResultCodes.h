// The platform's result codes in words for the people who use the settings page: a code's name
// and what it means, never its number.
#ifndef TOLVEK_WEB_RESULT_CODES_H
#define TOLVEK_WEB_RESULT_CODES_H

#include <string>

#include "RetVal.h"
#include "WebHttp.h"

namespace tolvek {

// "RV_DIS_NOT_OPEN: DIS is not open"; a code the table lacks is said to have no name.
std::string webResultCodeWords(retval_t code);
// Every result code that a text of the answer gives in hex, as ruxacfg's lines do
// (" (0xf80000f3)"), in the words of webResultCodeWords; a JSON answer's alone.
void webNameResultCodes(WebResponse& response);

}  // namespace tolvek

#endif
