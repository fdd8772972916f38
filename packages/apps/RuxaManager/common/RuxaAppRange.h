// The words of a value outside the range a setter accepts.
#ifndef TOLVEK_RUXA_APP_RANGE_H
#define TOLVEK_RUXA_APP_RANGE_H

namespace tolvek {

constexpr const char RUXA_OUT_OF_RANGE_TEXT[] =
    " error, the input value is out of range, please refer to help information!";

}  // namespace tolvek

#endif
